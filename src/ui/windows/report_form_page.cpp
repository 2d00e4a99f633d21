/*
 * Builds the report form and keeps it in step with a ReportModel in both directions: widget edits
 * go into the model through the constructor's connections, and the model's change signals drive
 * showCrash, showState and showDetails. Each handler checks the guarded model pointer first, so
 * the page does nothing to a model before bind or after that model is destroyed. bind must run
 * before the page shows anything from a report, and it replaces any earlier model's connections.
 * The Copy Report button and its timer serve only builds that give a reason they cannot send, and
 * applyColours runs again on each palette change.
 */
#include "ui/windows/report_form_page.h"

#include "reports/report_model.h"
#include "ui/common/busy_spinner.h"
#include "ui/common/palette_colours.h"
#include "ui/common/status_symbol.h"

#include <QCheckBox>
#include <QClipboard>
#include <QEvent>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace varnet {

namespace {
// How long "Copied" stays on the button.
constexpr int kCopiedMs = 2000;
} // namespace

// Every child is parented to the page or to the crash row, so Qt deletes them with the page; the
// crash symbol, label and Remove button sit inside m_crashRow so that one setVisible call shows or
// hides the whole row.
ReportFormPage::ReportFormPage(QWidget* parent)
    : QWidget(parent), m_intro(new QLabel(this)), m_message(new QPlainTextEdit(this)),
      m_email(new QLineEdit(this)), m_crashRow(new QWidget(this)),
      m_crashSymbol(new StatusSymbol(StatusSymbol::Kind::warning, 16, m_crashRow)),
      m_crashLabel(new QLabel(m_crashRow)),
      m_removeCrash(new QPushButton(QStringLiteral("Remove"), m_crashRow)),
      m_includeDetails(new QCheckBox(QStringLiteral("Include technical details"), this)),
      m_showDetails(new QPushButton(QStringLiteral("Show what's sent"), this)),
      m_preview(new QPlainTextEdit(this)), m_failure(new QLabel(this)), m_note(new QLabel(this)),
      m_attach(new QPushButton(QStringLiteral("Attach a Crash Report…"), this)),
      m_cancel(new QPushButton(QStringLiteral("Cancel"), this)),
      m_spinner(new BusySpinner(16, this)), m_send(new QPushButton(QStringLiteral("Send"), this)),
      m_copy(new QPushButton(tr("Copy Report"), this)), m_copied(new QTimer(this)) {
    m_intro->setWordWrap(true);
    m_message->setPlaceholderText(QStringLiteral("What went wrong, or what did you expect?"));
    // Tab moves focus to the next field instead of typing a tab character into the message.
    m_message->setTabChangesFocus(true);
    m_email->setPlaceholderText(QStringLiteral("Your email, for a reply (optional)"));
    m_email->setInputMethodHints(Qt::ImhEmailCharactersOnly);

    auto* crash = new QHBoxLayout(m_crashRow);
    crash->setContentsMargins(0, 0, 0, 0);
    crash->addWidget(m_crashSymbol);
    crash->addWidget(m_crashLabel, 1);
    crash->addWidget(m_removeCrash);

    // Checkable, so its checked state can mirror the model's showDetails flag rather than fire a
    // one-off action.
    m_showDetails->setCheckable(true);
    m_showDetails->setFlat(true);
    auto* details = new QHBoxLayout;
    details->addWidget(m_includeDetails);
    details->addStretch();
    details->addWidget(m_showDetails);
    m_preview->setReadOnly(true);
    m_preview->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_preview->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));

    m_failure->setWordWrap(true);
    m_failure->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_note->setWordWrap(true);
    QFont small = font();
    // The note is drawn at 85% of the page font, so a 10-point page font gives an 8.5-point note.
    small.setPointSizeF(small.pointSizeF() * 0.85);
    m_note->setFont(small);

    // Send is the default button; the window controller also routes Return to it while the form is
    // showing.
    m_send->setDefault(true);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_attach);
    buttons->addStretch();
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_spinner);
    buttons->addWidget(m_copy);
    buttons->addWidget(m_send);
    // Stays hidden until showState finds a reason this build cannot send.
    m_copy->setVisible(false);
    // Single-shot, so the label goes back once, two seconds after the latest copy; a second click
    // restarts the timer and pushes the revert back.
    m_copied->setSingleShot(true);
    m_copied->setInterval(kCopiedMs);
    connect(m_copied, &QTimer::timeout, this, [this] { m_copy->setText(tr("Copy Report")); });

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 18, 20, 18);
    layout->setSpacing(10);
    layout->addWidget(m_intro);
    // Stretch factors 3 and 2 give the message three fifths and the preview two fifths of the
    // spare height when both are visible.
    layout->addWidget(m_message, 3);
    layout->addWidget(m_email);
    layout->addWidget(m_crashRow);
    layout->addLayout(details);
    layout->addWidget(m_preview, 2);
    layout->addWidget(m_failure);
    layout->addWidget(m_note);
    layout->addLayout(buttons);

    // Each edit is written into the model at once; the check covers edits before bind and after
    // the model is gone, since m_model is a QPointer and reads null then.
    connect(m_message, &QPlainTextEdit::textChanged, this, [this] {
        if (m_model)
            m_model->setMessage(m_message->toPlainText());
    });
    connect(m_email, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (m_model)
            m_model->setEmail(text);
    });
    connect(m_includeDetails, &QCheckBox::toggled, this, [this](bool on) {
        if (m_model)
            m_model->setIncludeDetails(on);
    });
    connect(m_showDetails, &QPushButton::toggled, this, [this](bool on) {
        if (m_model)
            m_model->setShowDetails(on);
    });
    connect(m_removeCrash, &QPushButton::clicked, this, [this] {
        if (m_model)
            m_model->dismissCrash();
    });
    connect(m_send, &QPushButton::clicked, this, [this] {
        if (m_model)
            m_model->send();
    });
    // Copy is handled on the page itself; Attach and Cancel are passed up as signals for the
    // window controller to act on.
    connect(m_copy, &QPushButton::clicked, this, &ReportFormPage::copyReport);
    connect(m_attach, &QPushButton::clicked, this, &ReportFormPage::attachRequested);
    connect(m_cancel, &QPushButton::clicked, this, &ReportFormPage::cancelRequested);
    // Colours are set once here and again on every palette change through changeEvent.
    applyColours();
}

void ReportFormPage::bind(ReportModel* model, const QString& appName) {
    // Drops every connection from the previous model to this page, so signals from an old report
    // no longer redraw the form.
    if (m_model)
        m_model->disconnect(this);
    m_model = model;
    // The intro and note are set even when model is null, so they always name the app passed in.
    m_intro->setText(QStringLiteral("Say what happened, or just send it: ") + appName +
                     QStringLiteral(" adds what it knows."));
    m_note->setText(QStringLiteral("It goes to Hollin, the maker of ") + appName +
                    QStringLiteral(", and nowhere else. No screenshots, files or clipboard "
                                   "contents are sent."));
    // With no model nothing is connected or redrawn; the fields keep whatever they held.
    if (!model)
        return;
    // The widgets take the new model's values first, so their change signals write back what
    // the model already holds.
    m_message->setPlainText(model->message());
    m_email->setText(model->email());
    m_includeDetails->setChecked(model->includeDetails());
    m_showDetails->setChecked(model->showDetails());
    // Connected only after the fields are filled, so the fills' write-backs cannot call into the
    // page's show methods halfway through bind. Both previewChanged and showDetailsChanged lead to
    // showDetails, which rereads the flag and the preview text together.
    connect(model, &ReportModel::crashChanged, this, &ReportFormPage::showCrash);
    connect(model, &ReportModel::stateChanged, this, &ReportFormPage::showState);
    connect(model, &ReportModel::previewChanged, this, &ReportFormPage::showDetails);
    connect(model, &ReportModel::showDetailsChanged, this, &ReportFormPage::showDetails);
    // Follows changes to includeDetails made by the model itself; setChecked emits toggled only
    // when the state actually changes, so the write-back to the model stops there.
    connect(model, &ReportModel::includeDetailsChanged, this,
            [this] { m_includeDetails->setChecked(m_model->includeDetails()); });
    // Draws once from the new model's current state, since its signals only report later changes.
    showCrash();
    showState();
    showDetails();
}

void ReportFormPage::showCrash() {
    // The row is hidden when there is no model or no crash attached.
    const bool attached = m_model && m_model->hasCrash();
    m_crashRow->setVisible(attached);
    // The label reads "Crash report " then the crash name, with "from the crash " inserted between
    // them only when the model says the crash is a stored one.
    if (attached)
        m_crashLabel->setText(
            QStringLiteral("Crash report ") +
            (m_model->crashIsStored() ? QStringLiteral("from the crash ") : QString()) +
            m_model->crashName());
}

void ReportFormPage::showState() {
    // With no model the page is treated as editing, so Send follows only the cannot-send reason.
    const auto state = m_model ? m_model->state() : ReportModel::State::editing;
    const bool sending = state == ReportModel::State::sending;
    // A build without an endpoint says so before anything is written, and offers the report
    // for pasting elsewhere instead of sending it; the note on where it goes does not hold.
    const QString cannotSend = m_model ? m_model->cannotSendReason() : QString();
    // Send is off while sending and whenever the model gives a non-empty reason it cannot send.
    m_send->setEnabled(!sending && cannotSend.isEmpty());
    m_copy->setVisible(!cannotSend.isEmpty());
    m_note->setVisible(cannotSend.isEmpty());
    m_spinner->setVisible(sending);
    const bool failed = state == ReportModel::State::failed;
    // One label serves two messages: the model's failure text when failed, otherwise the
    // cannot-send reason, and failed wins when both apply. m_model is non-null whenever state is
    // failed, because the default without a model is editing.
    m_failure->setVisible(failed || !cannotSend.isEmpty());
    m_failure->setText(failed ? m_model->failureMessage() : cannotSend);
}

void ReportFormPage::copyReport() {
    if (!m_model)
        return;
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setText(m_model->reportText());
    // The button itself confirms the copy; m_copied restores its label after kCopiedMs.
    m_copy->setText(tr("Copied"));
    m_copied->start();
}

void ReportFormPage::showDetails() {
    const bool shown = m_model && m_model->showDetails();
    // Keeps the toggle in step when the model changes the flag; setChecked on an unchanged state
    // emits nothing, so its toggled write-back does not loop.
    m_showDetails->setChecked(shown);
    m_preview->setVisible(shown);
    // The preview text is read from the model only while it is shown, and every showDetails call
    // that shows it reads it again.
    if (shown)
        m_preview->setPlainText(m_model->preview());
}

void ReportFormPage::changeEvent(QEvent* event) {
    if (event->type() == QEvent::PaletteChange)
        applyColours();
    // The base class still receives every event after the colours are applied.
    QWidget::changeEvent(event);
}

void ReportFormPage::applyColours() {
    // Colours come from the page's own palette; each label gets a copy of its palette with only
    // WindowText changed, so its other roles stay as inherited.
    const QPalette colours = palette();
    m_crashSymbol->setColour(paletteColours::caution(colours));
    QPalette failure = m_failure->palette();
    failure.setColor(QPalette::WindowText, paletteColours::failure(colours));
    m_failure->setPalette(failure);
    QPalette note = m_note->palette();
    note.setColor(QPalette::WindowText, paletteColours::secondary(colours));
    m_note->setPalette(note);
}

} // namespace varnet
