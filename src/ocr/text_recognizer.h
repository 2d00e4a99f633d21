#pragma once

#include "core/recognized_line.h"
#include "platform/text_recognition_engine.h"

#include <QByteArray>
#include <QFuture>
#include <QStringList>
#include <memory>
#include <vector>

// Reads the lines of text in an image with a recognition engine.
namespace varnet::textRecognizer {

using Line = RecognizedLine;

// Readings the engine is less sure of are left out.
inline constexpr double kMinimumConfidence = 0.5;
// Requested when none of the user's languages is supported.
inline const QString kFallbackLanguage = QStringLiteral("en-US");

// Recognises on a worker thread, in the user's preferred languages. The lines come in the
// engine's order; the future fails with the engine's error.
QFuture<std::vector<Line>> recognizeLines(std::shared_ptr<TextRecognitionEngine> engine,
                                          const QByteArray& imageBytes);
// The same on the calling thread.
std::vector<Line> recognizeLinesSync(TextRecognitionEngine& engine, const QByteArray& imageBytes);
// The engine's readings as lines: confident ones only, boxes measured from the top-left.
std::vector<Line> linesFrom(const std::vector<TextRecognitionEngine::Line>& readings);

// The recognition languages for the user's preferred languages (userLanguages::fromEnvironment).
QStringList preferredLanguages(const QStringList& supported);
// Each preferred language whose language code one of the supported languages shares, in the
// user's order and as the user named it; kFallbackLanguage when none does. Never empty.
QStringList preferredLanguages(const QStringList& supported, const QStringList& preferred);

} // namespace varnet::textRecognizer
