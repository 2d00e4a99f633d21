#include "ui/permission_onboarding_view.h"

#include "ui/palette_colours.h"
#include "ui/status_symbol.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace varnet {

namespace {

const QStringList kSteps{
    QStringLiteral("Open System Settings → Privacy & Security → Accessibility"),
    QStringLiteral("Turn on the switch next to Varnet"),
    QStringLiteral("Come back here — this screen updates on its own"),
};

} // namespace

PermissionOnboardingView::PermissionOnboardingView(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      m_symbol(new StatusSymbol(StatusSymbol::Kind::keyboard, 58, this)), m_title(new QLabel(this)),
      m_explanation(new QLabel(this)), m_steps(nullptr),
      m_skip(new QPushButton(QStringLiteral("Not now"), this)),
      m_openSettings(new QPushButton(QStringLiteral("Open System Settings"), this)),
      m_done(new QPushButton(QStringLiteral("Done"), this)) {
    m_steps = makeSteps();
    setWindowTitle(QStringLiteral("Varnet"));
    setFixedWidth(460);
    setMinimumHeight(380);

    QFont title = font();
    title.setPointSizeF(title.pointSizeF() * 1.45);
    title.setWeight(QFont::DemiBold);
    m_title->setFont(title);
    m_title->setAlignment(Qt::AlignCenter);
    m_explanation->setWordWrap(true);
    m_explanation->setAlignment(Qt::AlignCenter);

    connect(m_skip, &QPushButton::clicked, this, &PermissionOnboardingView::skipClicked);
    connect(m_openSettings, &QPushButton::clicked, this,
            &PermissionOnboardingView::openSettingsClicked);
    connect(m_done, &QPushButton::clicked, this, &PermissionOnboardingView::doneClicked);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_skip);
    buttons->addWidget(m_openSettings);
    buttons->addWidget(m_done);
    buttons->addStretch();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(32, 32, 32, 32);
    layout->setSpacing(18);
    layout->addWidget(m_symbol, 0, Qt::AlignHCenter);
    layout->addWidget(m_title);
    layout->addWidget(m_explanation);
    layout->addWidget(m_steps);
    layout->addStretch();
    layout->addLayout(buttons);
    render(false);
}

QFrame* PermissionOnboardingView::makeSteps() {
    auto* box = new QFrame(this);
    box->setObjectName(QStringLiteral("steps"));
    auto* rows = new QVBoxLayout(box);
    rows->setContentsMargins(14, 14, 14, 14);
    rows->setSpacing(8);
    QFont text = font();
    text.setPointSizeF(text.pointSizeF() * 0.9);
    QFont number = text;
    number.setPointSizeF(text.pointSizeF() * 0.9);
    number.setWeight(QFont::DemiBold);
    for (int i = 0; i < kSteps.size(); ++i) {
        auto* row = new QHBoxLayout;
        row->setSpacing(8);
        auto* badge = new QLabel(QString::number(i + 1), box);
        badge->setFont(number);
        badge->setFixedSize(18, 18);
        badge->setAlignment(Qt::AlignCenter);
        auto* label = new QLabel(kSteps[i], box);
        label->setFont(text);
        label->setWordWrap(true);
        row->addWidget(badge, 0, Qt::AlignTop);
        row->addWidget(label, 1);
        rows->addLayout(row);
        m_stepNumbers << badge;
        m_stepLabels << label;
    }
    return box;
}

void PermissionOnboardingView::render(bool isGranted) {
    m_granted = isGranted;
    m_symbol->setKind(isGranted ? StatusSymbol::Kind::check : StatusSymbol::Kind::keyboard);
    m_title->setText(isGranted ? QStringLiteral("Varnet can paste for you")
                               : QStringLiteral("Let Varnet paste for you"));
    m_explanation->setText(
        isGranted ? QStringLiteral("Press Return on any item and it will be pasted straight into "
                                   "the app you were using.")
                  : QStringLiteral("When you pick an item and press Return, Varnet puts it on the "
                                   "clipboard and then presses Ctrl+V for you. Sending that "
                                   "keystroke to another app needs the Accessibility permission."
                                   "\n\nWithout it, Return still copies the item — you just press "
                                   "Ctrl+V yourself."));
    m_steps->setVisible(!isGranted);
    m_skip->setVisible(!isGranted);
    m_openSettings->setVisible(!isGranted);
    m_done->setVisible(isGranted);
    QPushButton* defaultButton = isGranted ? m_done : m_openSettings;
    m_openSettings->setDefault(!isGranted);
    m_done->setDefault(isGranted);
    if (isVisible())
        defaultButton->setFocus();
    applyColours();
}

QString PermissionOnboardingView::titleText() const {
    return m_title->text();
}

QString PermissionOnboardingView::explanationText() const {
    return m_explanation->text();
}

QStringList PermissionOnboardingView::stepTexts() const {
    QStringList texts;
    if (m_steps->isVisibleTo(this))
        for (const QLabel* label : m_stepLabels)
            texts << label->text();
    return texts;
}

void PermissionOnboardingView::keyPressEvent(QKeyEvent* event) {
    // Return is the default button's; Escape is "Not now" while it is offered.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        (m_granted ? m_done : m_openSettings)->click();
        return;
    }
    if (event->key() == Qt::Key_Escape && !m_granted) {
        m_skip->click();
        return;
    }
    QWidget::keyPressEvent(event);
}

void PermissionOnboardingView::changeEvent(QEvent* event) {
    if (event->type() == QEvent::PaletteChange)
        applyColours();
    QWidget::changeEvent(event);
}

void PermissionOnboardingView::applyColours() {
    const QPalette colours = palette();
    m_symbol->setColour(m_granted ? paletteColours::success(colours)
                                  : paletteColours::secondary(colours));
    QPalette secondary = m_explanation->palette();
    secondary.setColor(QPalette::WindowText, paletteColours::secondary(colours));
    m_explanation->setPalette(secondary);
    for (QLabel* label : m_stepLabels)
        label->setPalette(secondary);
    QColor box = paletteColours::fill(colours);
    box.setAlphaF(box.alphaF() * 0.5f);
    m_steps->setStyleSheet(QStringLiteral("QFrame#steps { background: %1; border-radius: 8px; }")
                               .arg(box.name(QColor::HexArgb)));
    for (QLabel* number : m_stepNumbers)
        number->setStyleSheet(
            QStringLiteral("QLabel { background: %1; border-radius: 9px; color: %2; }")
                .arg(paletteColours::fill(colours).name(QColor::HexArgb),
                     paletteColours::secondary(colours).name(QColor::HexArgb)));
}

} // namespace varnet
