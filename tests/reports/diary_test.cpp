/*
 * Tests Diary, which keeps the last ten steps of a run in steps.json and the last shown error in
 * last-error.json, and appends every logged message to errors.log. startRun loads the previous
 * run's steps and last error into previousSteps and lastError, removes steps.json, and prunes old
 * log lines. Writes run in the background, so tests call waitForWrites before reading files. The
 * errorLog functions format log lines, split and prune a log, and choose what can be attached.
 */
#include "reports/diary.h"
#include "reports/error_log.h"
#include "reports_fixture.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>

namespace varnet {
namespace {

using test::ReportsFixture;
using test::TempHome;

QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class DiaryTest : public ReportsFixture {
protected:
    QString path(const char* name) const {
        return QDir(folder()).filePath(QString::fromUtf8(name));
    }
};

TEST_F(DiaryTest, KeepsTheLastTenStepsCutTo120Characters) {
    Diary diary(folder());
    diary.startRun();
    for (int i = 1; i <= 10; ++i)
        diary.note(QStringLiteral("step %1").arg(i));
    // This is the eleventh note, so "step 1" drops out. The 300 characters are cut to 120.
    diary.note(QString(300, u'x'));
    diary.waitForWrites();

    ASSERT_EQ(diary.steps().size(), 10);
    EXPECT_EQ(diary.steps().front(), QStringLiteral("step 2"));
    EXPECT_EQ(diary.steps().back(), QString(120, u'x'));
    EXPECT_EQ(QJsonDocument::fromJson(readAll(path("steps.json"))).array().toVariantList(),
              QJsonArray::fromStringList(diary.steps()).toVariantList());
    // A cut never splits a character made of several code points.
    diary.note(QString(119, u'a') + QStringLiteral("👍🏽") + QStringLiteral("tail"));
    EXPECT_EQ(diary.steps().back(), QString(119, u'a') + QStringLiteral("👍🏽"));
}

TEST_F(DiaryTest, TheNextRunSeesThePreviousStepsAndTheLastError) {
    {
        Diary diary(folder());
        diary.startRun();
        diary.note(QStringLiteral("Opened the panel"));
        // The third argument marks an error as shown, and only a shown error becomes the next
        // run's last error. The warning passed false and is not kept.
        diary.log(Diary::Level::error, QStringLiteral("Paste failed"), true);
        diary.log(Diary::Level::warning, QStringLiteral("Slow thumbnail"), false);
    }
    Diary next(folder());
    next.startRun();
    EXPECT_EQ(next.previousSteps(), QStringList{QStringLiteral("Opened the panel")});
    ASSERT_TRUE(next.lastError().has_value());
    EXPECT_EQ(next.lastError()->text, QStringLiteral("Paste failed"));
    EXPECT_LE(next.lastError()->at.secsTo(QDateTime::currentDateTimeUtc()), 5);
    // startRun removed steps.json after reading it.
    EXPECT_FALSE(QFileInfo::exists(path("steps.json")));

    // A run that ends before any step leaves no steps for the one after.
    Diary third(folder());
    third.startRun();
    EXPECT_TRUE(third.previousSteps().isEmpty());
}

TEST_F(DiaryTest, UndecodableFilesCountAsEmpty) {
    // A file that is not a JSON list, a list holding a non-string, and an "at" that is not a time
    // each read as nothing.
    for (const QByteArray steps : {QByteArray("{not a list"), QByteArray(R"(["a", 2])")}) {
        TempHome::writeFile(path("steps.json"), steps);
        TempHome::writeFile(path("last-error.json"), R"({"text":"x","at":"yesterday"})");
        Diary diary(folder());
        diary.startRun();
        EXPECT_TRUE(diary.previousSteps().isEmpty()) << steps.constData();
        EXPECT_FALSE(diary.lastError().has_value());
    }
    // A time without its zone, or a date alone, is no time.
    for (const QByteArray at : {QByteArray("2026-01-02T10:00:00"), QByteArray("2026-01-02")}) {
        TempHome::writeFile(path("last-error.json"), R"({"text":"x","at":")" + at + R"("})");
        Diary diary(folder());
        diary.startRun();
        EXPECT_FALSE(diary.lastError().has_value()) << at.constData();
    }
}

TEST_F(DiaryTest, LogsOneLinePerMessage) {
    Diary diary(folder());
    diary.startRun();
    // The newline inside the message is written as a space, so each message stays on one log line.
    diary.log(Diary::Level::error, QStringLiteral("first\nsecond"), false);
    // 800 characters are cut to 500 in the log.
    diary.log(Diary::Level::warning, QString(800, u'w'), false);
    diary.waitForWrites();

    const QStringList lines = errorLog::lines(QString::fromUtf8(readAll(path("errors.log"))));
    ASSERT_EQ(lines.size(), 2);
    // A line is an ISO UTC time ending in 'Z', then the level, then the text.
    const QStringList first = lines[0].split(u' ');
    EXPECT_TRUE(QDateTime::fromString(first[0], Qt::ISODate).isValid());
    EXPECT_TRUE(first[0].endsWith(u'Z'));
    EXPECT_EQ(first.mid(1), (QStringList{QStringLiteral("error"), QStringLiteral("first"),
                                         QStringLiteral("second")}));
    EXPECT_EQ(lines[1].section(u' ', 1), QStringLiteral("warning ") + QString(500, u'w'));
    EXPECT_FALSE(diary.lastError().has_value());
}

// Lines older than the cutoff are removed, along with blank lines and lines whose time is missing,
// has no zone, or is a date alone. The cutoff lies between two and eight days ago, going by the
// lines kept and dropped.
TEST_F(DiaryTest, PrunesOldAndUntimedLinesAtStart) {
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const QByteArray recent =
        errorLog::line(now.addDays(-1), QStringLiteral("error"), QStringLiteral("recent"));
    // A time written with an offset from UTC counts as well.
    const QByteArray offset =
        now.addDays(-2).toOffsetFromUtc(7200).toString(Qt::ISODate).toUtf8() + " warning offset\n";
    TempHome::writeFile(
        path("errors.log"),
        errorLog::line(now.addDays(-8), QStringLiteral("error"), QStringLiteral("old")) +
            "no time here\n\n" + now.date().toString(Qt::ISODate).toUtf8() + " error date only\n" +
            now.addSecs(-60).toString(Qt::ISODate).chopped(1).toUtf8() + " error no zone\n" +
            offset + recent);
    Diary diary(folder());
    diary.startRun();
    EXPECT_EQ(readAll(path("errors.log")), offset + recent);

    // A log that needs no pruning is left untouched.
    const QDateTime stamp = QDateTime::currentDateTimeUtc().addSecs(-3600);
    {
        QFile file(path("errors.log"));
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        // The file's modification time is set an hour back. If startRun rewrote the file, its time
        // would change.
        file.setFileTime(stamp, QFileDevice::FileModificationTime);
    }
    Diary again(folder());
    again.startRun();
    EXPECT_EQ(QFileInfo(path("errors.log")).lastModified().toSecsSinceEpoch(),
              stamp.toSecsSinceEpoch());
}

// 700 lines of over 500 bytes each make a log well past kMaxBytes.
TEST(ErrorLogTest, KeepsTheNewestLinesWithin256KiB) {
    const QDateTime now = QDateTime::currentDateTimeUtc();
    QString log;
    for (int i = 0; i < 700; ++i)
        log += QString::fromUtf8(
            errorLog::line(now, QStringLiteral("error"),
                           QStringLiteral("%1 ").arg(i, 4, 10, QChar(u'0')) + QString(500, u'e')));
    ASSERT_GT(log.toUtf8().size(), errorLog::kMaxBytes);

    // prune and attachable both keep the newest lines that fit, and drop no more than about one
    // line beyond what the limit needs.
    for (const QString& kept : {errorLog::prune(log, now), *errorLog::attachable(log)}) {
        EXPECT_LE(kept.toUtf8().size(), errorLog::kMaxBytes);
        EXPECT_GT(kept.toUtf8().size(), errorLog::kMaxBytes - 600) << "no more dropped than needed";
        EXPECT_TRUE(log.endsWith(kept)) << "the newest lines stay";
    }
    EXPECT_EQ(errorLog::attachable(QStringLiteral("short\n")), QStringLiteral("short\n"));
    EXPECT_FALSE(errorLog::attachable(QString()).has_value());
    // A log empty or made of one line larger than the limit has nothing to attach.
    EXPECT_FALSE(errorLog::attachable(QString(errorLog::kMaxBytes + 1, u'x')).has_value());
}

// The folder path is blocked by a file, so nothing reaches disk. Steps are still kept in memory,
// and errorLog() returns nothing.
TEST_F(DiaryTest, AFolderThatCannotBeWrittenLosesTheEntriesQuietly) {
    TempHome::writeFile(home.dataHome() + QStringLiteral("/org.varnet.Test"), "a file");
    Diary diary(folder());
    diary.startRun();
    diary.note(QStringLiteral("step"));
    diary.log(Diary::Level::error, QStringLiteral("shown"), true);
    diary.waitForWrites();
    EXPECT_EQ(diary.steps(), QStringList{QStringLiteral("step")});
    EXPECT_FALSE(diary.errorLog().has_value());
}

} // namespace
} // namespace varnet
