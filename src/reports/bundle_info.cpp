#include "reports/bundle_info.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

namespace varnet::bundleInfo {

QString locate() {
    const QString named = qEnvironmentVariable("VARNET_INFO");
    if (!named.isEmpty())
        return named;
    const QString binDir =
        QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QString();
    return QDir(binDir).filePath(QStringLiteral("../share/varnet/info.ini"));
}

Values parse(const QByteArray& text) {
    // A hand-read INI rather than QSettings: QSettings turns values holding commas into
    // lists and interprets "@Variant(" prefixes, and a signing key must reach us verbatim.
    Values values;
    bool inBundle = false;
    for (const QByteArray& rawLine : text.split('\n')) {
        const QString line = QString::fromUtf8(rawLine).trimmed();
        if (line.isEmpty() || line.startsWith(u';') || line.startsWith(u'#'))
            continue;
        if (line.startsWith(u'[')) {
            inBundle = line == QLatin1String("[bundle]");
            continue;
        }
        const qsizetype equals = line.indexOf(u'=');
        if (!inBundle || equals <= 0)
            continue;
        values.insert(line.left(equals).trimmed(), line.mid(equals + 1).trimmed());
    }
    return values;
}

Values load() {
    QFile file(locate());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return parse(file.readAll());
}

} // namespace varnet::bundleInfo
