#pragma once

#include <QStringList>

// The user's preferred languages from the locale settings of the session.
namespace varnet::userLanguages {

// Language identifiers ("de-CH", "en-US"), most preferred first: the list in LANGUAGE, else the
// locale of LC_ALL, LC_MESSAGES or LANG, whichever is set first. The C and POSIX locales name
// no language.
QStringList fromEnvironment();
// "de_CH.UTF-8@euro" → "de-CH"; empty for C and POSIX.
QString identifierFromLocaleName(const QString& localeName);

} // namespace varnet::userLanguages
