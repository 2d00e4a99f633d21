/*
 * Parses the words of one invocation into a Command, or into a UsageError that says what is wrong.
 * A static table maps each verb word to its enum value, the kind of positional operand it takes
 * and whether --limit and --json apply. parse looks the first word up in that table, then walks
 * the remaining words as options and operands. Last, it checks the collected operands against the
 * table's operand kind. usage() is the help text the help verb prints.
 */
#include "cli/command_line.h"

#include <QHash>

namespace varnet::commandLine {

namespace {

using Verb = Command::Verb;

// One table row: what a verb word selects and which arguments it accepts.
struct VerbInfo {
    Verb verb;
    // The positional argument it takes: none, an item id, or a query.
    enum class Operand { none, id, query } operand;
    // Whether --limit and --json are accepted; only the list and search rows set it.
    bool limitAndJson;
};

// Built once on the first call; the word "delete" maps to Verb::remove.
const QHash<QString, VerbInfo>& verbs() {
    using O = VerbInfo::Operand;
    static const QHash<QString, VerbInfo> table{
        {QStringLiteral("toggle"), {Verb::toggle, O::none, false}},
        {QStringLiteral("show"), {Verb::show, O::none, false}},
        {QStringLiteral("hide"), {Verb::hide, O::none, false}},
        {QStringLiteral("list"), {Verb::list, O::none, true}},
        {QStringLiteral("search"), {Verb::search, O::query, true}},
        {QStringLiteral("get"), {Verb::get, O::id, false}},
        {QStringLiteral("copy"), {Verb::copy, O::id, false}},
        {QStringLiteral("paste"), {Verb::paste, O::id, false}},
        {QStringLiteral("pin"), {Verb::pin, O::id, false}},
        {QStringLiteral("unpin"), {Verb::unpin, O::id, false}},
        {QStringLiteral("delete"), {Verb::remove, O::id, false}},
        {QStringLiteral("clear"), {Verb::clear, O::none, false}},
        {QStringLiteral("pause"), {Verb::pause, O::none, false}},
        {QStringLiteral("resume"), {Verb::resume, O::none, false}},
    };
    return table;
}

UsageError error(const QString& message) {
    return UsageError{message};
}

// A whole decimal number without sign, spaces or leading "+"; ids and limits are never negative.
std::optional<int64_t> count(const QString& text) {
    // The digit check rejects a sign, so "-1" and "+3" fail here and toLongLong never sees them.
    if (text.isEmpty() || !std::all_of(text.begin(), text.end(), [](QChar c) {
            return c >= QLatin1Char('0') && c <= QLatin1Char('9');
        }))
        return std::nullopt;
    bool ok = false;
    const qlonglong value = text.toLongLong(&ok);
    // Fails when the digits overflow qlonglong, as 99999999999999999999 does, which then reads as
    // not a number.
    if (!ok)
        return std::nullopt;
    return value;
}

} // namespace

QString usage() {
    return QStringLiteral(
        "Usage: varnet [COMMAND [ARGUMENTS]]\n"
        "Without a command, starts Varnet, or shows the history panel of the one running.\n"
        "\n"
        "Commands:\n"
        "  toggle                  show the history panel, or hide it when it is open\n"
        "  show | hide             show or hide the history panel\n"
        "  list [--limit N] [--json]\n"
        "                          the history: pinned items first, then newest first\n"
        "  search QUERY [--limit N] [--json]\n"
        "                          items whose text (or text in an image) matches QUERY\n"
        "  get ID [--type TYPE] [--force]\n"
        "                          an item's stored bytes on standard output\n"
        "  copy ID                 put an item on the clipboard\n"
        "  paste ID                put an item on the clipboard and paste it\n"
        "  pin ID | unpin ID       keep an item at the top, or stop keeping it\n"
        "  delete ID               delete an item\n"
        "  clear [--yes]           delete every item that is not pinned\n"
        "  pause | resume          stop recording copies, or start again; kept across restarts\n"
        "\n"
        "Options:\n"
        "  -h, --help              show this help\n"
        "  -V, --version           show the version\n"
        "  --limit N               list at most N items\n"
        "  --json                  one JSON object per item and line\n"
        "  --type TYPE             the stored type to get (for example public.png)\n"
        "  --force                 get writes the stored bytes to a terminal as they are\n"
        "  --yes                   clear without asking\n");
}

std::variant<Command, UsageError> parse(const QStringList& words) {
    Command command;
    if (words.isEmpty())
        return error(QStringLiteral("no command"));
    const QString& first = words.front();
    // Help and version are recognised as the first word before the verb table; after a verb, "-V"
    // does not start with "--" and so becomes an operand.
    if (first == QLatin1String("-h") || first == QLatin1String("--help") ||
        first == QLatin1String("help")) {
        command.verb = Verb::help;
        return command;
    }
    if (first == QLatin1String("-V") || first == QLatin1String("--version")) {
        command.verb = Verb::version;
        return command;
    }
    const auto found = verbs().constFind(first);
    if (found == verbs().constEnd())
        return error(QStringLiteral("unknown command “%1”").arg(first));
    const VerbInfo info = *found;
    command.verb = info.verb;

    QStringList operands;
    bool optionsEnded = false;
    // Options and operands may come in any order after the verb; "--" ends the options, so "search
    // -- --json" searches for the text "--json".
    for (qsizetype i = 1; i < words.size(); ++i) {
        const QString& word = words[i];
        // Consumes the next word as the option's argument by advancing i, so "--limit 5" takes two
        // words; at the last word it yields nothing and the option reports an error.
        const auto value = [&]() -> std::optional<QString> {
            if (i + 1 >= words.size())
                return std::nullopt;
            return words[++i];
        };
        // A word is an operand when options have ended, when it does not start with "--" (so "-x"
        // is one), or when it is "--" itself; that "--" is taken as the end marker the first time
        // and kept as an operand afterwards.
        if (optionsEnded || !word.startsWith(QLatin1String("--")) || word == QLatin1String("--")) {
            if (!optionsEnded && word == QLatin1String("--")) {
                optionsEnded = true;
                continue;
            }
            operands << word;
        } else if (word == QLatin1String("--help")) {
            command.verb = Verb::help;
            return command;
        } else if (word == QLatin1String("--json") && info.limitAndJson) {
            command.json = true;
        } else if (word == QLatin1String("--limit") && info.limitAndJson) {
            const auto text = value();
            if (!text)
                return error(QStringLiteral("--limit needs a number"));
            command.limit = count(*text);
            if (!command.limit)
                return error(QStringLiteral("not a limit: %1").arg(*text));
        } else if (word == QLatin1String("--type") && info.verb == Verb::get) {
            const auto text = value();
            if (!text || text->isEmpty())
                return error(QStringLiteral("--type needs a type"));
            command.type = *text;
        } else if (word == QLatin1String("--force") && info.verb == Verb::get) {
            command.force = true;
        } else if (word == QLatin1String("--yes") && info.verb == Verb::clear) {
            command.yes = true;
        } else {
            // Any other "--" word, or an option this verb does not take, such as --json after get,
            // is an error.
            return error(QStringLiteral("%1 takes no option %2").arg(first, word));
        }
    }

    // The operand kind from the table decides how many operands are allowed and how they are read.
    switch (info.operand) {
    case VerbInfo::Operand::none:
        if (!operands.isEmpty())
            return error(QStringLiteral("%1 takes no argument “%2”").arg(first, operands.front()));
        break;
    case VerbInfo::Operand::id:
        if (operands.size() != 1)
            return error(QStringLiteral("%1 needs one item id").arg(first));
        // Exactly one all-digit operand is accepted: "pin 4 5" fails on the count, and "pin x"
        // fails when read as a number.
        command.itemId = count(operands.front());
        if (!command.itemId)
            return error(QStringLiteral("not an item id: %1").arg(operands.front()));
        break;
    case VerbInfo::Operand::query:
        if (operands.isEmpty())
            return error(QStringLiteral("%1 needs a query").arg(first));
        // Several words are one query, as if typed with spaces into the panel.
        command.query = operands.join(QLatin1Char(' '));
        break;
    }
    return command;
}

} // namespace varnet::commandLine
