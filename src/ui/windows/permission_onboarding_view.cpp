#include "ui/windows/permission_onboarding_view.h"

#include "ui/common/palette_colours.h"
#include "ui/common/shortcut_binding.h"
#include "ui/common/status_symbol.h"
#include "ui/common/window_placement.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

namespace varnet {

namespace {

// In a Wayland session "Open System Settings" starts the desktop's own permission dialog.
const QStringList kWaylandSteps{
    QStringLiteral("Choose Open System Settings — your desktop asks whether Varnet may use "
                   "the keyboard"),
    QStringLiteral("Allow it in the desktop's dialog"),
    QStringLiteral("Come back here — this screen updates on its own"),
};

// On X11 pasting needs the X server's XTEST extension, which only its configuration turns off.
const QStringList kX11Steps{
    QStringLiteral("Turn on the XTEST extension of this X server (Xorg and Xwayland have it "
                   "unless it is switched off)"),
    QStringLiteral("Choose Check Again"),
    QStringLiteral("Come back here — this screen updates on its own"),
};

} // namespace

PermissionOnboardingView::PermissionOnboardingView(bool waylandSession, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      m_wayland(waylandSession), m_symbol(new StatusSymbol(StatusSymbol::Kind::keyboard, 58, this)),
      m_title(new QLabel(this)), m_explanation(new QLabel(this)), m_steps(nullptr),
      m_bindingTitle(new QLabel(this)), m_skip(new QPushButton(QStringLiteral("Not now"), this)),
      m_openSettings(new QPushButton(waylandSession ? QStringLiteral("Open System Settings")
                                                    : QStringLiteral("Check Again"),
                                     this)),
      m_done(new QPushButton(QStringLiteral("Done"), this)) {
    m_steps = makeSteps(m_wayland ? kWaylandSteps : kX11Steps, m_stepLabels);
    setWindowTitle(QStringLiteral("Varnet"));
    setFixedWidth(460);
    setMinimumHeight(kMinimumHeight);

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
    m_bindingTitle->setWordWrap(true);
    m_bindingTitle->setAlignment(Qt::AlignCenter);
    m_bindingTitle->hide();
    layout->addWidget(m_bindingTitle);
    layout->addStretch();
    layout->addLayout(buttons);
    render(false);
}

QFrame* PermissionOnboardingView::makeSteps(const QStringList& steps, QList<QLabel*>& labels) {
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
    for (int i = 0; i < steps.size(); ++i) {
        auto* row = new QHBoxLayout;
        row->setSpacing(8);
        auto* badge = new QLabel(QString::number(i + 1), box);
        badge->setFont(number);
        badge->setFixedSize(18, 18);
        badge->setAlignment(Qt::AlignCenter);
        auto* label = new QLabel(steps[i], box);
        label->setFont(text);
        label->setWordWrap(true);
        // Configuration lines are copied from here as they stand.
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        row->addWidget(badge, 0, Qt::AlignTop);
        row->addWidget(label, 1);
        rows->addLayout(row);
        badge->setObjectName(QStringLiteral("stepNumber"));
        labels << label;
    }
    return box;
}

void PermissionOnboardingView::setBindingSteps(const QStringList& steps) {
    if (m_binding) {
        delete m_binding;
        m_binding = nullptr;
        m_bindingLabels.clear();
    }
    m_bindingTitle->setVisible(!steps.isEmpty());
    if (steps.isEmpty())
        return;
    m_bindingTitle->setText(QStringLiteral("To open the history with a key, bind “%1” in your "
                                           "desktop's settings — it lets no app take a key "
                                           "for itself:")
                                .arg(shortcutBinding::command()));
    m_binding = makeSteps(steps, m_bindingLabels);
    auto* column = static_cast<QVBoxLayout*>(layout());
    column->insertWidget(column->indexOf(m_bindingTitle) + 1, m_binding);
    // Shown now, not when the event loop gets to it, so that it counts in the height.
    m_binding->show();
    applyColours();
    windowPlacement::fitHeight(*this, kMinimumHeight);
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
                                   "keystroke to another app needs %1."
                                   "\n\nWithout it, Return still copies the item — you just press "
                                   "Ctrl+V yourself.")
                        .arg(m_wayland ? QStringLiteral("your permission, which your desktop "
                                                        "asks for")
                                       : QStringLiteral("the X server's XTEST extension")));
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
    windowPlacement::fitHeight(*this, kMinimumHeight);
}

QString PermissionOnboardingView::titleText() const {
    return m_title->text();
}

QString PermissionOnboardingView::explanationText() const {
    return m_explanation->text();
}

QString PermissionOnboardingView::bindingText() const {
    return m_binding ? m_bindingTitle->text() : QString();
}

QStringList PermissionOnboardingView::bindingStepTexts() const {
    QStringList texts;
    for (const QLabel* label : m_bindingLabels)
        texts << label->text();
    return texts;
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
    m_bindingTitle->setPalette(secondary);
    for (QLabel* label : m_stepLabels + m_bindingLabels)
        label->setPalette(secondary);
    QColor box = paletteColours::fill(colours);
    box.setAlphaF(box.alphaF() * 0.5f);
    for (QFrame* steps : {m_steps, m_binding})
        if (steps)
            steps->setStyleSheet(
                QStringLiteral("QFrame#steps { background: %1; border-radius: 8px; }")
                    .arg(box.name(QColor::HexArgb)));
    for (QLabel* number : findChildren<QLabel*>(QStringLiteral("stepNumber")))
        number->setStyleSheet(
            QStringLiteral("QLabel { background: %1; border-radius: 9px; color: %2; }")
                .arg(paletteColours::fill(colours).name(QColor::HexArgb),
                     paletteColours::secondary(colours).name(QColor::HexArgb)));
}

} // namespace varnet
