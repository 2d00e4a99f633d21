#pragma once

#include "platform/text_recognition_engine.h"

#include <QFuture>
#include <QObject>
#include <QSet>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>

namespace varnet {

class HistoryStore;

// Gives every pending image in the history its recognised text and title, one image at a time,
// in the background. Lives on the main thread; the store must outlive it.
class OCRIndexer : public QObject {
public:
    using EngineFactory = std::function<std::shared_ptr<TextRecognitionEngine>()>;

    // makeEngine is called once per drain that has an image to read; the engine is released
    // when the drain ends, so an idle indexer holds no recognition models.
    OCRIndexer(HistoryStore& store, EngineFactory makeEngine, QObject* parent = nullptr);
    ~OCRIndexer() override;

    // Starts a drain of the pending images unless one is running; returns at once.
    void kick();
    // Cancels the running drain: it finishes the image in hand and ends.
    void stop();
    bool isDraining() const { return m_task != nullptr; }

    // Called on the main thread after each image whose text was stored.
    std::function<void()> onIndexed;
    // Called on the main thread when a drain has ended, with the number of images it indexed.
    std::function<void(int indexed)> onDrainFinished;

private:
    struct Drain;
    using DrainPtr = std::shared_ptr<Drain>;

    void step(const DrainPtr& drain);
    void index(const DrainPtr& drain, int64_t itemId);
    void recognize(const DrainPtr& drain, int64_t itemId, const QByteArray& imageBytes);
    void fail(const DrainPtr& drain, int64_t itemId, const QString& description);
    // Goes on with the result on the main thread; a failure of the item's work goes to fail.
    template <typename T, typename Next>
    void andThen(QFuture<T> future, const DrainPtr& drain, int64_t itemId, Next next);
    void finish(const DrainPtr& drain);

    HistoryStore& m_store;
    EngineFactory m_makeEngine;
    // The running drain, if any.
    DrainPtr m_task;
    // Items being recognised right now; they are marked failed in the store until their text
    // is stored.
    QSet<int64_t> m_inHand;
};

} // namespace varnet
