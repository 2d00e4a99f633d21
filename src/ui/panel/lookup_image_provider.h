#pragma once

#include <QImage>
#include <QQuickImageProvider>
#include <functional>

namespace varnet {

// Hands QML the images a model already holds decoded (thumbnails, the preview's full image),
// found by the id in the image address; scaled down to the size asked for.
class LookupImageProvider : public QQuickImageProvider {
public:
    explicit LookupImageProvider(std::function<QImage(const QString& id)> lookup);

    QImage requestImage(const QString& id, QSize* size, const QSize& requestedSize) override;

private:
    std::function<QImage(const QString&)> m_lookup;
};

} // namespace varnet
