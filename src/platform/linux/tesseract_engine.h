#pragma once

#include "platform/text_recognition_engine.h"

#include <QString>
#include <QStringList>
#include <memory>
#include <mutex>

namespace tesseract {
class TessBaseAPI;
}

namespace varnet {

// Text recognition with Tesseract 5 on images decoded by libvips. The models are loaded on the
// first recognition and held until the engine is destroyed.
class TesseractEngine : public TextRecognitionEngine {
public:
    // Where Debian installs the language data of Tesseract 5.
    static constexpr const char* kDefaultDataPath = "/usr/share/tesseract-ocr/5/tessdata";

    // dataPath: the folder with the *.traineddata files; empty means TESSDATA_PREFIX when set,
    // otherwise kDefaultDataPath.
    explicit TesseractEngine(const QString& dataPath = {});
    ~TesseractEngine() override;

    const QString& dataPath() const { return m_dataPath; }
    QStringList supportedLanguages() const override;
    std::vector<Line> recognize(const QByteArray& imageBytes,
                                const QStringList& languages) override;

private:
    QStringList installedDataNames() const;
    void load(const QString& dataNames);

    QString m_dataPath;
    std::mutex m_lock;
    std::unique_ptr<tesseract::TessBaseAPI> m_api;
    QString m_loadedDataNames;
};

} // namespace varnet
