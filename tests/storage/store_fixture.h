#pragma once

#include "core/error.h"
#include "core/pasteboard_snapshot.h"
#include "core/pasteboard_types.h"
#include "storage/blob_store.h"
#include "storage/database_connection.h"
#include "storage/history_store.h"

#include <QDateTime>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace varnet::test {

// A history in a temporary folder: a real SQLite file and a real blob folder.
class StoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        reopen();
    }

    void reopen() {
        store.reset();
        blobs = std::make_unique<BlobStore>(blobRoot());
        store = std::make_unique<HistoryStore>(databasePath(), *blobs);
    }

    QString databasePath() const { return m_dir.filePath(QStringLiteral("history.sqlite")); }
    QString blobRoot() const { return m_dir.filePath(QStringLiteral("blobs")); }
    QString path(const QString& name) const { return m_dir.filePath(name); }

    // A second connection for looking at (or tampering with) the rows directly.
    DatabaseConnection& sql() {
        if (!m_sql)
            m_sql = std::make_unique<DatabaseConnection>(databasePath());
        return *m_sql;
    }

    static PasteboardSnapshot snapshot(std::vector<PasteboardSnapshot::Asset> assets,
                                       QDateTime at = QDateTime::currentDateTimeUtc()) {
        PasteboardSnapshot result;
        result.assets = std::move(assets);
        result.capturedAt = at;
        result.sourceBundleID = QStringLiteral("org.example.Editor");
        return result;
    }
    static PasteboardSnapshot text(const QString& text,
                                   QDateTime at = QDateTime::currentDateTimeUtc()) {
        return snapshot({{pasteboardType::string, text.toUtf8()}}, at);
    }
    int64_t ingestText(const QString& value, QDateTime at = QDateTime::currentDateTimeUtc()) {
        return store->ingestSync(text(value, at)).itemId;
    }
    HistoryItem item(int64_t id) {
        for (const HistoryItem& candidate : store->recentSync(1'000'000))
            if (candidate.id == id)
                return candidate;
        ADD_FAILURE() << "no item " << id;
        return {};
    }
    std::optional<QString> searchText(int64_t id, const char* column) {
        return sql().text(
            QStringLiteral("SELECT %1 FROM itemSearch WHERE itemId = ?").arg(QLatin1String(column)),
            {id});
    }
    static std::vector<int64_t> ids(const std::vector<HistoryItem>& items) {
        std::vector<int64_t> result;
        for (const HistoryItem& item : items)
            result.push_back(item.id.value_or(-1));
        return result;
    }

    QTemporaryDir m_dir;
    std::unique_ptr<BlobStore> blobs;
    std::unique_ptr<HistoryStore> store;

private:
    std::unique_ptr<DatabaseConnection> m_sql;
};

} // namespace varnet::test
