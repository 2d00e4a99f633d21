#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <optional>
#include <vector>

namespace varnet {

// What the clipboard held at one change: the approved representations in priority order,
// the application in front and the capture time.
struct PasteboardSnapshot {
    struct Asset {
        QString type;
        QByteArray data;

        bool operator==(const Asset&) const = default;
    };

    std::vector<Asset> assets;
    std::optional<QString> sourceBundleID;
    QDateTime capturedAt;

    bool operator==(const PasteboardSnapshot&) const = default;

    int64_t totalBytes() const {
        int64_t total = 0;
        for (const Asset& asset : assets)
            total += asset.data.size();
        return total;
    }

    // The bytes of the first asset of the given type.
    std::optional<QByteArray> data(const QString& type) const {
        for (const Asset& asset : assets)
            if (asset.type == type)
                return asset.data;
        return std::nullopt;
    }
};

} // namespace varnet
