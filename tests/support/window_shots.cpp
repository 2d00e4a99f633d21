#include "support/window_shots.h"

#include <QApplication>
#include <QDir>
#include <QGuiApplication>
#include <QPalette>
#include <QPixmap>
#include <QQuickWindow>
#include <QRect>
#include <QScreen>
#include <QStyle>
#include <QTest>
#include <QWidget>

namespace varnet::test {

namespace {

// Where a picture called name goes, after the window had time to draw; empty without
// VARNET_SHOTS.
QString shotPath(const QString& name, int settleMs) {
    const QString folder = qEnvironmentVariable("VARNET_SHOTS");
    if (folder.isEmpty())
        return {};
    QDir().mkpath(folder);
    QTest::qWait(settleMs);
    return QDir(folder).filePath(name + QStringLiteral(".png"));
}

} // namespace

void saveShot(QWidget& window, const QString& name) {
    if (const QString path = shotPath(name, 100); !path.isEmpty())
        window.grab().save(path);
}

void saveShot(QQuickWindow& window, const QString& name) {
    if (const QString path = shotPath(name, 100); !path.isEmpty())
        window.grabWindow().save(path);
}

void saveScreenShot(const QRect& area, const QString& name) {
    if (const QString path = shotPath(name, 150); !path.isEmpty())
        QGuiApplication::primaryScreen()
            ->grabWindow(0, area.x(), area.y(), area.width(), area.height())
            .save(path);
}

void applyShotPalette() {
    if (qEnvironmentVariableIsEmpty("VARNET_SHOTS_DARK"))
        return;
    // The colours of a common dark desktop theme.
    QPalette dark;
    const QColor window(0x2e, 0x2e, 0x32), base(0x1e, 0x1e, 0x20), text(0xee, 0xee, 0xec);
    dark.setColor(QPalette::Window, window);
    dark.setColor(QPalette::WindowText, text);
    dark.setColor(QPalette::Base, base);
    dark.setColor(QPalette::AlternateBase, window);
    dark.setColor(QPalette::Text, text);
    dark.setColor(QPalette::Button, QColor(0x3a, 0x3a, 0x3f));
    dark.setColor(QPalette::ButtonText, text);
    dark.setColor(QPalette::ToolTipBase, base);
    dark.setColor(QPalette::ToolTipText, text);
    dark.setColor(QPalette::PlaceholderText, QColor(0x9a, 0x9a, 0x9a));
    dark.setColor(QPalette::Highlight, QColor(0x35, 0x84, 0xe4));
    dark.setColor(QPalette::HighlightedText, Qt::white);
    dark.setColor(QPalette::Light, QColor(0x4a, 0x4a, 0x50));
    dark.setColor(QPalette::Midlight, QColor(0x40, 0x40, 0x46));
    dark.setColor(QPalette::Mid, QColor(0x25, 0x25, 0x28));
    dark.setColor(QPalette::Dark, QColor(0x18, 0x18, 0x1a));
    dark.setColor(QPalette::Disabled, QPalette::WindowText, QColor(0x80, 0x80, 0x80));
    dark.setColor(QPalette::Disabled, QPalette::Text, QColor(0x80, 0x80, 0x80));
    dark.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(0x80, 0x80, 0x80));
    QApplication::setPalette(dark);
}

} // namespace varnet::test
