#pragma once

#include <QByteArray>
#include <QString>
#include <map>
#include <optional>
#include <vector>

namespace varnet {

// One report as it is uploaded, and as it waits in the outbox: text fields (sent in ascending
// order of name) and files (sent in list order).
struct OutgoingReport {
    struct File {
        QString part;
        QString filename;
        QByteArray data;
        bool operator==(const File&) const = default;
    };

    std::map<QString, QString> fields;
    std::vector<File> files;

    bool operator==(const OutgoingReport&) const = default;

    // The outbox format: {"fields": {name: value}, "files": [{"part", "filename", "data"}]},
    // file data as Base64.
    QByteArray toJson() const;
    // Nothing when the bytes are not JSON or not of that shape.
    static std::optional<OutgoingReport> fromJson(const QByteArray& json);
};

} // namespace varnet
