#pragma once

#include "reports/crash_store.h"
#include "reports/outgoing_report.h"

#include <QJsonObject>
#include <QObject>
#include <QString>
#include <optional>

namespace varnet {

class Reports;

// What the report window shows and sends: the user's message and e-mail address, whether the
// technical details go along, an attached crash report, and where sending stands. One model per
// opening of the window. Main thread.
class ReportModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString message READ message WRITE setMessage NOTIFY messageChanged)
    Q_PROPERTY(QString email READ email WRITE setEmail NOTIFY emailChanged)
    Q_PROPERTY(bool includeDetails READ includeDetails WRITE setIncludeDetails NOTIFY
                   includeDetailsChanged)
    Q_PROPERTY(bool showDetails READ showDetails WRITE setShowDetails NOTIFY showDetailsChanged)
    Q_PROPERTY(State state READ state NOTIFY stateChanged)
    Q_PROPERTY(QString reference READ reference NOTIFY stateChanged)
    Q_PROPERTY(QString failureMessage READ failureMessage NOTIFY stateChanged)
    Q_PROPERTY(bool hasCrash READ hasCrash NOTIFY crashChanged)
    Q_PROPERTY(QString crashName READ crashName NOTIFY crashChanged)
    Q_PROPERTY(bool crashIsStored READ crashIsStored NOTIFY crashChanged)
    Q_PROPERTY(QString preview READ preview NOTIFY previewChanged)

public:
    enum class State { editing, sending, sent, failed, waiting };
    Q_ENUM(State)

    // A crash report going with the report: from the crash store, or a file the user picked.
    struct Attachment {
        QString name;
        QByteArray data;
        QString filename;
        std::optional<CrashStore::Crash> stored;
    };

    // The largest crash report that can be attached (512 KB).
    static constexpr qsizetype kMaxCrashBytes = 524'288;

    // Attaches the newest stored crash when it can be read and is small enough, and prefills
    // the message from it, or else from an error shown in the last 24 hours.
    explicit ReportModel(Reports& reports, QObject* parent = nullptr);

    QString message() const { return m_message; }
    void setMessage(const QString& message);
    QString email() const { return m_email; }
    void setEmail(const QString& email);
    bool includeDetails() const { return m_includeDetails; }
    void setIncludeDetails(bool include);
    bool showDetails() const { return m_showDetails; }
    void setShowDetails(bool show);
    State state() const { return m_state; }
    QString reference() const { return m_reference; }
    QString failureMessage() const { return m_failureMessage; }
    const std::optional<Attachment>& crash() const { return m_crash; }
    bool hasCrash() const { return m_crash.has_value(); }
    QString crashName() const { return m_crash ? m_crash->name : QString(); }
    bool crashIsStored() const { return m_crash && m_crash->stored; }

    // The "details" object: steps, the last error and the host's settings, each when present.
    QJsonObject details() const;
    // The text of "Show what's sent".
    QString preview() const;
    // Whether this build has somewhere to send reports (an endpoint, its identifier and key).
    bool canSend() const;
    // Why it has not, for the form to say as it opens; empty when it can send.
    QString cannotSendReason() const;
    // The report for pasting wherever the user reports problems: the message, when there is
    // one, then the preview.
    QString reportText() const;
    // The fields and files that send() uploads.
    OutgoingReport outgoing() const;

    // Sends the report (from editing or failed).
    Q_INVOKABLE void send();
    // Attaches a crash document the user picked, sent under its own file name: a read failure
    // does nothing, too large a file fails with a message.
    Q_INVOKABLE void attachCrashFile(const QString& path);
    // Detaches the crash, deleting it from the crash store when it came from there.
    Q_INVOKABLE void dismissCrash();
    // Puts the model on the thank-you screen with the given reference.
    void showReceipt(const QString& reference);

    // The texts of the crash-report file chooser.
    static QString chooserTitle();
    QString chooserMessage() const;

signals:
    void messageChanged();
    void emailChanged();
    void includeDetailsChanged();
    void showDetailsChanged();
    void stateChanged();
    void crashChanged();
    void previewChanged();

private:
    void setState(State state, const QString& reference = {}, const QString& failure = {});
    void setCrash(std::optional<Attachment> crash);

    Reports& m_reports;
    QString m_message;
    QString m_email;
    bool m_includeDetails = true;
    bool m_showDetails = false;
    State m_state = State::editing;
    QString m_reference;
    QString m_failureMessage;
    std::optional<Attachment> m_crash;
};

} // namespace varnet
