// Ingests a stream of copies (texts, images, repeats) into the history at argv[1] until it is
// killed. Used by the durability test, which kills it at random moments.
#include "storage/blob_store.h"
#include "storage/history_store.h"
#include "storage/test_images.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QImage>
#include <QPainter>
#include <cstdio>

using namespace varnet;

namespace {

// Builds a PNG whose width, fill hue and number of black bars all depend on seed, so each value of
// n gives distinct bytes and an equal n gives identical bytes.
QByteArray picture(int seed) {
    QImage image(640 + seed % 7 * 10, 480, QImage::Format_RGB32);
    image.fill(QColor::fromHsv(seed * 37 % 360, 180, 220));
    QPainter painter(&image);
    for (int i = 0; i <= seed; ++i)
        painter.fillRect(10 + i * 15, 10, 10, 10 + i * 5, Qt::black);
    painter.end();
    return test::images::encode(image, "PNG");
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // Both a folder and a seed are needed; otherwise the program exits with 2.
    if (argc < 3)
        return 2;
    const QString folder = QString::fromLocal8Bit(argv[1]);
    const int seed = atoi(argv[2]);
    BlobStore blobs(folder + QStringLiteral("/blobs"));
    HistoryStore store(folder + QStringLiteral("/history.sqlite"), blobs);
    // Flushing "ready" tells the parent that the store is open, so kills land during ingests.
    std::fputs("ready\n", stdout);
    std::fflush(stdout);
    for (int i = 0;; ++i) {
        PasteboardSnapshot snapshot;
        snapshot.capturedAt = QDateTime::currentDateTimeUtc();
        // n takes 40 values, and the seed shifts the sequence, so copies repeat and exercise
        // deduplication.
        const int n = (seed * 1000 + i) % 40; // repeats across rounds and within one
        // Every fifth copy is an image; the rest are text with a matching HTML version.
        if (i % 5 == 0) {
            snapshot.assets.push_back({QStringLiteral("public.png"), picture(n)});
        } else {
            const QByteArray text =
                QStringLiteral("copy %1 %2").arg(n).arg(QString(n * 3, QLatin1Char('x'))).toUtf8();
            snapshot.assets.push_back({QStringLiteral("public.utf8-plain-text"), text});
            snapshot.assets.push_back({QStringLiteral("public.html"), "<b>" + text + "</b>"});
        }
        try {
            store.ingestSync(snapshot);
            // Every fifteenth copy also prunes the history to 25 items, so deletes are interleaved
            // with ingests.
            if (i % 15 == 14)
                store.pruneSync(RetentionPolicy{25, 536'870'912});
        } catch (const std::exception& error) {
            std::fprintf(stderr, "ingest failed: %s\n", error.what());
        }
    }
}
