#include "desktop/wayland_capture_test.h"
#include "support/temp_home.h"

#include <QBuffer>
#include <QImage>

namespace varnet {
namespace {

using test::WaylandCaptureTest;

// A pick made with `varnet paste` puts the item back through the running instance's own
// Wayland connection: a Wayland client pastes each representation as it was copied, and the
// write is not recorded as a copy of its own.
class WaylandWriteBackTest : public WaylandCaptureTest {
protected:
    void launchWithBus() {
        // Formatting kept, so that a pick writes every representation back.
        const QString folder = QDir(configHome()).filePath("org.varnet.Varnet");
        QDir().mkpath(folder);
        QFile settings(folder + "/settings.ini");
        ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
        settings.write("[General]\npastesPlainText=false\n");
        settings.close();
        QProcess* bus = startClient("dbus-daemon", {"--session", "--nofork", "--print-address"});
        ASSERT_TRUE(waitUntil([&] { return bus->canReadLine(); }));
        m_bus = QString::fromUtf8(bus->readLine()).trimmed();
        QProcessEnvironment extra;
        extra.insert("DBUS_SESSION_BUS_ADDRESS", m_bus);
        launchOnWayland(extra);
    }
    int pick(int64_t id) {
        QProcess cli;
        QProcessEnvironment env = environment();
        env.insert("DBUS_SESSION_BUS_ADDRESS", m_bus);
        cli.setProcessEnvironment(env);
        cli.start(QStringLiteral(VARNET_BINARY), {"paste", QString::number(id)});
        if (!cli.waitForFinished(20000))
            return -1;
        return cli.exitCode();
    }
    int logged(const QString& text) { return int(logLines().filter(text).size()); }

private:
    QString m_bus;
};

TEST_P(WaylandWriteBackTest, EveryRepresentationPastesAsCopiedAndTheWriteIsNotRecorded) {
    launchWithBus();
    peer({"text/plain;charset=utf-8=rich words", "text/html=<b>rich</b> words"});
    ASSERT_TRUE(waitForItems(1)) << dump().toStdString();
    QImage image(96, 64, QImage::Format_RGB32);
    image.fill(QColor(30, 140, 90));
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(image.save(&buffer, "PNG"));
    const QString path = QDir(home()).filePath("picture.png");
    test::TempHome::writeFile(path, png);
    client("wl-copy", {"--foreground", "--type", "image/png"}, path);
    ASSERT_TRUE(waitForItems(2)) << dump().toStdString();
    const int64_t imageId = *items()[0].id;
    const int64_t textId = *items()[1].id;
    const int captured = logged("captured");
    const int deduplicated = logged("deduplicated onto item");

    struct Case {
        int64_t id;
        std::vector<std::pair<QString, QByteArray>> pasted; // MIME type, bytes
    };
    const std::vector<Case> cases = {
        {textId, {{"text/plain;charset=utf-8", "rich words"}, {"text/html", "<b>rich</b> words"}}},
        {imageId, {{"image/png", png}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        ASSERT_EQ(pick(c.id), 0) << dump().toStdString();
        for (const auto& [type, bytes] : c.pasted) {
            EXPECT_TRUE(waitUntil([&] { return wlPaste(type) == bytes; }))
                << type.toStdString() << " pastes as " << wlPaste(type).left(80).toStdString();
        }
        // The pick moves the item to the top.
        EXPECT_EQ(items()[0].id, c.id);
    }

    // The next foreign copy is recorded once; the picks themselves never were.
    wlCopy("foreign after the picks");
    ASSERT_TRUE(waitForItems(3)) << dump().toStdString();
    ASSERT_TRUE(waitUntil([&] { return logged("captured") > captured; }));
    EXPECT_EQ(logged("captured"), captured + 1) << dump().toStdString();
    EXPECT_EQ(logged("deduplicated onto item"), deduplicated) << dump().toStdString();
    EXPECT_EQ(items()[0].previewText.value_or(QString()),
              QStringLiteral("foreign after the picks"));
}

INSTANTIATE_TEST_SUITE_P(Compositors, WaylandWriteBackTest, test::bothCompositors,
                         test::compositorTestName<::testing::TestParamInfo<test::Compositor>>);

} // namespace
} // namespace varnet
