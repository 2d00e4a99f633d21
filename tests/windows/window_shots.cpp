/*
 * Saves a picture of a window as <name>.png in the folder named by VARNET_SHOTS; does nothing when
 * that variable is empty or unset.
 */
#include "window_shots.h"

#include <QDir>
#include <QPixmap>
#include <QTest>
#include <QWidget>

namespace varnet::test {

void saveShot(QWidget& window, const QString& name) {
    const QString folder = qEnvironmentVariable("VARNET_SHOTS");
    if (folder.isEmpty())
        return;
    QDir().mkpath(folder);
    // The short wait lets pending paints finish before the window is grabbed.
    QTest::qWait(100);
    window.grab().save(QDir(folder).filePath(name + QStringLiteral(".png")));
}

} // namespace varnet::test
