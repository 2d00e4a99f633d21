#include "ui/windows/report_done_page.h"

#include "reports/report_model.h"
#include "ui/common/palette_colours.h"
#include "ui/common/status_symbol.h"

#include <QClipboard>
#include <QEvent>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace varnet {

namespace {
const QString kCopyReference = QStringLiteral("Copy reference");
}

ReportDonePage::ReportDonePage(QWidget* parent)
    : QWidget(parent), m_symbol(new StatusSymbol(StatusSymbol::Kind::check, 56, this)),
      m_title(new QLabel(this)), m_body(new QLabel(this)), m_referenceBlock(new QWidget(this)),
      m_reference(new QLabel(m_referenceBlock)),
      m_copy(new QPushButton(kCopyReference, m_referenceBlock)),
      m_done(new QPushButton(QStringLiteral("Done"), this)) {
    QFont title = font();
    title.setPointSize(16);
    title.setWeight(QFont::DemiBold);
    m_title->setFont(title);
    m_title->setAlignment(Qt::AlignCenter);
    m_title->setWordWrap(true);
    m_body->setWordWrap(true);
    m_body->setAlignment(Qt::AlignCenter);

    auto* caption = new QLabel(QStringLiteral("Your reference"), m_referenceBlock);
    caption->setAlignment(Qt::AlignCenter);
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setBold(true);
    mono.setPointSizeF(font().pointSizeF() * 1.15);
    m_reference->setFont(mono);
    m_reference->setAlignment(Qt::AlignCenter);
    m_reference->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto* reference = new QVBoxLayout(m_referenceBlock);
    reference->setContentsMargins(0, 0, 0, 0);
    reference->setSpacing(6);
    reference->addWidget(caption);
    reference->addWidget(m_reference);
    reference->addWidget(m_copy, 0, Qt::AlignHCenter);

    m_done->setDefault(true);
    m_copied.setSingleShot(true);
    m_copied.setInterval(kCopiedMs);
    connect(&m_copied, &QTimer::timeout, this, [this] { m_copy->setText(kCopyReference); });
    connect(m_copy, &QPushButton::clicked, this, &ReportDonePage::copyReference);
    connect(m_done, &QPushButton::clicked, this, &ReportDonePage::doneRequested);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(32, 32, 32, 24);
    layout->setSpacing(14);
    layout->addStretch();
    layout->addWidget(m_symbol, 0, Qt::AlignHCenter);
    layout->addWidget(m_title);
    layout->addWidget(m_body);
    layout->addWidget(m_referenceBlock);
    layout->addStretch();
    layout->addWidget(m_done, 0, Qt::AlignRight);
}

void ReportDonePage::render(const ReportModel& model, const QString& appName) {
    const bool sent = model.state() == ReportModel::State::sent;
    m_hasReference = sent && !model.reference().isEmpty();
    m_symbol->setKind(sent ? StatusSymbol::Kind::check : StatusSymbol::Kind::clock);
    m_title->setText(sent ? QStringLiteral("Sent to Hollin")
                          : QStringLiteral("Saved, it'll be sent when you're online"));
    m_body->setText(sent ? QStringLiteral("Thanks for telling us. Every report is read; if you "
                                          "left your email, you'll hear back there.")
                         : QStringLiteral("You're offline. ") + appName +
                               QStringLiteral(" sends the report the next time it opens with a "
                                              "connection."));
    m_reference->setText(m_hasReference ? model.reference() : QString());
    m_referenceBlock->setVisible(m_hasReference);
    m_copied.stop();
    m_copy->setText(kCopyReference);
    applyColours();
}

QString ReportDonePage::titleText() const {
    return m_title->text();
}

QString ReportDonePage::bodyText() const {
    return m_body->text();
}

bool ReportDonePage::showsReference() const {
    return m_hasReference;
}

void ReportDonePage::copyReference() {
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setText(m_reference->text());
    m_copy->setText(QStringLiteral("Copied"));
    m_copied.start();
}

void ReportDonePage::changeEvent(QEvent* event) {
    if (event->type() == QEvent::PaletteChange)
        applyColours();
    QWidget::changeEvent(event);
}

void ReportDonePage::applyColours() {
    m_symbol->setColour(m_hasReference ? paletteColours::success(palette())
                                       : paletteColours::caution(palette()));
}

} // namespace varnet
