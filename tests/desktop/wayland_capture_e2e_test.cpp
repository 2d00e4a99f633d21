#include "core/pasteboard_types.h"
#include "desktop/capture_desktop_test.h"
#include "support/headless_compositor.h"
#include "support/temp_home.h"
#include "support/virtual_display.h"

#include <QFile>
#include <QImage>
#include <QThread>
#include <fstream>

using varnet::test::CaptureDesktopTest;

namespace varnet {
namespace {

namespace t = pasteboardType;

// The real binary in a Wayland session (headless sway or KWin) with no X display at all: the
// user interface runs offscreen and the clipboard goes through our own Wayland connection.
class WaylandCaptureTest : public CaptureDesktopTest,
                           public ::testing::WithParamInterface<test::Compositor> {
protected:
    void SetUp() override {
        CaptureDesktopTest::SetUp();
        if (HasFatalFailure())
            return;
        compositor = test::HeadlessCompositor::make(GetParam());
        compositor->setEnvironment(compositorEnvironment());
        QString error;
        ASSERT_TRUE(compositor->start(&error)) << error.toStdString();
    }
    // What the compositor starts with: KWin finds the applications of the test's home and
    // Varnet's own entry (the build's, naming the built program) where a session would.
    virtual QProcessEnvironment compositorEnvironment() const {
        QProcessEnvironment env;
        env.insert("XDG_DATA_DIRS", dataHome() + ":" VARNET_BUILD_SHARE ":/usr/share");
        return env;
    }
    void TearDown() override {
        CaptureDesktopTest::TearDown();
        for (auto& client : m_clients) {
            client->kill();
            client->waitForFinished(3000);
        }
        if (compositor)
            compositor->kill();
    }
    void launchOnWayland() {
        QProcessEnvironment extra;
        extra.insert("WAYLAND_DISPLAY", compositor->socket());
        extra.insert("DISPLAY", "");
        extra.insert("QT_QPA_PLATFORM", "offscreen");
        launch(extra);
    }
    QProcess* client(const QString& program, const QStringList& arguments,
                     const QString& inputFile = {}) {
        auto process = std::make_unique<QProcess>();
        QProcessEnvironment env = environment();
        env.insert("WAYLAND_DISPLAY", compositor->socket());
        env.remove("DISPLAY");
        process->setProcessEnvironment(env);
        process->setChildProcessModifier(test::dieWithParent);
        if (!inputFile.isEmpty())
            process->setStandardInputFile(inputFile);
        process->start(program, arguments);
        process->waitForStarted(5000);
        m_clients.push_back(std::move(process));
        return m_clients.back().get();
    }
    // wl-copy stays in the foreground and serves until the next copy.
    QProcess* wlCopy(const QByteArray& text) {
        return client("wl-copy", {"--foreground", "--", QString::fromUtf8(text)});
    }
    QByteArray wlPaste() {
        QProcess* paste = client("wl-paste", {"--no-newline"});
        paste->waitForFinished(5000);
        return paste->readAllStandardOutput();
    }
    bool waitForOutput(QProcess* process, const QByteArray& text, int timeoutMs = 10000) {
        return waitUntil(
            [&] {
                process->waitForReadyRead(1);
                return process->peek(1 << 20).contains(text);
            },
            timeoutMs);
    }
    QProcess* peer(const QStringList& arguments) {
        QProcess* p = client(QStringLiteral(DATA_CONTROL_PEER), arguments);
        EXPECT_TRUE(waitForOutput(p, "owned")) << p->readAllStandardError().toStdString();
        return p;
    }
    QStringList previews() {
        QStringList all;
        for (const HistoryItem& item : items())
            all << item.previewText.value_or(QString());
        return all;
    }

    std::unique_ptr<test::HeadlessCompositor> compositor;

private:
    std::vector<std::unique_ptr<QProcess>> m_clients;
};

TEST_P(WaylandCaptureTest, TextCopiesAreRecordedAndACopyAgainMovesToTheTop) {
    wlCopy("already there before start");
    ASSERT_TRUE(waitUntil([&] { return wlPaste() == "already there before start"; }));
    launchOnWayland();
    EXPECT_TRUE(waitForLog("session: Wayland on " + compositor->socket()));
    wlCopy("first copy");
    ASSERT_TRUE(waitForItems(1)) << dump().toStdString();
    wlCopy("second copy");
    ASSERT_TRUE(waitForItems(2)) << dump().toStdString();
    wlCopy("first copy");
    ASSERT_TRUE(waitForLog("deduplicated onto item")) << dump().toStdString();
    EXPECT_EQ(previews(), (QStringList{"first copy", "second copy"}));
    EXPECT_EQ(items()[0].kind, ItemKind::text);
}

TEST_P(WaylandCaptureTest, ImageCopyIsRecordedWithItsThumbnail) {
    launchOnWayland();
    QImage image(640, 360, QImage::Format_RGB32);
    image.fill(QColor(200, 120, 20));
    const QString path = QDir(home()).filePath("picture.png");
    ASSERT_TRUE(image.save(path));
    client("wl-copy", {"--foreground", "-t", "image/png"}, path);
    ASSERT_TRUE(waitForItems(1)) << dump().toStdString();
    const HistoryItem item = items()[0];
    EXPECT_EQ(item.kind, ItemKind::image);
    EXPECT_EQ(item.pixelWidth, 640);
    EXPECT_EQ(item.pixelHeight, 360);
    ASSERT_TRUE(item.thumbnailDigest.has_value());
    EXPECT_TRUE(QFile::exists(store().blobs().url(*BlobDigest::fromHex(*item.thumbnailDigest))));
    EXPECT_EQ(assetTypes(*item.id), QStringList{t::png});
}

TEST_P(WaylandCaptureTest, MarkedCopiesAreNeitherRecordedNorRequestedAndHungSourcesHoldNothingUp) {
    launchOnWayland();
    struct Case {
        QStringList arguments;
        QString logged;
    };
    const std::vector<Case> cases = {
        {{"text/plain=pw1", "x-kde-passwordManagerHint=secret"}, "skipped (markedConcealed)"},
        {{"text/plain=pw2", "org.nspasteboard.ConcealedType="}, "skipped (markedConcealed)"},
        {{"text/plain=tr", "org.nspasteboard.TransientType="}, "skipped (markedTransient)"},
        {{"text/plain=ag", "org.nspasteboard.AutoGeneratedType="}, "skipped (markedAutoGenerated)"},
    };
    for (const Case& c : cases) {
        QProcess* marked = peer(c.arguments);
        EXPECT_TRUE(waitForLog(c.logged)) << c.arguments.join(' ').toStdString();
        EXPECT_FALSE(marked->peek(1 << 20).contains("send")) << "its data was requested";
    }
    // A source that takes the request and never answers.
    QProcess* hung = client(QStringLiteral(DATA_CONTROL_PEER),
                            {"--serve", "hang", "text/plain=never delivered"});
    ASSERT_TRUE(waitForOutput(hung, "send text/plain"));
    wlCopy("after the hung source");
    ASSERT_TRUE(waitForItems(1)) << dump().toStdString();
    EXPECT_EQ(previews(), QStringList{"after the hung source"});
}

TEST_P(WaylandCaptureTest, CopyFromAnExcludedApplicationIsSkippedWhereTheActiveOneIsKnown) {
    // An installed entry names the vault's app id as its window class; the entry's id is
    // excluded.
    test::TempHome::writeFile(QDir(dataHome()).filePath("applications/bitwarden.desktop"),
                              "[Desktop Entry]\nType=Application\nName=Vault\n"
                              "StartupWMClass=VaultPeer\nExec=true\n");
    launchOnWayland();
    QProcess* vault = client(QStringLiteral(WAYLAND_WINDOW), {"VaultPeer"});
    ASSERT_TRUE(waitForOutput(vault, "shown", 30000))
        << vault->readAllStandardError().toStdString();
    wlCopy("vault secret");
    EXPECT_TRUE(waitForLog("skipped (excludedApp(bitwarden)) from bitwarden"))
        << dump().toStdString();
    vault->kill();
    vault->waitForFinished(5000);
    QProcess* editor = client(QStringLiteral(WAYLAND_WINDOW), {"org.example.Editor"});
    ASSERT_TRUE(waitForOutput(editor, "shown", 30000))
        << editor->readAllStandardError().toStdString();
    wlCopy("from the editor");
    ASSERT_TRUE(waitForLog("from=org.example.Editor")) << dump().toStdString();
    EXPECT_EQ(previews(), QStringList{"from the editor"});
}

// KWin shows the active window only to programs whose installed entry asks for it.
class WaylandCaptureWithoutEntryTest : public WaylandCaptureTest {
protected:
    QProcessEnvironment compositorEnvironment() const override {
        QProcessEnvironment env;
        env.insert("XDG_DATA_DIRS", dataHome() + ":/usr/share");
        return env;
    }
};

TEST_P(WaylandCaptureWithoutEntryTest, CopiesAreRecordedWithoutASourceApplication) {
    launchOnWayland();
    EXPECT_TRUE(waitForLog("the compositor tells no client its active window"))
        << dump().toStdString();
    QProcess* editor = client(QStringLiteral(WAYLAND_WINDOW), {"org.example.Editor"});
    ASSERT_TRUE(waitForOutput(editor, "shown", 30000))
        << editor->readAllStandardError().toStdString();
    wlCopy("from an unknown application");
    ASSERT_TRUE(waitForItems(1)) << dump().toStdString();
    EXPECT_TRUE(waitForLog("from=unknown")) << dump().toStdString();
}

INSTANTIATE_TEST_SUITE_P(Compositors, WaylandCaptureWithoutEntryTest,
                         ::testing::Values(test::Compositor::kwin),
                         test::compositorTestName<::testing::TestParamInfo<test::Compositor>>);

TEST_P(WaylandCaptureTest, CompositorGoingAwayIsLoggedAndTheHistoryStays) {
    launchOnWayland();
    wlCopy("kept");
    ASSERT_TRUE(waitForItems(1)) << dump().toStdString();
    compositor->kill();
    ASSERT_TRUE(waitForLog("lost")) << dump().toStdString();
    // No busy loop: the process stays nearly idle afterwards.
    const auto cpuTicks = [&] {
        std::ifstream stat("/proc/" + std::to_string(app().processId()) + "/stat");
        std::string field;
        long long ticks = 0;
        for (int i = 1; i <= 15 && stat >> field; ++i)
            if (i == 14 || i == 15)
                ticks += std::stoll(field);
        return ticks;
    };
    const long long before = cpuTicks();
    QThread::sleep(2);
    EXPECT_LT(cpuTicks() - before, 50) << "busy after the compositor went away";
    EXPECT_TRUE(appRunning());
    EXPECT_EQ(previews(), QStringList{"kept"});
}

INSTANTIATE_TEST_SUITE_P(Compositors, WaylandCaptureTest,
                         ::testing::Values(test::Compositor::sway, test::Compositor::kwin),
                         test::compositorTestName<::testing::TestParamInfo<test::Compositor>>);

} // namespace
} // namespace varnet
