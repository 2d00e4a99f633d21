#pragma once

#include <QString>
#include <QStringList>
#include <optional>

// Between language identifiers ("en-US", "zh-Hant") and the names of Tesseract's language data
// files ("eng", "chi_tra"), which are ISO 639-2 codes with an optional script or variant suffix.
namespace varnet::tesseractLanguages {

// The identifier of the language a data file holds, or nothing for data that is no plain
// language (orientation, equations, historic variants, vertical text).
std::optional<QString> identifierFor(const QString& dataName);
// The installed data names that read the requested language, preferring the data for its
// script when there are several.
QStringList dataNamesFor(const QString& identifier, const QStringList& installed);

} // namespace varnet::tesseractLanguages
