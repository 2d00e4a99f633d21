#include "ocr/user_languages.h"

#include <QtGlobal>

namespace varnet::userLanguages {

QString identifierFromLocaleName(const QString& localeName) {
    QString name = localeName.section(u'.', 0, 0).section(u'@', 0, 0).trimmed();
    if (name == QLatin1String("C") || name == QLatin1String("POSIX"))
        return {};
    return name.replace(u'_', u'-');
}

QStringList fromEnvironment() {
    QStringList identifiers;
    for (const QString& entry : qEnvironmentVariable("LANGUAGE").split(u':', Qt::SkipEmptyParts))
        if (const QString identifier = identifierFromLocaleName(entry); !identifier.isEmpty())
            identifiers.append(identifier);
    if (!identifiers.isEmpty())
        return identifiers;
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const QString value = qEnvironmentVariable(variable);
        if (value.isEmpty())
            continue;
        const QString identifier = identifierFromLocaleName(value);
        return identifier.isEmpty() ? QStringList() : QStringList{identifier};
    }
    return {};
}

} // namespace varnet::userLanguages
