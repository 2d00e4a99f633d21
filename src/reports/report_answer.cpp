#include "reports/report_answer.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QStringDecoder>

namespace varnet::reportAnswer {

QString reference(const QByteArray& body) {
    const QJsonDocument document = QJsonDocument::fromJson(body);
    const QJsonValue ref = document.object().value(QStringLiteral("ref"));
    return ref.isString() ? ref.toString() : QString();
}

QString text(const QByteArray& body) {
    // Stateless, so that a sequence cut short at the end counts as invalid instead of being
    // held back for more input.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString decoded = decoder(body);
    return decoder.hasError() ? QString() : decoded;
}

} // namespace varnet::reportAnswer
