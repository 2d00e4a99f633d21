/*
 * Exercises the storage layer beneath the history. A DatabasePool runs write units one at a time
 * as all-or-nothing transactions, and runs read units on snapshots that cannot write. The migrator
 * applies named migrations once and in order, and a helper turns search-box text into an FTS
 * prefix pattern. Each pool test opens its own SQLite file in a fresh temporary directory, so no
 * state passes between tests.
 */
#include "core/error.h"
#include "storage/database_pool.h"
#include "storage/fts_query.h"
#include "storage/migrator.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <thread>

using namespace varnet;

namespace {

class PoolTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    // This member is declared after dir because members are built in declaration order; swapping
    // the two would ask an unconstructed directory for a path.
    QString file = dir.filePath(QStringLiteral("test.sqlite"));
};

} // namespace

TEST_F(PoolTest, WriteUnitCommitsOrRollsBackAsAWhole) {
    DatabasePool pool(file);
    pool.write([](DatabaseConnection& db) {
        db.execute(QStringLiteral("CREATE TABLE t (v INTEGER UNIQUE)"));
        db.execute(QStringLiteral("INSERT INTO t (v) VALUES (?)"), {int64_t(1)});
    });
    // Value 2 goes in first, then the duplicate 1 breaks UNIQUE, so the whole unit must roll back
    // and 2 must not survive either.
    EXPECT_THROW(pool.write([](DatabaseConnection& db) {
        db.execute(QStringLiteral("INSERT INTO t (v) VALUES (?)"), {int64_t(2)});
        db.execute(QStringLiteral("INSERT INTO t (v) VALUES (?)"), {int64_t(1)}); // unique
    }),
                 Error);
    // An exception thrown by the work itself, not by SQLite, must also undo the insert of 3 and
    // still pass out of write.
    EXPECT_THROW(pool.write([](DatabaseConnection& db) {
        db.execute(QStringLiteral("INSERT INTO t (v) VALUES (?)"), {int64_t(3)});
        throw Error(QStringLiteral("work failed"));
    }),
                 Error);
    // group_concat over the rows gives "1" only if 2 and 3 were rolled back; any other surviving
    // row would change the concatenation.
    const auto total = pool.read([](DatabaseConnection& db) {
        return db.integer(QStringLiteral("SELECT group_concat(v) FROM t"));
    });
    EXPECT_EQ(total, 1);
    // Read units cannot write.
    EXPECT_THROW(pool.read([](DatabaseConnection& db) {
        db.execute(QStringLiteral("INSERT INTO t (v) VALUES (?)"), {int64_t(4)});
    }),
                 Error);
}

TEST_F(PoolTest, WritesRunInSubmissionOrderAndReadsSeeOneState) {
    DatabasePool pool(file);
    pool.write(
        [](DatabaseConnection& db) { db.execute(QStringLiteral("CREATE TABLE t (v INTEGER)")); });
    // A reader holds its snapshot while writes commit around it.
    std::atomic<bool> readerStarted = false;
    std::atomic<bool> writesDone = false;
    // The reader counts rows once, signals, then spins inside the same read unit until all writers
    // finish. Its second count must match the first, so one snapshot lasts for the whole unit.
    std::thread reader([&] {
        pool.read([&](DatabaseConnection& db) {
            const auto before = db.integer(QStringLiteral("SELECT COUNT(*) FROM t"));
            readerStarted = true;
            while (!writesDone)
                std::this_thread::yield();
            EXPECT_EQ(db.integer(QStringLiteral("SELECT COUNT(*) FROM t")), before);
        });
    });
    while (!readerStarted)
        std::this_thread::yield();
    std::vector<std::thread> writers;
    for (int i = 0; i < 4; ++i)
        writers.emplace_back([&pool, i] {
            for (int j = 0; j < 25; ++j)
                pool.write([&](DatabaseConnection& db) {
                    db.execute(QStringLiteral("INSERT INTO t (v) VALUES (?)"),
                               {int64_t(i * 100 + j)});
                });
        });
    for (auto& writer : writers)
        writer.join();
    writesDone = true;
    reader.join();
    // Each writer's units kept their order.
    const auto rows = pool.read([](DatabaseConnection& db) {
        std::vector<int64_t> values;
        Statement statement = db.prepare(QStringLiteral("SELECT v FROM t ORDER BY rowid"));
        while (statement.next())
            values.push_back(statement.integer(0));
        return values;
    });
    ASSERT_EQ(rows.size(), 100u);
    std::vector<int64_t> last(4, -1);
    // v / 100 picks the writer and v % 100 its step. Each step must exceed that writer's previous
    // one, starting from -1, so rows in rowid order show every writer's units committed in
    // submission order.
    for (int64_t v : rows) {
        EXPECT_GT(v % 100, last[v / 100]);
        last[v / 100] = v % 100;
    }
}

TEST_F(PoolTest, NotADatabaseIsAClearErrorAndStaysUntouched) {
    const QByteArray content(4096, 'z');
    {
        QFile junk(file);
        ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
        junk.write(content);
    }
    try {
        DatabasePool pool(file);
        FAIL() << "opened a file that is no database";
    } catch (const Error& error) {
        EXPECT_TRUE(error.description().contains(QStringLiteral("not a database"))) << error.what();
    }
    QFile junk(file);
    ASSERT_TRUE(junk.open(QIODevice::ReadOnly));
    EXPECT_EQ(junk.readAll(), content);
    // A refused file must not gain a write-ahead log beside it.
    EXPECT_FALSE(QFile::exists(file + QStringLiteral("-wal")));

    EXPECT_THROW(DatabasePool(dir.filePath(QStringLiteral("missing/folder/x.sqlite"))), Error);
}

TEST_F(PoolTest, MigrationsRunOnceInOrderAndCheckForeignKeys) {
    std::vector<QString> ran;
    const std::vector<Migration> migrations = {
        {QStringLiteral("one"),
         [&](DatabaseConnection& db) {
             ran.push_back(QStringLiteral("one"));
             db.execute(QStringLiteral("CREATE TABLE p (id INTEGER PRIMARY KEY)"));
             db.execute(QStringLiteral("CREATE TABLE c (p INTEGER REFERENCES p(id))"));
         }},
        {QStringLiteral("two"), [&](DatabaseConnection&) { ran.push_back(QStringLiteral("two")); }},
    };
    {
        DatabasePool pool(file);
        migrator::migrate(pool, migrations);
        // The second migrate finds both identifiers already recorded and runs nothing, which the
        // ran list confirms.
        migrator::migrate(pool, migrations);
    }
    EXPECT_EQ(ran, (std::vector<QString>{QStringLiteral("one"), QStringLiteral("two")}));

    // The added migration inserts a child row pointing at parent 42, which does not exist, so
    // foreign-key enforcement must fail it.
    auto broken = migrations;
    broken.push_back({QStringLiteral("three"), [](DatabaseConnection& db) {
                          db.execute(QStringLiteral("INSERT INTO c (p) VALUES (42)"));
                      }});
    DatabasePool pool(file);
    EXPECT_THROW(migrator::migrate(pool, broken), Error);
    pool.read([](DatabaseConnection& db) {
        EXPECT_EQ(migrator::applied(db),
                  (std::vector<QString>{QStringLiteral("one"), QStringLiteral("two")}));
        EXPECT_EQ(db.integer(QStringLiteral("SELECT COUNT(*) FROM c")), 0); // rolled back
        EXPECT_EQ(db.integer(QStringLiteral("PRAGMA foreign_keys")), 1);
    });
    // Enforcement is back on for the writer after the failed migration.
    EXPECT_THROW(pool.write([](DatabaseConnection& db) {
        db.execute(QStringLiteral("INSERT INTO c (p) VALUES (7)"));
    }),
                 Error);
}

TEST_F(PoolTest, LogIsCheckpointedIntoTheDatabaseWhileOpen) {
    DatabasePool pool(file);
    pool.write(
        [](DatabaseConnection& db) { db.execute(QStringLiteral("CREATE TABLE t (b BLOB)")); });
    // About 8 MB through the log, well past the checkpoint threshold.
    for (int i = 0; i < 8; ++i)
        pool.write([](DatabaseConnection& db) {
            db.execute(QStringLiteral("INSERT INTO t (b) VALUES (randomblob(1000000))"));
        });
    const bool copied = [&] {
        // Polls every 50 ms, 200 checks in 10 seconds, for the main file to pass 4,000,000 bytes.
        // That happens only once logged pages are copied into it while the pool is still open.
        for (int waited = 0; waited < 10'000; waited += 50) {
            if (QFileInfo(file).size() > 4'000'000)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }();
    EXPECT_TRUE(copied) << "database file still " << QFileInfo(file).size() << " bytes";
}

TEST(FtsQuery, SplitsWithTheAsciiTokenizer) {
    struct Case {
        QString query;
        std::optional<QString> pattern;
    };
    // Each query is lower-cased and split on anything not a letter or digit, and each token gets *
    // for prefix matching. Text with no tokens yields nullopt. Accented letters stay inside their
    // token, and quotes, parentheses, AND and NEAR/3 become plain tokens, not operators.
    const Case cases[] = {
        {QStringLiteral("Foo bar-42"), QStringLiteral("foo* bar* 42*")},
        {QStringLiteral("  !!! -- ... "), std::nullopt},
        {QString(), std::nullopt},
        {QStringLiteral("Café AND naïve"), QStringLiteral("café* and* naïve*")},
        {QStringLiteral("\"quoted\" (x) NEAR/3 y*"), QStringLiteral("quoted* x* near* 3* y*")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ftsQuery::prefixPattern(c.query), c.pattern) << qPrintable(c.query);
}
