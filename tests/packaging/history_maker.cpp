// Makes a history with the real store: `history_maker FOLDER COUNT` writes COUNT text items
// into FOLDER/history.sqlite and FOLDER/blobs, the newest last.
#include "core/pasteboard_snapshot.h"
#include "core/pasteboard_types.h"
#include "storage/blob_store.h"
#include "storage/history_store.h"

#include <QDateTime>
#include <QDir>
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    // Wrong usage exits with 2.
    if (argc != 3) {
        std::fprintf(stderr, "usage: history_maker FOLDER COUNT\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    // atoi gives 0 for text that is not a number, and then no items are written.
    const int count = std::atoi(argv[2]);
    QDir().mkpath(folder);
    varnet::BlobStore blobs(QDir(folder).filePath(QStringLiteral("blobs")));
    varnet::HistoryStore store(QDir(folder).filePath(QStringLiteral("history.sqlite")), blobs);
    // Items start count + 60 seconds in the past and step one second apart, so the last item is
    // the newest and still in the past. Example: a count of 100 starts 160 s ago and ends 61 s
    // ago.
    const QDateTime start = QDateTime::currentDateTimeUtc().addSecs(-count - 60);
    for (int i = 0; i < count; ++i) {
        varnet::PasteboardSnapshot snapshot;
        snapshot.assets = {
            {varnet::pasteboardType::string,
             QStringLiteral("copied text number %1 about invoices and receipts").arg(i).toUtf8()}};
        snapshot.sourceBundleID = QStringLiteral("org.example.Editor");
        snapshot.capturedAt = start.addSecs(i);
        // ingestSync stores each item before the next one is built, which keeps the insertion
        // order.
        store.ingestSync(snapshot);
    }
    return 0;
}
