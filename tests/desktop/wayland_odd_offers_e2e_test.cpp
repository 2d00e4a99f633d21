#include "core/pasteboard_types.h"
#include "desktop/wayland_capture_test.h"

#include <QImage>
#include <fstream>
#include <iostream>

namespace varnet {
namespace {

using test::WaylandCaptureTest;
namespace t = pasteboardType;

// The largest the process has ever been, in kB.
long long peakResidentKb(qint64 pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stoll(line.substr(6));
    return -1;
}

// Offers a real application would hardly make are recorded by their storable types, or
// skipped, and the copy after them is recorded as usual.
TEST_P(WaylandCaptureTest, OddOffersAreRecordedByTheirStorableTypesAndHoldUpNothing) {
    launchOnWayland();
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(QColor(90, 30, 160));
    const QString png = QDir(home()).filePath("head.png");
    ASSERT_TRUE(image.save(png));
    constexpr long long kHuge = 200ll * 1000 * 1000;

    struct Case {
        const char* name;
        QStringList arguments;
        QStringList recorded;   // the item's asset types
        QStringList requested;  // the only types the source may be asked for
        long long largestAsset; // bytes
    };
    const std::vector<Case> cases = {
        {"hundreds of odd types",
         {"--odd-types", "600", "text/html=<i>odd</i> company", "text/plain=odd company"},
         {t::html, t::string},
         {"text/html", "text/plain"},
         QByteArray("<i>odd</i> company").size()},
        // A small picture followed by zeros, 200 MB in all: within the per-representation cap.
        {"a 200 MB image",
         {"--pad", QString::number(kHuge), "image/png=@" + png},
         {t::png},
         {"image/png"},
         kHuge},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const size_t before = items().size();
        QProcess* source = peer(c.arguments);
        ASSERT_TRUE(waitForItems(before + 1, 120000)) << dump().toStdString();
        const HistoryItem item = items()[0];
        EXPECT_EQ(assetTypes(*item.id), c.recorded);
        long long largest = 0;
        for (const HistoryAsset& asset : store().assetsSync(*item.id))
            largest = std::max<long long>(largest, asset.byteCount);
        EXPECT_EQ(largest, c.largestAsset);
        for (const QByteArray& line : source->peek(1 << 20).split('\n')) {
            if (line.startsWith("send "))
                EXPECT_TRUE(c.requested.contains(QString::fromUtf8(line.mid(5))))
                    << "asked for " << line.left(80).toStdString();
        }
        const QByteArray next = QByteArray("after ") + c.name;
        wlCopy(next);
        ASSERT_TRUE(waitForItems(before + 2, 30000)) << dump().toStdString();
        EXPECT_EQ(previews()[0], QString::fromUtf8(next));
    }
    std::cout << "peak resident size of varnet: " << peakResidentKb(app().processId()) / 1024
              << " MiB\n";
    EXPECT_TRUE(appRunning());
}

} // namespace
} // namespace varnet
