#pragma once

#include "reports/config.h"
#include "reports/crash_source.h"
#include "reports/crash_store.h"
#include "reports/diary.h"
#include "reports/sender.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <functional>
#include <map>
#include <memory>

namespace varnet {

class ReportModel;

// The front door of the problem-report package: holds the configuration, the diary, the crash
// store and the report being written, and is started once by the host. Main thread.
class Reports : public QObject {
    Q_OBJECT
public:
    using Summary = std::map<QString, QString>;

    // `folder` is the package's data folder; `crashSource` may be null (no crash capture).
    Reports(Config config, QString folder, std::unique_ptr<CrashSource> crashSource,
            QObject* parent = nullptr);
    ~Reports() override;

    // The process-wide instance, made on first use from the bundle information, with the
    // pending-crash source of the fatal-signal handler. Needs the application object.
    static Reports& shared();

    // The host's settings for the technical details.
    std::function<Summary()> settingsSummary = [] { return Summary(); };
    // A crash not seen before was found; it gets the crash's date.
    std::function<void(const QDateTime&)> onCrashFound;
    // The report window shows the given model; until one is installed the model is only logged.
    std::function<void(ReportModel&)> onPresent;

    // Starts a new diary run, starts crash detection (and the fatal-signal handler when this
    // instance has a crash source), then sends the reports waiting in the outbox.
    void start();
    // A fresh model for the report window.
    void showWindow();
    // A fresh model on the thank-you screen with the given reference.
    void showReceiptPreview(const QString& reference);

    // From any thread: a breadcrumb step, an error shown to the user, a warning.
    static void note(const QString& text);
    static void error(const QString& text);
    static void warning(const QString& text);

    const Config& config() const { return m_config; }
    Diary& diary() { return *m_diary; }
    CrashStore& crashes() { return *m_crashes; }
    // A sender for this configuration.
    Sender sender() const;
    // The model of the last opening of the window, if any.
    ReportModel* model() const { return m_model.get(); }

    // How long uploads may take; shorter in tests.
    std::chrono::milliseconds uploadTimeout{std::chrono::seconds(60)};

private:
    void present(std::unique_ptr<ReportModel> model);

    Config m_config;
    QString m_folder;
    std::unique_ptr<Diary> m_diary;
    CrashStore* m_crashes;
    std::unique_ptr<CrashSource> m_crashSource;
    std::unique_ptr<ReportModel> m_model;
};

} // namespace varnet
