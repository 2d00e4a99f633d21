/*
 * Runs the helper program named by REPORTS_CRASHER with a pending folder and a fault. It then
 * checks that PendingCrashSource turns the record the helper leaves into one JSON payload, hands
 * it over only once, and removes files it cannot read. The record text format is also tested
 * directly through crashRecord::toPayload, including which time fields it accepts. The last test
 * checks that a Reports object moves a pending crash into its store when it starts, reports it
 * through onCrashFound once, and keeps it for later starts.
 */
#include "reports/crash_record.h"
#include "reports/pending_crash_source.h"
#include "reports/reports.h"
#include "reports_fixture.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <csignal>

namespace varnet {
namespace {

using test::ReportsFixture;
using test::TempHome;

class CrashCaptureTest : public ReportsFixture {
protected:
    // The crasher and the source are given the same path, so what one writes the other reads.
    QString pendingFolder() const { return QDir(folder()).filePath(QStringLiteral("pending")); }

    // Runs the crasher and returns the signal it died of (0 when it did not crash).
    int crashWith(const char* how) {
        QProcess crasher;
        crasher.start(QStringLiteral(REPORTS_CRASHER), {pendingFolder(), QString::fromUtf8(how)});
        // The wait has a 20-second limit; if it runs out, the expectation fails and the exit
        // status below decides the result.
        EXPECT_TRUE(crasher.waitForFinished(20'000));
        // The test relies on exitCode() carrying the signal number after a crash exit.
        if (crasher.exitStatus() != QProcess::CrashExit)
            return 0;
        return crasher.exitCode();
    }
};

TEST_F(CrashCaptureTest, EachFatalSignalIsRecordedAndTheProcessStillDiesOfIt) {
    struct Case {
        const char* how;
        int signal;
        const char* name;
    };
    const Case cases[] = {{"segv", SIGSEGV, "SIGSEGV"},
                          {"abrt", SIGABRT, "SIGABRT"},
                          {"fpe", SIGFPE, "SIGFPE"},
                          {"ill", SIGILL, "SIGILL"},
                          {"bus", SIGBUS, "SIGBUS"}};
    // A single source serves all cases. Each takePastPayloads call drains the folder, so every
    // round sees only the crash it just caused.
    PendingCrashSource source(pendingFolder());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        // One second of slack below the start time allows for a record time coarser than the clock
        // read here.
        const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-1);
        EXPECT_EQ(crashWith(c.how), c.signal);

        const std::vector<CrashPayload> payloads = source.takePastPayloads();
        ASSERT_EQ(payloads.size(), 1u);
        EXPECT_GE(payloads[0].date, before);
        EXPECT_LE(payloads[0].date, QDateTime::currentDateTimeUtc());
        const QJsonObject document = QJsonDocument::fromJson(payloads[0].json).object();
        EXPECT_EQ(document.value(QStringLiteral("signal")).toString(), QString::fromUtf8(c.name));
        // The version and build are the values the crasher passes to crashCapture::install.
        EXPECT_EQ(document.value(QStringLiteral("version")).toString(), QStringLiteral("9.8.7"));
        EXPECT_EQ(document.value(QStringLiteral("build")).toString(), QStringLiteral("65"));
        // The "time" field is ISO text with milliseconds, and it must parse back to the same
        // instant as the payload's date.
        EXPECT_EQ(QDateTime::fromString(document.value(QStringLiteral("time")).toString(),
                                        Qt::ISODateWithMs),
                  payloads[0].date);

        const QJsonArray frames = document.value(QStringLiteral("frames")).toArray();
        ASSERT_FALSE(frames.isEmpty());
        QStringList modules;
        for (const QJsonValue& frame : frames) {
            modules << frame[QStringLiteral("module")].toString();
            // Frames inside the crasher's own module must carry an offset written as hex.
            if (frame[QStringLiteral("module")].toString() == QLatin1String("reports_crasher"))
                EXPECT_TRUE(
                    frame[QStringLiteral("offset")].toString().startsWith(QLatin1String("0x")));
        }
        EXPECT_TRUE(modules.contains(QStringLiteral("reports_crasher")))
            << modules.join(u',').toStdString();

        // Handed over exactly once.
        EXPECT_TRUE(source.takePastPayloads().empty());
    }
}

// The folder holds an unreadable ".crash" file, a ".partial" file and one valid record. Only the
// valid one becomes a payload, and all three files are removed.
TEST_F(CrashCaptureTest, UnreadableRecordsAreDroppedWithoutStoppingTheOthers) {
    TempHome::writeFile(QDir(pendingFolder()).filePath(QStringLiteral("1-1.crash")), "garbage");
    TempHome::writeFile(QDir(pendingFolder()).filePath(QStringLiteral("1-2.partial")),
                        "varnet-crash 1\n");
    // Frame 0x1010 lies in the map 00001000-00002000, which is loaded from file offset 0x4000. Its
    // offset is 0x1010 - 0x1000 + 0x4000 = 0x4010, and its module is the file's base name,
    // "varnet". Frame 0x9999 lies in no map, so it gets no module. The malformed map line is
    // skipped.
    TempHome::writeFile(
        QDir(pendingFolder()).filePath(QStringLiteral("1-3.crash")),
        "varnet-crash 1\nsignal 11\ntime 1700000000 5\npid 9\nversion 1\nbuild 2\n"
        "frames 2\n0x1010\n0x9999\nmaps\n"
        "00001000-00002000 r-xp 00004000 08:01 12 /usr/bin/varnet\nnot a map line\n");
    PendingCrashSource source(pendingFolder());
    const std::vector<CrashPayload> payloads = source.takePastPayloads();
    ASSERT_EQ(payloads.size(), 1u);
    const QJsonArray frames =
        QJsonDocument::fromJson(payloads[0].json)[QStringLiteral("frames")].toArray();
    ASSERT_EQ(frames.size(), 2);
    EXPECT_EQ(frames[0][QStringLiteral("module")].toString(), QStringLiteral("varnet"));
    EXPECT_EQ(frames[0][QStringLiteral("offset")].toString(), QStringLiteral("0x4010"));
    EXPECT_FALSE(frames[1].toObject().contains(QStringLiteral("module")));
    EXPECT_TRUE(QDir(pendingFolder()).isEmpty());
}

// The time line holds seconds and a second field that must lie from 0 to 999999999. Seconds past
// 253402300799 are refused.
TEST(CrashRecord, ATimeNoClockShowsMakesNoRecord) {
    const QByteArray head = "varnet-crash 1\nsignal 11\n";
    struct Case {
        QByteArray time;
        bool read;
    };
    const Case cases[] = {
        {"time 1700000000 5", true},
        {"time 253402300799 999999999", true}, // the last moment of the year 9999
        // Found by fuzzing: the milliseconds overflowed.
        {"time 170170000000002000 xp 00004000 08:01 12 /usr/bin/varnet", false},
        {"time 253402300800 0", false},
        {"time 1700000000 -1", false},
        {"time 1700000000 1000000000", false},
    };
    for (const Case& c : cases) {
        // Each record is reduced to the header, the time line and an empty maps section.
        const auto payload = crashRecord::toPayload(head + c.time + "\nmaps\n");
        EXPECT_EQ(payload.has_value(), c.read) << c.time.constData();
        // An accepted record must always carry a valid date.
        if (payload)
            EXPECT_TRUE(payload->date.isValid()) << c.time.constData();
    }
}

// The first start moves the crash from pending into the store and reports its date. The second
// start finds pending empty, so nothing is reported, but the store still lists the crash.
TEST_F(CrashCaptureTest, ACrashIsOfferedAtTheNextStartOnce) {
    ASSERT_EQ(crashWith("segv"), SIGSEGV);
    QList<QDateTime> found;
    {
        // The inner scope destroys the first Reports before the second one starts on the same
        // folders.
        Reports reports(config(), folder(), std::make_unique<PendingCrashSource>(pendingFolder()));
        reports.onCrashFound = [&](const QDateTime& date) { found << date; };
        reports.start();
        ASSERT_EQ(found.size(), 1);
        EXPECT_EQ(reports.crashes().all().size(), 1u);
    }
    Reports again(config(), folder(), std::make_unique<PendingCrashSource>(pendingFolder()));
    again.onCrashFound = [&](const QDateTime& date) { found << date; };
    again.start();
    EXPECT_EQ(found.size(), 1);
    EXPECT_EQ(again.crashes().all().size(), 1u) << "still stored until sent or dismissed";
}

} // namespace
} // namespace varnet
