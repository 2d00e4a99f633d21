#include "ui/windows/update_checker.h"

#include "reports/reports_fixture.h"
#include "support/window_shots.h"

#include <QMessageBox>
#include <QPushButton>
#include <QTest>

namespace varnet {
namespace {

using Kind = UpdateChecker::Result::Kind;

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
    const auto available = UpdateChecker::evaluate(feed("1.10.0"), "1.9.3");
    EXPECT_EQ(available.version, QStringLiteral("1.10.0"));
    EXPECT_EQ(available.downloadPage, QUrl(QStringLiteral("https://varnet.example/get")));
    EXPECT_EQ(available.notes, QStringLiteral("Faster search."));
}

class UpdateCheckTest : public test::ReportsFixture {
protected:
    UpdateChecker::Result check(UpdateChecker& checker) {
        QList<UpdateChecker::Result> finished;
        const auto connection =
            QObject::connect(&checker, &UpdateChecker::finished,
                             [&](const UpdateChecker::Result& result) { finished << result; });
        checker.check();
        EXPECT_TRUE(checker.isChecking());
        checker.check(); // a second ask while one is under way starts nothing
        EXPECT_TRUE(waitUntil([&] { return !finished.isEmpty(); }, 15'000));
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

    endpoint.answer = R"({"version":"2.3.4","url":"https://varnet.example/download"})";
    EXPECT_EQ(check(checker).kind, Kind::upToDate);
    EXPECT_EQ(checker.alert(), alert) << "one alert, reused";
    EXPECT_EQ(alert->text(), QStringLiteral("Varnet is up to date"));
    EXPECT_FALSE(checker.downloadButton()->isVisible());
    EXPECT_EQ(alert->buttons().size(), 1) << "only a button to close";
}

TEST_F(UpdateCheckTest, ANetworkErrorIsShown) {
    UpdateChecker checker(closedPortUrl(), QStringLiteral("2.3.4"));
    const UpdateChecker::Result result = check(checker);
    EXPECT_EQ(result.kind, Kind::failed);
    EXPECT_FALSE(result.error.isEmpty());
    ASSERT_NE(checker.alert(), nullptr);
    EXPECT_EQ(checker.alert()->informativeText(), result.error);
    EXPECT_FALSE(checker.downloadButton()->isVisible());

    endpoint.status = 404;
    endpoint.answer = "gone";
    UpdateChecker missing(endpoint.url(), QStringLiteral("2.3.4"));
    EXPECT_EQ(check(missing).kind, Kind::failed);
}

} // namespace
} // namespace varnet
