/*
 * End-to-end check of OCR. A helper program renders two lines of text into a PNG, xclip puts it on
 * the clipboard as image/png, and the app's log must report one image indexed. After the app has
 * exited, the test opens the history database directly with BlobStore and HistoryStore and
 * searches for words from the image.
 */
#include "desktop/desktop_test.h"
#include "storage/blob_store.h"
#include "storage/history_store.h"

#include <QCoreApplication>
#include <QDir>

using varnet::test::DesktopTest;

namespace varnet {
namespace {

class OCRDesktopTest : public DesktopTest {};

TEST_F(OCRDesktopTest, CopiedScreenshotBecomesFindableByAWordInIt) {
    launch();
    const QString shot = QDir(home()).filePath("shot.png");
    ASSERT_EQ(run(QCoreApplication::applicationDirPath() + "/text_screenshot",
                  {shot, "Lighthouse inspection schedule", "Boats leave at noon"}),
              0);
    ASSERT_EQ(run("xclip", {"-selection", "clipboard", "-t", "image/png", "-i", shot}), 0);
    ASSERT_TRUE(waitForLog("ocr indexed 1 image(s)", 20000)) << logLines().join('\n').toStdString();
    // The app is stopped first, so the test opens the database only after the app has ended.
    EXPECT_EQ(terminateApp(), 0);

    BlobStore blobs(QDir(supportDirectory()).filePath("blobs"));
    HistoryStore store(QDir(supportDirectory()).filePath("history.sqlite"), blobs);
    const std::vector<HistoryItem> found = store.searchSync("lighthouse", 10);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].kind, ItemKind::image);
    EXPECT_EQ(found[0].ocrState, OCRState::done);
    // The two rendered lines are joined with " · " in the preview text.
    EXPECT_EQ(found[0].previewText,
              QString::fromUtf8("Lighthouse inspection schedule · Boats leave at noon"));
    // Words in another order and another case still find the item.
    EXPECT_EQ(store.searchSync("noon boats", 10).size(), 1u);
}

} // namespace
} // namespace varnet
