/*
 * Converts an outgoing report to and from its outbox JSON, with file bytes carried as Base64 text.
 */
#include "reports/outgoing_report.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace varnet {

QByteArray OutgoingReport::toJson() const {
    QJsonObject fieldObject;
    for (const auto& [name, value] : fields)
        fieldObject.insert(name, value);
    QJsonArray fileArray;
    for (const File& file : files) {
        fileArray.append(
            QJsonObject{{QStringLiteral("part"), file.part},
                        {QStringLiteral("filename"), file.filename},
                        {QStringLiteral("data"), QString::fromLatin1(file.data.toBase64())}});
    }
    return QJsonDocument(QJsonObject{{QStringLiteral("fields"), fieldObject},
                                     {QStringLiteral("files"), fileArray}})
        .toJson(QJsonDocument::Compact);
}

std::optional<OutgoingReport> OutgoingReport::fromJson(const QByteArray& json) {
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    // A parse error, or a top level that is not an object, gives nothing.
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject root = document.object();
    const QJsonValue fieldValue = root.value(QStringLiteral("fields"));
    const QJsonValue fileValue = root.value(QStringLiteral("files"));
    if (!fieldValue.isObject() || !fileValue.isArray())
        return std::nullopt;

    OutgoingReport report;
    const QJsonObject fieldObject = fieldValue.toObject();
    for (auto it = fieldObject.begin(); it != fieldObject.end(); ++it) {
        // One field value that is not a string rejects the whole report rather than skipping that
        // field.
        if (!it.value().isString())
            return std::nullopt;
        report.fields.emplace(it.key(), it.value().toString());
    }
    for (const QJsonValue& entry : fileValue.toArray()) {
        // An entry that is not an object becomes an empty object, so the string checks below
        // reject it.
        const QJsonObject object = entry.toObject();
        const QJsonValue part = object.value(QStringLiteral("part"));
        const QJsonValue filename = object.value(QStringLiteral("filename"));
        const QJsonValue data = object.value(QStringLiteral("data"));
        if (!part.isString() || !filename.isString() || !data.isString())
            return std::nullopt;
        const auto decoded = QByteArray::fromBase64Encoding(
            data.toString().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded)
            return std::nullopt;
        report.files.push_back({part.toString(), filename.toString(), *decoded});
    }
    // An empty files array is accepted and gives a report with no files.
    return report;
}

} // namespace varnet
