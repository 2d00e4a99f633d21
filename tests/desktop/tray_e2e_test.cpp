/*
 * Drives the running application through its tray the way desktop panels do. A private dbus-daemon
 * and the status_notifier_watcher peer stand in for the panel. The test reads the registered
 * item's Menu property, walks its dbusmenu layout and sends clicks as Event calls. Settings and
 * history are prepared on disk before launch and checked on disk afterwards. Other tests cover a
 * launch without any bus, an XEmbed tray whose icon opens a menu, and an X server without XTEST
 * where the onboarding window still takes focus.
 */
#include "core/pasteboard_types.h"
#include "desktop/desktop_test.h"
#include "storage/blob_store.h"
#include "storage/history_store.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QSettings>
#include <QThread>

using varnet::test::DesktopTest;

namespace {

// One entry of a menu as com.canonical.dbusmenu lays it out.
struct MenuEntry {
    // The id is what an Event call names to click this entry.
    int id = 0;
    QVariantMap properties;
    QList<MenuEntry> children;

    QString label() const { return properties.value("label").toString(); }
    bool isSeparator() const { return properties.value("type").toString() == "separator"; }
    // An entry without an enabled property counts as enabled. toggle-state reads -1 when absent,
    // and the checks below treat 1 as on and 0 as off.
    bool enabled() const { return properties.value("enabled", true).toBool(); }
    int toggleState() const { return properties.value("toggle-state", -1).toInt(); }
};

// Reads one (id, properties, children) structure. Each child arrives as a variant wrapping another
// such structure, so the function calls itself on it. The begin and end calls must pair in this
// order, or the argument's read position goes out of step.
MenuEntry parseEntry(const QDBusArgument& argument) {
    MenuEntry entry;
    argument.beginStructure();
    argument >> entry.id >> entry.properties;
    argument.beginArray();
    while (!argument.atEnd()) {
        QDBusVariant child;
        argument >> child;
        entry.children << parseEntry(child.variant().value<QDBusArgument>());
    }
    argument.endArray();
    argument.endStructure();
    return entry;
}

class TrayTest : public DesktopTest {
protected:
    // Peer programs are looked up in the test binary's own folder.
    static QString peer(const char* name) {
        return QCoreApplication::applicationDirPath() + "/" + QString::fromLatin1(name);
    }

    // readAllStandardOutput drains what it returns, so each process's output is accumulated in
    // m_output. The search runs over everything gathered so far, so a match found once stays
    // found.
    bool waitForOutput(QProcess* client, const QString& text, int timeoutMs = 15000) {
        return waitUntil(
            [&] {
                m_output[client] += client->readAllStandardOutput();
                return QString::fromUtf8(m_output[client]).contains(text);
            },
            timeoutMs);
    }
    // Returns the rest of the first line that begins with start, trimmed, or an empty string. For
    // example, "registered :1.5 /StatusNotifierItem" with start "registered " gives ":1.5
    // /StatusNotifierItem".
    QString outputLine(QProcess* client, const QString& start) {
        for (const QString& line : QString::fromUtf8(m_output[client]).split('\n'))
            if (line.startsWith(start))
                return line.mid(start.size()).trimmed();
        return {};
    }

    // A tray host on a private session bus; varnet is launched on that bus.
    void launchWithTrayHost() {
        // --print-address=1 makes the daemon write its address to standard output.
        QProcess* bus = startClient("dbus-daemon", {"--session", "--nofork", "--print-address=1"});
        // The address is one line.
        ASSERT_TRUE(waitUntil([&] {
            m_output[bus] += bus->readAllStandardOutput();
            // Waiting for the newline keeps a partly read address from being used.
            return m_output[bus].endsWith('\n');
        })) << "no session bus";
        const QString address = QString::fromUtf8(m_output[bus]).trimmed();
        // The watcher serves on the new bus and prints "ready" once it owns its service name.
        m_watcher = startClient(peer("status_notifier_watcher"), {address});
        ASSERT_TRUE(waitForOutput(m_watcher, "ready")) << "the tray host did not start";
        m_bus = std::make_unique<QDBusConnection>(
            QDBusConnection::connectToBus(address, QStringLiteral("tray-test")));
        ASSERT_TRUE(m_bus->isConnected());
        QProcessEnvironment onTheBus;
        onTheBus.insert("DBUS_SESSION_BUS_ADDRESS", address);
        launch(onTheBus);
        // The application registers its item with the watcher, which prints the item's bus name
        // and object path on one line.
        ASSERT_TRUE(waitForOutput(m_watcher, "registered ")) << "the tray item did not register";
        // Only the bus name is kept; property() always addresses /StatusNotifierItem on it.
        m_item = outputLine(m_watcher, "registered ").section(' ', 0, 0);
        // The Menu property holds the object path of the dbusmenu tree; an empty path fails the
        // setup.
        const QVariant menuPath = property("Menu");
        m_menuPath = qvariant_cast<QDBusObjectPath>(menuPath).path();
        ASSERT_FALSE(m_menuPath.isEmpty());
    }

    QDBusMessage call(const QString& path, const QString& interface, const QString& method,
                      const QVariantList& arguments) {
        QDBusMessage message = QDBusMessage::createMethodCall(m_item, path, interface, method);
        message.setArguments(arguments);
        // A blocking call with a ten-second timeout; on failure the returned message is an error
        // reply rather than an exception.
        return m_bus->call(message, QDBus::Block, 10000);
    }

    QVariant property(const QString& name) {
        const QDBusMessage reply =
            call("/StatusNotifierItem", "org.freedesktop.DBus.Properties", "Get",
                 {QStringLiteral("org.kde.StatusNotifierItem"), name});
        // Properties.Get wraps the value in a variant, which is unwrapped here; an error reply
        // yields an invalid QVariant.
        return reply.arguments().value(0).value<QDBusVariant>().variant();
    }

    // The menu as the tray host gets it when it opens: rebuilt first, then laid out.
    MenuEntry openMenu() {
        // AboutToShow on root id 0 lets the application rebuild the menu before it is read.
        call(m_menuPath, "com.canonical.dbusmenu", "AboutToShow", {0});
        const QDBusMessage reply =
            call(m_menuPath, "com.canonical.dbusmenu", "GetLayout", {0, -1, QStringList()});
        EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
        // A short or failed reply gives an empty entry, so lookups on it find nothing.
        if (reply.arguments().size() < 2)
            return {};
        return parseEntry(reply.arguments().at(1).value<QDBusArgument>());
    }

    // Depth-first search through every level that returns the first entry with the label. The
    // pointer refers into menu, so menu must outlive it.
    static const MenuEntry* find(const MenuEntry& menu, const QString& label) {
        for (const MenuEntry& entry : menu.children) {
            if (entry.label() == label)
                return &entry;
            if (const MenuEntry* inner = find(entry, label))
                return inner;
        }
        return nullptr;
    }

    void choose(const MenuEntry& menu, const QString& label) {
        const MenuEntry* entry = find(menu, label);
        ASSERT_NE(entry, nullptr) << "no entry " << label.toStdString();
        // Event takes the entry id, the event name, a data variant and a timestamp. Callers then
        // wait for the effect instead of checking it at once.
        call(m_menuPath, "com.canonical.dbusmenu", "Event",
             {entry->id, QStringLiteral("clicked"), QVariant::fromValue(QDBusVariant(0)), 0u});
    }

    // The statistics entry is recognised by its " · " separator. Each call reopens the menu, so
    // the count is current.
    QString statistics() {
        const MenuEntry menu = openMenu();
        for (const MenuEntry& entry : menu.children)
            if (entry.label().contains(QStringLiteral(" · ")))
                return entry.label();
        return {};
    }

    // A history of the given number of texts, the oldest one pinned, written before launch.
    void prepareHistory(int count) {
        const QString support = supportDirectory();
        QDir().mkpath(support);
        varnet::BlobStore blobs(QDir(support).filePath("blobs"));
        varnet::HistoryStore store(QDir(support).filePath("history.sqlite"), blobs);
        for (int i = 0; i < count; ++i) {
            const auto result = store.ingestSync(
                {{{varnet::pasteboardType::string, "text number " + QByteArray::number(i)}},
                 std::nullopt,
                 QDateTime::currentDateTimeUtc().addSecs(i - count)});
            if (i == 0)
                store.setPinnedSync(true, result.itemId);
        }
    }

    // A fresh object is made on each call, so values the application wrote meanwhile are read anew
    // from the INI file.
    QSettings storedSettings() {
        return QSettings(QDir(configHome()).filePath("org.varnet.Varnet/settings.ini"),
                         QSettings::IniFormat);
    }

    QProcess* m_watcher = nullptr;
    std::unique_ptr<QDBusConnection> m_bus;
    QString m_item;
    QString m_menuPath;
    // Output gathered so far for each client process, keyed by its QProcess pointer.
    std::map<QProcess*, QByteArray> m_output;
};

TEST_F(TrayTest, TheMenuOverDBusDrivesTheSettingsTheHistoryAndQuit) {
    // 120 items exceed the 100-item limit chosen later, while the menu below shows 500 items as
    // the active limit.
    prepareHistory(120);
    // One ignored application is installed (with an icon), one is not.
    QImage red(48, 48, QImage::Format_RGB32);
    red.fill(Qt::red);
    const QString icon = QDir(home()).filePath("editor.png");
    ASSERT_TRUE(red.save(icon));
    // A desktop entry in the data home's applications folder lets one ignored identifier resolve
    // to a name and icon. The other identifier has no entry.
    QDir().mkpath(QDir(dataHome()).filePath("applications"));
    QFile entry(QDir(dataHome()).filePath("applications/org.example.Editor.desktop"));
    ASSERT_TRUE(entry.open(QIODevice::WriteOnly));
    entry.write("[Desktop Entry]\nType=Application\nName=Example Editor\nExec=true\nIcon=" +
                icon.toUtf8() + "\n");
    entry.close();
    storedSettings().setValue("ignoredBundleIDs",
                              QStringList{"net.gone.App", "org.example.Editor"});
    launchWithTrayHost();
    EXPECT_EQ(property("Title").toString(), QStringLiteral("Varnet"));
    // With a tray host present, the fallback message must not appear.
    EXPECT_TRUE(logLines().filter("no system tray").isEmpty());

    MenuEntry menu = openMenu();
    QStringList labels;
    for (const MenuEntry& entry : menu.children)
        labels << (entry.isSeparator() ? QStringLiteral("---") : entry.label());
    // The statistics line ends in the byte count, which depends on the store's bookkeeping.
    ASSERT_GT(labels.size(), 9);
    // The statistics entry sits at index 9, counting separators. It is shown disabled, so it is
    // informational only.
    EXPECT_TRUE(labels[9].startsWith("120 items · ")) << labels[9].toStdString();
    EXPECT_FALSE(menu.children[9].enabled());
    labels[9] = "<statistics>";
    const QStringList expected{"Show Clipboard History",
                               "Change Shortcut…",
                               "---",
                               "Pause Recording",
                               "Launch at Login",
                               "Paste as Plain Text",
                               "History Limit",
                               "Ignored Apps",
                               "---",
                               "<statistics>",
                               "---",
                               "Report a Problem…",
                               "Version 1.0.0 (1)",
                               "---",
                               "Clear History…",
                               "---",
                               "Quit Varnet"};
    EXPECT_EQ(labels, expected) << labels.join(" | ").toStdString();
    // The menu is reopened so the toggle states come from a freshly rebuilt tree.
    menu = openMenu();
    EXPECT_EQ(find(menu, "Paste as Plain Text")->toggleState(), 1);
    EXPECT_EQ(find(menu, "500 items")->toggleState(), 1);
    const MenuEntry* ignored = find(menu, "Ignored Apps");
    ASSERT_NE(ignored, nullptr);
    QStringList apps;
    for (const MenuEntry& app : ignored->children)
        apps << app.label() + (app.properties.value("icon-data").toByteArray().isEmpty()
                                   ? QString()
                                   : QStringLiteral(" (icon)"));
    // The installed application shows its desktop-entry name and icon data. The unknown identifier
    // is listed as it stands, without an icon.
    EXPECT_EQ(apps, (QStringList{"Example Editor (icon)", "net.gone.App"}));

    // "Paste as Plain Text" toggles the stored setting.
    choose(menu, "Paste as Plain Text");
    // The setting is compared as text, and the click must turn the shown state of 1 into a stored
    // false.
    ASSERT_TRUE(waitUntil([&] {
        return storedSettings().value("pastesPlainText").toString() == QStringLiteral("false");
    }));
    EXPECT_EQ(find(openMenu(), "Paste as Plain Text")->toggleState(), 0);

    // "History Limit" → "100 items" prunes the history to 100 unpinned items; the pinned one
    // stays besides them.
    menu = openMenu();
    // The submenu gets its own AboutToShow before an entry is chosen from it, as a host does when
    // opening it.
    call(m_menuPath, "com.canonical.dbusmenu", "AboutToShow", {find(menu, "History Limit")->id});
    choose(menu, "100 items");
    // 101 is the 100 unpinned items the new limit keeps, plus the pinned oldest item, which
    // pruning spares.
    ASSERT_TRUE(waitUntil([&] { return statistics().startsWith("101 items · "); }))
        << statistics().toStdString();
    EXPECT_EQ(storedSettings().value("maxItems").toInt(), 100);

    // "Clear History…" asks first. Return is Cancel and keeps the history; "Clear History",
    // reached with Tab, leaves only the pinned item.
    const auto answerAlert = [&](const QStringList& keys) {
        choose(openMenu(), "Clear History…");
        QByteArray alert;
        // The confirmation alert is found by its exact title, and the search repeats until it is
        // mapped.
        ASSERT_TRUE(waitUntil([&] {
            run("xdotool", {"search", "--onlyvisible", "--name", "^Varnet$"}, &alert, 3000);
            return !alert.trimmed().isEmpty();
        }));
        const QString window = QString::fromLatin1(alert.trimmed().split('\n').value(0));
        run("xdotool", {"windowactivate", "--sync", window}, nullptr, 5000);
        // The keys go to the focused window, which windowactivate --sync has just made the alert.
        run("xdotool", QStringList{"key"} + keys, nullptr, 5000);
        // The alert must close after the keys, whichever button they chose.
        ASSERT_TRUE(waitUntil([&] {
            run("xdotool", {"search", "--onlyvisible", "--name", "^Varnet$"}, &alert, 3000);
            return alert.trimmed().isEmpty();
        })) << "the alert stayed after "
            << keys.join(' ').toStdString();
    };
    answerAlert({"Return"});
    // Return answered Cancel, so the count is still 101.
    EXPECT_TRUE(statistics().startsWith("101 items · ")) << statistics().toStdString();
    // Tab moves focus from Cancel to Clear History before Return presses it.
    answerAlert({"Tab", "Return"});
    // Only the pinned item survives clearing, which the statistics line gives in the singular.
    ASSERT_TRUE(waitUntil([&] { return statistics().startsWith("1 item · "); }))
        << statistics().toStdString();

    // "Quit Varnet" ends the process with status 0.
    choose(openMenu(), "Quit Varnet");
    EXPECT_EQ(waitForAppExit(15000), 0);

    varnet::BlobStore blobs(QDir(supportDirectory()).filePath("blobs"));
    varnet::HistoryStore store(QDir(supportDirectory()).filePath("history.sqlite"), blobs);
    const auto left = store.recentSync(10);
    // Reopening the stores after exit checks what reached the disk, not only what the menu showed.
    ASSERT_EQ(left.size(), 1u);
    EXPECT_TRUE(left.front().pinnedAt.has_value());
}

TEST_F(TrayTest, WithoutAnyTrayTheShortcutStillWorks) {
    QProcessEnvironment noBus;
    // A bus address at a path that cannot exist makes every D-Bus connection fail, so no
    // StatusNotifier host can be reached.
    noBus.insert("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus");
    launch(noBus);
    EXPECT_TRUE(waitForLog("no system tray"));
    // The fallback is logged exactly once, not once per attempt.
    EXPECT_EQ(logLines().filter("no system tray").size(), 1);
    // The shortcut is pressed through the X server, so it works without any bus.
    ASSERT_EQ(run("xdotool", {"key", "shift+super+v"}), 0);
    EXPECT_TRUE(waitForLog("panel toggled"));
}

TEST_F(TrayTest, AnXEmbedTrayShowsTheIconAndAClickOpensTheMenu) {
    // An XEmbed tray; one that ended early (a busy machine) is started again.
    const QStringList trayArguments{"--edge",  "top",      "--align", "right",    "--widthtype",
                                    "request", "--height", "32",      "--expand", "false"};
    QProcess* trayer = startClient("trayer", trayArguments);
    QByteArray trays;
    ASSERT_TRUE(waitUntil(
        [&] {
            // A trayer that has exited is started again inside the wait loop, and the loop keeps
            // waiting for its window.
            if (trayer->state() == QProcess::NotRunning)
                trayer = startClient("trayer", trayArguments);
            // Without icons yet the tray may not be mapped; its window is enough, and the
            // icon finds the tray also when it comes later.
            run("xdotool", {"search", "--class", "trayer"}, &trays, 3000);
            return !trays.trimmed().isEmpty();
        },
        30000))
        << "trayer did not start: " << trayer->readAllStandardError().toStdString();
    QProcessEnvironment noBus;
    noBus.insert("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus");
    launch(noBus);

    const QString pid = QString::number(app().processId());
    const auto visibleWindows = [&] {
        QByteArray out;
        run("xdotool", {"search", "--onlyvisible", "--pid", pid}, &out, 3000);
        // An empty search result gives an empty list instead of a list holding one empty id.
        return out.trimmed().isEmpty() ? QList<QByteArray>() : out.trimmed().split('\n');
    };
    // The icon: the one window of ours, embedded in the tray.
    ASSERT_TRUE(waitUntil([&] { return visibleWindows().size() == 1; }, 20000))
        << "the icon did not appear";
    // The single visible window of the process is taken to be the embedded icon.
    const QString icon = QString::fromLatin1(visibleWindows().front());
    QByteArray geometry;
    run("xdotool", {"getwindowgeometry", "--shell", icon}, &geometry, 3000);
    int x = -1, y = -1, width = 0, height = 0;
    // Each KEY=value line is split at '='; lines without exactly one '=' are skipped.
    for (const QByteArray& line : geometry.split('\n')) {
        const QList<QByteArray> pair = line.split('=');
        if (pair.size() != 2)
            continue;
        if (pair[0] == "X")
            x = pair[1].toInt();
        else if (pair[0] == "Y")
            y = pair[1].toInt();
        else if (pair[0] == "WIDTH")
            width = pair[1].toInt();
        else if (pair[0] == "HEIGHT")
            height = pair[1].toInt();
    }
    ASSERT_GT(width, 0);
    // The tray is 32 pixels high at the top edge, so the icon's top lies at most 32 pixels down.
    EXPECT_LE(y, 32) << "the icon sits in the tray at the top";

    // The click lands at the icon's centre in screen coordinates. For example, a 24 by 24 icon at
    // 1000, 4 is clicked at 1012, 16.
    run("xdotool",
        {"mousemove", QString::number(x + width / 2), QString::number(y + height / 2), "click",
         "1"},
        nullptr, 3000);
    // The opened menu shows as a second visible window of the process.
    EXPECT_TRUE(waitUntil([&] { return visibleWindows().size() == 2; })) << "no menu opened";
    // The XEmbed path must not log the no-tray fallback.
    EXPECT_TRUE(logLines().filter("no system tray").isEmpty());
}

// An X server without the XTEST extension: this process may not press keys for the user.
class UntrustedDesktopTest : public DesktopTest {
protected:
    // -extension XTEST starts the test X server with that extension disabled.
    QStringList xvfbArguments() const override { return {"-extension", "XTEST"}; }
};

TEST_F(UntrustedDesktopTest, TheOnboardingWindowComesUpInFrontAfterLaunch) {
    launch();
    QByteArray found;
    ASSERT_TRUE(waitUntil([&] {
        run("xdotool", {"search", "--onlyvisible", "--name", "^Varnet$"}, &found, 3000);
        return !found.trimmed().isEmpty();
    })) << "no onboarding window";
    const QString window = QString::fromLatin1(found.trimmed().split('\n').value(0));
    QByteArray active;
    run("xdotool", {"getactivewindow"}, &active, 3000);
    // The onboarding window must be the active window, not just visible.
    EXPECT_EQ(active.trimmed(), window.toLatin1()) << "the window comes to the front with focus";
    // No keys can be pressed on this server (that is the point); the window's keys are tested
    // in-process.
}

} // namespace
