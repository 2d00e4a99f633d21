// The verbs that only read the history: list, search and get.
#include "cli/cli.h"
#include "cli/item_format.h"
#include "cli/output.h"
#include "cli/verbs.h"
#include "core/app_identity.h"
#include "core/error.h"
#include "core/item_kind.h"
#include "storage/app_paths.h"
#include "storage/blob_not_found.h"
#include "storage/blob_store.h"
#include "storage/history_store.h"

#include <QDir>
#include <QFileInfo>
#include <cstdio>
#include <memory>
#include <unistd.h>

namespace varnet::verbs {

namespace {

// The history opened read-only beside its blobs; nothing when there is no history yet.
struct ReadOnlyHistory {
    // Declared before store, so it is destroyed after the store, which was given a reference to
    // it.
    std::unique_ptr<BlobStore> blobs;
    std::unique_ptr<HistoryStore> store;
};

// A missing database file yields nothing rather than creating one; an existing one is opened
// read-only beside the blobs folder.
std::optional<ReadOnlyHistory> openForReading() {
    const QDir folder(supportPath());
    const QString database = folder.filePath(QStringLiteral("history.sqlite"));
    if (!QFileInfo::exists(database))
        return std::nullopt;
    ReadOnlyHistory history;
    history.blobs = std::make_unique<BlobStore>(folder.filePath(QStringLiteral("blobs")));
    history.store =
        std::make_unique<HistoryStore>(database, *history.blobs, DatabaseAccess::readOnly);
    return history;
}

} // namespace

// Throws Error when no base folder exists; the history lives in a folder named after the bundle
// identifier beneath it.
QString supportPath() {
    const QString base = appPaths::applicationSupportBase();
    if (base.isEmpty())
        throw Error(QStringLiteral("The application-support folder could not be found."));
    return QDir(base).filePath(kBundleIdentifier);
}

// Every message is prefixed "varnet: " and ends with a line break.
void complain(const QString& message) {
    std::fprintf(stderr, "varnet: %s\n", qUtf8Printable(message));
}

int list(const Command& command) {
    const auto history = openForReading();
    // No history yet is not an error: list and search print nothing and succeed.
    Output out;
    if (!history)
        return cli::kSuccess;
    // SQLite reads a negative limit as none.
    const int64_t limit = command.limit.value_or(-1);
    const std::vector<HistoryItem> items = command.verb == Command::Verb::search
                                               ? history->store->searchSync(command.query, limit)
                                               : history->store->recentSync(limit);
    // One moment for every line, so the ages within a single listing agree.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (const HistoryItem& item : items)
        out.write(command.json ? itemFormat::jsonLine(item) : itemFormat::terminalLine(item, now));
    return cli::kSuccess;
}

int get(const Command& command) {
    // parse accepts get only with an item id, so the optional is set here.
    const int64_t id = *command.itemId;
    const auto history = openForReading();
    // A missing database and a missing id lead to the same "no item" failure.
    const auto item = history ? history->store->itemSync(id) : std::nullopt;
    if (!item) {
        complain(QStringLiteral("no item %1").arg(id));
        return cli::kFailure;
    }
    // Without --type, the primary type is fetched; if the item lacks the requested type, the
    // message lists the types it does have.
    const QString type = command.type.isEmpty() ? item->primaryType : command.type;
    const std::vector<HistoryAsset> assets = history->store->assetsSync(id);
    const auto asset = std::find_if(assets.begin(), assets.end(),
                                    [&](const HistoryAsset& a) { return a.type == type; });
    if (asset == assets.end()) {
        QStringList types;
        for (const HistoryAsset& a : assets)
            types << a.type;
        complain(QStringLiteral("item %1 has no %2 (it has %3)")
                     .arg(id)
                     .arg(type, types.join(QStringLiteral(", "))));
        return cli::kFailure;
    }
    // The digest is stored as hex; text that does not decode is a damaged row, raised as an Error
    // rather than returned as kFailure.
    const auto digest = BlobDigest::fromHex(asset->digest);
    if (!digest)
        throw Error(QStringLiteral("The stored data of item %1 is damaged.").arg(id));
    const QByteArray bytes = history->blobs->read(*digest);
    Output out;
    // The bytes go out unchanged when forced, or when standard output is a pipe or a file.
    if (command.force || !::isatty(STDOUT_FILENO)) {
        out.write(bytes);
        return cli::kSuccess;
    }
    // A terminal reads what it is sent as its own commands: an image's metadata or a copied
    // text may carry escape sequences that set the title, write the clipboard or worse.
    const ItemKind kind = itemKind::infer(asset->type);
    // Only text and file kinds reach a terminal, with controls replaced; any other kind needs a
    // redirect or --force.
    if (kind != ItemKind::text && kind != ItemKind::file) {
        complain(QStringLiteral("item %1 is not text (%2): redirect it to a file (> file), "
                                "or add --force to write it to the terminal")
                     .arg(id)
                     .arg(asset->type));
        return cli::kFailure;
    }
    // fromUtf8 turns invalid UTF-8 into replacement characters, so the terminal receives valid
    // UTF-8 with no control sequences.
    out.write(itemFormat::withVisibleControls(QString::fromUtf8(bytes)).toUtf8());
    return cli::kSuccess;
}

} // namespace varnet::verbs
