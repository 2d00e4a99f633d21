#pragma once

#include <QFileDialog>
#include <QObject>
#include <QPointer>

class QStackedWidget;

namespace varnet {

class ReportDonePage;
class ReportFormPage;
class ReportModel;
class Reports;

// The "Report a Problem" window. Built on first use and reused; every opening shows the model
// the report service made for it.
class ReportWindowController : public QObject {
    Q_OBJECT
public:
    explicit ReportWindowController(Reports& reports, QObject* parent = nullptr);
    ~ReportWindowController() override;

    // Shows the model in the window and brings it to the front.
    void show(ReportModel& model);
    // Opens the crash-report chooser in the crash folder.
    void chooseCrashReport();

    QWidget* window() const { return m_window.data(); }
    ReportFormPage* form() const { return m_form; }
    ReportDonePage* done() const { return m_done; }
    QFileDialog* chooser() const { return m_chooser.data(); }
    // Whether the done screen (rather than the form) is showing.
    bool showsDoneScreen() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void build();
    void showState();
    void close();

    Reports& m_reports;
    QPointer<QWidget> m_window;
    QStackedWidget* m_pages = nullptr;
    ReportFormPage* m_form = nullptr;
    ReportDonePage* m_done = nullptr;
    QPointer<QFileDialog> m_chooser;
    QPointer<ReportModel> m_model;
};

} // namespace varnet
