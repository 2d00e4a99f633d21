#include "app/application_entry.h"
#include "cli/cli.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <cstdio>
#include <dlfcn.h>
#include <filesystem>
#include <system_error>

namespace {

// Loads the application's module, kept relative to the program in the build as installed, and
// runs it; the exit status.
int runApplication(int argc, char** argv) {
    namespace entry = varnet::applicationEntry;
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    const std::filesystem::path module =
        (error ? std::filesystem::path(argv[0]) : program).parent_path() / VARNET_MODULE;
    void* handle = dlopen(module.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        std::fprintf(stderr, "varnet: cannot load the application: %s\n", dlerror());
        return 1;
    }
    const auto main = reinterpret_cast<entry::Function>(dlsym(handle, entry::kSymbol));
    if (!main) {
        std::fprintf(stderr, "varnet: %s has no entry point\n", module.c_str());
        return 1;
    }
    return main(argc, argv);
}

} // namespace

int main(int argc, char** argv) {
    // Any argument is a command: it runs without a display and never starts the application.
    if (argc > 1) {
        QCoreApplication application(argc, argv);
        varnet::applicationEntry::nameApplication();
        // A command's standard error carries its own messages only: the log lines of the
        // services it uses (the store's, Qt's own, the bus library's) are noise there. Errors
        // still come through, and QT_LOGGING_RULES still turns the rest on.
        QLoggingCategory::setFilterRules(
            QStringLiteral("*.debug=false\n*.info=false\n*.warning=false"));
        return varnet::cli::run(QCoreApplication::arguments().mid(1));
    }
    return runApplication(argc, argv);
}
