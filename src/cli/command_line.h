#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>
#include <variant>

namespace varnet {

// One parsed invocation of the command line.
struct Command {
    enum class Verb {
        help,
        version,
        toggle,
        show,
        hide,
        list,
        search,
        get,
        copy,
        paste,
        pin,
        unpin,
        remove,
        clear,
        pause,
        resume
    };

    Verb verb = Verb::help;
    std::optional<int64_t> itemId;
    QString query;
    // Nothing: every item.
    std::optional<int64_t> limit;
    bool json = false;
    QString type;
    // get: write what is not text to a terminal too.
    bool force = false;
    bool yes = false;
};

// What is wrong with the words of an invocation; the command line exits 2 with it.
struct UsageError {
    QString message;
};

namespace commandLine {

// The words after the program name. Without any there is nothing to parse: that is the
// application itself.
std::variant<Command, UsageError> parse(const QStringList& words);
QString usage();

} // namespace commandLine
} // namespace varnet
