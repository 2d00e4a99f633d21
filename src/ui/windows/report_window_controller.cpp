/*
 * Runs the report window as a stack of two pages: the form for editing, sending and failure, and
 * the done page for sent or waiting. show binds a model to the form and follows that model's
 * stateChanged to choose the page, building the window on the first call and reusing it
 * afterwards. An event filter on the window turns Escape and Return into the current page's
 * buttons, and each crash attachment gets a fresh file chooser.
 */
#include "ui/windows/report_window_controller.h"

#include "reports/report_model.h"
#include "reports/reports.h"
#include "ui/common/window_placement.h"
#include "ui/windows/report_done_page.h"
#include "ui/windows/report_form_page.h"

#include <QFileDialog>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace varnet {

ReportWindowController::ReportWindowController(Reports& reports, QObject* parent)
    : QObject(parent), m_reports(reports) {}

ReportWindowController::~ReportWindowController() {
    // The window has no parent, so only this destructor deletes it; a chooser already closed has
    // deleted itself and reads as null here, and deleting null does nothing.
    delete m_chooser.data();
    delete m_window.data();
}

void ReportWindowController::build() {
    // Created without a parent, so it is a top-level window of its own.
    m_window = new QWidget(nullptr, Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    m_window->setWindowTitle(QStringLiteral("Report a Problem"));
    m_window->resize(520, 420);
    m_window->setMinimumSize(460, 380);
    m_pages = new QStackedWidget(m_window);
    m_form = new ReportFormPage(m_pages);
    m_done = new ReportDonePage(m_pages);
    m_pages->addWidget(m_form);
    m_pages->addWidget(m_done);
    auto* layout = new QVBoxLayout(m_window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_pages);
    connect(m_form, &ReportFormPage::cancelRequested, this, &ReportWindowController::close);
    connect(m_form, &ReportFormPage::attachRequested, this,
            &ReportWindowController::chooseCrashReport);
    connect(m_done, &ReportDonePage::doneRequested, this, &ReportWindowController::close);
    // Lets eventFilter map Escape and Return to the page buttons.
    m_window->installEventFilter(this);
}

void ReportWindowController::show(ReportModel& model) {
    if (!m_window)
        build();
    // Ends the earlier model's state connection so only the current report can switch pages.
    if (m_model)
        m_model->disconnect(this);
    m_model = &model;
    m_form->bind(&model, m_reports.config().appName);
    connect(&model, &ReportModel::stateChanged, this, &ReportWindowController::showState);
    showState();
    // Presented after showState, so the window appears already on the right page.
    windowPlacement::present(*m_window);
    // Focus goes to the message only on the form; showState has already focused Done otherwise.
    if (!showsDoneScreen())
        m_form->messageEdit()->setFocus();
}

bool ReportWindowController::showsDoneScreen() const {
    return m_pages && m_pages->currentWidget() == m_done;
}

void ReportWindowController::showState() {
    if (!m_model)
        return;
    const auto state = m_model->state();
    // Sent and waiting both end on the done page; every other state stays on the form.
    const bool done = state == ReportModel::State::sent || state == ReportModel::State::waiting;
    if (done) {
        m_done->render(*m_model, m_reports.config().appName);
        m_pages->setCurrentWidget(m_done);
        m_done->doneButton()->setFocus();
    } else {
        m_pages->setCurrentWidget(m_form);
    }
}

void ReportWindowController::chooseCrashReport() {
    if (!m_model)
        return;
    // A new chooser each time: one reused remembers the file picked last and mixes it into the
    // next pick.
    delete m_chooser.data();
    m_chooser = new QFileDialog(m_window, ReportModel::chooserTitle());
    // Deletes itself once closed, which m_chooser then reads as null.
    m_chooser->setAttribute(Qt::WA_DeleteOnClose);
    m_chooser->setFileMode(QFileDialog::ExistingFile);
    m_chooser->setAcceptMode(QFileDialog::AcceptOpen);
    // Our own crash documents, from the folder crash detection keeps them in.
    m_chooser->setNameFilter(QStringLiteral("Crash reports (*.json)"));
    m_chooser->setToolTip(m_model->chooserMessage());
    m_chooser->setDirectory(m_reports.crashes().folder());
    // An empty path is ignored, and so is a pick that arrives after the model is gone.
    connect(m_chooser, &QFileDialog::fileSelected, this, [this](const QString& path) {
        if (m_model && !path.isEmpty())
            m_model->attachCrashFile(path);
    });
    // open() returns at once with the dialog modal to the report window; the pick arrives later
    // through fileSelected.
    m_chooser->open();
}

void ReportWindowController::close() {
    if (m_window)
        m_window->hide();
}

bool ReportWindowController::eventFilter(QObject* watched, QEvent* event) {
    // Keys no field took: Escape is the form's Cancel (the done screen closes with Done only),
    // Return the page's default button.
    if (watched != m_window || event->type() != QEvent::KeyPress)
        return QObject::eventFilter(watched, event);
    const int key = static_cast<QKeyEvent*>(event)->key();
    // On the done screen Escape is passed on unhandled, so only Done closes it.
    if (key == Qt::Key_Escape && !showsDoneScreen()) {
        close();
        return true;
    }
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        QPushButton* button = showsDoneScreen() ? m_done->doneButton() : m_form->sendButton();
        if (button->isEnabled())
            button->click();
        // Return is consumed even when the button is disabled, so it does nothing while sending.
        return true;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace varnet
