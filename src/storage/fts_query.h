#pragma once

#include <QString>
#include <QStringList>
#include <optional>

// Turns what the user typed into an FTS5 prefix query, using SQLite's own "ascii" tokenizer in
// query mode on a private in-memory database (never the history file).
namespace varnet::ftsQuery {

// The tokens of the text; colocated synonyms are dropped.
QStringList tokens(const QString& text);
// Each token followed by "*", joined with spaces; nothing when there are no tokens or the
// pattern does not compile as an FTS5 query.
std::optional<QString> prefixPattern(const QString& text);

} // namespace varnet::ftsQuery
