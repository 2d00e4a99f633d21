// The paste loop with real applications: a GTK 3 copy picked into stock xterm and into a
// Ctrl+Shift+V terminal arrives as a paste straight from the GTK application does, and a file
// manager's copy picked in plain-text mode goes back as files.
#include "desktop/desktop_test.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QThread>

using varnet::test::DesktopTest;

namespace {

// The GTK application's own text, with its own line ends.
const char* const kGtkText = "fn main() {\\n    run();\\n}\\n";
// What a terminal's program reads from it in raw mode: the terminal turns each line break into
// a carriage return, as typed.
const QByteArray kTerminalReads = "fn main() {\r    run();\r}\r";

class PasteLoopTest : public DesktopTest {
protected:
    static QString peer(const char* name) {
        return QCoreApplication::applicationDirPath() + "/" + QString::fromLatin1(name);
    }
    int captured() {
        return int(logLines().filter("feed: refresh").size() +
                   logLines().filter("inserted item").size());
    }
    bool waitForOutput(QProcess* client, const QString& text, int timeoutMs = 15000) {
        QByteArray output;
        return waitUntil(
            [&] {
                output += client->readAllStandardOutput();
                return output.contains(text.toUtf8());
            },
            timeoutMs);
    }
    // A terminal whose program stores every byte it reads, raw, in a file of the temporary home.
    // Returns the file; the window is in front once this returns.
    QString startTerminal(const QString& program, QStringList arguments, const QString& title) {
        const QString file = home() + "/" + title + ".bin";
        const QString command = "stty raw -echo; exec cat > '" + file + "'";
        arguments << "-T" << title;
        if (program == "xfce4-terminal") {
            // Its confirmation for a paste of several lines would take the text instead.
            QDir().mkpath(configHome() + "/xfce4/terminal");
            QFile rc(configHome() + "/xfce4/terminal/terminalrc");
            EXPECT_TRUE(rc.open(QIODevice::WriteOnly));
            rc.write("[Configuration]\nMiscShowUnsafePasteDialog=FALSE\n");
            rc.close();
            arguments += QStringList{"--disable-server", "-x", "sh", "-c", command};
        } else {
            arguments += QStringList{"-e", "sh", "-c", command};
        }
        startClient(program, arguments);
        QByteArray window;
        EXPECT_TRUE(waitUntil([&] {
            run("xdotool", {"search", "--onlyvisible", "--name", "^" + title + "$"}, &window, 3000);
            return !window.trimmed().isEmpty() && QFile::exists(file);
        })) << program.toStdString()
            << " did not start";
        const QString id = QString::fromLatin1(window.trimmed().split('\n').value(0));
        run("xdotool", {"windowactivate", "--sync", id});
        EXPECT_TRUE(waitUntil([&] {
            QByteArray active;
            run("xdotool", {"getactivewindow"}, &active, 3000);
            return active.trimmed() == id.toLatin1();
        }));
        return file;
    }
    QByteArray readWhenComplete(const QString& file, qsizetype size) {
        QByteArray bytes;
        waitUntil(
            [&] {
                QFile f(file);
                bytes = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
                return bytes.size() >= size;
            },
            8000);
        // Anything more that is still coming.
        QThread::msleep(300);
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : bytes;
    }
    // Opens the panel over the window in front and picks the top item.
    void pickTop() {
        ASSERT_EQ(run("xdotool", {"key", "shift+super+v"}), 0);
        ASSERT_TRUE(waitForLog("show(): "));
        QByteArray panel;
        ASSERT_TRUE(waitUntil([&] {
            run("xdotool", {"search", "--onlyvisible", "--name", "^Clipboard History$"}, &panel,
                3000);
            return !panel.trimmed().isEmpty();
        }));
        QByteArray active;
        ASSERT_TRUE(waitUntil([&] {
            run("xdotool", {"getactivewindow"}, &active, 3000);
            return panel.trimmed().split('\n').contains(active.trimmed());
        }));
        ASSERT_EQ(run("xdotool", {"key", "Return"}), 0);
    }
    QProcess* gtkCopy(const char* text) {
        const int before = captured();
        QProcess* owner = startClient("/usr/bin/python3", {GTK_CLIPBOARD, "own", text});
        EXPECT_TRUE(waitForOutput(owner, "owned"));
        EXPECT_TRUE(waitUntil([&] { return captured() > before; }));
        return owner;
    }
};

TEST_F(PasteLoopTest, AGtkCopyPickedIntoEachTerminalArrivesAsAPasteFromTheGtkApplication) {
    launch();
    gtkCopy(kGtkText);

    // A paste straight from the GTK application: an xterm whose Shift+Insert reads CLIPBOARD.
    const QString direct =
        startTerminal("xterm", {"-xrm", "*selectToClipboard: true"}, "direct-paste");
    ASSERT_EQ(run("xdotool", {"key", "shift+Insert"}), 0);
    const QByteArray straight = readWhenComplete(direct, kTerminalReads.size());
    ASSERT_EQ(straight, kTerminalReads);

    // The same copy picked from the history into each terminal, with the terminal's own key.
    const struct {
        const char* program;
        const char* keystroke;
    } terminals[] = {
        {"xterm", "sent ⇧Insert to "},
        {"xfce4-terminal", "sent ⌃⇧V to "},
    };
    for (const auto& t : terminals) {
        SCOPED_TRACE(t.program);
        const QString picked =
            startTerminal(t.program, {}, QStringLiteral("picked-%1").arg(t.program));
        pickTop();
        EXPECT_TRUE(waitForLog(QString::fromUtf8(t.keystroke)));
        EXPECT_EQ(readWhenComplete(picked, straight.size()), straight);
    }
}

TEST_F(PasteLoopTest, TheSettingsFileChoosesATerminalsPasteKey) {
    // Shift+Insert pastes PRIMARY in Xfce Terminal too: the pick must fill it.
    QDir().mkpath(configHome() + "/org.varnet.Varnet");
    QFile settings(configHome() + "/org.varnet.Varnet/settings.ini");
    ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
    settings.write(
        "[TerminalPasteKeys]\nxfce4-terminal=Shift+Insert\nXfce4-terminal=Shift+Insert\n");
    settings.close();
    launch();
    gtkCopy(kGtkText);
    const QString picked = startTerminal("xfce4-terminal", {}, "xfce-primary");
    pickTop();
    EXPECT_TRUE(waitForLog("sent ⇧Insert to "));
    EXPECT_EQ(readWhenComplete(picked, kTerminalReads.size()), kTerminalReads);
}

TEST_F(PasteLoopTest, AFileManagersCopyPickedInPlainTextModeGoesBackAsFiles) {
    launch();
    const QByteArray uris = "file:///home/u/Annual%20Report%202024.pdf\r\nfile:///home/u/b.txt\r\n";
    const int before = captured();
    // As Nautilus and its kin offer a copied file: the URI list, their own target, the paths.
    QProcess* owner = startClient(
        peer("clipboard_peer"),
        {"text/uri-list=" + QString::fromUtf8(uris),
         "x-special/gnome-copied-files=copy\nfile:///home/u/Annual%20Report%202024.pdf\n"
         "file:///home/u/b.txt",
         "text/plain=/home/u/Annual Report 2024.pdf\n/home/u/b.txt"});
    ASSERT_TRUE(waitForOutput(owner, "owned"));
    ASSERT_TRUE(waitUntil([&] { return captured() > before; }));

    pickTop();
    ASSERT_TRUE(waitForLog("sent "));
    QByteArray targets;
    ASSERT_EQ(run("xclip", {"-selection", "clipboard", "-o", "-t", "TARGETS"}, &targets), 0);
    EXPECT_TRUE(targets.contains("text/uri-list")) << targets.constData();
    EXPECT_TRUE(targets.contains("x-special/gnome-copied-files")) << targets.constData();
    QByteArray offered;
    ASSERT_EQ(run("xclip", {"-selection", "clipboard", "-o", "-t", "text/uri-list"}, &offered), 0);
    EXPECT_EQ(offered, uris);
}

} // namespace
