#include "ui/shortcut_recorder_view.h"

#include "ui/palette_colours.h"

#include <QEvent>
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
    setFixedWidth(360);
    setMinimumHeight(220);

    QFont title = font();
    title.setPointSizeF(title.pointSizeF() * 1.25);
    title.setWeight(QFont::DemiBold);
    m_title->setFont(title);
    m_title->setAlignment(Qt::AlignCenter);

    QFont current = font();
    current.setPointSize(22);
    current.setWeight(QFont::Medium);
    m_current->setFont(current);
    m_current->setAlignment(Qt::AlignCenter);
    m_current->setContentsMargins(22, 10, 22, 10);

    QFont small = font();
    small.setPointSizeF(small.pointSizeF() * 0.9);
    m_message->setFont(small);
    m_message->setAlignment(Qt::AlignCenter);
    m_message->setWordWrap(true);
    m_message->setContentsMargins(6, 0, 6, 0);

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
    m_current->setText(current);
    m_showsRefusal = !message.isEmpty();
    m_message->setText(m_showsRefusal ? message : hint());
    m_reset->setText(resetTitle);
    applyColours();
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
    m_current->setStyleSheet(QStringLiteral("QLabel { background: %1; border-radius: 10px; }")
                                 .arg(paletteColours::fill(colours).name(QColor::HexArgb)));
    QPalette message = m_message->palette();
    message.setColor(QPalette::WindowText, m_showsRefusal ? paletteColours::failure(colours)
                                                          : paletteColours::secondary(colours));
    m_message->setPalette(message);
}

} // namespace varnet
