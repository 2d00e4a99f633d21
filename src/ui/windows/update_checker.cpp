#include "ui/windows/update_checker.h"

#include "core/app_identity.h"
#include "core/logging.h"
#include "reports/bounded_reply.h"
#include "ui/common/window_placement.h"

#include <QDesktopServices>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QMessageBox>
#include <QNetworkReply>
#include <QPushButton>
#include <QVersionNumber>
#include <QtConcurrent/QtConcurrentRun>

namespace varnet {

namespace {

UpdateChecker::Result failure(const QString& error) {
    UpdateChecker::Result result;
    result.error = error;
    return result;
}

} // namespace

UpdateChecker::UpdateChecker(QUrl feed, QString currentVersion, QObject* parent)
    : QObject(parent), openUrl([](const QUrl& url) { QDesktopServices::openUrl(url); }),
      m_feed(std::move(feed)), m_currentVersion(std::move(currentVersion)) {
    connect(&m_reading, &QFutureWatcher<Result>::finished, this,
            [this] { finish(m_reading.result()); });
}

UpdateChecker::~UpdateChecker() {
    // A check cut short by the end has nobody left to tell.
    if (m_reply) {
        disconnect(m_reply, nullptr, this, nullptr);
        m_reply->abort();
    }
    delete m_alert.data();
}

UpdateChecker::Result UpdateChecker::evaluate(const QByteArray& feed,
                                              const QString& currentVersion) {
    const QJsonObject object = QJsonDocument::fromJson(feed).object();
    const QString version = object.value(QStringLiteral("version")).toString().trimmed();
    const QVersionNumber newest = QVersionNumber::fromString(version);
    const QUrl page(object.value(QStringLiteral("url")).toString(), QUrl::StrictMode);
    // The page is opened in the browser: only web addresses are taken from the feed.
    const bool webPage = page.isValid() && (page.scheme() == QStringLiteral("https") ||
                                            page.scheme() == QStringLiteral("http"));
    if (newest.isNull() || !webPage)
        return failure(QStringLiteral("The update feed could not be read."));
    Result result;
    result.version = version;
    result.downloadPage = page;
    result.notes = object.value(QStringLiteral("notes")).toString();
    // Trailing zeros say nothing: 1.2.0 is 1.2.
    const QVersionNumber running = QVersionNumber::fromString(currentVersion).normalized();
    result.kind = QVersionNumber::compare(newest.normalized(), running) > 0
                      ? Result::Kind::available
                      : Result::Kind::upToDate;
    return result;
}

void UpdateChecker::check() {
    if (m_checking)
        return;
    m_checking = true;
    QNetworkRequest request(m_feed);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::NoLessSafeRedirectPolicy);
    m_reply = m_network.get(request);
    // Whoever answers there, or in its place, sends no more than a feed and takes no longer
    // than a check may.
    BoundedReply* answer = BoundedReply::watch(*m_reply, {kMaxFeedBytes, idleTimeout, deadline});
    connect(m_reply, &QNetworkReply::finished, this, [this, answer] {
        QNetworkReply* reply = std::exchange(m_reply, nullptr);
        reply->deleteLater();
        if (answer->timedOut())
            finish(failure(tr("The update server took too long to answer.")));
        else if (answer->tooLarge())
            finish(failure(tr("The update feed is too large.")));
        else if (reply->error() != QNetworkReply::NoError)
            finish(failure(reply->errorString()));
        else
            // Reading a large feed is no work for the thread that draws the windows.
            m_reading.setFuture(
                QtConcurrent::run(&UpdateChecker::evaluate, answer->body(), m_currentVersion));
    });
}

void UpdateChecker::finish(const Result& result) {
    m_checking = false;
    if (result.kind == Result::Kind::failed)
        qCWarning(log::app, "update check failed: %s", qUtf8Printable(result.error));
    present(result);
    emit finished(result);
}

void UpdateChecker::present(const Result& result) {
    if (!m_alert) {
        m_alert = new QMessageBox();
        m_alert->setWindowTitle(kApplicationName);
        // The version, the notes and the error come from outside: shown as they are, never
        // read as markup, so they can neither dress themselves up nor carry a link to open.
        m_alert->setTextFormat(Qt::PlainText);
        m_download = new QPushButton(QStringLiteral("Open Download Page"), m_alert);
        connect(m_download, &QPushButton::clicked, this, [this] {
            if (openUrl && m_downloadPage.isValid())
                openUrl(m_downloadPage);
        });
    }
    // Each answer brings its own buttons; the download button is kept for the next offer.
    for (QAbstractButton* button : m_alert->buttons()) {
        m_alert->removeButton(button);
        if (button != m_download)
            button->deleteLater();
    }
    m_download->hide();

    m_downloadPage.clear();
    QPushButton* close = nullptr;
    switch (result.kind) {
    case Result::Kind::available:
        m_downloadPage = result.downloadPage;
        m_alert->setIcon(QMessageBox::Information);
        m_alert->setText(kApplicationName + u' ' + result.version +
                         QStringLiteral(" is available"));
        m_alert->setInformativeText(result.notes);
        m_alert->addButton(m_download, QMessageBox::AcceptRole);
        m_download->show();
        m_alert->setDefaultButton(m_download);
        close = m_alert->addButton(QStringLiteral("Not Now"), QMessageBox::RejectRole);
        break;
    case Result::Kind::upToDate:
        m_alert->setIcon(QMessageBox::Information);
        m_alert->setText(kApplicationName + QStringLiteral(" is up to date"));
        m_alert->setInformativeText(
            QStringLiteral("Version %1 is the newest.").arg(m_currentVersion));
        close = m_alert->addButton(QMessageBox::Ok);
        m_alert->setDefaultButton(close);
        break;
    case Result::Kind::failed:
        m_alert->setIcon(QMessageBox::Warning);
        m_alert->setText(QStringLiteral("Could not check for updates"));
        m_alert->setInformativeText(result.error);
        close = m_alert->addButton(QMessageBox::Ok);
        m_alert->setDefaultButton(close);
        break;
    }
    m_alert->setEscapeButton(close);
    // The box shows its informative text in a label of its own that reads markup and opens
    // links whatever the box's text format says: every label is held to plain text.
    for (QLabel* label : m_alert->findChildren<QLabel*>()) {
        label->setTextFormat(Qt::PlainText);
        label->setOpenExternalLinks(false);
    }
    windowPlacement::present(*m_alert);
}

} // namespace varnet
