/*
 * Drives the real panel window on the managed virtual display with real key events, checking the
 * panel's own state and the window manager's hints read back through xprop. One table of cases
 * checks selection, query, preview and visibility after each key sequence. Other tests cover
 * searching then pasting, labels for file items, grid rows that follow the measured width, and
 * pin, delete and paste keys with the plain-text setting. Losing the focus and placement on each
 * screen are tested too. The fixture seeds ten texts before each test, so with nothing added "item
 * 9" is at the top.
 */
#include "panel/panel_fixture.h"

#include "core/pasteboard_types.h"
#include "ui/panel/history_items_model.h"
#include "ui/panel/panel_geometry.h"

#include <QCursor>
#include <QDir>
#include <QGuiApplication>
#include <QProcess>
#include <QRasterWindow>
#include <QScreen>

namespace varnet::test {
namespace {

using Keys = std::vector<std::pair<int, Qt::KeyboardModifiers>>;

class PanelWindowTest : public PanelTest {
protected:
    void SetUp() override {
        // Newest first: "item 9" is at the top.
        for (int i = 0; i < 10; ++i)
            addText(QStringLiteral("item %1").arg(i));
    }
    void pressAll(const Keys& keys) {
        for (const auto& [key, modifiers] : keys)
            press(key, modifiers);
        settle();
    }
    // With VARNET_SHOTS naming a folder, a picture of the panel as it is drawn now.
    void saveShot(const QString& name) {
        const QString folder = qEnvironmentVariable("VARNET_SHOTS");
        if (folder.isEmpty())
            return;
        QDir().mkpath(folder);
        QTest::qWait(200);
        panel().grabWindow().save(QDir(folder).filePath(name + QStringLiteral(".png")));
    }
    // Asks xprop for _NET_WM_STATE on the panel's X window and returns what it printed; the tests
    // look for the SKIP_TASKBAR and SKIP_PAGER atoms in that text.
    QByteArray windowState() {
        QProcess xprop;
        xprop.start("xprop", {"-id", QString::number(panel().winId()), "_NET_WM_STATE"});
        xprop.waitForFinished(5000);
        return xprop.readAllStandardOutput();
    }
};

TEST_F(PanelWindowTest, OpensOpaqueFocusedAndOutOfTheTaskbarWithoutACompositor) {
    openPanel();
    EXPECT_FALSE(panel().translucent());
    EXPECT_EQ(panel().size(), panelGeometry::kBrowserSize);
    EXPECT_EQ(feed.items().size(), 10u);
    EXPECT_EQ(browser().countText(), QStringLiteral("10 items"));
    // Waited for because the window manager sets the state after the window is mapped.
    EXPECT_TRUE(QTest::qWaitFor([&] { return windowState().contains("SKIP_TASKBAR"); }, 5000))
        << windowState().toStdString();
    EXPECT_TRUE(windowState().contains("SKIP_PAGER"));
    // The application that was in front when the panel opened is recorded as the paste target.
    EXPECT_EQ(controller->targetApp()->bundleID, QStringLiteral("org.example.Editor"));
}

// Each case gives optional text to type first, the mode and keys, and then the selection, query,
// preview state and panel visibility expected afterwards.
struct KeyCase {
    const char* name;
    const char* typed;
    bool grid;
    Keys keys;
    int selection;
    const char* query;
    bool previewShowing;
    bool panelVisible;
};

TEST_F(PanelWindowTest, KeyMapDrivenByRealKeyEvents) {
    const auto none = Qt::NoModifier;
    const auto ctrl = Qt::ControlModifier;
    const KeyCase cases[] = {
        {"down twice", "", false, {{Qt::Key_Down, none}, {Qt::Key_Down, none}}, 2, "", false, true},
        {"up at the top stays", "", false, {{Qt::Key_Up, none}}, 0, "", false, true},
        {"left and right edit the search in a list",
         "item",
         false,
         {{Qt::Key_Left, none}, {Qt::Key_Right, none}, {Qt::Key_Left, none}},
         0,
         "item",
         false,
         true},
        {"right moves in a grid",
         "",
         true,
         {{Qt::Key_Right, none}, {Qt::Key_Right, none}},
         2,
         "",
         false,
         true},
        {"down moves a grid row of four",
         "",
         true,
         {{Qt::Key_Right, none}, {Qt::Key_Down, none}},
         5,
         "",
         false,
         true},
        {"down past the last full row jumps to the last item",
         "",
         true,
         {{Qt::Key_Down, none}, {Qt::Key_Right, none}, {Qt::Key_Right, none}, {Qt::Key_Down, none}},
         9,
         "",
         false,
         true},
        {"space previews with an empty search",
         "",
         false,
         {{Qt::Key_Space, none}},
         0,
         "",
         true,
         true},
        {"escape closes the preview, not the panel",
         "",
         false,
         {{Qt::Key_Space, none}, {Qt::Key_Escape, none}},
         0,
         "",
         false,
         true},
        {"a second escape closes the panel",
         "",
         false,
         {{Qt::Key_Space, none}, {Qt::Key_Escape, none}, {Qt::Key_Escape, none}},
         0,
         "",
         false,
         false},
        {"space types after a letter",
         "item",
         false,
         {{Qt::Key_Space, none}},
         0,
         "item ",
         false,
         true},
        {"ctrl+y previews while searching",
         "item",
         false,
         {{Qt::Key_Y, ctrl}},
         0,
         "item",
         true,
         true},
        {"ctrl+space previews while searching",
         "item",
         false,
         {{Qt::Key_Space, ctrl}},
         0,
         "item",
         true,
         true},
        {"the open preview follows the selection",
         "",
         false,
         {{Qt::Key_Space, none}, {Qt::Key_Down, none}},
         1,
         "",
         true,
         true},
    };
    // In the grid cases, four columns fit the panel. Right then Down goes 0→1→5. In the other grid
    // case, Down, Right, Right go 0→4→5→6, and a further Down would reach 10, past the ninth
    // index, so it lands on 9.
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.name);
        openPanel();
        feed.setMode(c.grid ? BrowseMode::grid : BrowseMode::list);
        settle();
        if (*c.typed) {
            type(QString::fromUtf8(c.typed));
            QTest::qWait(200); // past the search pause
            settle();
        }
        pressAll(c.keys);
        EXPECT_EQ(feed.selectionIndex(), c.selection);
        EXPECT_EQ(feed.query(), QString::fromUtf8(c.query));
        EXPECT_EQ(preview().showing(), c.previewShowing);
        // The preview must show the selected item itself, checked by content hash.
        if (c.previewShowing) {
            ASSERT_TRUE(preview().item());
            EXPECT_EQ(preview().item()->contentHash, feed.selectedItem()->contentHash);
            // The preview never takes the keyboard from the panel.
            EXPECT_TRUE(panel().isActive());
        }
        EXPECT_EQ(panel().isVisible(), c.panelVisible);
        controller->hide();
        // Checked for every case, including those that never opened the preview.
        EXPECT_FALSE(preview().showing()) << "hiding the panel hides the preview";
    }
}

// Newest first, the two reports sit at indices 0 and 1, so three Downs reach index 3, "item 8".
// Typing "report" narrows the feed to two items and must reset the selection to 0. Return then
// pastes "report two".
TEST_F(PanelWindowTest, TypingAfterMovingTheSelectionPastesTheTopMatch) {
    addText("report one");
    addText("report two");
    openPanel();
    pressAll({{Qt::Key_Down, Qt::NoModifier},
              {Qt::Key_Down, Qt::NoModifier},
              {Qt::Key_Down, Qt::NoModifier}});
    ASSERT_EQ(feed.selectedItem()->previewText, QStringLiteral("item 8"));
    type(QStringLiteral("report"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return feed.items().size() == 2u; }, 5000));
    settle();
    EXPECT_EQ(feed.selectionIndex(), 0);
    press(Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !panel().isVisible(); }, 5000));
    EXPECT_EQ(pasteboard.data(pasteboardType::string), QByteArray("report two"));
}

TEST_F(PanelWindowTest, FileItemsShowTheirNamesInTheListAndTheGrid) {
    PasteboardSnapshot files;
    // Three file URLs separated by CRLF; the percent-encoded spaces must show as spaces in the
    // name.
    files.assets = {{pasteboardType::fileURL,
                     "file:///home/ann/Documents/Annual%20Report%202024.pdf\r\n"
                     "file:///home/ann/Documents/minutes.txt\r\n"
                     "file:///home/ann/Documents/budget.ods\r\n"}};
    files.capturedAt = QDateTime::currentDateTimeUtc();
    store.ingestSync(files);
    PasteboardSnapshot one;
    // The single file, carrying a plain path as a second asset, is ingested last, so it is row 0.
    // Its card label is its extension in capitals, while the three-file item shows a count.
    one.assets = {{pasteboardType::fileURL, "file:///home/ann/Pictures/beach.jpg"},
                  {pasteboardType::string, "/home/ann/Pictures/beach.jpg"}};
    one.capturedAt = QDateTime::currentDateTimeUtc();
    store.ingestSync(one);
    openPanel();
    HistoryItemsModel& rows = *browser().items();
    const auto text = [&](int row, int role) {
        return rows.data(rows.index(row), role).toString();
    };
    EXPECT_EQ(text(0, HistoryItemsModel::primaryTextRole), QStringLiteral("beach.jpg"));
    EXPECT_TRUE(text(0, HistoryItemsModel::secondaryTextRole).startsWith("1 file · "));
    EXPECT_EQ(text(1, HistoryItemsModel::primaryTextRole),
              QStringLiteral("Annual Report 2024.pdf and 2 more"));
    EXPECT_TRUE(text(1, HistoryItemsModel::secondaryTextRole).startsWith("3 files · "));
    EXPECT_EQ(text(1, HistoryItemsModel::titleRole),
              QStringLiteral("Annual Report 2024.pdf and 2 more"));
    EXPECT_EQ(text(0, HistoryItemsModel::cardLabelRole), QStringLiteral("JPG"));
    EXPECT_EQ(text(1, HistoryItemsModel::cardLabelRole), QStringLiteral("3 FILES"));
    saveShot(QStringLiteral("panel-file-rows"));
    press(Qt::Key_G, Qt::ControlModifier);
    settle();
    saveShot(QStringLiteral("panel-file-cards"));
}

TEST_F(PanelWindowTest, GridRowsFollowTheMeasuredWidth) {
    openPanel();
    press(Qt::Key_G, Qt::ControlModifier);
    settle();
    ASSERT_TRUE(browser().gridMode());
    // The grid area reported its width: 4 columns of at least 140 points fit 678.
    EXPECT_GT(browser().gridWidth(), 600);
    // With a width of 0, Down moves by one item: 0→1.
    browser().setGridWidth(0); // never measured: one item per row
    press(Qt::Key_Down);
    EXPECT_EQ(feed.selectionIndex(), 1);
    // 620 fits four columns of at least 140 (560 ≤ 620 < 700), so Down from 1 moves a row of four
    // to 5.
    browser().setGridWidth(620);
    press(Qt::Key_Down);
    EXPECT_EQ(feed.selectionIndex(), 5);
    press(Qt::Key_G, Qt::ControlModifier);
    EXPECT_FALSE(browser().gridMode());
}

// The HTML copy is the newest, so "formatted" is first. Down and Ctrl+P pin "item 9", which moves
// it to the front with the selection, and the fifth hint turns into Unpin.
TEST_F(PanelWindowTest, PinDeleteAndPasteKeys) {
    addText("formatted", "<b>formatted</b>");
    openPanel();
    ASSERT_EQ(feed.items().front().previewText, QStringLiteral("formatted"));

    press(Qt::Key_Down);
    press(Qt::Key_P, Qt::ControlModifier);
    ASSERT_TRUE(QTest::qWaitFor([&] { return feed.items().front().pinnedAt.has_value(); }, 5000));
    EXPECT_EQ(feed.items().front().previewText, QStringLiteral("item 9"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return feed.selectionIndex() == 0; }, 5000))
        << "the selection follows the pinned item";
    EXPECT_EQ(browser().hints()[4].toMap()[QStringLiteral("label")], QStringLiteral("Unpin"));

    // Not while previewing; then it deletes the selected item.
    press(Qt::Key_Space);
    press(Qt::Key_Backspace, Qt::ControlModifier);
    settle();
    EXPECT_EQ(feed.items().size(), 11u);
    press(Qt::Key_Escape);
    press(Qt::Key_Backspace, Qt::ControlModifier);
    ASSERT_TRUE(QTest::qWaitFor([&] { return feed.items().size() == 10u; }, 5000));
    EXPECT_EQ(feed.items().front().previewText, QStringLiteral("formatted"));

    // Plain text is the setting; Shift inverts it. The pick goes back to the application that
    // was in front when the panel opened, even if another one is in front now.
    settings.setPastesPlainText(true);
    // Another application is made frontmost, but the activation must still go to the one recorded
    // when the panel opened.
    workspace.frontmost = RunningApplication{QStringLiteral("org.example.Other"), 7, 77};
    press(Qt::Key_Return, Qt::ShiftModifier);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !panel().isVisible(); }, 5000));
    EXPECT_TRUE(pasteboard.types().contains(pasteboardType::html)) << "kept its format";
    ASSERT_TRUE(QTest::qWaitFor([&] { return !keys.posted.empty(); }, 5000));
    ASSERT_EQ(workspace.activated.size(), 1u);
    EXPECT_EQ(workspace.activated.front().bundleID, QStringLiteral("org.example.Editor"));

    // Return without Shift follows the plain-text setting, so the HTML type must be gone from the
    // pasteboard.
    openPanel();
    press(Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !panel().isVisible(); }, 5000));
    EXPECT_FALSE(pasteboard.types().contains(pasteboardType::html)) << "plain text only";
}

TEST_F(PanelWindowTest, LosingTheFocusClosesThePanelAndThePreview) {
    openPanel();
    press(Qt::Key_Space);
    ASSERT_TRUE(preview().showing());
    // Activating a separate window takes the focus from the panel, which must then close itself
    // and the preview.
    QRasterWindow other;
    other.resize(200, 200);
    other.show();
    other.requestActivate();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !panel().isVisible(); }, 5000));
    EXPECT_FALSE(preview().showing());
    // Hiding again still takes a stray preview along.
    preview().show(feed.items().front(), feed);
    controller->hide();
    EXPECT_FALSE(preview().showing());
}

TEST_F(PanelWindowTest, OpensOnTheScreenUnderThePointer) {
    for (QScreen* screen : QGuiApplication::screens()) {
        SCOPED_TRACE(screen->name().toStdString());
        // The pointer is moved to each screen's centre, and the loop waits until Qt reports that
        // screen under the pointer before opening. The panel must take the frame computed from
        // that screen's available geometry.
        QCursor::setPos(screen->geometry().center());
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return QGuiApplication::screenAt(QCursor::pos()) == screen; }, 5000));
        openPanel();
        const QRect expected =
            panelGeometry::frame(screen->availableGeometry(), panelGeometry::kBrowserSize);
        EXPECT_TRUE(QTest::qWaitFor([&] { return panel().geometry() == expected; }, 5000))
            << panel().geometry().x() << "," << panel().geometry().y() << " instead of "
            << expected.x() << "," << expected.y();
        EXPECT_EQ(panel().screen(), screen);
        controller->hide();
    }
}

} // namespace
} // namespace varnet::test
