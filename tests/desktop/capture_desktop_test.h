#pragma once

#include "desktop/desktop_test.h"
#include "storage/blob_store.h"
#include "storage/history_store.h"

#include <QCoreApplication>
#include <QDir>

namespace varnet::test {

// The real binary recording copies: copying clients and a look into the history it wrote.
class CaptureDesktopTest : public DesktopTest {
protected:
    void copyText(const QByteArray& text, const QString& target = {}) {
        QStringList args = {"-selection", "clipboard", "-i"};
        if (!target.isEmpty())
            args << "-t" << target;
        ASSERT_EQ(run("xclip", args, nullptr, 5000, text), 0);
    }
    // Starts the peer with the given arguments and waits until it owns the clipboard.
    QProcess* copyWithPeer(const QStringList& arguments) {
        QProcess* peer =
            startClient(QCoreApplication::applicationDirPath() + "/clipboard_peer", arguments);
        QByteArray out;
        const bool owned = waitUntil([&] {
            out += peer->readAllStandardOutput();
            return out.contains("owned") || peer->state() == QProcess::NotRunning;
        });
        EXPECT_TRUE(owned && out.contains("owned"))
            << "peer did not take the clipboard: " << peer->readAllStandardError().toStdString();
        return peer;
    }
    HistoryStore& store() {
        if (!m_store) {
            m_blobs = std::make_unique<BlobStore>(QDir(supportDirectory()).filePath("blobs"));
            m_store = std::make_unique<HistoryStore>(
                QDir(supportDirectory()).filePath("history.sqlite"), *m_blobs);
        }
        return *m_store;
    }
    std::vector<HistoryItem> items() { return store().recentSync(100); }
    bool waitForItems(size_t count, int timeoutMs = 10000) {
        return waitUntil([&] { return items().size() == count; }, timeoutMs);
    }
    // Waits until the text is the newest item's preview; that item's id, or 0 and a failure.
    int64_t waitForNewest(const QByteArray& text) {
        int64_t id = 0;
        EXPECT_TRUE(waitUntil([&] {
            const auto all = items();
            if (all.empty() || all[0].previewText != QString::fromUtf8(text))
                return false;
            id = *all[0].id;
            return true;
        })) << dump().toStdString();
        return id;
    }
    QStringList assetTypes(int64_t id) {
        QStringList types;
        for (const HistoryAsset& asset : store().assetsSync(id))
            types << asset.type;
        return types;
    }
    QString dump() { return logLines().join('\n'); }

private:
    std::unique_ptr<BlobStore> m_blobs;
    std::unique_ptr<HistoryStore> m_store;
};

} // namespace varnet::test
