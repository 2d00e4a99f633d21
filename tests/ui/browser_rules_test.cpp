/*
 * Checks three pure UI rules of the browser panel against fixed tables. The first is which command
 * a key press maps to, given the panel's mode, selection, preview and query state. The second is
 * how grid, row and page moves pick a target index, and the third is where the panel frame lands
 * on a screen. Each test feeds literal inputs straight to the free functions in browserKeyMap,
 * gridNavigation and panelGeometry and compares the results, so no window is shown. The small
 * helpers build key presses and states so that each table row fits on one line.
 */
#include "ui/panel/browser_key_map.h"
#include "ui/panel/grid_navigation.h"
#include "ui/panel/panel_geometry.h"

#include <gtest/gtest.h>

namespace varnet {
namespace {

using Command = BrowserCommand;

// One row of the key table; the name is streamed into the failure message, so a failing row names
// itself even though every row runs inside a single test.
struct KeyCase {
    const char* name;
    BrowserKeyPress press;
    BrowserKeyState state;
    Command expected;
};

// Builds a list-mode state whose flags fill selection, preview and empty query in that order:
// listWith(true, false, false) is a selection with typed text, and listWith(false) is an empty
// result list.
BrowserKeyState listWith(bool selection = true, bool preview = false, bool queryEmpty = true) {
    return {BrowseMode::list, selection, preview, queryEmpty};
}

// Grid states always have no preview and an empty query, so grid rows differ only in whether
// something is selected.
BrowserKeyState gridWith(bool selection = true) {
    return {BrowseMode::grid, selection, false, true};
}

// Text defaults to empty, as for keys that produce no character; repeat marks an auto-repeated
// press, which changes the answer for ctrl-backspace but not for the arrows or the page keys.
BrowserKeyPress key(int k, Qt::KeyboardModifiers modifiers = Qt::NoModifier, QString text = {},
                    bool repeat = false) {
    return {k, modifiers, std::move(text), repeat};
}

// The rows pin the precedence rules. Escape hides an open preview before it dismisses. Space, home
// and end act on the browser only while the query is empty, unless ctrl is held. Left and right
// belong to the text field in list mode. Alt with a digit picks only for 1 to 9 without shift.
// passOn means the key is left to the search field.
TEST(BrowserKeyMap, DecidesEveryKeyFromOneTable) {
    const Qt::KeyboardModifiers ctrl = Qt::ControlModifier;
    const KeyCase cases[] = {
        {"up moves", key(Qt::Key_Up), listWith(), Command::moveUp},
        {"down moves, also repeating", key(Qt::Key_Down, {}, {}, true), listWith(),
         Command::moveDown},
        {"up on an empty list still consumed", key(Qt::Key_Up), listWith(false), Command::moveUp},
        {"left in a list moves the text cursor", key(Qt::Key_Left), listWith(), Command::passOn},
        {"right in a list moves the text cursor", key(Qt::Key_Right), listWith(), Command::passOn},
        {"left in a grid", key(Qt::Key_Left), gridWith(), Command::moveLeft},
        {"right in a grid", key(Qt::Key_Right), gridWith(), Command::moveRight},
        {"return with a selection", key(Qt::Key_Return), listWith(), Command::activate},
        {"shift-return with a selection", key(Qt::Key_Return, Qt::ShiftModifier), listWith(),
         Command::activate},
        {"keypad enter", key(Qt::Key_Enter, Qt::KeypadModifier), listWith(), Command::activate},
        {"return without a selection", key(Qt::Key_Return), listWith(false), Command::passOn},
        {"escape closes the preview first", key(Qt::Key_Escape), listWith(true, true),
         Command::hidePreview},
        {"escape without preview dismisses", key(Qt::Key_Escape), listWith(), Command::dismiss},
        {"space with an empty query previews", key(Qt::Key_Space, {}, " "), listWith(),
         Command::togglePreview},
        {"space after typing types", key(Qt::Key_Space, {}, " "), listWith(true, false, false),
         Command::passOn},
        {"shift-space types", key(Qt::Key_Space, Qt::ShiftModifier, " "), listWith(),
         Command::passOn},
        {"ctrl-space previews with a query", key(Qt::Key_Space, ctrl), listWith(true, false, false),
         Command::togglePreview},
        {"ctrl-shift-space previews", key(Qt::Key_Space, ctrl | Qt::ShiftModifier), listWith(),
         Command::togglePreview},
        {"ctrl-y previews", key(Qt::Key_Y, ctrl), listWith(true, false, false),
         Command::togglePreview},
        {"ctrl-g toggles the mode", key(Qt::Key_G, ctrl), listWith(), Command::toggleMode},
        {"ctrl-p pins", key(Qt::Key_P, ctrl), listWith(), Command::togglePin},
        {"ctrl-backspace deletes", key(Qt::Key_Backspace, ctrl), listWith(),
         Command::deleteSelection},
        {"ctrl with DEL text deletes", key(Qt::Key_unknown, ctrl, "\x7f"), listWith(),
         Command::deleteSelection},
        {"ctrl with BS text deletes", key(Qt::Key_unknown, ctrl, "\x08"), listWith(),
         Command::deleteSelection},
        {"a repeating ctrl-backspace is left to the field", key(Qt::Key_Backspace, ctrl, {}, true),
         listWith(), Command::passOn},
        {"plain backspace edits the search", key(Qt::Key_Backspace), listWith(), Command::passOn},
        {"ctrl-shift-g is no shortcut", key(Qt::Key_G, ctrl | Qt::ShiftModifier), listWith(),
         Command::passOn},
        {"a letter types", key(Qt::Key_A, {}, "a"), listWith(), Command::passOn},
        {"plain p types", key(Qt::Key_P, {}, "p"), listWith(), Command::passOn},
        {"page down", key(Qt::Key_PageDown), listWith(), Command::pageDown},
        {"page up while searching, repeating", key(Qt::Key_PageUp, {}, {}, true),
         listWith(true, false, false), Command::pageUp},
        {"page down in a grid", key(Qt::Key_PageDown), gridWith(), Command::pageDown},
        {"home in an empty field goes to the first", key(Qt::Key_Home), listWith(),
         Command::moveToFirst},
        {"end in an empty field goes to the last", key(Qt::Key_End), gridWith(),
         Command::moveToLast},
        {"home in typed text moves the cursor", key(Qt::Key_Home), listWith(true, false, false),
         Command::passOn},
        {"end in typed text moves the cursor", key(Qt::Key_End), listWith(true, false, false),
         Command::passOn},
        {"shift-home selects the typed text", key(Qt::Key_Home, Qt::ShiftModifier), listWith(),
         Command::passOn},
        {"ctrl-home goes to the first while searching", key(Qt::Key_Home, ctrl),
         listWith(true, false, false), Command::moveToFirst},
        {"ctrl-end goes to the last while searching", key(Qt::Key_End, ctrl),
         listWith(true, false, false), Command::moveToLast},
        {"alt-1 picks", key(Qt::Key_1, Qt::AltModifier, "1"), listWith(), Command::quickPick},
        {"alt-9 picks while searching", key(Qt::Key_9, Qt::AltModifier, "9"),
         listWith(true, false, false), Command::quickPick},
        {"alt with a keypad digit picks", key(Qt::Key_4, Qt::AltModifier | Qt::KeypadModifier),
         gridWith(), Command::quickPick},
        {"alt-0 is no pick", key(Qt::Key_0, Qt::AltModifier, "0"), listWith(), Command::passOn},
        {"alt-shift-1 is no pick", key(Qt::Key_1, Qt::AltModifier | Qt::ShiftModifier), listWith(),
         Command::passOn},
        {"a plain digit types", key(Qt::Key_1, {}, "1"), listWith(), Command::passOn},
    };
    // Each row is checked with EXPECT rather than ASSERT, so one wrong mapping still lets every
    // other row report.
    for (const KeyCase& c : cases)
        EXPECT_EQ(browserKeyMap::command(c.press, c.state), c.expected) << c.name;
}

// Quick picks count from zero: alt-1 gives 0 and alt-9 gives 8, while alt-0, a digit without alt,
// or alt together with ctrl give -1, meaning no pick.
TEST(BrowserKeyMap, QuickPicksCountFromTheFirstResult) {
    EXPECT_EQ(browserKeyMap::quickPickIndex(key(Qt::Key_1, Qt::AltModifier)), 0);
    EXPECT_EQ(browserKeyMap::quickPickIndex(key(Qt::Key_9, Qt::AltModifier)), 8);
    EXPECT_EQ(browserKeyMap::quickPickIndex(key(Qt::Key_0, Qt::AltModifier)), -1);
    EXPECT_EQ(browserKeyMap::quickPickIndex(key(Qt::Key_1)), -1);
    EXPECT_EQ(browserKeyMap::quickPickIndex(key(Qt::Key_1, Qt::AltModifier | Qt::ControlModifier)),
              -1);
}

// Return is shown as a symbol and joined to modifier names with a plus, while other keys keep
// their text names such as Backspace and Space.
TEST(BrowserKeyMap, KeyCapsUseTheDesktopsNamesAndTheReturnSymbol) {
    EXPECT_EQ(browserKeyMap::capText(QKeySequence(Qt::Key_Return)), QStringLiteral("\u21b5"));
    EXPECT_EQ(browserKeyMap::capText(QKeySequence(Qt::SHIFT | Qt::Key_Return)),
              QStringLiteral("Shift+\u21b5"));
    EXPECT_EQ(browserKeyMap::capText(QKeySequence(Qt::CTRL | Qt::Key_Y)), QStringLiteral("Ctrl+Y"));
    EXPECT_EQ(browserKeyMap::capText(QKeySequence(Qt::CTRL | Qt::Key_Backspace)),
              QStringLiteral("Ctrl+Backspace"));
    EXPECT_EQ(browserKeyMap::capText(QKeySequence(Qt::Key_Space)), QStringLiteral("Space"));
}

TEST(GridNavigation, ColumnsAndVerticalMoves) {
    // A width too narrow for two cards still yields one column, and so does a zero width; 163
    // gives 1, 312 gives 2 and 620 gives 4.
    EXPECT_EQ(gridNavigation::columns(620), 4);
    EXPECT_EQ(gridNavigation::columns(0), 1);
    EXPECT_EQ(gridNavigation::columns(163), 1);
    EXPECT_EQ(gridNavigation::columns(312), 2);

    // rows is a signed number of rows to move, negative for up, and count is the number of items.
    struct Move {
        int current, rows, columns, count, expected;
    };
    // With 4 columns and 10 items the rows hold 0-3, 4-7 and 8-9. From 6, one row down would be
    // 10, past the end, but row 1 is not the last row, so the move lands on the last item 9
    // instead of staying. From 8 or 9, already on the last row, it stays.
    const Move moves[] = {
        {5, 1, 4, 10, 9},                   // straight down
        {6, 1, 4, 10, 9},                   // row 1 is above the last row: jump to the last item
        {9, 1, 4, 10, 9},                   // on the last row: stay
        {8, 1, 4, 10, 8},                   // last row, nothing below: stay
        {2, -1, 4, 10, 2},                  // top row: stay
        {6, -1, 4, 10, 2},                  // straight up
        {3, 1, 1, 10, 4},                   // one column moves by one item
        {0, -1, 1, 10, 0}, {0, 1, 4, 1, 0}, // a single item
    };
    for (const Move& m : moves)
        EXPECT_EQ(gridNavigation::verticalTarget(m.current, m.rows, m.columns, m.count), m.expected)
            << m.current << " by " << m.rows << " in " << m.columns << " columns of " << m.count;
}

// Rows in view are whole rows of the area after the inset, so 374 gives 6 list rows and 2 card
// rows. A height 2 short of 16 + 10 × 54 is still expected to give 10 rows, so a small shortfall
// is tolerated.
TEST(GridNavigation, PagesAreTheRowsInViewAndStopAtTheEnds) {
    // The panel's results area is 374 high: six rows of 54 after the list's 16 of inset, two
    // card rows of 148 after the grid's 24.
    EXPECT_EQ(gridNavigation::listRowsInView(374), 6);
    EXPECT_EQ(gridNavigation::gridRowsInView(374), 2);
    // Both measures give at least one row, so a page step is never zero rows long.
    EXPECT_EQ(gridNavigation::listRowsInView(0), 1) << "never measured: one row";
    EXPECT_EQ(gridNavigation::gridRowsInView(100), 1);
    EXPECT_EQ(gridNavigation::listRowsInView(16 - 2 + 10 * 54), 10);

    // rows is the page length in rows, signed for direction; a page moves rows × columns items and
    // the result is kept within 0 to count - 1.
    struct Page {
        int current, rows, columns, count, expected;
    };
    // From 5 in four columns, two rows down is 5 + 8 = 13. From 97 the same step reaches 105,
    // clamped to the last card 99. From 6, two rows up is -2, clamped to 0. With no items the
    // target is 0.
    const Page pages[] = {
        {0, 6, 1, 2000, 6},       // a page down the list
        {1996, 6, 1, 2000, 1999}, // past the end: the last
        {3, -6, 1, 2000, 0},      // past the top: the first
        {5, 2, 4, 100, 13},       // two card rows of four
        {97, 2, 4, 100, 99},      // past the last card row: the last card
        {6, -2, 4, 100, 0},       // past the top row: the first card
        {0, 6, 1, 0, 0},          // nothing listed
    };
    for (const Page& p : pages)
        EXPECT_EQ(gridNavigation::pageTarget(p.current, p.rows, p.columns, p.count), p.expected)
            << p.current << " by " << p.rows << " rows of " << p.columns << " in " << p.count;
}

// Worked through the second screen: the area's centre is (1780, 400), and raising it by 8% of the
// 800 height, 64, puts it at 336. Stepping back half of 680 × 460 from there gives the corner
// (1440, 106).
TEST(PanelGeometry, CentresOnTheAvailableAreaRaisedByEightPercent) {
    // 1280 × 1024 with a 24-point bar on top: centre (640, 536), raised by 80 to 456.
    EXPECT_EQ(panelGeometry::frame(QRect(0, 24, 1280, 1000), QSize(808, 588)),
              QRect(236, 150, 808, 588));
    // The opaque window shares the same centre.
    const QRect opaque = panelGeometry::frame(QRect(0, 24, 1280, 1000), QSize(680, 460));
    // The smaller frame is placed about the same raised centre, not at the same corner as the
    // larger one.
    EXPECT_EQ(opaque.center(), QRect(236, 150, 808, 588).center());
    // A second screen to the right.
    EXPECT_EQ(panelGeometry::frame(QRect(1280, 0, 1000, 800), QSize(680, 460)),
              QRect(1440, 106, 680, 460));
}

} // namespace
} // namespace varnet
