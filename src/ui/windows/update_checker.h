#pragma once

#include <QFutureWatcher>
#include <QMessageBox>
#include <QNetworkAccessManager>
#include <QObject>
#include <QPointer>
#include <QUrl>
#include <chrono>
#include <functional>

class QNetworkReply;
class QPushButton;

namespace varnet {

// Asks the update feed named in the bundle information whether a newer version is out and tells
// the user. The feed is a small JSON document:
//   {"version": "1.2.0", "url": "https://…/download", "notes": "What is new."}
class UpdateChecker : public QObject {
    Q_OBJECT
public:
    struct Result {
        enum class Kind { available, upToDate, failed };
        Kind kind = Kind::failed;
        QString version;   // the feed's newest version
        QUrl downloadPage; // where it is offered
        QString notes;
        QString error; // why the check failed
    };

    // The largest feed read: a version, an address and a few paragraphs of notes.
    static constexpr qint64 kMaxFeedBytes = 256 * 1024;

    UpdateChecker(QUrl feed, QString currentVersion, QObject* parent = nullptr);
    ~UpdateChecker() override;

    // Fetches the feed and shows the answer; a check already under way is not started twice.
    // Every check ends with an answer, so a later one can always start.
    void check();
    bool isChecking() const { return m_checking; }

    // What a feed's bytes say about the running version.
    static Result evaluate(const QByteArray& feed, const QString& currentVersion);

    // How long the server may send nothing, and how long the whole check may take.
    std::chrono::milliseconds idleTimeout{std::chrono::seconds(30)};
    std::chrono::milliseconds deadline{std::chrono::seconds(60)};

    // Opens the download page; the desktop's browser unless replaced.
    std::function<void(const QUrl&)> openUrl;
    // The alert showing the last answer, once there was one.
    QMessageBox* alert() const { return m_alert.data(); }
    QPushButton* downloadButton() const { return m_download; }

signals:
    void finished(const UpdateChecker::Result& result);

private:
    void finish(const Result& result);
    void present(const Result& result);

    QUrl m_feed;
    QString m_currentVersion;
    QNetworkAccessManager m_network;
    QNetworkReply* m_reply = nullptr;
    QFutureWatcher<Result> m_reading;
    bool m_checking = false;
    QPointer<QMessageBox> m_alert;
    QPushButton* m_download = nullptr;
    QUrl m_downloadPage;
};

} // namespace varnet
