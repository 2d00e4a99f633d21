/*
 * Draws the shortcut recorder window in one of two modes chosen by the controller: render shows
 * the current combination with a hint or refusal, renderBinding shows the desktop command with
 * numbered steps. Each rewrites every label and button text that differs between the modes, so the
 * window can switch either way, and each refits the height to the new text. The flags
 * m_showsBinding and m_showsRefusal record what is showing, and applyColours picks the message
 * colour from m_showsRefusal on every render and palette change.
 */
#include "ui/windows/shortcut_recorder_view.h"

#include "ui/common/palette_colours.h"
#include "ui/common/window_placement.h"

#include <QEvent>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace varnet {

ShortcutRecorderView::ShortcutRecorderView(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      m_title(new QLabel(QStringLiteral("Press the new shortcut"), this)),
      m_current(new QLabel(this)), m_message(new QLabel(this)), m_reset(new QPushButton(this)),
      m_cancel(new QPushButton(QStringLiteral("Cancel"), this)) {
    setWindowTitle(QStringLiteral("Change Shortcut"));
    // Width is fixed; the height is left to the minimum and to fitHeight after each render.
    setFixedWidth(360);
    setMinimumHeight(kMinimumHeight);

    QFont title = font();
    title.setPointSizeF(title.pointSizeF() * 1.25);
    title.setWeight(QFont::DemiBold);
    m_title->setFont(title);
    m_title->setAlignment(Qt::AlignCenter);

    // m_keysFont keeps the full 22-point keys font; render shrinks a copy, so each render starts
    // again from full size.
    m_keysFont = font();
    m_keysFont.setPointSize(22);
    m_keysFont.setWeight(QFont::Medium);
    m_current->setFont(m_keysFont);
    m_current->setAlignment(Qt::AlignCenter);
    m_current->setContentsMargins(22, 10, 22, 10);

    QFont small = font();
    small.setPointSizeF(small.pointSizeF() * 0.9);
    m_message->setFont(small);
    m_message->setAlignment(Qt::AlignCenter);
    m_message->setWordWrap(true);
    m_message->setContentsMargins(6, 0, 6, 0);

    // Neither button becomes a default, so Return does not press Reset or Cancel while keys are
    // recorded.
    m_reset->setAutoDefault(false);
    m_cancel->setAutoDefault(false);
    connect(m_reset, &QPushButton::clicked, this, &ShortcutRecorderView::resetClicked);
    connect(m_cancel, &QPushButton::clicked, this, &ShortcutRecorderView::cancelClicked);

    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(0, 4, 0, 0);
    buttons->addWidget(m_reset);
    buttons->addStretch();
    buttons->addWidget(m_cancel);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(14);
    layout->addWidget(m_title);
    layout->addWidget(m_current, 0, Qt::AlignHCenter);
    // Full width, so that a wrapped refusal gets the height it needs.
    layout->addWidget(m_message);
    layout->addStretch();
    layout->addLayout(buttons);
    applyColours();
}

void ShortcutRecorderView::render(const QString& current, const QString& message,
                                  const QString& resetTitle) {
    m_showsBinding = false;
    m_title->setText(QStringLiteral("Press the new shortcut"));
    // A long combination (Ctrl+Alt+Num+Enter) is set smaller rather than cut off: the room is
    // the window's width less its margins and the keys' own padding.
    QFont keys = m_keysFont;
    // At the fixed width of 360 the room is 360 − 48 − 44 = 268 pixels.
    const int room = width() - 2 * 24 - 2 * 22;
    // Shrinks one point at a time while the text is too wide, stopping at 11 points even if it
    // still does not fit.
    while (keys.pointSizeF() > 11 && QFontMetrics(keys).horizontalAdvance(current) > room)
        keys.setPointSizeF(keys.pointSizeF() - 1);
    m_current->setFont(keys);
    // Undoes the selectable text renderBinding sets.
    m_current->setTextInteractionFlags(Qt::NoTextInteraction);
    // Restores centring after renderBinding's left alignment.
    m_message->setAlignment(Qt::AlignCenter);
    m_cancel->setText(QStringLiteral("Cancel"));
    m_current->setText(current);
    m_showsRefusal = !message.isEmpty();
    // An empty message shows the hint instead of a refusal.
    m_message->setText(m_showsRefusal ? message : hint());
    m_reset->setText(resetTitle);
    // Runs after m_showsRefusal is set, so the message takes the matching colour.
    applyColours();
    windowPlacement::fitHeight(*this, kMinimumHeight);
}

void ShortcutRecorderView::renderBinding(const QString& command, const QStringList& steps) {
    m_showsBinding = true;
    m_showsRefusal = false;
    m_title->setText(QStringLiteral("Set the key in your desktop"));
    // The command is set in the fixed-width system font rather than the keys font.
    m_current->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    // The command can be selected and copied by hand, too.
    m_current->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_current->setText(command);
    QStringList lines{QStringLiteral("This desktop does not let applications take a key for "
                                     "themselves. Bind the command to one in its settings:")};
    // Steps are numbered from 1: steps {"A", "B"} become the lines "1. A" and "2. B" under the
    // introduction.
    for (int i = 0; i < steps.size(); ++i)
        lines << QStringLiteral("%1. %2").arg(i + 1).arg(steps[i]);
    m_message->setText(lines.join(QLatin1Char('\n')));
    // Left-aligned so the numbered lines start in one column.
    m_message->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_reset->setText(QStringLiteral("Copy Command"));
    m_cancel->setText(QStringLiteral("Close"));
    applyColours();
    windowPlacement::fitHeight(*this, kMinimumHeight);
}

QString ShortcutRecorderView::titleText() const {
    return m_title->text();
}

QString ShortcutRecorderView::currentText() const {
    return m_current->text();
}

QString ShortcutRecorderView::messageText() const {
    return m_message->text();
}

QString ShortcutRecorderView::hint() {
    return QStringLiteral("Must include Super, Alt or Ctrl. Escape cancels.");
}

void ShortcutRecorderView::changeEvent(QEvent* event) {
    if (event->type() == QEvent::PaletteChange)
        applyColours();
    QWidget::changeEvent(event);
}

void ShortcutRecorderView::applyColours() {
    // Style sheets set only what the palette has no role for; everything else stays native.
    const QPalette colours = palette();
    // The key box's fill goes through a style sheet, with the colour written as #AARRGGBB so its
    // alpha is kept.
    m_current->setStyleSheet(QStringLiteral("QLabel { background: %1; border-radius: 10px; }")
                                 .arg(paletteColours::fill(colours).name(QColor::HexArgb)));
    QPalette message = m_message->palette();
    // A refusal takes the failure colour; the hint and the binding steps, where m_showsRefusal is
    // false, take the secondary colour.
    message.setColor(QPalette::WindowText, m_showsRefusal ? paletteColours::failure(colours)
                                                          : paletteColours::secondary(colours));
    m_message->setPalette(message);
}

} // namespace varnet
