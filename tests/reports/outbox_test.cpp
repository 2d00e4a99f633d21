/*
 * Checks how draining the outbox treats each file in it: readable reports are sent to the loopback
 * endpoint, and other files are kept or deleted. Files are placed with put, a Sender built from
 * the fixture's configuration drains them through sendWaiting, and each test then reads the
 * endpoint's recorded requests and the outbox listing. The cases cover a non-report file, broken
 * or wrongly shaped JSON, an unreachable endpoint, refusals, and an outbox path that cannot be
 * listed.
 */
#include "reports/sender.h"
#include "reports_fixture.h"

namespace varnet {
namespace {

using test::ReportsFixture;
using test::TempHome;

// The message is the only field, so sentMessages can tell the sent reports apart by its text.
OutgoingReport reportSaying(const QString& message) {
    OutgoingReport report;
    report.fields = {{QStringLiteral("message"), message}};
    return report;
}

class OutboxTest : public ReportsFixture {
protected:
    void put(const QString& name, const QByteArray& content) {
        TempHome::writeFile(QDir(Sender::outbox()).filePath(name), content);
    }
    void drain(const Sender& sender) {
        const QFuture<void> done = sender.sendWaiting();
        ASSERT_TRUE(waitFor(done));
    }
    // One entry per request and word found, in request order; a body holding both words would
    // yield both.
    QStringList sentMessages() const {
        QStringList messages;
        for (const auto& request : endpoint.requests)
            for (const QString& word : {QStringLiteral("first"), QStringLiteral("second")})
                if (request.body.contains(word.toUtf8()))
                    messages << word;
        return messages;
    }
};

TEST_F(OutboxTest, SendsValidReportsLeavesOtherFilesAndDeletesBrokenOnes) {
    put(QStringLiteral("a.json"), reportSaying(QStringLiteral("first")).toJson());
    put(QStringLiteral("b.txt"), "not a report");
    put(QStringLiteral("c.json"), "{ this is not json");
    put(QStringLiteral("d.json"), R"({"fields":"wrong shape","files":[]})");
    // The .txt file is left in place, while the two unreadable .json files are expected to be
    // deleted without any request.
    drain(Sender(config()));
    EXPECT_EQ(sentMessages(), QStringList{QStringLiteral("first")});
    EXPECT_EQ(outboxNames(), QStringList{QStringLiteral("b.txt")});
}

TEST_F(OutboxTest, AnOfflineReportStopsTheRunAndTheRestWait) {
    put(QStringLiteral("1.json"), reportSaying(QStringLiteral("first")).toJson());
    put(QStringLiteral("2.json"), reportSaying(QStringLiteral("second")).toJson());
    // The URL points at a closed port, so the first send fails as offline and ends the run.
    const Config offline = unreachableConfig();

    drain(Sender(offline));
    const QStringList waiting = outboxNames();
    ASSERT_EQ(waiting.size(), 2);
    // The failed report is expected back under a new name, and 2.json untouched because the run
    // stopped before it.
    EXPECT_FALSE(waiting.contains(QStringLiteral("1.json"))) << "kept again under a new name";
    EXPECT_TRUE(waiting.contains(QStringLiteral("2.json")));

    // Back online, both leave the outbox.
    drain(Sender(config()));
    EXPECT_EQ(sentMessages().size(), 2);
    EXPECT_TRUE(outboxNames().isEmpty());
}

TEST_F(OutboxTest, RefusedReportsAreDroppedAndTheRunGoesOn) {
    put(QStringLiteral("1.json"), reportSaying(QStringLiteral("first")).toJson());
    put(QStringLiteral("2.json"), reportSaying(QStringLiteral("second")).toJson());
    // A 500 is a refusal rather than offline: each report is still tried once and then removed, so
    // the outbox ends empty.
    endpoint.status = 500;
    drain(Sender(config()));
    EXPECT_EQ(endpoint.requests.size(), 2);
    EXPECT_TRUE(outboxNames().isEmpty());
}

TEST_F(OutboxTest, AnOutboxThatCannotBeListedEndsQuietly) {
    // A plain file at dataHome/org.varnet.Test, named after the identifier in the fixture's
    // info.ini, stands where a folder is needed; the drain must still finish, with no request
    // made.
    TempHome::writeFile(home.dataHome() + QStringLiteral("/org.varnet.Test"), "a file");
    drain(Sender(config()));
    EXPECT_TRUE(endpoint.requests.isEmpty());
}

} // namespace
} // namespace varnet
