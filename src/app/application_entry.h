#pragma once

#include "core/app_identity.h"

#include <QCoreApplication>

// The varnet program is the command line; a plain start runs the application, which lives in a
// module of its own that the program loads only then, so that a command never loads the
// libraries of the windows, the images and the text recognition.
namespace varnet::applicationEntry {

// The module's entry point: int (int argc, char** argv), the exit status.
inline constexpr char kSymbol[] = "varnetApplicationMain";
using Function = int (*)(int, char**);

inline void nameApplication() {
    QCoreApplication::setApplicationName(kApplicationName);
    QCoreApplication::setOrganizationDomain(QStringLiteral("varnet.org"));
}

} // namespace varnet::applicationEntry
