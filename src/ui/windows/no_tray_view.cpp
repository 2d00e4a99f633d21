#include "ui/windows/no_tray_view.h"

#include "core/app_identity.h"
#include "ui/common/palette_colours.h"
#include "ui/common/shortcut_binding.h"
#include "ui/common/window_placement.h"

#include <QCheckBox>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace varnet {

namespace {

constexpr int kWidth = 440;
constexpr int kMinimumHeight = 300;

} // namespace

NoTrayView::NoTrayView(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      m_icon(new QLabel(this)), m_title(new QLabel(this)), m_explanation(new QLabel(this)),
      m_stepsBox(new QFrame(this)), m_steps(new QLabel(m_stepsBox)),
      m_launchAtLogin(new QCheckBox(tr("Launch at Login"), this)),
      m_done(new QPushButton(tr("Done"), this)) {
    setWindowTitle(kApplicationName);
    setFixedWidth(kWidth);
    setMinimumHeight(kMinimumHeight);

    m_icon->setPixmap(QIcon(QStringLiteral(":/icons/org.varnet.Varnet.svg")).pixmap(64, 64));
    QFont title = font();
    title.setPointSizeF(title.pointSizeF() * 1.45);
    title.setWeight(QFont::DemiBold);
    m_title->setFont(title);
    m_title->setAlignment(Qt::AlignCenter);
    m_title->setText(tr("Varnet keeps your clipboard history"));
    m_title->setWordWrap(true);
    m_explanation->setWordWrap(true);
    m_explanation->setAlignment(Qt::AlignCenter);

    m_stepsBox->setObjectName(QStringLiteral("steps"));
    auto* box = new QVBoxLayout(m_stepsBox);
    box->setContentsMargins(14, 14, 14, 14);
    QFont small = font();
    small.setPointSizeF(small.pointSizeF() * 0.9);
    m_steps->setFont(small);
    m_steps->setWordWrap(true);
    m_steps->setTextInteractionFlags(Qt::TextSelectableByMouse);
    box->addWidget(m_steps);

    m_done->setDefault(true);
    connect(m_launchAtLogin, &QCheckBox::toggled, this, &NoTrayView::launchAtLoginToggled);
    connect(m_done, &QPushButton::clicked, this, &NoTrayView::doneClicked);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_launchAtLogin);
    buttons->addStretch();
    buttons->addWidget(m_done);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(32, 28, 32, 24);
    layout->setSpacing(16);
    layout->addWidget(m_icon, 0, Qt::AlignHCenter);
    layout->addWidget(m_title);
    layout->addWidget(m_explanation);
    layout->addWidget(m_stepsBox);
    layout->addStretch();
    layout->addLayout(buttons);
    applyColours();
}

void NoTrayView::render(const QString& shortcut, const QStringList& bindingSteps,
                        bool launchAtLogin) {
    const QString menu = tr("This desktop shows no tray icon, so the menu button (☰) in the "
                            "history's search bar holds the settings and Quit.");
    if (bindingSteps.isEmpty()) {
        m_explanation->setText(tr("Press %1 to open it.").arg(shortcut) + QStringLiteral("\n\n") +
                               menu);
        m_steps->clear();
    } else {
        m_explanation->setText(tr("To open it with a key, bind “%1” in your desktop's settings:")
                                   .arg(shortcutBinding::command()));
        QStringList numbered;
        for (int i = 0; i < bindingSteps.size(); ++i)
            numbered << QStringLiteral("%1. %2").arg(i + 1).arg(bindingSteps[i]);
        m_steps->setText(numbered.join(QLatin1Char('\n')) + QStringLiteral("\n\n") + menu);
    }
    m_stepsBox->setVisible(!bindingSteps.isEmpty());
    {
        // Showing the state is no request to change it.
        const QSignalBlocker quiet(m_launchAtLogin);
        m_launchAtLogin->setChecked(launchAtLogin);
    }
    applyColours();
    windowPlacement::fitHeight(*this, kMinimumHeight);
}

QString NoTrayView::titleText() const {
    return m_title->text();
}

QString NoTrayView::explanationText() const {
    return m_explanation->text();
}

QString NoTrayView::stepsText() const {
    return m_stepsBox->isVisibleTo(this) ? m_steps->text() : QString();
}

void NoTrayView::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter ||
        event->key() == Qt::Key_Escape) {
        m_done->click();
        return;
    }
    QWidget::keyPressEvent(event);
}

void NoTrayView::changeEvent(QEvent* event) {
    if (event->type() == QEvent::PaletteChange)
        applyColours();
    QWidget::changeEvent(event);
}

void NoTrayView::applyColours() {
    const QPalette colours = palette();
    QPalette secondary = m_explanation->palette();
    secondary.setColor(QPalette::WindowText, paletteColours::secondary(colours));
    m_explanation->setPalette(secondary);
    m_steps->setPalette(secondary);
    QColor box = paletteColours::fill(colours);
    box.setAlphaF(box.alphaF() * 0.5f);
    m_stepsBox->setStyleSheet(QStringLiteral("QFrame#steps { background: %1; border-radius: 8px; }")
                                  .arg(box.name(QColor::HexArgb)));
}

} // namespace varnet
