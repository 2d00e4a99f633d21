/*
 * A translator that answers only the "Meta" modifier name in the QShortcut context. Every other
 * lookup gets an empty string, which lets Qt fall back to the source text.
 */
#include "ui/common/desktop_key_names.h"

#include <QCoreApplication>
#include <cstring>

namespace varnet {

QString DesktopKeyNames::translate(const char* context, const char* sourceText, const char*,
                                   int) const {
    // QKeySequence's native text asks for its modifier names in this context.
    if (context && sourceText && std::strcmp(context, "QShortcut") == 0 &&
        std::strcmp(sourceText, "Meta") == 0)
        return QStringLiteral("Super");
    return {};
}

void DesktopKeyNames::install() {
    QCoreApplication* application = QCoreApplication::instance();
    // The application is the parent and owner, and findChild finds an earlier instance, so a
    // second call installs nothing.
    if (!application || application->findChild<DesktopKeyNames*>())
        return;
    QCoreApplication::installTranslator(new DesktopKeyNames(application));
}

} // namespace varnet
