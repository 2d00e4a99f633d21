#pragma once

#include <QByteArray>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <vector>

namespace varnet {

// On-device text recognition, line by line. One engine recognises one image at a time; it may
// hold large models while it exists, so owners keep it only while they have work for it.
class TextRecognitionEngine {
public:
    struct Line {
        // The line's best reading.
        QString text;
        // 0…1.
        double confidence = 0;
        // Normalised to the image (0…1), origin at the top-left corner, y downwards.
        QRectF box;
    };
    virtual ~TextRecognitionEngine() = default;
    // Language identifiers the engine has data for ("en", "zh-Hans", …).
    virtual QStringList supportedLanguages() const = 0;
    // Decodes the image (any stored image format) and reads its lines in the engine's order,
    // in the given languages (identifiers such as "fr-CA", most preferred first). Throws Error
    // when the image cannot be decoded or the engine fails; an image without text gives no
    // lines.
    virtual std::vector<Line> recognize(const QByteArray& imageBytes,
                                        const QStringList& languages) = 0;
};

} // namespace varnet
