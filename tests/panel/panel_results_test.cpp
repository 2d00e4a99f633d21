/*
 * Exercises the panel's result view as the user sees it, asking the view's own indexAt and
 * itemAtIndex which item sits where and comparing that with the feed's items by index. The helpers
 * sample the visible area on a coarse grid to learn which indices show, and they scroll the way a
 * wheel would. The tests cover several behaviours. Thumbnails must load after scrolling in list
 * and grid. A new copy or a delete must keep the scroll position and selection sensible. Page and
 * end keys must move by a page measured from the view itself. Alt must show quick picks and Alt
 * with a digit must paste. A colour text must draw its swatch in the row and in the preview.
 */
#include "panel/panel_fixture.h"

#include "core/pasteboard_types.h"
#include "support/window_shots.h"
#include "ui/panel/history_items_model.h"

#include <QBuffer>
#include <QDateTime>
#include <QPainter>
#include <QQuickItem>
#include <QSignalSpy>

namespace varnet::test {
namespace {

// Each seed gives different PNG bytes: the background hue is seed×47 mod 360 and the top-left
// quarter's hue is seed×91 mod 360. For example, seed 2 gives hues 94 and 182. Because 47 and 91
// share no factor with 360, seeds 0 to 219 never repeat a pair, and the test expects all 220
// images to reach the feed.
QByteArray picture(int seed) {
    QImage image(96, 64, QImage::Format_RGB32);
    image.fill(QColor::fromHsv(seed * 47 % 360, 180, 210));
    QPainter painter(&image);
    painter.fillRect(0, 0, 48, 32, QColor::fromHsv(seed * 91 % 360, 220, 120));
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// The results as the user sees them: the list or grid view in the panel, asked through its own
// invokable methods which item sits where.
class PanelResultsTest : public PanelTest {
protected:
    // Ingests synchronously a snapshot whose only asset is the PNG, stamped with the current UTC
    // time and a fixed source bundle ID, and returns the new item's id.
    int64_t addImage(int seed) {
        PasteboardSnapshot snapshot;
        snapshot.assets.push_back({pasteboardType::png, picture(seed)});
        snapshot.capturedAt = QDateTime::currentDateTimeUtc();
        snapshot.sourceBundleID = QStringLiteral("org.example.Viewer");
        return store.ingestSync(snapshot).itemId;
    }
    void addTexts(int count) {
        for (int i = 0; i < count; ++i)
            addText(QStringLiteral("item %1").arg(i));
    }
    QQuickItem* results() {
        return panel().rootObject()->findChild<QQuickItem*>(QStringLiteral("results"));
    }
    qreal contentY() { return results()->property("contentY").toReal(); }
    // indexAt takes content coordinates, so callers add contentY to a position in the viewport.
    // The result stays -1 when the view finds no item there.
    int indexAt(qreal x, qreal y) {
        int index = -1;
        QMetaObject::invokeMethod(results(), "indexAt", Q_RETURN_ARG(int, index), Q_ARG(qreal, x),
                                  Q_ARG(qreal, y));
        return index;
    }
    // Null when the view has no delegate for that index, for example one far outside the viewport;
    // wholeInView treats that as not in view.
    QQuickItem* itemAtIndex(int index) {
        QQuickItem* item = nullptr;
        QMetaObject::invokeMethod(results(), "itemAtIndex", Q_RETURN_ARG(QQuickItem*, item),
                                  Q_ARG(int, index));
        return item;
    }
    // The rows or cards wholly or partly in view, from the top.
    std::vector<int> indicesInView() {
        std::vector<int> indices;
        const qreal top = contentY();
        const qreal height = results()->height();
        // Samples every 10 px down and every 60 px across, starting at x 20; a width of 678 gives
        // samples at x 20, 80, …, 620, eleven per line. The find keeps each index once however
        // many samples hit it.
        for (qreal y = top; y < top + height; y += 10) {
            for (qreal x = 20; x < results()->width(); x += 60) {
                const int index = indexAt(x, y);
                if (index >= 0 && std::find(indices.begin(), indices.end(), index) == indices.end())
                    indices.push_back(index);
            }
        }
        // Sorted ascending, so back() is the lowest visible index, which the scrolling test
        // compares with 219.
        std::sort(indices.begin(), indices.end());
        return indices;
    }
    // Whether the row or card at index lies wholly within the visible part of the results.
    bool wholeInView(int index) {
        QQuickItem* item = itemAtIndex(index);
        if (!item || !item->isVisible())
            return false;
        const qreal top = contentY();
        // Item positions and contentY share content coordinates; the half-pixel slack on both
        // edges absorbs fractional positions.
        return item->y() >= top - 0.5 &&
               item->y() + item->height() <= top + results()->height() + 0.5;
    }
    // An index of -1 or past the end yields an empty string, so a failed indexAt compares unequal
    // to a real hash instead of reading outside the vector.
    QString hashAt(int index) {
        return index >= 0 && index < int(feed.items().size())
                   ? feed.items()[size_t(index)].contentHash
                   : QString();
    }
    // Scrolls as a wheel would, a few rows at a time, down to the end.
    void scrollToTheEnd() {
        // The farthest contentY is contentHeight plus originY, minus the viewport height, plus
        // bottomMargin. For example, 12000 + 0 − 500 + 8 gives 11508.
        const qreal end = results()->property("contentHeight").toReal() +
                          results()->property("originY").toReal() - results()->height() +
                          results()->property("bottomMargin").toReal();
        // Steps 150 px at a time with a 5 ms pause so the view creates delegates along the way
        // instead of jumping; the last step is clamped to the end, then 50 ms more let the final
        // rows load.
        for (qreal y = contentY(); y < end; y += 150) {
            results()->setProperty("contentY", std::min(y + 150, end));
            QTest::qWait(5);
        }
        QTest::qWait(50);
    }
    // The image rows or cards in view that show the photo symbol instead of their thumbnail.
    std::vector<int> withoutThumbnail() {
        // Only items whose feed entry carries a thumbnailDigest can count; an index counts when
        // its delegate's thumbnail property is still empty.
        std::vector<int> missing;
        for (int index : indicesInView()) {
            QQuickItem* item = itemAtIndex(index);
            if (item && index < int(feed.items().size()) &&
                feed.items()[size_t(index)].thumbnailDigest &&
                item->property("thumbnail").toString().isEmpty())
                missing.push_back(index);
        }
        return missing;
    }
    // Adds the text to the store and then refreshes the feed as the application does after a
    // capture; the 300 ms wait lets the inserted row's animation finish before positions are read.
    void newCopy(const QString& text) {
        addText(text);
        feed.refreshAfterChange();
        settle();
        QTest::qWait(300); // past the rows' motion
    }
};

// Both passes use the same 220 images. Ctrl+G switches to the grid only on the second pass, and
// each pass checks the first screen and then the screen at the end.
TEST_F(PanelResultsTest, ThumbnailsLoadForRowsAndCardsScrolledIntoView) {
    for (int i = 0; i < 220; ++i)
        addImage(i);
    openPanel();
    ASSERT_EQ(feed.items().size(), 220u);
    // Without a digest on the items, withoutThumbnail could never report anything and both waits
    // would pass trivially.
    ASSERT_TRUE(feed.items().back().thumbnailDigest) << "ingest made no thumbnail";
    for (const bool grid : {false, true}) {
        SCOPED_TRACE(grid ? "grid" : "list");
        if (grid)
            press(Qt::Key_G, Qt::ControlModifier);
        settle();
        EXPECT_TRUE(QTest::qWaitFor([&] { return withoutThumbnail().empty(); }, 5000))
            << "the first screen";
        scrollToTheEnd();
        // Seeing index 219, the last of 220, proves the scroll really reached the end before
        // thumbnails are judged there.
        ASSERT_TRUE(indicesInView().back() == 219) << "not scrolled to the end";
        EXPECT_TRUE(QTest::qWaitFor([&] { return withoutThumbnail().empty(); }, 5000))
            << withoutThumbnail().size() << " of " << indicesInView().size()
            << " show the photo symbol after scrolling";
        saveShot(panel(),
                 grid ? QStringLiteral("panel-grid-bottom") : QStringLiteral("panel-list-bottom"));
    }
}

// Thirty Downs push contentY past 200 before the copy arrives. The item 20 px below the top of the
// viewport is remembered by hash so its position can be checked after the insert.
TEST_F(PanelResultsTest, ANewCopyLeavesTheListWhereTheUserScrolledIt) {
    addTexts(60);
    openPanel();
    for (int i = 0; i < 30; ++i)
        press(Qt::Key_Down);
    QTest::qWait(300); // past the scroll to the selection
    ASSERT_GT(contentY(), 200);
    const QString top = hashAt(indexAt(20, contentY() + 20));
    // The count must stay zero: the new row is expected to arrive without resetting the model,
    // which would rebuild the delegates.
    QSignalSpy resets(browser().items(), &QAbstractItemModel::modelReset);

    newCopy(QStringLiteral("a new copy"));
    EXPECT_EQ(feed.items().front().previewText, QStringLiteral("a new copy"));
    EXPECT_EQ(resets.count(), 0);
    EXPECT_EQ(hashAt(indexAt(20, contentY() + 20)), top) << "the list moved under the pointer";
    EXPECT_TRUE(wholeInView(feed.selectionIndex()));

    // With the first row selected, a new copy shows at the top.
    feed.setSelectionIndex(0);
    QTest::qWait(300);
    results()->setProperty("contentY", contentY() + 100);
    newCopy(QStringLiteral("another copy"));
    EXPECT_EQ(indexAt(20, contentY() + 20), 0);
    EXPECT_EQ(hashAt(0), feed.selectedItem()->contentHash);
    EXPECT_TRUE(wholeInView(0));
}

// The 41st row, index 40, is deleted with Ctrl+Backspace. The selection stays at index 40, which
// now holds the next item, and that row must be whole in view.
TEST_F(PanelResultsTest, TheSelectionStaysInViewAfterADelete) {
    addTexts(60);
    openPanel();
    for (int i = 0; i < 40; ++i)
        press(Qt::Key_Down);
    QTest::qWait(300);
    const QString deleted = feed.selectedItem()->contentHash;
    press(Qt::Key_Backspace, Qt::ControlModifier);
    ASSERT_TRUE(QTest::qWaitFor([&] { return feed.items().size() == 59u; }, 5000));
    settle();
    QTest::qWait(400); // past the row's slide
    EXPECT_EQ(feed.selectionIndex(), 40);
    EXPECT_NE(feed.selectedItem()->contentHash, deleted);
    EXPECT_TRUE(wholeInView(40)) << "the selection sits off-screen at contentY " << contentY();

    // The last row: the selection falls back to the row above it, still in view.
    for (int i = 0; i < 30; ++i)
        press(Qt::Key_Down);
    QTest::qWait(300);
    // Thirty Downs from 40 stop at 58, the last index of 59 items, because the selection does not
    // run past the end.
    ASSERT_EQ(feed.selectionIndex(), 58);
    // Scrolling up 120 px leaves the last row partly hidden, so the delete must also scroll it
    // back into full view.
    results()->setProperty("contentY", contentY() - 120); // the last row half hidden
    press(Qt::Key_Backspace, Qt::ControlModifier);
    ASSERT_TRUE(QTest::qWaitFor([&] { return feed.items().size() == 58u; }, 5000));
    settle();
    QTest::qWait(400);
    EXPECT_EQ(feed.selectionIndex(), 57);
    EXPECT_TRUE(wholeInView(57));
}

// The keys run in order. The expected selection is the last index when atEnd is set; otherwise it
// is pages × whole rows × columns + offset, all measured from the view before the keys.
struct PageCase {
    const char* name;
    bool grid;
    const char* typed;
    std::vector<std::pair<int, Qt::KeyboardModifiers>> keys;
    // The selection in rows (list) or card rows (grid) of the view, plus an offset.
    int pages;
    // Added after the page product; the Home-in-typed-text case uses 1 because Down moved the
    // selection and Home only moved the field's cursor.
    int offset;
    bool atEnd; // the last result instead
    int cursor; // where the search field's cursor stands afterwards; -1: at the end of the text
};

// Each case opens the panel and sets its mode, optionally typing a search. It measures the page
// and presses the keys, then checks the selection, the search field's cursor and that the
// selection ended whole in view. The panel is hidden before the next case.
TEST_F(PanelResultsTest, PagesAndEndsByRealKeys) {
    addTexts(60);
    const auto none = Qt::NoModifier;
    const auto ctrl = Qt::ControlModifier;
    const PageCase cases[] = {
        {"page down", false, "", {{Qt::Key_PageDown, none}}, 1, 0, false, -1},
        {"two pages down and one up",
         false,
         "",
         {{Qt::Key_PageDown, none}, {Qt::Key_PageDown, none}, {Qt::Key_PageUp, none}},
         1,
         0,
         false,
         -1},
        {"page up at the top stays", false, "", {{Qt::Key_PageUp, none}}, 0, 0, false, -1},
        {"end goes to the last", false, "", {{Qt::Key_End, none}}, 0, 0, true, -1},
        {"home comes back",
         false,
         "",
         {{Qt::Key_End, none}, {Qt::Key_Home, none}},
         0,
         0,
         false,
         -1},
        {"home in typed text moves the cursor",
         false,
         "item",
         {{Qt::Key_Down, none}, {Qt::Key_Home, none}},
         0,
         1,
         false,
         0},
        {"ctrl+end while searching", false, "item", {{Qt::Key_End, ctrl}}, 0, 0, true, -1},
        {"a page of card rows", true, "", {{Qt::Key_PageDown, none}}, 1, 0, false, -1},
        {"end in a grid", true, "", {{Qt::Key_End, none}}, 0, 0, true, -1},
    };
    for (const PageCase& c : cases) {
        SCOPED_TRACE(c.name);
        openPanel();
        feed.setMode(c.grid ? BrowseMode::grid : BrowseMode::list);
        settle();
        if (*c.typed) {
            type(QString::fromUtf8(c.typed));
            QTest::qWait(200);
            settle();
        }
        // A page is what the view shows whole: rows, or card rows of so many columns.
        const std::vector<int> shown = indicesInView();
        // Columns count the whole-in-view items level with item 0, and rows count those in item
        // 0's column. A grid of 4 columns with 3 whole card rows gives a page of 12, so PageDown
        // selects 12; in a list, columns is 1.
        int wholeRows = 0;
        int columns = 0;
        for (int index : shown) {
            if (!wholeInView(index))
                continue;
            if (itemAtIndex(index)->y() == itemAtIndex(0)->y())
                ++columns;
            if (itemAtIndex(index)->x() == itemAtIndex(0)->x())
                ++wholeRows;
        }
        for (const auto& [key, modifiers] : c.keys)
            press(key, modifiers);
        settle();
        // For atEnd this is the feed's size less one as it stands at that moment, which after
        // typing is the filtered list.
        const int expected =
            c.atEnd ? int(feed.items().size()) - 1 : c.pages * wholeRows * columns + c.offset;
        EXPECT_EQ(feed.selectionIndex(), expected) << wholeRows << " rows of " << columns;
        QObject* field = panel().rootObject()->findChild<QObject*>(QStringLiteral("searchField"));
        const int cursor = field->property("cursorPosition").toInt();
        // A negative cursor means the end of the typed text, so "item" expects 4 and an empty
        // search expects 0.
        EXPECT_EQ(cursor, c.cursor < 0 ? int(qstrlen(c.typed)) : c.cursor);
        QTest::qWait(300);
        EXPECT_TRUE(wholeInView(feed.selectionIndex()));
        controller->hide();
    }
}

// Six plain texts, five colours and a link make eleven items, newest first. Holding Alt alone must
// show the quick picks and releasing it must hide them. Alt+3 then pastes the third result and
// closes the panel.
TEST_F(PanelResultsTest, AltShowsTheQuickPicksAndAltDigitPastesThatResult) {
    addTexts(6);
    for (const char* colour : {"#2ec27e", "#3584e4", "#ff8800", "#c01c28", "#f6d32d"})
        addText(QString::fromLatin1(colour));
    addText(QStringLiteral("https://example.org/release-notes"));
    openPanel();
    // The Alt key is pressed with the Alt modifier already set, as a real press of that key
    // reports it.
    QTest::keyPress(&panel(), Qt::Key_Alt, Qt::AltModifier);
    ASSERT_TRUE(QTest::qWaitFor([&] { return browser().quickPicksShown(); }, 2000));
    QTest::qWait(50);
    saveShot(panel(), QStringLiteral("panel-list-quick-picks"));
    QTest::keyRelease(&panel(), Qt::Key_Alt, Qt::NoModifier);
    EXPECT_FALSE(browser().quickPicksShown());

    // Index 2 because the Alt digits count from one.
    const QString third = *feed.items()[2].previewText;
    press(Qt::Key_3, Qt::AltModifier);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !panel().isVisible(); }, 5000));
    EXPECT_EQ(QString::fromUtf8(pasteboard.data(pasteboardType::string).value_or(QByteArray())),
              third);
    // The item on the pasteboard is not enough: a paste keystroke must also have been posted.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !keys.posted.empty(); }, 5000)) << "not pasted";
}

// The colour text is the newest item, so its row is index 0. The pixel at the middle of its
// leading square, and at the middle of the preview's swatch, must be exactly that colour.
TEST_F(PanelResultsTest, AColourShowsItsSwatchInTheRowAndThePreview) {
    addTexts(3);
    addText(QStringLiteral("#ff8800"));
    openPanel();
    const QColor orange(0xff, 0x88, 0x00);
    QQuickItem* row = itemAtIndex(0);
    ASSERT_TRUE(row);
    QQuickItem* square = row->findChild<QQuickItem*>(QStringLiteral("leadingSquare"));
    ASSERT_TRUE(square);
    const QImage shot = panel().grabWindow();
    const QPointF centre = square->mapToScene(QPointF(square->width() / 2, square->height() / 2));
    // grabWindow returns physical pixels, so scene coordinates are scaled by the device pixel
    // ratio before reading the pixel.
    const qreal scale = shot.devicePixelRatio();
    EXPECT_EQ(shot.pixelColor((centre * scale).toPoint()), orange) << "the row's leading square";
    saveShot(panel(), QStringLiteral("panel-list-colour"));

    // With an empty search, Space opens the preview of the selected row.
    press(Qt::Key_Space);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return preview().window() && preview().window()->isExposed(); }, 5000));
    QTest::qWait(200);
    QQuickItem* swatch =
        preview().window()->rootObject()->findChild<QQuickItem*>(QStringLiteral("swatch"));
    ASSERT_TRUE(swatch);
    ASSERT_TRUE(swatch->isVisible());
    const QImage previewShot = preview().window()->grabWindow();
    const QPointF middle = swatch->mapToScene(QPointF(swatch->width() / 2, swatch->height() / 2));
    EXPECT_EQ(previewShot.pixelColor((middle * previewShot.devicePixelRatio()).toPoint()), orange);
    saveShot(*preview().window(), QStringLiteral("preview-colour"));
}

} // namespace
} // namespace varnet::test
