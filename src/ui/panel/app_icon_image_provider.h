#pragma once

#include <QQuickImageProvider>

namespace varnet {

class AppIconProvider;

// Serves source-application icons to QML as "image://appicon/<bundle identifier>" (the
// identifier percent-encoded where it needs to be), at the size the view asks for. An unknown
// application gives no image, so views should show the icon only where AppIconProvider has one.
class AppIconImageProvider : public QQuickImageProvider {
public:
    // The provider's host name in image URLs.
    static constexpr const char* kProviderId = "appicon";
    // Draws at this size when the view asks for none.
    static constexpr int kDefaultSide = 64;

    explicit AppIconImageProvider(AppIconProvider& icons);
    QPixmap requestPixmap(const QString& id, QSize* size, const QSize& requestedSize) override;

private:
    AppIconProvider& m_icons;
};

} // namespace varnet
