#pragma once

#include <QByteArray>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <vector>

namespace varnet {

// On-device text recognition, line by line.
class TextRecognitionEngine {
public:
    struct Line {
        QString text;
        double confidence = 0; // 0…1
        QRectF box;            // normalised to the image, origin top-left
    };
    virtual ~TextRecognitionEngine() = default;
    virtual QStringList supportedLanguages() const = 0;
    // Throws Error when the engine fails; an image without text gives no lines.
    virtual std::vector<Line> recognize(const QByteArray& imageBytes,
                                        const QStringList& languages) = 0;
};

} // namespace varnet
