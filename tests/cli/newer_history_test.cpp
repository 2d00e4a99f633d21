// A history written by a newer version: neither the commands nor the application change it,
// and none of its blobs is swept, even one that only the newer version's tables refer to.
#include "cli/cli_fixture.h"
#include "storage/blob_store.h"
#include "storage/database_connection.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <map>

namespace varnet::test {

namespace {

const QByteArray kNewerVersion = "The history was written by a newer version of Varnet.";

// Every file under the folder with a digest of its bytes.
std::map<std::string, std::string> filesUnder(const QString& folder) {
    std::map<std::string, std::string> files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        files[QDir(folder).relativeFilePath(path).toStdString()] =
            QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256)
                .toHex()
                .toStdString();
    }
    return files;
}

} // namespace

class NewerHistoryTest : public CliTest {
protected:
    void SetUp() override {
        CliTest::SetUp();
        ids = prepareHistory({text("pinned by the newer version"), text("an older note")});
        // The newer version added a table of its own, and with it a blob nothing else names.
        BlobStore blobs(QDir(supportDirectory()).filePath("blobs"));
        const QString attachment = blobs.store("bytes only the newer version knows about").hex;
        DatabaseConnection db(databasePath());
        db.execute("INSERT INTO appliedMigration (identifier) VALUES ('v99-attachments')");
        db.execute("CREATE TABLE attachment (itemId INTEGER NOT NULL, digest TEXT NOT NULL)");
        db.execute("INSERT INTO attachment (itemId, digest) VALUES (?, ?)", {ids[0], attachment});
    }
    // The history's files (with a log beside it, if any) and its blobs.
    std::map<std::string, std::string> state() {
        std::map<std::string, std::string> files = filesUnder(supportDirectory());
        std::erase_if(files, [](const auto& file) {
            return !file.first.starts_with("history.sqlite") && !file.first.starts_with("blobs/");
        });
        return files;
    }

    std::vector<int64_t> ids;
};

TEST_F(NewerHistoryTest, ChangingCommandsRefuseAndLeaveEveryByteAsItWas) {
    const auto before = state();
    ASSERT_TRUE(before.count("history.sqlite"));
    ASSERT_EQ(before.size(), 4u) << "the file and the blobs of two items and the attachment";
    const QStringList commands[] = {
        {"pin", QString::number(ids[1])},
        {"unpin", QString::number(ids[0])},
        {"delete", QString::number(ids[1])},
        {"clear", "--yes"},
    };
    for (const QStringList& words : commands) {
        SCOPED_TRACE(words.join(' ').toStdString());
        const Result result = varnet(words);
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_EQ(result.err.toStdString(), ("varnet: " + kNewerVersion + "\n").toStdString());
        EXPECT_EQ(state(), before);
    }
}

TEST_F(NewerHistoryTest, TheApplicationRefusesToStartAndLeavesTheHistoryAlone) {
    const auto before = state();
    auto app = startPlain();
    QByteArray log;
    ASSERT_TRUE(waitUntil([&] {
        log += app->readAll();
        return log.contains("failed to start: ") || app->state() == QProcess::NotRunning;
    })) << log.toStdString();
    EXPECT_TRUE(log.contains("failed to start: " + kNewerVersion)) << log.toStdString();
    // The start-up alert waits for the user; nothing runs behind it.
    EXPECT_EQ(app->state(), QProcess::Running) << "no alert";
    EXPECT_FALSE(log.contains("launch finished"));
    EXPECT_FALSE(log.contains("session bus name"));
    app->kill();
    app->waitForFinished(10000);
    EXPECT_EQ(state(), before);
}

} // namespace varnet::test
