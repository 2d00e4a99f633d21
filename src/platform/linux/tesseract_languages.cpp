#include "platform/linux/tesseract_languages.h"

#include <QLocale>
#include <QMap>

namespace varnet::tesseractLanguages {

namespace {

// Script suffixes of data names, as script subtags.
const QMap<QString, QString> kScripts = {
    {"sim", "Hans"}, {"tra", "Hant"}, {"latn", "Latn"}, {"cyrl", "Cyrl"}};

QString languageCode(const QString& identifier) {
    return identifier.section(u'-', 0, 0).section(u'_', 0, 0).toLower();
}

QLocale::Script scriptOf(const QString& identifier) {
    return QLocale(identifier).script();
}

} // namespace

std::optional<QString> identifierFor(const QString& dataName) {
    const QStringList parts = dataName.split(u'_');
    if (parts.size() > 2 || (parts.size() == 2 && !kScripts.contains(parts[1])))
        return std::nullopt;
    const QLocale::Language language = QLocale::codeToLanguage(parts[0], QLocale::ISO639Part2);
    if (language == QLocale::AnyLanguage || language == QLocale::C)
        return std::nullopt;
    QString identifier = QLocale::languageToCode(language, QLocale::ISO639Part1);
    if (identifier.isEmpty())
        identifier = parts[0];
    if (parts.size() == 2)
        identifier += u'-' + kScripts.value(parts[1]);
    return identifier;
}

QStringList dataNamesFor(const QString& identifier, const QStringList& installed) {
    const QString code = languageCode(identifier);
    QStringList matching;
    for (const QString& name : installed) {
        const std::optional<QString> language = identifierFor(name);
        if (language && languageCode(*language) == code)
            matching.append(name);
    }
    if (matching.size() < 2)
        return matching;
    // Several scripts of one language: the one the requested identifier implies.
    const QLocale::Script wanted = scriptOf(identifier);
    QStringList sameScript;
    for (const QString& name : matching)
        if (scriptOf(*identifierFor(name)) == wanted)
            sameScript.append(name);
    return sameScript.isEmpty() ? matching : sameScript;
}

} // namespace varnet::tesseractLanguages
