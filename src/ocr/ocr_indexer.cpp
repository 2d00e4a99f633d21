#include "ocr/ocr_indexer.h"

#include "core/error_description.h"
#include "core/future_callbacks.h"
#include "core/image_title.h"
#include "core/item_kind.h"
#include "core/logging.h"
#include "ocr/text_recognizer.h"
#include "storage/history_store.h"

#include <QSet>
#include <QStringList>
#include <QTimer>
#include <type_traits>

namespace varnet {

struct OCRIndexer::Drain {
    bool cancelled = false;
    int indexed = 0;
    // Made for the first image of the drain and dropped with it.
    std::shared_ptr<TextRecognitionEngine> engine;
    // Items that could neither be indexed nor marked failed: offered again, they end the drain
    // instead of being tried over and over while the store refuses writes.
    QSet<int64_t> givenUp;
};

namespace {

using futureCallbacks::whenFinished;

std::optional<QString> ocrText(const std::vector<RecognizedLine>& lines) {
    if (lines.empty())
        return std::nullopt;
    QStringList texts;
    for (const RecognizedLine& line : lines)
        texts.append(line.text);
    return texts.join(u'\n');
}

} // namespace

OCRIndexer::OCRIndexer(HistoryStore& store, EngineFactory makeEngine, QObject* parent)
    : QObject(parent), m_store(store), m_makeEngine(std::move(makeEngine)) {}

OCRIndexer::~OCRIndexer() {
    // Recognition cut short by the application's end is no crash: those items are read again
    // at the next start.
    for (int64_t itemId : std::as_const(m_inHand))
        m_store.markOCRPending(itemId);
}

void OCRIndexer::kick() {
    if (m_task)
        return;
    m_task = std::make_shared<Drain>();
    QTimer::singleShot(0, this, [this, drain = m_task] { step(drain); });
}

void OCRIndexer::stop() {
    if (!m_task)
        return;
    m_task->cancelled = true;
    m_task.reset();
}

void OCRIndexer::step(const DrainPtr& drain) {
    if (drain->cancelled)
        return finish(drain);
    whenFinished(m_store.nextPendingOCR(), this,
                 [this, drain](QFuture<std::optional<HistoryItem>> next) {
                     std::optional<HistoryItem> item;
                     try {
                         item = next.result();
                     } catch (...) {
                         // The next kick asks again.
                         return finish(drain);
                     }
                     if (!item || !item->id || drain->givenUp.contains(*item->id))
                         return finish(drain);
                     index(drain, *item->id);
                 });
}

template <typename T, typename Next>
void OCRIndexer::andThen(QFuture<T> future, const DrainPtr& drain, int64_t itemId, Next next) {
    whenFinished(std::move(future), this,
                 [this, drain, itemId, next = std::move(next)](QFuture<T> done) mutable {
                     try {
                         done.waitForFinished();
                     } catch (...) {
                         return fail(drain, itemId, errorDescription::of(std::current_exception()));
                     }
                     if constexpr (std::is_void_v<T>)
                         next();
                     else
                         next(done.result());
                 });
}

void OCRIndexer::index(const DrainPtr& drain, int64_t itemId) {
    andThen(m_store.payload(itemId), drain, itemId,
            [this, drain, itemId](const std::vector<PasteboardSnapshot::Asset>& assets) {
                for (const PasteboardSnapshot::Asset& asset : assets) {
                    if (itemKind::infer(asset.type) != ItemKind::image)
                        continue;
                    // Marked failed before the image is decoded: should reading it bring the
                    // process down, the next start does not try it again (and again).
                    return andThen(m_store.markOCRFailed(itemId), drain, itemId,
                                   [this, drain, itemId, bytes = asset.data] {
                                       m_inHand.insert(itemId);
                                       recognize(drain, itemId, bytes);
                                   });
                }
                // Nothing to read: not worth an error line.
                andThen(m_store.markOCRFailed(itemId), drain, itemId,
                        [this, drain] { step(drain); });
            });
}

void OCRIndexer::recognize(const DrainPtr& drain, int64_t itemId, const QByteArray& imageBytes) {
    if (!drain->engine)
        drain->engine = m_makeEngine();
    andThen(textRecognizer::recognizeLines(drain->engine, imageBytes), drain, itemId,
            [this, drain, itemId](const std::vector<RecognizedLine>& lines) {
                m_inHand.remove(itemId);
                andThen(m_store.setOCRText(ocrText(lines), imageTitle::make(lines), itemId), drain,
                        itemId, [this, drain] {
                            if (onIndexed)
                                onIndexed();
                            ++drain->indexed;
                            step(drain);
                        });
            });
}

void OCRIndexer::fail(const DrainPtr& drain, int64_t itemId, const QString& description) {
    m_inHand.remove(itemId);
    qCCritical(log::ocr, "ocr failed for item %lld: %s", static_cast<long long>(itemId),
               qUtf8Printable(description));
    whenFinished(m_store.markOCRFailed(itemId), this, [this, drain, itemId](QFuture<void> marked) {
        try {
            marked.waitForFinished();
        } catch (...) {
            drain->givenUp.insert(itemId);
        }
        step(drain);
    });
}

void OCRIndexer::finish(const DrainPtr& drain) {
    if (drain->indexed > 0)
        qCInfo(log::ocr, "ocr indexed %ld image(s)", long(drain->indexed));
    drain->engine.reset();
    if (m_task == drain)
        m_task.reset();
    if (onDrainFinished)
        onDrainFinished(drain->indexed);
}

} // namespace varnet
