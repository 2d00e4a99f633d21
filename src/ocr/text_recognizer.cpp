#include "ocr/text_recognizer.h"

#include "ocr/user_languages.h"

#include <QPromise>
#include <QSet>
#include <QtConcurrent/QtConcurrentRun>

namespace varnet::textRecognizer {

namespace {

// The language subtag of an identifier ("zh" of "zh-Hans"), empty when it has none.
QString languageCode(const QString& identifier) {
    const QString code = identifier.section(u'-', 0, 0).section(u'_', 0, 0);
    if (code.size() < 2 || code.size() > 3)
        return {};
    for (QChar character : code)
        if (!(character.isLetter() && character.unicode() < 128))
            return {};
    return code.toLower();
}

} // namespace

QFuture<std::vector<Line>> recognizeLines(std::shared_ptr<TextRecognitionEngine> engine,
                                          const QByteArray& imageBytes) {
    // Through a promise, so that the future fails with the engine's own error rather than a
    // wrapped one.
    return QtConcurrent::run(
        [engine = std::move(engine), imageBytes](QPromise<std::vector<Line>>& promise) {
            try {
                promise.addResult(recognizeLinesSync(*engine, imageBytes));
            } catch (...) {
                promise.setException(std::current_exception());
            }
        });
}

std::vector<Line> recognizeLinesSync(TextRecognitionEngine& engine, const QByteArray& imageBytes) {
    const QStringList languages = preferredLanguages(engine.supportedLanguages());
    return linesFrom(engine.recognize(imageBytes, languages));
}

std::vector<Line> linesFrom(const std::vector<TextRecognitionEngine::Line>& readings) {
    std::vector<Line> lines;
    for (const TextRecognitionEngine::Line& reading : readings) {
        if (reading.confidence < kMinimumConfidence)
            continue;
        // The engine measures from the top-left corner, as the stored lines do.
        lines.push_back(
            Line{reading.text, reading.box.height(), reading.box.top(), reading.box.left()});
    }
    return lines;
}

QStringList preferredLanguages(const QStringList& supported) {
    return preferredLanguages(supported, userLanguages::fromEnvironment());
}

QStringList preferredLanguages(const QStringList& supported, const QStringList& preferred) {
    QSet<QString> codes;
    for (const QString& language : supported)
        if (const QString code = languageCode(language); !code.isEmpty())
            codes.insert(code);
    QStringList result;
    for (const QString& language : preferred) {
        const QString code = languageCode(language);
        if (!code.isEmpty() && codes.contains(code))
            result.append(language);
    }
    if (result.isEmpty())
        result.append(kFallbackLanguage);
    return result;
}

} // namespace varnet::textRecognizer
