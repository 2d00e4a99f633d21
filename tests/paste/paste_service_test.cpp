/*
 * Checks how PasteService chooses a keystroke from the item's kind and the target's class, and how
 * a settings table can override that choice per application. It also checks the paste flow against
 * headless fakes. The target is activated unless it is already in front, the chord is posted after
 * the settle delay and one log line is written. Shift+Insert first fills PRIMARY with the item's
 * text, and without input trust nothing is activated or pressed. PasteLog gathers the log lines
 * that the later tests compare against.
 */
#include "core/app_identity.h"
#include "core/pasteboard_types.h"
#include "paste/keyboard_events.h"
#include "paste/paste_service.h"
#include "platform/headless/headless_desktop.h"
#include "platform/headless/memory_pasteboard.h"

#include <QCoreApplication>
#include <QFutureWatcher>
#include <QStringList>
#include <gtest/gtest.h>

using namespace varnet;

namespace {

// Collects the paste log while it lives.
class PasteLog {
public:
    // The handler is a lambda that captures nothing, as QtMessageHandler requires, so it writes to
    // the function-local static list instead of a member. Messages from other categories are
    // dropped while a log lives. The destructor puts the previous handler back.
    PasteLog() {
        lines().clear();
        m_previous = qInstallMessageHandler(
            [](QtMsgType, const QMessageLogContext& context, const QString& message) {
                if (QByteArray(context.category) == "org.varnet.Varnet.paste")
                    lines() << message;
            });
    }
    ~PasteLog() { qInstallMessageHandler(m_previous); }
    static QStringList& lines() {
        static QStringList all;
        return all;
    }

private:
    QtMessageHandler m_previous;
};

// Terminal classes get Ctrl+Shift+V for text and files and a bare Ctrl+V for images, while the
// xterm family gets Shift+Insert except for images. An absent, empty or unknown class gets the
// ordinary commandV, and matching is case-sensitive.
TEST(PasteKeystroke, ChosenByKindAndTarget) {
    const struct {
        ItemKind kind;
        std::optional<QString> target;
        PasteKeystroke expected;
    } cases[] = {
        {ItemKind::image, "org.gnome.Terminal", PasteKeystroke::controlV},
        {ItemKind::image, "com.apple.Terminal", PasteKeystroke::controlV},
        {ItemKind::image, "kitty", PasteKeystroke::controlV},
        {ItemKind::text, "org.gnome.Terminal", PasteKeystroke::controlShiftV},
        {ItemKind::file, "org.kde.konsole", PasteKeystroke::controlShiftV},
        // xterm and its kin bind no paste key but Shift+Insert; images still get a bare Ctrl+V.
        {ItemKind::other, "XTerm", PasteKeystroke::shiftInsert},
        {ItemKind::text, "xterm", PasteKeystroke::shiftInsert},
        {ItemKind::text, "debian-uxterm", PasteKeystroke::shiftInsert},
        {ItemKind::text, "URxvt", PasteKeystroke::shiftInsert},
        {ItemKind::text, "st-256color", PasteKeystroke::shiftInsert},
        {ItemKind::image, "xterm", PasteKeystroke::controlV},
        {ItemKind::text, "xfce4-terminal", PasteKeystroke::controlShiftV},
        {ItemKind::text, "Terminator", PasteKeystroke::controlShiftV},
        {ItemKind::text, "com.gexperts.Tilix", PasteKeystroke::controlShiftV},
        {ItemKind::text, "foot", PasteKeystroke::controlShiftV},
        // A terminal known for code but not in the paste table keeps Ctrl+Shift+V.
        {ItemKind::text, "kgx", PasteKeystroke::controlShiftV},
        {ItemKind::image, "org.gnome.TextEditor", PasteKeystroke::commandV},
        {ItemKind::text, "org.gnome.TextEditor", PasteKeystroke::commandV},
        {ItemKind::image, std::nullopt, PasteKeystroke::commandV},
        {ItemKind::image, "", PasteKeystroke::commandV},
        // Exact identifiers only.
        {ItemKind::image, "org.gnome.terminal", PasteKeystroke::commandV},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PasteService::keystroke(c.kind, c.target), c.expected)
            << c.target.value_or("none").toStdString() << " "
            << itemKind::rawValue(c.kind).toStdString();

    // commandV and controlV map to the same Ctrl+V chord; the two keystrokes differ only in how
    // they were chosen.
    EXPECT_EQ(keyboardEvents::chordFor(PasteKeystroke::commandV), PasteChord::controlV);
    EXPECT_EQ(keyboardEvents::chordFor(PasteKeystroke::controlV), PasteChord::controlV);
    EXPECT_EQ(keyboardEvents::chordFor(PasteKeystroke::controlShiftV), PasteChord::controlShiftV);
    EXPECT_EQ(keyboardEvents::chordFor(PasteKeystroke::shiftInsert), PasteChord::shiftInsert);
}

// Values are parsed without regard to case, surrounding spaces or modifier order. Unusable ones,
// such as Alt+V or an empty value, come back as "class=value" and leave the table's keystroke in
// force. The entry for "xterm" does not touch "XTerm", and "ctrl+v" becomes the ordinary commandV
// for images too.
TEST(PasteKeystroke, TheSettingsFileOverridesTheTablePerApplication) {
    QStringList rejected;
    const terminalPasteKeys::Overrides overrides =
        terminalPasteKeys::overrides({{"xterm", "Ctrl+Shift+V"},
                                      {"org.gnome.Terminal", " shift + INSERT "},
                                      {"com.example.Term", "Shift+Ctrl+V"},
                                      {"kitty", "ctrl+v"},
                                      {"foot", "Alt+V"},
                                      {"konsole", ""}},
                                     &rejected);
    rejected.sort();
    EXPECT_EQ(rejected, (QStringList{"foot=Alt+V", "konsole="}));
    const struct {
        ItemKind kind;
        const char* target;
        PasteKeystroke expected;
    } cases[] = {
        {ItemKind::text, "xterm", PasteKeystroke::controlShiftV},
        {ItemKind::text, "XTerm", PasteKeystroke::shiftInsert}, // not overridden
        {ItemKind::text, "org.gnome.Terminal", PasteKeystroke::shiftInsert},
        {ItemKind::text, "com.example.Term", PasteKeystroke::controlShiftV},
        {ItemKind::image, "com.example.Term", PasteKeystroke::controlV},
        {ItemKind::text, "kitty", PasteKeystroke::commandV},
        {ItemKind::image, "kitty", PasteKeystroke::commandV},
        // Rejected values leave the built-in keystroke in force.
        {ItemKind::text, "foot", PasteKeystroke::controlShiftV},
        {ItemKind::text, "konsole", PasteKeystroke::controlShiftV},
        // An unknown class keeps the ordinary paste.
        {ItemKind::text, "com.example.Editor", PasteKeystroke::commandV},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PasteService::keystroke(c.kind, QString::fromLatin1(c.target), overrides),
                  c.expected)
            << c.target << " " << itemKind::rawValue(c.kind).toStdString();
}

class PasteServiceTest : public ::testing::Test {
protected:
    // Uses the fakes through the live environment but shortens the settle delay to 30 ms to keep
    // the tests quick.
    PasteService::Environment environment() {
        PasteService::Environment env = PasteService::Environment::live(workspace, keys, trust);
        env.settleDelay = std::chrono::milliseconds(30);
        return env;
    }
    // Spins the event loop in 10 ms slices instead of blocking, so work the service leaves to this
    // thread can run before the result is read.
    PasteService::Outcome wait(QFuture<PasteService::Outcome> future) {
        while (!future.isFinished())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        return future.result();
    }

    HeadlessWorkspace workspace;
    HeadlessSyntheticKeys keys;
    HeadlessInputTrust trust;
    PasteLog log;
    const RunningApplication terminal{"org.gnome.Terminal", 0x400001, 10};
    const RunningApplication editor{"org.gnome.TextEditor", 0x600001, 11};
};

// Activation happens inside paste() itself, while the keystroke waits for the settle delay; the
// log line names the chord with modifier symbols.
TEST_F(PasteServiceTest, ActivatesTheTargetThenPostsAfterTheSettleDelay) {
    trust.trusted = true;
    PasteService service(environment());
    workspace.frontmost = RunningApplication{kBundleIdentifier, 0x200001, 1};

    auto future = service.paste(terminal, ItemKind::text);
    EXPECT_EQ(workspace.activated, std::vector<RunningApplication>{terminal});
    EXPECT_TRUE(keys.posted.empty()) << "the keystroke waits for the target to settle";
    EXPECT_EQ(wait(future), PasteService::Outcome::pasted);
    EXPECT_EQ(keys.posted, std::vector<PasteChord>{PasteChord::controlShiftV});
    EXPECT_EQ(PasteLog::lines().last(), "sent ⌃⇧V to org.gnome.Terminal");
}

TEST_F(PasteServiceTest, ActiveTargetsThisApplicationAndNoTargetAreNotActivated) {
    trust.trusted = true;
    PasteService service(environment());
    workspace.frontmost = editor;
    const struct {
        std::optional<RunningApplication> target;
        ItemKind kind;
        const char* line;
    } cases[] = {
        {editor, ItemKind::image, "sent ⌘V to org.gnome.TextEditor"},
        {RunningApplication{kBundleIdentifier, 0x800001, 2}, ItemKind::text,
         "sent ⌘V to org.varnet.Varnet"},
        {std::nullopt, ItemKind::image, "sent ⌘V to frontmost"},
        {RunningApplication{"", 0x900001, 3}, ItemKind::text, "sent ⌘V to frontmost"},
    };
    for (const auto& c : cases) {
        keys.posted.clear();
        workspace.activated.clear();
        // Only the last case, a target with an empty bundle ID, expects an activation. The editor
        // already in front, this application itself and no target expect none. Every case posts a
        // plain Ctrl+V.
        const bool activates = c.target && c.target->bundleID.isEmpty();
        EXPECT_EQ(wait(service.paste(c.target, c.kind)), PasteService::Outcome::pasted) << c.line;
        EXPECT_EQ(workspace.activated.size(), activates ? 1u : 0u) << c.line;
        EXPECT_EQ(keys.posted, std::vector<PasteChord>{PasteChord::controlV}) << c.line;
        EXPECT_EQ(PasteLog::lines().last(), QString::fromUtf8(c.line));
        // Puts the editor back in front before the next case.
        workspace.frontmost = editor;
    }
}

// Shift+Insert pastes the X PRIMARY selection, so the service first copies the item's plain text,
// "ls\n" rather than the HTML, into PRIMARY.
TEST_F(PasteServiceTest, ShiftInsertFillsPrimaryWithTheItemsTextFirst) {
    trust.trusted = true;
    MemoryPasteboard pasteboard;
    PasteService::Environment env =
        PasteService::Environment::live(workspace, keys, trust, &pasteboard);
    env.settleDelay = std::chrono::milliseconds(30);
    PasteService service(std::move(env));
    const RunningApplication xterm{"xterm", 0x700001, 12};
    workspace.frontmost = xterm;

    pasteboard.writeItem({{pasteboardType::html, "<b>ls</b>"}, {pasteboardType::string, "ls\n"}});
    EXPECT_EQ(wait(service.paste(xterm, ItemKind::text)), PasteService::Outcome::pasted);
    EXPECT_EQ(keys.posted, std::vector<PasteChord>{PasteChord::shiftInsert});
    EXPECT_EQ(pasteboard.primary, std::optional<QByteArray>("ls\n"));
    EXPECT_EQ(PasteLog::lines().last(), "sent ⇧Insert to xterm");

    // Other keystrokes leave PRIMARY to the user.
    pasteboard.primary.reset();
    keys.posted.clear();
    EXPECT_EQ(wait(service.paste(terminal, ItemKind::text)), PasteService::Outcome::pasted);
    EXPECT_EQ(keys.posted, std::vector<PasteChord>{PasteChord::controlShiftV});
    EXPECT_FALSE(pasteboard.primary.has_value());
}

// Trust is asked again at each paste: turning it off makes paste return leftOnPasteboard and emit
// isTrustedChanged once. refreshTrust emits only when the value actually changes.
TEST_F(PasteServiceTest, WithoutPermissionNothingIsActivatedOrPressed) {
    trust.trusted = true;
    PasteService service(environment());
    EXPECT_TRUE(service.isTrusted());
    int changes = 0;
    QObject::connect(&service, &PasteService::isTrustedChanged, [&] { ++changes; });

    trust.trusted = false;
    EXPECT_EQ(wait(service.paste(terminal, ItemKind::image)),
              PasteService::Outcome::leftOnPasteboard);
    EXPECT_FALSE(service.isTrusted());
    EXPECT_EQ(changes, 1);
    EXPECT_TRUE(workspace.activated.empty());
    EXPECT_TRUE(keys.posted.empty());
    EXPECT_EQ(PasteLog::lines().last(), "no accessibility permission; leaving item on pasteboard");

    service.refreshTrust();
    EXPECT_EQ(changes, 1) << "no change, no notification";
    trust.trusted = true;
    service.refreshTrust();
    EXPECT_EQ(changes, 2);
}

} // namespace
