/*
 * Collects the application's icons from several sources and writes each one as a PNG when
 * VARNET_ICON_DUMP is set. images keeps the fixed order of its table and drops null icons.
 * dumpIfRequested renders each one onto a transparent 128 × 128 canvas before saving it.
 */
#include "ui/common/icon_diagnostics.h"

#include "core/app_identity.h"
#include "platform/app_directory.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

namespace varnet::iconDiagnostics {

namespace {

constexpr int kSide = 128;

} // namespace

std::vector<std::pair<QString, QIcon>> images(const AppDirectory& directory) {
    // The order of this table is the order of the result and of the files written.
    const std::pair<QString, QIcon> all[] = {
        {QStringLiteral("applicationIconImage"), QGuiApplication::windowIcon()},
        {QStringLiteral("applicationIconName"), QIcon::fromTheme(kBundleIdentifier)},
        {QStringLiteral("iconForFile"), directory.icon(kBundleIdentifier)},
        {QStringLiteral("generic"), QIcon::fromTheme(QStringLiteral("application-x-executable"))},
    };
    std::vector<std::pair<QString, QIcon>> present;
    for (const auto& [name, icon] : all)
        if (!icon.isNull())
            present.emplace_back(name, icon);
    return present;
}

void dumpIfRequested(const QString& tag, const AppDirectory& directory) {
    if (!qEnvironmentVariableIsSet("VARNET_ICON_DUMP"))
        return;
    const QDir folder(qEnvironmentVariable("VARNET_ICON_DUMP"));
    for (const auto& [name, icon] : images(directory)) {
        // A device pixel ratio of 1.0 asks for 128 device pixels whatever the screen's scale.
        const QPixmap pixmap = icon.pixmap(QSize(kSide, kSide), 1.0);
        if (pixmap.isNull())
            continue;
        // A theme may return a smaller pixmap than asked for; drawing it onto a fixed transparent
        // canvas gives every file the same size.
        QImage bitmap(kSide, kSide, QImage::Format_ARGB32);
        bitmap.fill(Qt::transparent);
        {
            QPainter painter(&bitmap);
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
            painter.drawPixmap(QRect(0, 0, kSide, kSide), pixmap);
        }
        // A failed write is of no consequence to the launch.
        bitmap.save(folder.filePath(tag + u'-' + name + QStringLiteral(".png")), "PNG");
    }
}

} // namespace varnet::iconDiagnostics
