#pragma once

#include <QTranslator>

namespace varnet {

// Names keys the way the Linux desktop does in texts shown to the user: the logo key that Qt
// calls "Meta" is "Super" ("Shift+Super+V"). Installed once on the application.
class DesktopKeyNames : public QTranslator {
    Q_OBJECT
public:
    using QTranslator::QTranslator;

    QString translate(const char* context, const char* sourceText,
                      const char* disambiguation = nullptr, int n = -1) const override;
    bool isEmpty() const override { return false; }

    // Installs one instance on the running application.
    static void install();
};

} // namespace varnet
