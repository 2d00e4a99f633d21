/*
 * Tests a content-addressed blob store that keeps each byte array in a file named by its hex
 * digest, two shard folders deep under a root it creates. store returns the digest and skips
 * writing when that file already exists; read throws BlobNotFound when the file is missing. sweep
 * takes the hex digests still referenced and deletes every other digest-named file, along with old
 * temporary files and shard folders left empty. It reports how many files it removed and their
 * total bytes. Folders that cannot be created surface as Error.
 */
#include "core/error.h"
#include "storage/blob_not_found.h"
#include "storage/blob_store.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <filesystem>
#include <gtest/gtest.h>

using namespace varnet;

namespace {

// The digest the store gives empty bytes, as the first check confirms. It also serves as a valid
// 64-character hex string to alter in the parsing cases.
const QString kEmptyDigest =
    QStringLiteral("e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");

void writeFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Lists regular files only, relative to root and sorted, so a test can state the whole content of
// the store.
QStringList filesUnder(const QString& root) {
    QStringList result;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root.toStdString()))
        if (entry.is_regular_file())
            result.append(
                QDir(root).relativeFilePath(QString::fromStdString(entry.path().string())));
    result.sort();
    return result;
}

} // namespace

TEST(BlobDigest, HashesAndValidatesHex) {
    EXPECT_EQ(BlobDigest::hashing({}).hex, kEmptyDigest);
    EXPECT_EQ(BlobDigest::hashing("abc").hex,
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");

    // fromHex accepts upper case and returns the lower-case form. A length other than 64, a
    // non-hex character or an empty string give nullopt.
    const QString upper = kEmptyDigest.toUpper();
    struct Case {
        QString text;
        std::optional<QString> expected;
    };
    const Case cases[] = {
        {upper, kEmptyDigest},
        {kEmptyDigest, kEmptyDigest},
        {kEmptyDigest.left(63), std::nullopt},
        {kEmptyDigest + QLatin1Char('0'), std::nullopt},
        {kEmptyDigest.left(63) + QLatin1Char('g'), std::nullopt},
        {QString(), std::nullopt},
    };
    for (const Case& c : cases) {
        const auto digest = BlobDigest::fromHex(c.text);
        EXPECT_EQ(digest ? std::optional(digest->hex) : std::nullopt, c.expected)
            << qPrintable(c.text);
    }
}

class BlobStoreTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    // A root two levels below the temporary folder checks that the store creates missing parents.
    QString root = dir.filePath(QStringLiteral("nested/blobs"));
    // Declared after root because members are initialised in declaration order, so root is already
    // set when the store is built.
    BlobStore blobs{root};
};

TEST_F(BlobStoreTest, StoresOnceInPrivateShardFolders) {
    EXPECT_TRUE(QFileInfo(root).isDir()); // created with its parents

    const BlobDigest digest = blobs.store("hello");
    // Storing the same bytes twice yields one file, as filesUnder below shows.
    const BlobDigest again = blobs.store("hello");
    EXPECT_EQ(digest, again);
    const QString path = blobs.url(digest);
    // Path layout: the root, then the first two hex characters, then the next two, then the full
    // hex. For example, 00ff followed by zeros lies in 00/ff.
    EXPECT_EQ(path, QStringLiteral("%1/%2/%3/%4")
                        .arg(root, digest.hex.left(2), digest.hex.mid(2, 2), digest.hex));
    EXPECT_EQ(filesUnder(root), QStringList{QDir(root).relativeFilePath(path)});
    EXPECT_EQ(blobs.read(digest), QByteArray("hello"));

    namespace fs = std::filesystem;
    EXPECT_EQ(fs::status(path.toStdString()).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(fs::status(QFileInfo(path).path().toStdString()).permissions() & fs::perms::all,
              fs::perms::owner_all);

    // Empty content still gets a real zero-length file.
    const BlobDigest empty = blobs.store({});
    EXPECT_EQ(empty.hex, kEmptyDigest);
    EXPECT_EQ(QFileInfo(blobs.url(empty)).size(), 0);
    EXPECT_TRUE(QFileInfo(blobs.url(empty)).isFile());

    EXPECT_EQ(
        blobs.url(*BlobDigest::fromHex(QStringLiteral("00ff") + QString(60, QLatin1Char('0')))),
        root + QStringLiteral("/00/ff/00ff") + QString(60, QLatin1Char('0')));
}

TEST_F(BlobStoreTest, ExistingFileIsTrustedAndNotRewritten) {
    const BlobDigest digest = BlobDigest::hashing("original");
    // A file already at the digest's path is taken as the blob. store returns the digest without
    // comparing or replacing the contents.
    writeFile(blobs.url(digest), "something else");
    EXPECT_EQ(blobs.store("original"), digest);
    EXPECT_EQ(blobs.read(digest), QByteArray("something else"));
}

TEST_F(BlobStoreTest, SweepRemovesOnlyUnreferencedDigestFiles) {
    const BlobDigest kept = blobs.store("kept");
    const BlobDigest dropped = blobs.store("dropped");
    // A 64-character upper-case name counts as a digest and is swept. Other names, a 63-character
    // name and a fresh temporary file are left alone.
    const QString upperName = QString(64, QLatin1Char('A'));
    const QString shard = root + QStringLiteral("/aa/aa/");
    writeFile(shard + upperName, "12345");
    const QString strangers[] = {
        shard + QStringLiteral("notes.txt"), shard + QString(63, QLatin1Char('a')),
        shard + QStringLiteral(".tmp-0F5B1B56-7D8E-4E0C-9A55-3E2B1F0C9D11")};
    for (const QString& stranger : strangers)
        writeFile(stranger, "x");

    const auto result = blobs.sweep({kept.hex});
    // Two files removed: "dropped" and the upper-case file. Bytes: 5 from "12345" plus 7 from
    // "dropped".
    EXPECT_EQ(result, (BlobStore::SweepResult{2, 5 + 7}));
    EXPECT_TRUE(blobs.exists(kept));
    EXPECT_FALSE(blobs.exists(dropped));
    EXPECT_FALSE(QFile::exists(shard + upperName));
    for (const QString& stranger : strangers)
        EXPECT_TRUE(QFile::exists(stranger)) << qPrintable(stranger);
    // The emptied shard of "dropped" is gone with its parent when nothing else is there.
    const QString droppedFirst = root + QLatin1Char('/') + dropped.hex.left(2);
    // Skipped when that first-level folder is shared with kept or with aa, since it then rightly
    // stays.
    if (dropped.hex.left(2) != kept.hex.left(2) && dropped.hex.left(2) != QStringLiteral("aa"))
        EXPECT_FALSE(QFileInfo::exists(droppedFirst));
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(blobs.url(dropped)).path()));
}

TEST_F(BlobStoreTest, SweepRemovesTemporaryFilesOfInterruptedWritesOnly) {
    // As a kill in the middle of a write leaves them: in a shard folder of their own, or beside
    // a live blob.
    const BlobDigest kept = blobs.store("kept");
    const QString keptShard = QFileInfo(blobs.url(kept)).path();
    const QString lonelyShard = root + QStringLiteral("/c3/d4");
    const QString stale[] = {lonelyShard + QStringLiteral("/.tmp-1"),
                             keptShard + QStringLiteral("/.tmp-2")};
    const QString fresh = keptShard + QStringLiteral("/.tmp-3");
    const QString otherHidden = keptShard + QStringLiteral("/.keep");
    // A temporary file is stale only when its name starts with .tmp- and it is old. An hour back
    // qualifies, a just-written file does not, and other hidden names are never touched.
    const QDateTime hourAgo = QDateTime::currentDateTime().addSecs(-3600);
    for (const QString& path : stale) {
        writeFile(path, "half written");
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(hourAgo, QFileDevice::FileModificationTime));
    }
    writeFile(fresh, "being written");
    writeFile(otherHidden, "x");
    {
        QFile file(otherHidden);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(hourAgo, QFileDevice::FileModificationTime));
    }

    const auto result = blobs.sweep({kept.hex});
    // Two stale files of 12 bytes each, the length of "half written".
    EXPECT_EQ(result, (BlobStore::SweepResult{2, 2 * 12}));
    for (const QString& path : stale)
        EXPECT_FALSE(QFile::exists(path)) << qPrintable(path);
    // c3/d4 held only a stale file, so both of its folder levels go.
    EXPECT_FALSE(QFileInfo::exists(root + QStringLiteral("/c3")));
    EXPECT_TRUE(QFile::exists(fresh));
    EXPECT_TRUE(QFile::exists(otherHidden));
    EXPECT_TRUE(blobs.exists(kept));
}

TEST_F(BlobStoreTest, SweepKeepsFirstLevelFolderThatHoldsOtherEntries) {
    const BlobDigest a =
        *BlobDigest::fromHex(QStringLiteral("ab12") + QString(60, QLatin1Char('0')));
    const BlobDigest b =
        *BlobDigest::fromHex(QStringLiteral("ab34") + QString(60, QLatin1Char('0')));
    writeFile(blobs.url(a), "a");
    writeFile(blobs.url(b), "b");
    // Only ab/12 goes, because ab/34 still holds b. Once b is swept too, ab is empty and is
    // removed.
    EXPECT_EQ(blobs.sweep({b.hex}).removed, 1);
    EXPECT_FALSE(QFileInfo::exists(root + QStringLiteral("/ab/12")));
    EXPECT_TRUE(QFileInfo::exists(root + QStringLiteral("/ab/34")));
    EXPECT_EQ(blobs.sweep({}).removed, 1);
    EXPECT_FALSE(QFileInfo::exists(root + QStringLiteral("/ab")));
}

TEST_F(BlobStoreTest, FailuresAreClearErrors) {
    EXPECT_THROW(blobs.read(BlobDigest::hashing("never stored")), BlobNotFound);

    // A file where a shard folder must go: storing fails and leaves nothing behind.
    const BlobDigest digest = BlobDigest::hashing("blocked");
    // A file named like the first shard folder blocks the folder from being created.
    writeFile(root + QLatin1Char('/') + digest.hex.left(2), "in the way");
    EXPECT_THROW(blobs.store("blocked"), Error);
    EXPECT_FALSE(blobs.exists(digest));

    writeFile(dir.filePath(QStringLiteral("file")), "x");
    // The root cannot be created beneath a file, so the constructor throws.
    EXPECT_THROW(BlobStore(dir.filePath(QStringLiteral("file/blobs"))), Error);
}
