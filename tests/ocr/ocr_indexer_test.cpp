#include "ocr/ocr_indexer.h"
#include "ocr/text_image.h"
#include "platform/linux/tesseract_engine.h"
#include "storage/store_fixture.h"
#include "support/bomb_image.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QStringList>

namespace varnet {
namespace {

// Collects what the "ocr" category logs while it exists.
class OcrLog {
public:
    OcrLog() {
        s_lines.clear();
        m_previous = qInstallMessageHandler(&OcrLog::handle);
    }
    ~OcrLog() { qInstallMessageHandler(m_previous); }
    static const QStringList& lines() { return s_lines; }

private:
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& text) {
        if (QLatin1String(context.category) == QLatin1String("org.varnet.Varnet.ocr"))
            s_lines.append(
                QStringLiteral("%1 %2").arg(type == QtCriticalMsg ? "error" : "info", text));
    }
    static inline QStringList s_lines;
    QtMessageHandler m_previous = nullptr;
};

class OCRIndexerTest : public test::StoreTest {
protected:
    void SetUp() override {
        StoreTest::SetUp();
        indexer = std::make_unique<OCRIndexer>(*store, [this] {
            ++enginesMade;
            if (onEngineMade)
                onEngineMade();
            return std::make_shared<TesseractEngine>();
        });
        indexer->onIndexed = [this] { ++indexedCalls; };
        indexer->onDrainFinished = [this](int indexed) { drains.push_back(indexed); };
    }

    int64_t ingestImage(const QString& words, const QDateTime& at) {
        const QImage image = test::renderText({640, 160}, {{words, 36}});
        return store->ingestSync(snapshot({{pasteboardType::png, test::encode(image, "PNG")}}, at))
            .itemId;
    }

    // Runs the event loop until the given number of drains has ended.
    void waitForDrains(std::size_t count) {
        QDeadlineTimer deadline(20'000);
        while (drains.size() < count && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        ASSERT_EQ(drains.size(), count) << "drain did not end";
    }

    OCRState state(int64_t id) { return item(id).ocrState; }

    static QDateTime at(int second) {
        return QDateTime(QDate(2026, 1, 1), QTime(9, 0, second), Qt::UTC);
    }

    OcrLog log;
    std::unique_ptr<OCRIndexer> indexer;
    int enginesMade = 0;
    int indexedCalls = 0;
    std::function<void()> onEngineMade;
    std::vector<int> drains;
};

TEST_F(OCRIndexerTest, IndexesPendingImagesAndMarksOneWithoutAnImageFailedQuietly) {
    const int64_t invoice = ingestImage("Invoice overdue reminder", at(1));
    const int64_t textOnly = ingestText("plain words", at(2));
    const int64_t holiday = ingestImage("Holiday lighthouse postcard", at(3));
    // An item waiting for recognition whose stored representations hold no image.
    sql().execute("UPDATE item SET ocrState = 0 WHERE id = ?", {textOnly});

    indexer->kick();
    indexer->kick();
    waitForDrains(1);

    EXPECT_EQ(drains, std::vector<int>{2});
    EXPECT_EQ(indexedCalls, 2);
    EXPECT_EQ(enginesMade, 1);
    EXPECT_EQ(log.lines(), QStringList{"info ocr indexed 2 image(s)"});
    EXPECT_EQ(state(invoice), OCRState::done);
    EXPECT_EQ(state(holiday), OCRState::done);
    EXPECT_EQ(state(textOnly), OCRState::none);
    EXPECT_EQ(item(invoice).previewText, "Invoice overdue reminder");
    EXPECT_EQ(searchText(holiday, "ocrText"), "Holiday lighthouse postcard");
    // Found by a word only its recognised text holds.
    EXPECT_EQ(ids(store->searchSync("lighthou", 10)), std::vector<int64_t>{holiday});
    EXPECT_FALSE(indexer->isDraining());
}

TEST_F(OCRIndexerTest, ImageWithoutTextCountsAsIndexedAndBrokenImageIsLoggedAndSkipped) {
    QImage blank(300, 200, QImage::Format_RGB32);
    blank.fill(Qt::white);
    const int64_t empty =
        store->ingestSync(snapshot({{pasteboardType::png, test::encode(blank, "PNG")}}, at(1)))
            .itemId;
    const int64_t broken =
        store->ingestSync(snapshot({{pasteboardType::jpeg, QByteArray("not a jpeg")}}, at(2)))
            .itemId;
    const int64_t readable = ingestImage("Meeting agenda", at(3));

    indexer->kick();
    waitForDrains(1);

    EXPECT_EQ(drains, std::vector<int>{2});
    ASSERT_EQ(log.lines().size(), 2) << log.lines().join('\n').toStdString();
    EXPECT_TRUE(log.lines()[0].startsWith(
        QStringLiteral("error ocr failed for item %1: The image could not be decoded").arg(broken)))
        << log.lines()[0].toStdString();
    EXPECT_EQ(log.lines()[1], "info ocr indexed 2 image(s)");
    EXPECT_EQ(state(broken), OCRState::none);
    EXPECT_EQ(state(empty), OCRState::done);
    EXPECT_EQ(item(empty).previewText, std::nullopt);
    EXPECT_EQ(searchText(empty, "ocrText"), std::nullopt);
    EXPECT_EQ(state(readable), OCRState::done);
}

TEST_F(OCRIndexerTest, StopFinishesTheImageInHandAndTheNextKickTakesTheRest) {
    const int64_t first = ingestImage("Newest screenshot", at(3));
    ingestImage("Middle screenshot", at(2));
    ingestImage("Oldest screenshot", at(1));
    // The engine is made while the newest image is in hand.
    onEngineMade = [this] { indexer->stop(); };

    indexer->kick();
    EXPECT_TRUE(indexer->isDraining());
    waitForDrains(1);
    EXPECT_EQ(drains, std::vector<int>{1});
    EXPECT_EQ(state(first), OCRState::done);
    EXPECT_EQ(log.lines(), QStringList{"info ocr indexed 1 image(s)"});
    EXPECT_TRUE(store->nextPendingOCRSync().has_value());

    onEngineMade = nullptr;
    indexer->kick();
    waitForDrains(2);
    EXPECT_EQ(drains, (std::vector<int>{1, 2}));
    EXPECT_FALSE(store->nextPendingOCRSync().has_value());
}

TEST_F(OCRIndexerTest, EmptyHistoryEndsAtOnceWithoutLoadingTheEngine) {
    indexer->kick();
    waitForDrains(1);
    EXPECT_EQ(drains, std::vector<int>{0});
    EXPECT_EQ(enginesMade, 0);
    EXPECT_TRUE(log.lines().isEmpty());
}

TEST_F(OCRIndexerTest, ItemTheStoreWillNotUpdateIsNotTriedAgainInTheSameDrain) {
    const int64_t stuck = ingestImage("Refused update", at(1));
    sql().execute("CREATE TRIGGER refuse BEFORE UPDATE ON item "
                  "BEGIN SELECT RAISE(ABORT, 'database refuses writes'); END");

    indexer->kick();
    waitForDrains(1);

    EXPECT_EQ(drains, std::vector<int>{0});
    EXPECT_EQ(indexedCalls, 0);
    ASSERT_EQ(log.lines().size(), 1) << log.lines().join('\n').toStdString();
    EXPECT_TRUE(
        log.lines()[0].startsWith(QStringLiteral("error ocr failed for item %1:").arg(stuck)));
    EXPECT_TRUE(log.lines()[0].contains("database refuses writes"));
    EXPECT_EQ(state(stuck), OCRState::pending);

    // Once writes go through again, the next kick indexes it.
    sql().execute("DROP TRIGGER refuse");
    indexer->kick();
    waitForDrains(2);
    EXPECT_EQ(drains.back(), 1);
    EXPECT_EQ(state(stuck), OCRState::done);
}

TEST_F(OCRIndexerTest, ImageBombIsMarkedFailedAndTheDrainGoesOn) {
    const int64_t readable = ingestImage("After the bomb", at(1));
    const int64_t bomb =
        store->ingestSync(snapshot({{pasteboardType::png, test::bombPng(50000, 50000)}}, at(2)))
            .itemId;

    indexer->kick();
    waitForDrains(1);

    EXPECT_EQ(drains, std::vector<int>{1});
    EXPECT_EQ(state(bomb), OCRState::none);
    EXPECT_EQ(state(readable), OCRState::done);
    ASSERT_FALSE(log.lines().isEmpty());
    EXPECT_TRUE(
        log.lines()[0].startsWith(QStringLiteral("error ocr failed for item %1:").arg(bomb)))
        << log.lines()[0].toStdString();
}

TEST_F(OCRIndexerTest, AnImageIsNoLongerPendingWhileItIsRead) {
    // Should reading it take the process down, the next start must not read it again.
    const int64_t image = ingestImage("Read once", at(1));
    std::optional<OCRState> whileReading;
    onEngineMade = [&] { whileReading = state(image); };

    indexer->kick();
    waitForDrains(1);

    EXPECT_EQ(whileReading, OCRState::none);
    EXPECT_EQ(state(image), OCRState::done);
}

TEST_F(OCRIndexerTest, AnImageLeftUnreadAtTheEndIsReadAtTheNextStart) {
    const int64_t image = ingestImage("Interrupted by quit", at(1));
    bool reading = false;
    onEngineMade = [&] { reading = true; };
    indexer->kick();
    QDeadlineTimer deadline(20'000);
    while (!reading && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_TRUE(reading);

    indexer.reset(); // as at quit, with the image in hand
    reopen();        // the store finishes its queued changes as it closes
    EXPECT_EQ(state(image), OCRState::pending);
}

} // namespace
} // namespace varnet
