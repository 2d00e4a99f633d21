#include "platform/linux/tesseract_engine.h"

#include "core/error.h"
#include "platform/linux/grey_image_decoder.h"
#include "platform/linux/tesseract_languages.h"

#include <QDir>
#include <malloc.h>
#include <omp.h>
#include <tesseract/baseapi.h>
#include <tesseract/resultiterator.h>

namespace varnet {

namespace {

QString resolvedDataPath(const QString& dataPath) {
    if (!dataPath.isEmpty())
        return dataPath;
    const QString prefix = qEnvironmentVariable("TESSDATA_PREFIX");
    return prefix.isEmpty() ? QString::fromLatin1(TesseractEngine::kDefaultDataPath) : prefix;
}

QString takeText(char* text) {
    const std::unique_ptr<char[]> owned(text);
    QString result = QString::fromUtf8(text);
    // Tesseract ends every line with a line break of its own; it is no part of the line.
    while (result.endsWith(u'\n'))
        result.chop(1);
    return result;
}

} // namespace

TesseractEngine::TesseractEngine(const QString& dataPath)
    : m_dataPath(resolvedDataPath(dataPath)) {}

TesseractEngine::~TesseractEngine() {
    m_api.reset();
    // The models are tens of megabytes spread over the recognising thread's heap: hand the
    // freed pages back so that an idle application stays small.
    malloc_trim(0);
}

QStringList TesseractEngine::installedDataNames() const {
    QStringList names;
    for (const QString& file : QDir(m_dataPath).entryList({"*.traineddata"}, QDir::Files))
        names.append(file.chopped(QStringLiteral(".traineddata").size()));
    return names;
}

QStringList TesseractEngine::supportedLanguages() const {
    QStringList identifiers;
    for (const QString& name : installedDataNames())
        if (const std::optional<QString> identifier = tesseractLanguages::identifierFor(name))
            if (!identifiers.contains(*identifier))
                identifiers.append(*identifier);
    return identifiers;
}

void TesseractEngine::load(const QString& dataNames) {
    if (m_api && m_loadedDataNames == dataNames)
        return;
    m_api.reset();
    auto api = std::make_unique<tesseract::TessBaseAPI>();
    // Tesseract reports its warnings on stderr; failures reach the caller as errors instead.
    api->SetVariable("debug_file", "/dev/null");
    const QByteArray path = QDir(m_dataPath).absolutePath().toUtf8();
    if (api->Init(path.constData(), dataNames.toUtf8().constData(), tesseract::OEM_DEFAULT) != 0)
        throw Error(QStringLiteral("The text recognition data %1 could not be loaded from %2.")
                        .arg(dataNames, m_dataPath));
    api->SetPageSegMode(tesseract::PSM_AUTO);
    m_api = std::move(api);
    m_loadedDataNames = dataNames;
}

std::vector<TextRecognitionEngine::Line> TesseractEngine::recognize(const QByteArray& imageBytes,
                                                                    const QStringList& languages) {
    const QStringList installed = installedDataNames();
    QStringList dataNames;
    for (const QString& language : languages)
        for (const QString& name : tesseractLanguages::dataNamesFor(language, installed))
            if (!dataNames.contains(name))
                dataNames.append(name);
    if (dataNames.isEmpty())
        throw Error(QStringLiteral("No text recognition data for %1 is installed in %2.")
                        .arg(languages.join(QStringLiteral(", ")), m_dataPath));

    const GreyImage image = greyImageDecoder::decode(imageBytes);

    std::lock_guard lock(m_lock);
    load(dataNames.join(u'+'));
    // Tesseract's parallel sections run several threads per line; on a machine with few cores
    // they wait on each other for most of the time. One thread is many times faster here.
    omp_set_max_active_levels(0);
    m_api->SetImage(reinterpret_cast<const unsigned char*>(image.pixels.constData()), image.width,
                    image.height, 1, image.width);
    const int status = m_api->Recognize(nullptr);
    std::vector<Line> lines;
    if (status != 0) {
        m_api->Clear();
        throw Error(QStringLiteral("Text recognition failed on an image of %1×%2 pixels.")
                        .arg(image.width)
                        .arg(image.height));
    }
    const std::unique_ptr<tesseract::ResultIterator> iterator(m_api->GetIterator());
    if (iterator) {
        const auto level = tesseract::RIL_TEXTLINE;
        do {
            if (iterator->Empty(level))
                continue;
            int left = 0, top = 0, right = 0, bottom = 0;
            if (!iterator->BoundingBox(level, &left, &top, &right, &bottom))
                continue;
            Line line;
            line.text = takeText(iterator->GetUTF8Text(level));
            if (line.text.isEmpty())
                continue;
            line.confidence = iterator->Confidence(level) / 100.0;
            line.box =
                QRectF(double(left) / image.width, double(top) / image.height,
                       double(right - left) / image.width, double(bottom - top) / image.height);
            lines.push_back(line);
        } while (iterator->Next(level));
    }
    m_api->Clear();
    return lines;
}

} // namespace varnet
