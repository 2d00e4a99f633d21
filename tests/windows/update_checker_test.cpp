/*
 * Tests update checking in two layers. UpdateChecker::evaluate compares a feed's JSON against the
 * running version and returns a kind, version, download page and notes. An asynchronous check
 * fetches from the fixture's local endpoint, whose status, answer and sending mode each test sets.
 * A check emits finished once, then fills a reused message box with a download button that opens
 * the page through the replaceable openUrl. Results are checked for comparison rules, errors, size
 * and time limits, and plain-text display of feed text.
 */
#include "ui/windows/update_checker.h"

#include "reports/reports_fixture.h"
#include "support/window_shots.h"

#include <QDesktopServices>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

namespace varnet {
namespace {

using Kind = UpdateChecker::Result::Kind;

// Records the addresses the desktop would be asked to open.
class OpenedUrls : public QObject {
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    // Registered by slot name through QDesktopServices::setUrlHandler, so any link the alert tries
    // to open lands in urls instead of on the desktop.
    void open(const QUrl& url) { urls << url; }
};

// Components compare as numbers: 1.10.0 is newer than 1.9.3 because 10 > 9. Missing trailing parts
// count as zero, so 1.2 equals 1.2.0 and 1.4.1 is newer than 1.4. An older feed (2.0 against 10.0)
// is up to date. Feeds that are not JSON, lack a version, or point the download anywhere but a web
// page all fail.
TEST(UpdateFeed, VersionsCompareNumerically) {
    const auto feed = [](const char* version, const char* url = "https://varnet.example/get") {
        return QByteArray(R"({"version":")") + version + R"(","url":")" + url +
               R"(","notes":"Faster search."})";
    };
    const struct {
        QByteArray feed;
        const char* current;
        Kind kind;
    } cases[] = {
        {feed("1.10.0"), "1.9.3", Kind::available},
        {feed("1.2"), "1.2.0", Kind::upToDate},
        {feed("1.2.0"), "1.2", Kind::upToDate},
        {feed("2.0"), "10.0", Kind::upToDate},
        {feed("1.4.1"), "1.4", Kind::available},
        {feed("not a version"), "1.0", Kind::failed},
        {"<html>maintenance</html>", "1.0", Kind::failed},
        {R"({"url":"https://varnet.example/get"})", "1.0", Kind::failed},
        // Only web pages are opened from what the feed says.
        {feed("9.0", "file:///etc/passwd"), "1.0", Kind::failed},
        {feed("9.0", "javascript:alert(1)"), "1.0", Kind::failed},
    };
    for (const auto& c : cases) {
        const UpdateChecker::Result result = UpdateChecker::evaluate(c.feed, c.current);
        EXPECT_EQ(result.kind, c.kind) << c.feed.toStdString() << " against " << c.current;
    }
    // Fields of an available result are taken as they stand from the feed.
    const auto available = UpdateChecker::evaluate(feed("1.10.0"), "1.9.3");
    EXPECT_EQ(available.version, QStringLiteral("1.10.0"));
    EXPECT_EQ(available.downloadPage, QUrl(QStringLiteral("https://varnet.example/get")));
    EXPECT_EQ(available.notes, QStringLiteral("Faster search."));
}

class UpdateCheckTest : public test::ReportsFixture {
protected:
    // Runs one check and returns its result, or a default result if none came within 15 s. The
    // second check() while the first runs must not lead to a second finished signal, which the
    // size check catches.
    UpdateChecker::Result check(UpdateChecker& checker) {
        QList<UpdateChecker::Result> finished;
        const auto connection =
            QObject::connect(&checker, &UpdateChecker::finished,
                             [&](const UpdateChecker::Result& result) { finished << result; });
        checker.check();
        EXPECT_TRUE(checker.isChecking());
        checker.check(); // a second ask while one is under way starts nothing
        EXPECT_TRUE(waitUntil([&] { return !finished.isEmpty(); }, 15'000));
        // Disconnected because the lambda captures the local list, which ends with this call.
        QObject::disconnect(connection);
        EXPECT_EQ(finished.size(), 1);
        return finished.value(0);
    }
};

TEST_F(UpdateCheckTest, TheAnswerIsShownAndTheDownloadPageOpened) {
    endpoint.status = 200;
    endpoint.answer =
        R"({"version":"2.4.0","url":"https://varnet.example/download","notes":"Faster search."})";
    UpdateChecker checker(endpoint.url(), QStringLiteral("2.3.4"));
    QList<QUrl> opened;
    // openUrl is replaced so the download button records the address instead of opening it.
    checker.openUrl = [&](const QUrl& url) { opened << url; };

    EXPECT_EQ(check(checker).kind, Kind::available);
    EXPECT_EQ(endpoint.requests.back().method, QByteArray("GET"));
    QMessageBox* alert = checker.alert();
    ASSERT_NE(alert, nullptr);
    EXPECT_TRUE(alert->isVisible());
    EXPECT_EQ(alert->text(), QStringLiteral("Varnet 2.4.0 is available"));
    EXPECT_EQ(alert->informativeText(), QStringLiteral("Faster search."));
    ASSERT_TRUE(checker.downloadButton()->isVisible());
    test::saveShot(*alert, QStringLiteral("update-available"));
    checker.downloadButton()->click();
    EXPECT_EQ(opened, QList<QUrl>{QUrl(QStringLiteral("https://varnet.example/download"))});

    // The same checker checks again: the alert is reused, its text changes, and the download
    // button is hidden, leaving one button.
    endpoint.answer = R"({"version":"2.3.4","url":"https://varnet.example/download"})";
    EXPECT_EQ(check(checker).kind, Kind::upToDate);
    EXPECT_EQ(checker.alert(), alert) << "one alert, reused";
    EXPECT_EQ(alert->text(), QStringLiteral("Varnet is up to date"));
    EXPECT_FALSE(checker.downloadButton()->isVisible());
    EXPECT_EQ(alert->buttons().size(), 1) << "only a button to close";
}

TEST_F(UpdateCheckTest, ANetworkErrorIsShown) {
    // closedPortUrl gives a connection failure. The network error's text becomes both the result's
    // error and the alert's informative text.
    UpdateChecker checker(closedPortUrl(), QStringLiteral("2.3.4"));
    const UpdateChecker::Result result = check(checker);
    EXPECT_EQ(result.kind, Kind::failed);
    EXPECT_FALSE(result.error.isEmpty());
    ASSERT_NE(checker.alert(), nullptr);
    EXPECT_EQ(checker.alert()->informativeText(), result.error);
    EXPECT_FALSE(checker.downloadButton()->isVisible());

    // An HTTP error status is a failure too, even with a body.
    endpoint.status = 404;
    endpoint.answer = "gone";
    UpdateChecker missing(endpoint.url(), QStringLiteral("2.3.4"));
    EXPECT_EQ(check(missing).kind, Kind::failed);
}

TEST_F(UpdateCheckTest, AHostileFeedEndsAtItsLimitOrDeadlineAndALaterCheckWorks) {
    using Mode = test::HttpResponder::Mode;
    const QByteArray start = R"({"version":"9.0","url":"https://varnet.example/get","notes":")";
    const struct {
        const char* name;
        Mode mode;
        QByteArray answer;
    } cases[] = {
        {"endless", Mode::endless, start},
        {"huge length", Mode::hugeLength, start},
        // Each byte well within the idle time, the whole far past the deadline.
        {"trickle", Mode::trickle, start + QByteArray(400, 'a') + R"("})"},
    };
    UpdateChecker checker(endpoint.url(), QStringLiteral("2.3.4"));
    // The deadline is cut to 1.5 s so the trickling answer, slow but never idle for long, runs
    // past it quickly.
    checker.deadline = std::chrono::milliseconds(1500);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        endpoint.status = 200;
        endpoint.mode = c.mode;
        endpoint.answer = c.answer;
        // bytesSent is reset per case, so the limit check below measures only this case's answer.
        endpoint.bytesSent = 0;
        const UpdateChecker::Result result = check(checker);
        EXPECT_EQ(result.kind, Kind::failed);
        EXPECT_FALSE(result.error.isEmpty());
        EXPECT_FALSE(checker.isChecking());
        // Reading stopped near the limit: what the server got out is the limit and what the
        // sockets' buffers hold on the way, far from where the endless answer gives up.
        EXPECT_LT(endpoint.bytesSent, UpdateChecker::kMaxFeedBytes + 2 * 1024 * 1024);

        // After each failed case, a normal answer on the same checker must come through as
        // available.
        endpoint.mode = Mode::answer;
        endpoint.answer = R"({"version":"2.4.0","url":"https://varnet.example/get"})";
        EXPECT_EQ(check(checker).kind, Kind::available);
    }
}

TEST_F(UpdateCheckTest, NotesAndVersionAreShownAsTheyAreAndTheirLinksOpenNothing) {
    OpenedUrls desktop;
    // Links in any of these schemes would reach desktop.open instead of the real desktop.
    const QStringList schemes{"file", "smb", "http", "https"};
    for (const QString& scheme : schemes)
        QDesktopServices::setUrlHandler(scheme, &desktop, "open");
    const QString notes = QStringLiteral(
        "<a href=\"file:///etc/passwd\">Read the full release notes of this version here</a>"
        "<h1>Urgent security update</h1><a href=\"smb://attacker.example/share\">Details</a>");
    endpoint.status = 200;
    // Both the notes and the version carry markup and links, to check each text the feed supplies.
    endpoint.answer = QJsonDocument(QJsonObject{{"version", "9.0<b> (critical)</b>"},
                                                {"url", "https://varnet.example/download"},
                                                {"notes", notes}})
                          .toJson();
    UpdateChecker checker(endpoint.url(), QStringLiteral("2.3.4"));
    QList<QUrl> opened;
    checker.openUrl = [&](const QUrl& url) { opened << url; };
    ASSERT_EQ(check(checker).kind, Kind::available);
    QMessageBox* alert = checker.alert();
    ASSERT_NE(alert, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(alert));

    // Every text from the feed is shown as plain text: markup stays visible as written.
    int shown = 0;
    // Only the labels holding the feed's texts contain '<', so they are counted and expected to be
    // plain text.
    for (QLabel* label : alert->findChildren<QLabel*>()) {
        if (!label->text().contains(QStringLiteral("<")))
            continue;
        ++shown;
        EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->text().toStdString();
        // Where the first link would be drawn, a click opens nothing.
        QTest::mouseClick(label, Qt::LeftButton, {},
                          QPoint(label->width() / 4, label->fontMetrics().height() / 2 + 2));
    }
    EXPECT_EQ(shown, 2) << "the version and the notes";
    EXPECT_EQ(alert->text(), QStringLiteral("Varnet 9.0<b> (critical)</b> is available"));
    test::saveShot(*alert, QStringLiteral("update-plain-notes"));
    // Lets any queued open request arrive before checking that none came.
    QTest::qWait(100);
    EXPECT_TRUE(desktop.urls.isEmpty()) << desktop.urls.value(0).toString().toStdString();

    // Only the feed's checked download address is ever opened.
    checker.downloadButton()->click();
    EXPECT_EQ(opened, QList<QUrl>{QUrl(QStringLiteral("https://varnet.example/download"))});
    for (const QString& scheme : schemes)
        QDesktopServices::unsetUrlHandler(scheme);
}

} // namespace
} // namespace varnet

#include "update_checker_test.moc"
