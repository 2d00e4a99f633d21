#include "support/history_fixture.h"

#include "core/pasteboard_types.h"
#include "storage/blob_store.h"
#include "storage/database_connection.h"
#include "storage/history_store.h"

#include <QBuffer>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QRandomGenerator>
#include <cmath>

namespace varnet::bench {

namespace {

constexpr int kVocabulary = 20000;

// Pseudo-words of 2 to 11 letters; earlier ones are drawn far more often (about Zipf's law).
const QStringList& vocabulary() {
    static const QStringList words = [] {
        QRandomGenerator random(11);
        QStringList list;
        while (list.size() < kVocabulary) {
            QString word;
            const int length = 2 + int(std::pow(random.generateDouble(), 1.5) * 10);
            for (int i = 0; i < length; ++i)
                word += QChar(char16_t('a' + int(std::pow(random.generateDouble(), 1.3) * 26)));
            list.append(word);
        }
        return list;
    }();
    return words;
}

QString word(QRandomGenerator& random) {
    // Rank r is drawn with probability close to 1/r.
    const double rank = std::pow(double(kVocabulary), random.generateDouble());
    return vocabulary()[std::min(kVocabulary - 1, int(rank) - 1)];
}

// Half the copies are a few words (names, numbers, links), most of the rest a sentence or a
// paragraph, one in ten a page of text.
QString copiedText(QRandomGenerator& random) {
    const double kind = random.generateDouble();
    const int words = kind < 0.5   ? 1 + int(random.bounded(8))
                      : kind < 0.9 ? 8 + int(random.bounded(60))
                                   : 100 + int(random.bounded(900));
    QStringList text;
    for (int i = 0; i < words; ++i)
        text << word(random);
    return text.join(QLatin1Char(' '));
}

QByteArray png(int width, int height, QRgb colour) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

void build(const QString& folder, int items) {
    QDir().mkpath(folder);
    BlobStore blobs(QDir(folder).filePath(QStringLiteral("blobs")));
    const QString path = QDir(folder).filePath(QStringLiteral("history.sqlite"));
    // The store lays out and migrates the schema; the rows go in directly, in one transaction.
    { HistoryStore schema(path, blobs); }
    DatabaseConnection db(path);
    db.execute(QStringLiteral("BEGIN"));
    QRandomGenerator random(5);
    const QDateTime start = QDateTime::currentDateTimeUtc().addSecs(-60LL * items);
    std::vector<BlobDigest> thumbnails;
    std::vector<QByteArray> images;
    for (int i = 0; i < 8; ++i) {
        thumbnails.push_back(blobs.store(png(256, 144, qRgb(30 * i, 90, 200))));
        images.push_back(png(1280, 720, qRgb(30 * i, 90, 200)));
    }
    for (int i = 0; i < items; ++i) {
        const bool image = i % 50 == 25;
        const QString text = copiedText(random);
        // Every image's bytes differ a little, as screenshots do.
        const QByteArray bytes =
            image ? images[size_t(i % 8)] + QByteArray::number(i) : text.toUtf8();
        const BlobDigest digest = blobs.store(bytes);
        const QString type = image ? pasteboardType::png : pasteboardType::string;
        db.execute(
            QStringLiteral("INSERT INTO item (contentHash, createdAt, sourceBundleID, "
                           "primaryType, kind, previewText, thumbnailDigest, pixelWidth, "
                           "pixelHeight, totalBytes, ocrState) VALUES (?, ?, ?, ?, ?, ?, ?, ?, "
                           "?, ?, ?)"),
            {BlobDigest::hashing(bytes + QByteArray::number(i)).hex, start.addSecs(60LL * i), QStringLiteral("org.example.Editor"), type,
             image ? QStringLiteral("image") : QStringLiteral("text"), text.left(200),
             image ? SqlValue(thumbnails[size_t(i % 8)].hex) : SqlValue(nullptr),
             image ? SqlValue(int64_t(1280)) : SqlValue(nullptr),
             image ? SqlValue(int64_t(720)) : SqlValue(nullptr), int64_t(bytes.size()),
             int64_t(image ? 1 : 2)});
        const int64_t id = db.lastInsertRowId();
        db.execute(QStringLiteral("INSERT INTO asset (itemId, ordinal, type, digest, byteCount) "
                                  "VALUES (?, 0, ?, ?, ?)"),
                   {id, type, digest.hex, int64_t(bytes.size())});
        db.execute(QStringLiteral("INSERT INTO itemSearch (rowid, previewText, ocrText, itemId) "
                                  "VALUES (?, ?, ?, ?)"),
                   {id, image ? SqlValue(nullptr) : SqlValue(text),
                    image ? SqlValue(text) : SqlValue(nullptr), id});
    }
    db.execute(QStringLiteral("COMMIT"));
    db.execute(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
}

} // namespace

QString historyFixture(int items) {
    const QString folder = QStringLiteral(VARNET_BENCH_FIXTURES "/history-%1").arg(items);
    const QString done = folder + QStringLiteral(".done");
    if (!QFile::exists(done)) {
        QDir(folder).removeRecursively();
        build(folder, items);
        QFile(done).open(QIODevice::WriteOnly);
    }
    return folder;
}

const FixtureQueries& fixtureQueries() {
    static const FixtureQueries queries = [] {
        const QStringList& words = vocabulary();
        // The most frequent words that are long enough to cut.
        QStringList frequent;
        for (const QString& w : words)
            if (w.size() >= 4 && frequent.size() < 2)
                frequent << w;
        return FixtureQueries{frequent[0].left(1), frequent[0].left(2), words[300],
                              frequent[0].left(3) + QLatin1Char(' ') + frequent[1].left(3),
                              QStringLiteral("qqzzxv")};
    }();
    return queries;
}

} // namespace varnet::bench
