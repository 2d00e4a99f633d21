/*
 * Compiles user text into FTS5 prefix queries without touching the history file. One lazily built
 * Scratch holds an in-memory database, the "ascii" tokenizer fetched through its fts5 API, and a
 * prepared MATCH against an empty probe table. tokens runs the tokenizer in query mode;
 * prefixPattern stars each token and keeps the pattern only when the probe accepts it. Every use
 * of Scratch goes through its one mutex.
 */
#include "storage/fts_query.h"

#include "core/error.h"

#include <mutex>
#include <sqlite3.h>

namespace varnet::ftsQuery {

namespace {

// The private in-memory database with the "ascii" tokenizer and a probe table for compiling
// patterns. Shared by every search and guarded by its lock.
class Scratch {
public:
    Scratch() {
        if (sqlite3_open_v2(":memory:", &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_MEMORY,
                            nullptr) != SQLITE_OK)
            throw Error(QStringLiteral("The search tokenizer is unavailable."));
        fts5_api* api = nullptr;
        sqlite3_stmt* statement = nullptr;
        // Binding a pointer of type "fts5_api_ptr" to "SELECT fts5(?1)" is how SQLite hands out
        // its fts5_api; api stays null when FTS5 is unavailable.
        if (sqlite3_prepare_v2(m_db, "SELECT fts5(?1)", -1, &statement, nullptr) == SQLITE_OK) {
            sqlite3_bind_pointer(statement, 1, &api, "fts5_api_ptr", nullptr);
            sqlite3_step(statement);
        }
        sqlite3_finalize(statement);
        void* context = nullptr;
        // The tokenizer is created with no arguments, so it uses the ascii tokenizer's defaults.
        if (!api || api->xFindTokenizer(api, "ascii", &context, &m_module) != SQLITE_OK ||
            m_module.xCreate(context, nullptr, 0, &m_tokenizer) != SQLITE_OK)
            throw Error(QStringLiteral("The search tokenizer is unavailable."));
        // Neither call's result is checked; if m_probe stays null, compiles reports false for
        // every pattern.
        sqlite3_exec(m_db, "CREATE VIRTUAL TABLE probe USING fts5(text)", nullptr, nullptr,
                     nullptr);
        sqlite3_prepare_v2(m_db, "SELECT 1 FROM probe WHERE probe MATCH ?", -1, &m_probe, nullptr);
    }

    QStringList tokens(const QByteArray& utf8) {
        QStringList result;
        std::lock_guard lock(m_lock);
        m_module.xTokenize(m_tokenizer, &result, FTS5_TOKENIZE_QUERY, utf8.constData(),
                           static_cast<int>(utf8.size()), &Scratch::collect);
        return result;
    }

    bool compiles(const QByteArray& pattern) {
        std::lock_guard lock(m_lock);
        if (!m_probe)
            return false;
        sqlite3_bind_text(m_probe, 1, pattern.constData(), static_cast<int>(pattern.size()),
                          SQLITE_TRANSIENT);
        // Against the empty probe table a valid pattern simply finishes; a malformed one comes
        // back as an error code rather than a thrown Error.
        const int code = sqlite3_step(m_probe);
        // Reset and cleared bindings leave the shared statement ready for the next call.
        sqlite3_reset(m_probe);
        sqlite3_clear_bindings(m_probe);
        return code == SQLITE_DONE || code == SQLITE_ROW;
    }

private:
    static int collect(void* context, int flags, const char* token, int length, int, int) {
        if (!(flags & FTS5_TOKEN_COLOCATED))
            static_cast<QStringList*>(context)->append(QString::fromUtf8(token, length));
        // Returning SQLITE_OK keeps the tokenizer going to the end of the text.
        return SQLITE_OK;
    }

    std::mutex m_lock;
    sqlite3* m_db = nullptr;
    fts5_tokenizer m_module{};
    Fts5Tokenizer* m_tokenizer = nullptr;
    sqlite3_stmt* m_probe = nullptr;
};

Scratch& scratch() {
    // A function-local static is built once on first use, even when threads race; if its
    // constructor throws, the next call tries again.
    static Scratch instance;
    return instance;
}

} // namespace

QStringList tokens(const QString& text) {
    return scratch().tokens(text.toUtf8());
}

std::optional<QString> prefixPattern(const QString& text) {
    const QStringList parts = tokens(text);
    if (parts.isEmpty())
        return std::nullopt;
    QStringList starred;
    for (const QString& token : parts)
        starred.append(token + QLatin1Char('*'));
    QString pattern = starred.join(QLatin1Char(' '));
    // For example, "hello wor" becomes "hello* wor*", which is returned only when the probe runs
    // it without error.
    if (!scratch().compiles(pattern.toUtf8()))
        return std::nullopt;
    return pattern;
}

} // namespace varnet::ftsQuery
