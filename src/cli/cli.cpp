/*
 * Turns the words after the program name into an exit status. A parse failure prints its message
 * and a hint, then returns kUsage; otherwise the Command goes to the verb function that serves its
 * verb. Output::Closed thrown by a verb counts as success, and any varnet::Error is printed and
 * becomes kFailure.
 */
#include "cli/cli.h"

#include "cli/command_line.h"
#include "cli/output.h"
#include "cli/verbs.h"
#include "core/error.h"

#include <cstdio>

namespace varnet::cli {

namespace {

using Verb = Command::Verb;

// Several verbs share one handler, which tells them apart by command.verb again; help and version
// write through a local Output whose destructor flushes the text.
int dispatch(const Command& command) {
    switch (command.verb) {
    case Verb::help: {
        Output out;
        out.write(commandLine::usage().toUtf8());
        return kSuccess;
    }
    case Verb::version: {
        Output out;
        out.write(QByteArrayLiteral("varnet " VARNET_VERSION "\n"));
        return kSuccess;
    }
    case Verb::toggle:
    case Verb::show:
    case Verb::hide:
        return verbs::panel(command);
    case Verb::list:
    case Verb::search:
        return verbs::list(command);
    case Verb::get:
        return verbs::get(command);
    case Verb::copy:
    case Verb::paste:
    case Verb::pin:
    case Verb::unpin:
    case Verb::remove:
    case Verb::clear:
        return verbs::change(command);
    case Verb::pause:
    case Verb::resume:
        return verbs::recording(command);
    }
    // Reached only with a value outside the enumerators, since every case above returns.
    return kFailure;
}

} // namespace

int run(const QStringList& words) {
    const auto parsed = commandLine::parse(words);
    if (const auto* usage = std::get_if<UsageError>(&parsed)) {
        verbs::complain(usage->message);
        std::fputs("Try “varnet --help” for more information.\n", stderr);
        return kUsage;
    }
    try {
        return dispatch(std::get<Command>(parsed));
    } catch (const Output::Closed&) {
        // The reader has what it wanted.
        return kSuccess;
    } catch (const Error& error) {
        verbs::complain(error.description());
        return kFailure;
    }
}

} // namespace varnet::cli
