// The command line's verbs end to end: the real binary against a history made by the real
// store, with and without the running application, on a private session bus.
#include "cli/cli_fixture.h"
#include "core/pasteboard_types.h"
#include "storage/database_connection.h"
#include "storage/instance_lock.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <atomic>

namespace varnet::test {

namespace {

// A 4×3 red image encoded as PNG in memory; the size matches the image(…, 4, 3) snapshots built
// from it.
QByteArray pngBytes() {
    QImage image(4, 3, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// SHA-256 of the file's bytes; a file that cannot be opened hashes as empty bytes.
QByteArray fileDigest(const QString& path) {
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

} // namespace

class VerbsTest : public CliTest {
protected:
    // Every listed item, parsed back from --json.
    std::vector<QJsonObject> listed(const QStringList& extra = {}) {
        // With --json the list prints one JSON object per line. The final newline leaves an empty
        // piece at the end, which is skipped.
        const Result result = varnet(QStringList{"list", "--json"} + extra);
        EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
        std::vector<QJsonObject> items;
        for (const QByteArray& line : result.out.split('\n')) {
            if (line.isEmpty())
                continue;
            QJsonParseError error;
            const QJsonDocument document = QJsonDocument::fromJson(line, &error);
            // A line that fails to parse is reported and still added, as an empty object, so
            // positions keep matching the printed lines.
            EXPECT_EQ(error.error, QJsonParseError::NoError) << line.toStdString();
            items.push_back(document.object());
        }
        return items;
    }
    // Ids come out in listing order; an item without an id reads as 0.
    std::vector<int64_t> listedIds(const QStringList& extra = {}) {
        std::vector<int64_t> ids;
        for (const QJsonObject& item : listed(extra))
            ids.push_back(item.value("id").toInteger());
        return ids;
    }
};

TEST_F(VerbsTest, ListAndSearchReadTheHistoryInPanelOrderWithoutTheApplication) {
    // The last snapshot is the newest, so "cherry tart" (ids[3]) is the newest item and "apple pie
    // recipe" (ids[0]) the oldest.
    const auto ids = prepareHistory({text("apple pie recipe"), image(pngBytes(), 4, 3),
                                     text("banana bread\nsecond line"), text("cherry tart")});
    ASSERT_EQ(varnet({"pin", QString::number(ids[0])}).exitCode, 0);

    // Pinned first, then newest first.
    EXPECT_EQ(listedIds(), (std::vector<int64_t>{ids[0], ids[3], ids[2], ids[1]}));
    // The limit cuts the same order after its first two items: the pinned one, then the newest.
    EXPECT_EQ(listedIds({"--limit", "2"}), (std::vector<int64_t>{ids[0], ids[3]}));

    // In listing order, index 2 is the two-line banana text and index 3 is the oldest unpinned
    // item, the image.
    const auto items = listed();
    EXPECT_TRUE(items[0].value("pinned").toBool());
    EXPECT_EQ(items[0].value("kind").toString(), "text");
    EXPECT_EQ(items[2].value("preview").toString(), "banana bread\nsecond line");
    EXPECT_EQ(items[3].value("kind").toString(), "image");
    EXPECT_EQ(items[3].value("type").toString(), "public.png");
    EXPECT_EQ(items[3].value("width").toInteger(), 4);

    // The process's output goes to a pipe, so this is the plain line format, in which "*" marks
    // the pinned item.
    const Result terminal = varnet({"list"});
    const QList<QByteArray> lines = terminal.out.trimmed().split('\n');
    ASSERT_EQ(lines.size(), 4);
    EXPECT_TRUE(lines[0].contains("apple pie recipe"));
    EXPECT_TRUE(lines[0].contains("*"));
    // One line per item: the text's own line break is a space.
    EXPECT_TRUE(lines[2].contains("banana bread second line"));
    EXPECT_TRUE(lines[3].contains("Image 4×3"));

    // A word prefix is enough: "bana" finds "banana bread" and nothing else.
    const Result found = varnet({"search", "bana", "--json"});
    EXPECT_EQ(found.exitCode, 0);
    EXPECT_TRUE(found.out.contains("banana bread"));
    EXPECT_FALSE(found.out.contains("cherry"));
    // Words after the verb are one query.
    EXPECT_TRUE(varnet({"search", "cherry", "tart"}).out.contains("cherry tart"));
}

TEST_F(VerbsTest, FileItemsAreListedAndFoundByTheirFilesNames) {
    PasteboardSnapshot files;
    // One item holding three file URLs separated by CRLF; its name keeps a percent-encoded space.
    files.assets = {{pasteboardType::fileURL,
                     "file:///home/ann/Documents/Annual%20Report%202024.pdf\r\n"
                     "file:///home/ann/Documents/minutes.txt\r\n"
                     "file:///home/ann/Documents/budget.ods\r\n"}};
    // The snapshot is built by hand here, so its capture time is set here too.
    files.capturedAt = QDateTime::currentDateTimeUtc();
    const auto ids = prepareHistory({files, text("not a file")});

    const QList<QByteArray> lines = varnet({"list"}).out.trimmed().split('\n');
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[1].contains("file"));
    // The preview is the first file's decoded name plus a count of the rest: 3 files give "and 2
    // more".
    EXPECT_TRUE(lines[1].endsWith("Annual Report 2024.pdf and 2 more")) << lines[1].toStdString();
    EXPECT_EQ(listed()[1].value("preview").toString(), "Annual Report 2024.pdf and 2 more");
    // Any file's name matches, including two words that occur in one name ("annual 2024").
    for (const QString query : {"budget", "minutes.txt", "annual 2024"}) {
        const Result found = varnet({"search", query});
        EXPECT_EQ(found.exitCode, 0);
        EXPECT_TRUE(found.out.contains("Annual Report 2024.pdf and 2 more"))
            << query.toStdString() << ": " << found.out.toStdString();
        EXPECT_FALSE(found.out.contains("not a file"));
    }
    // With limit 1 only the newest item, the plain text, is listed.
    EXPECT_EQ(listedIds({"--limit", "1"}), (std::vector<int64_t>{ids[1]}));
}

TEST_F(VerbsTest, TerminalEscapesInCopiedTextDoNotReachTheTerminal) {
    // An OSC sequence that sets the window title, followed by SGR colour sequences.
    const QString hostile = QStringLiteral("\x1b]0;owned\x07title \x1b[31mred\x1b[0m");
    prepareHistory({text(hostile)});
    const Result terminal = varnet({"list"});
    // Neither ESC nor BEL reaches the human listing, but the readable words do.
    EXPECT_FALSE(terminal.out.contains('\x1b'));
    EXPECT_FALSE(terminal.out.contains('\x07'));
    EXPECT_TRUE(terminal.out.contains("title")) << terminal.out.toStdString();
    // Programs get the text as it was, escaped by JSON.
    EXPECT_EQ(listed()[0].value("preview").toString(), hostile);
}

// Each query uses quoting, operators, a column filter or SQL-looking text. Each must be taken as
// plain text: exit 0 with nothing on standard error.
TEST_F(VerbsTest, QueriesWithSearchSyntaxAreOnlyText) {
    prepareHistory({text("say \"hello\" NEAR me - or * not"), text("plain")});
    for (const QString query : {"\"", "hello\"", "*", "NEAR(", "NEAR", "-", "-plain", "a OR", "(",
                                "col:x", "^", "AND", "'; DROP TABLE item; --"}) {
        // "--" ends the options, so queries such as "-plain" and "-" reach the search as words.
        const Result result = varnet({"search", "--", query});
        EXPECT_EQ(result.exitCode, 0) << query.toStdString() << ": " << result.err.toStdString();
        EXPECT_TRUE(result.err.isEmpty()) << query.toStdString();
    }
    // A quoted query still finds the stored text with the literal quotes in it.
    EXPECT_TRUE(varnet({"search", "--", "\"hello\""}).out.contains("say"));
    // Both items are still there after the query that looks like DROP TABLE.
    EXPECT_EQ(listedIds().size(), 2u);
}

TEST_F(VerbsTest, GetWritesTheStoredBytes) {
    const QByteArray png = pngBytes();
    const auto ids = prepareHistory({text("some text"), image(png, 4, 3)});
    // Without --type, get writes the image item's stored PNG byte for byte.
    const Result image = varnet({"get", QString::number(ids[1])});
    EXPECT_EQ(image.exitCode, 0);
    EXPECT_EQ(image.out, png);
    EXPECT_EQ(varnet({"get", QString::number(ids[0]), "--type", "public.utf8-plain-text"}).out,
              "some text");

    // Asking for a type the item lacks is an error, and nothing is written to standard output.
    const Result wrongType = varnet({"get", QString::number(ids[0]), "--type", "public.png"});
    EXPECT_EQ(wrongType.exitCode, 1);
    EXPECT_TRUE(wrongType.err.contains("has no public.png")) << wrongType.err.toStdString();
    EXPECT_TRUE(wrongType.out.isEmpty());
    const Result missing = varnet({"get", "424242"});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_EQ(missing.err, "varnet: no item 424242\n");
}

TEST_F(VerbsTest, GetOnATerminalRefusesWhatIsNotTextAndShowsTheControlsOfText) {
    // An image whose metadata writes the clipboard (OSC 52), sets the title and clears the
    // screen when it reaches a terminal; a text doing the same with a C1 introducer too.
    const QByteArray escapes = "\x1b]52;c;b3duZWQ=\x07\x1b]0;owned\x07\x1b[2J";
    QImage picture(4, 3, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    picture.setText(QStringLiteral("Comment"), QString::fromLatin1(escapes));
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    // The escapes must appear raw in the encoded PNG, or the refusal below would prove nothing.
    ASSERT_TRUE(png.contains(escapes));
    // Tab, LF and CRLF, the escapes above, a C1 CSI (U+009B), and a non-ASCII character that must
    // pass unchanged.
    const QString hostile = QStringLiteral("tab\there\nline two\r\n") +
                            QString::fromLatin1(escapes) + QStringLiteral("red") + QChar(0x9b) +
                            QStringLiteral("1m ✂ end");
    const auto ids = prepareHistory({image(png, 4, 3), text(hostile)});
    const QString image = QString::number(ids[0]);
    const QString textId = QString::number(ids[1]);

    // On a terminal, get refuses bytes that are not text. It suggests redirecting into a file or
    // using --force, and writes nothing.
    const Result refused = varnetOnTerminal({"get", image});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_TRUE(refused.out.isEmpty()) << refused.out.toStdString();
    EXPECT_TRUE(refused.err.contains("> file")) << refused.err.toStdString();
    EXPECT_TRUE(refused.err.contains("--force")) << refused.err.toStdString();
    const Result forced = varnetOnTerminal({"get", image, "--force"});
    EXPECT_EQ(forced.exitCode, 0);
    EXPECT_EQ(forced.out, png);

    // Tab and line breaks stay; every other control character shows as U+FFFD.
    const Result shown = varnetOnTerminal({"get", textId});
    EXPECT_EQ(shown.exitCode, 0) << shown.err.toStdString();
    // Traced through the text: each ESC, each BEL and the U+009B become U+FFFD. The tab, the line
    // breaks, the printable rest and "✂" stay.
    EXPECT_EQ(QString::fromUtf8(shown.out),
              QStringLiteral("tab\there\nline two\r\n\ufffd]52;c;b3duZWQ=\ufffd\ufffd]0;owned"
                             "\ufffd\ufffd[2Jred\ufffd1m ✂ end"));

    // Into a pipe or a file everything goes as it is stored.
    EXPECT_EQ(varnet({"get", image}).out, png);
    EXPECT_EQ(varnet({"get", textId}).out, hostile.toUtf8());
}

TEST_F(VerbsTest, NoHistoryYetIsAnEmptyHistoryAndNothingIsCreated) {
    // No history exists yet: reading commands behave as on an empty history.
    const Result list = varnet({"list"});
    EXPECT_EQ(list.exitCode, 0);
    EXPECT_TRUE(list.out.isEmpty());
    EXPECT_EQ(varnet({"search", "x", "--json"}).exitCode, 0);
    // Commands that name an item fail with status 1 because no item exists.
    EXPECT_EQ(varnet({"get", "1"}).exitCode, 1);
    const Result pin = varnet({"pin", "1"});
    EXPECT_EQ(pin.exitCode, 1);
    EXPECT_EQ(pin.err, "varnet: no item 1\n");
    // clear on nothing succeeds.
    EXPECT_EQ(varnet({"clear", "--yes"}).exitCode, 0);
    // None of these commands created the support directory.
    EXPECT_FALSE(QFile::exists(supportDirectory()));
}

// The program alone, without the application's module (a broken installation): the commands
// still work, for they load nothing of the application, and a plain start says what is missing.
TEST_F(VerbsTest, CommandsNeedNothingOfTheApplicationAndAPlainStartSaysWhatIsMissing) {
    prepareHistory({text("kept in the history")});
    // A temporary installation containing only a copy of the binary, without the application's
    // module beside it.
    QTemporaryDir install;
    ASSERT_TRUE(QDir().mkpath(install.filePath("bin")));
    const QString program = install.filePath("bin/varnet");
    ASSERT_TRUE(QFile::copy(QStringLiteral(VARNET_BINARY), program));
    QFile::setPermissions(program, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    // Returns the exit code, or -1 on timeout. out and err are written only when the process
    // finished.
    const auto run = [&](const QStringList& arguments, QByteArray* out, QByteArray* err) {
        QProcess process;
        process.setProcessEnvironment(environment());
        process.start(program, arguments);
        if (!process.waitForFinished(20000))
            return -1;
        *out = process.readAllStandardOutput();
        *err = process.readAllStandardError();
        return process.exitCode();
    };
    QByteArray out, err;
    EXPECT_EQ(run({"list"}, &out, &err), 0) << err.toStdString();
    EXPECT_TRUE(out.contains("kept in the history")) << out.toStdString();
    // A start without arguments must load the application, so it fails with status 1 and names the
    // missing module's file.
    EXPECT_EQ(run({}, &out, &err), 1);
    EXPECT_TRUE(err.startsWith("varnet: cannot load the application: ")) << err.toStdString();
    EXPECT_TRUE(err.contains("varnet-application.so")) << err.toStdString();
    // The fixture's own binary, in its real installation, still works after the copy was run.
    EXPECT_EQ(varnet({"list"}).exitCode, 0);
}

TEST_F(VerbsTest, WordsThatMakeNoCommandAreUsageErrors) {
    // Each of these word lists must end with status 2, a message prefixed "varnet: " on standard
    // error, and nothing on standard output.
    const std::vector<QStringList> cases{
        {"frobnicate"},
        {"pin"},
        {"pin", "abc"},
        {"pin", "-3"},
        {"pin", "1", "2"},
        {"delete", "1.5"},
        {"list", "--limit"},
        {"list", "--limit", "-1"},
        {"list", "--limit", "x"},
        {"list", "extra"},
        {"search"},
        {"get", "1", "--json"},
        {"get", "1", "--type"},
        {"clear", "--force"},
        {"toggle", "now"},
        {"--verbose"},
    };
    for (const QStringList& words : cases) {
        const Result result = varnet(words);
        EXPECT_EQ(result.exitCode, 2) << words.join(' ').toStdString();
        EXPECT_TRUE(result.err.startsWith("varnet: ")) << words.join(' ').toStdString();
        EXPECT_TRUE(result.out.isEmpty());
    }
    // --help and --version are not usage errors: they exit 0 and print to standard output.
    const Result help = varnet({"--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_TRUE(help.out.startsWith("Usage: varnet"));
    const Result version = varnet({"--version"});
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.out, "varnet " VARNET_VERSION "\n");
}

TEST_F(VerbsTest, UnreadableHistoryIsAClearErrorAndStaysUntouched) {
    prepareHistory({text("precious")});
    {
        // A history from a newer version: its ledger names a change this one does not know.
        DatabaseConnection db(databasePath());
        // An applied-migration entry this build does not know makes the history count as written
        // by a newer version.
        db.execute("INSERT INTO appliedMigration (identifier) VALUES ('v99-from-the-future')");
    }
    // Both read-only commands must refuse, and the database file's bytes must stay the same.
    const QByteArray before = fileDigest(databasePath());
    for (const QStringList& words : {QStringList{"list"}, QStringList{"get", "1"}}) {
        const Result result = varnet(words);
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_TRUE(result.err.contains("newer version")) << result.err.toStdString();
    }
    EXPECT_EQ(fileDigest(databasePath()), before);

    // The side files are removed so that only the overwritten main file remains to be opened.
    QFile::remove(databasePath() + "-wal");
    QFile::remove(databasePath() + "-shm");
    {
        QFile file(databasePath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // 8192 bytes of 'x' carry no SQLite header, so opening them reports "not a database".
        file.write(QByteArray(8192, 'x'));
    }
    const Result corrupt = varnet({"list"});
    EXPECT_EQ(corrupt.exitCode, 1);
    EXPECT_TRUE(corrupt.err.contains("not a database")) << corrupt.err.toStdString();
    // The failed open must not have rewritten the garbage file.
    EXPECT_EQ(fileDigest(databasePath()),
              QCryptographicHash::hash(QByteArray(8192, 'x'), QCryptographicHash::Sha256));
}

TEST_F(VerbsTest, ChangesWithoutTheApplicationHoldTheLockThemselves) {
    // No application runs, so each change opens the history and takes the lock itself.
    const auto ids = prepareHistory({text("one"), text("two"), text("three")});
    EXPECT_EQ(varnet({"pin", QString::number(ids[0])}).exitCode, 0);
    EXPECT_EQ(varnet({"delete", QString::number(ids[1])}).exitCode, 0);
    // After pinning ids[0] and deleting ids[1], the pinned ids[0] comes first and ids[2] after it.
    EXPECT_EQ(listedIds(), (std::vector<int64_t>{ids[0], ids[2]}));
    EXPECT_EQ(varnet({"unpin", QString::number(ids[0])}).exitCode, 0);
    // Unpinned, ids[0] falls back behind the newer ids[2].
    EXPECT_EQ(listedIds(), (std::vector<int64_t>{ids[2], ids[0]}));
    const Result missing = varnet({"delete", "999"});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_EQ(missing.err, "varnet: no item 999\n");

    // clear asks on a terminal; elsewhere it needs --yes and deletes nothing without it.
    EXPECT_EQ(varnet({"clear"}).exitCode, 2);
    EXPECT_EQ(listedIds().size(), 2u);
    EXPECT_EQ(varnet({"pin", QString::number(ids[2])}).exitCode, 0);
    EXPECT_EQ(varnet({"clear", "--yes"}).exitCode, 0);
    // clear keeps pinned items, so only the pinned ids[2] remains.
    EXPECT_EQ(listedIds(), (std::vector<int64_t>{ids[2]}));

    // The panel and the clipboard need the running application.
    const Result toggle = varnet({"toggle"});
    EXPECT_EQ(toggle.exitCode, 1);
    EXPECT_TRUE(toggle.err.contains("not running")) << toggle.err.toStdString();
    EXPECT_EQ(varnet({"copy", QString::number(ids[2])}).exitCode, 1);
    QProcessEnvironment noBus;
    noBus.insert("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus");
    // With a bus address that leads nowhere, commands that need the application report that no
    // session bus is reachable.
    const Result withoutBus = varnet({"show"}, {}, noBus);
    EXPECT_EQ(withoutBus.exitCode, 1);
    EXPECT_TRUE(withoutBus.err.contains("no session bus")) << withoutBus.err.toStdString();
}

TEST_F(VerbsTest, CommandsWriteOnlyTheirOwnMessagesToStandardError) {
    const struct {
        const char* name;
        bool history;
        QStringList arguments;
        QByteArray err;
    } cases[] = {
        // A history made for the change: the store lays out its tables and says so in its log.
        {"fresh history", false, {"pin", "1"}, "varnet: no item 1\n"},
        {"delete", true, {"delete", "2"}, ""},
        {"clear", true, {"clear", "--yes"}, ""},
        {"list", true, {"list"}, ""},
        {"get", true, {"get", "1"}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case starts from no history at all.
        QDir(supportDirectory()).removeRecursively();
        if (c.history)
            prepareHistory({text("one"), image(pngBytes(), 4, 3), text("three")});
        else
            QDir().mkpath(supportDirectory());
        const Result result = varnet(c.arguments);
        EXPECT_EQ(result.err.toStdString(), c.err.toStdString());
    }
}

// The running application's name on the bus without its object: what a caller meets while the
// application starts (the name taken, the object not yet published) or quits (the object gone,
// the name not yet). Every call is answered as the bus library answers one for a missing object,
// and counted.
class ObjectNotThere : public QDBusVirtualObject {
public:
    // Atomic so the test's waiting loop can read the count while calls arrive.
    std::atomic<int> calls = 0;
    // Returning true marks the message as handled, so the bus library adds no reply of its own.
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        QDBusConnection(connection)
            .send(message.createErrorReply(
                QDBusError::UnknownObject,
                QStringLiteral("No such object path '%1'").arg(message.path())));
        ++calls;
        return true;
    }
    QString introspect(const QString&) const override { return {}; }
};

// The application's interface once it is published: records the pins it is asked for.
class StartedPanel : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.varnet.Varnet")
public:
    explicit StartedPanel(QObject* parent) : QDBusAbstractAdaptor(parent) {}
    QList<QPair<qlonglong, bool>> pins;
public slots:
    // Each call is recorded in arrival order as (id, pinned).
    void Pin(qlonglong id, bool pinned) { pins << qMakePair(id, pinned); }
};

// Two rounds. In the quitting round the name and the lock go away, and pin must change the history
// itself. In the starting round the real object appears, and pin must go through it.
TEST_F(VerbsTest, AChangeRacingTheApplicationsStartOrQuitWaitsForItToSettle) {
    for (const bool quitting : {true, false}) {
        SCOPED_TRACE(quitting ? "quitting" : "starting");
        QDir(supportDirectory()).removeRecursively();
        const auto ids = prepareHistory({text("one"), text("two")});
        // A distinct connection name per round, so the first round's connection is not reused.
        const QString name = QStringLiteral("racing-%1").arg(quitting);
        QDBusConnection bus =
            QDBusConnection::connectToBus(environment().value("DBUS_SESSION_BUS_ADDRESS"), name);
        ASSERT_TRUE(bus.isConnected());
        // As the application holds them: the history's lock and the name.
        std::unique_ptr<InstanceLock> lock = InstanceLock::tryAcquire(supportDirectory());
        ASSERT_TRUE(lock);
        ObjectNotThere absent;
        ASSERT_TRUE(bus.registerVirtualObject("/org/varnet/Varnet", &absent));
        ASSERT_TRUE(bus.registerService("org.varnet.Varnet"));

        QProcess pin;
        pin.setProcessEnvironment(environment());
        pin.start(QStringLiteral(VARNET_BINARY), {"pin", QString::number(ids[0])});
        // pin has met the missing object at least once, or ended early.
        ASSERT_TRUE(
            waitUntil([&] { return absent.calls > 0 || pin.state() == QProcess::NotRunning; }));
        QObject application;
        // The adaptor is made in both rounds but exported only in the starting round, where its
        // pins are checked.
        auto* panel = new StartedPanel(&application);
        if (quitting) {
            // The application ends: its name and its lock go.
            bus.unregisterService("org.varnet.Varnet");
            bus.unregisterObject("/org/varnet/Varnet");
            // Releasing the lock after the name leaves pin nobody to ask and a free lock to take.
            lock.reset();
        } else {
            // The application is up: its object answers now.
            bus.unregisterObject("/org/varnet/Varnet");
            // ExportAdaptors publishes StartedPanel's Pin slot under the object path.
            ASSERT_TRUE(bus.registerObject("/org/varnet/Varnet", &application,
                                           QDBusConnection::ExportAdaptors));
        }
        ASSERT_TRUE(waitUntil([&] { return pin.state() == QProcess::NotRunning; }));
        EXPECT_EQ(pin.exitCode(), 0) << pin.readAllStandardError().toStdString();
        if (quitting) {
            // With nobody left to ask, the command changed the history itself.
            EXPECT_TRUE(panel->pins.isEmpty());
            // The local change pinned the item, so it is listed first.
            EXPECT_TRUE(listed().front().value("pinned").toBool());
        } else {
            // Exactly one Pin call, with the item's id and true, reached the object.
            EXPECT_EQ(panel->pins, (QList<QPair<qlonglong, bool>>{{ids[0], true}}));
        }
        // Both registrations are undone so the next round can make them again on a new connection.
        bus.unregisterObject("/org/varnet/Varnet");
        bus.unregisterService("org.varnet.Varnet");
        QDBusConnection::disconnectFromBus(name);
    }
}

TEST_F(VerbsTest, BusMethodsRefuseCallsWithOtherArguments) {
    const auto ids = prepareHistory({text("one"), text("two"), text("three")});
    startApp();
    QDBusConnection bus = QDBusConnection::connectToBus(
        environment().value("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("signatures"));
    ASSERT_TRUE(bus.isConnected());
    const auto call = [&](const QString& method, const QVariantList& arguments) {
        QDBusMessage message = QDBusMessage::createMethodCall(
            "org.varnet.Varnet", "/org/varnet/Varnet", "org.varnet.Varnet", method);
        message.setArguments(arguments);
        // A blocking call with a 20000 ms timeout; a wrong signature comes back as an error
        // message.
        return bus.call(message, QDBus::Block, 20000);
    };
    const struct {
        const char* method;
        QVariantList arguments;
    } cases[] = {
        {"Clear", {QStringLiteral("everything")}},
        {"Clear", {qlonglong(ids[0])}},
        {"Pin", {qlonglong(ids[0]), true, QStringLiteral("extra")}},
        {"Delete", {qlonglong(ids[1]), qlonglong(ids[2])}},
        {"Copy", {qlonglong(ids[2]), true}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(call(c.method, c.arguments).type(), QDBusMessage::ErrorMessage) << c.method;
    // A boolean where Clear takes no arguments is refused with the bus's standard InvalidArgs
    // error.
    EXPECT_EQ(call("Clear", {true}).errorName(), "org.freedesktop.DBus.Error.InvalidArgs");
    // Nothing was changed by any of them; the right arguments still work.
    EXPECT_EQ(listedIds(), (std::vector<int64_t>{ids[2], ids[1], ids[0]}));
    // ids[0], the oldest, is last and still unpinned after the refused Pin calls.
    EXPECT_FALSE(listed().back().value("pinned").toBool());
    // Pin with (int64, bool) and Clear with no arguments are the accepted forms.
    EXPECT_EQ(call("Pin", {qlonglong(ids[0]), true}).type(), QDBusMessage::ReplyMessage);
    EXPECT_EQ(call("Clear", {}).type(), QDBusMessage::ReplyMessage);
    // Clear kept only the item just pinned.
    EXPECT_EQ(listedIds(), (std::vector<int64_t>{ids[0]}));
    QDBusConnection::disconnectFromBus(QStringLiteral("signatures"));
}

TEST_F(VerbsTest, ChangesGoThroughTheRunningApplication) {
    const auto ids = prepareHistory({text("one"), text("two"), text("three"), text("four")});
    startApp();

    // The application announces every change of the history on the bus.
    QDBusConnection bus = QDBusConnection::connectToBus(
        environment().value("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("verbs-test"));
    ASSERT_TRUE(bus.isConnected());
    SignalCounter changes;
    // An empty service name matches HistoryChanged from any sender on that path and interface.
    ASSERT_TRUE(bus.connect(QString(), "/org/varnet/Varnet", "org.varnet.Varnet", "HistoryChanged",
                            &changes, SLOT(count())));

    for (const char* verb : {"toggle", "show", "hide"})
        EXPECT_EQ(varnet({verb}).exitCode, 0) << verb;
    // The desktop entry's action, as a desktop runs it; an unknown one is refused.
    const auto action = [&](const QString& name) {
        QDBusMessage call =
            QDBusMessage::createMethodCall("org.varnet.Varnet", "/org/varnet/Varnet",
                                           "org.freedesktop.Application", "ActivateAction");
        // The argument list of ActivateAction: action name, parameters, platform data.
        call.setArguments({name, QVariantList(), QVariantMap()});
        return bus.call(call, QDBus::Block, 20000);
    };
    EXPECT_EQ(action("show").type(), QDBusMessage::ReplyMessage);
    EXPECT_EQ(action("launch-rockets").type(), QDBusMessage::ErrorMessage);
    EXPECT_TRUE(
        waitUntil([&] { return appLog().contains("action show activated over the session bus"); }));

    // With the application running, these changes go through it. The resulting order is the same
    // as when a command changes the history itself.
    EXPECT_EQ(varnet({"pin", QString::number(ids[0])}).exitCode, 0);
    EXPECT_EQ(varnet({"delete", QString::number(ids[1])}).exitCode, 0);
    EXPECT_EQ(listedIds(), (std::vector<int64_t>{ids[0], ids[3], ids[2]}));
    EXPECT_TRUE(waitUntil([&] { return changes.seen > 0; }));
    const Result missing = varnet({"unpin", "999"});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_EQ(missing.err.toStdString(), "varnet: no item 999\n");

    // A copy goes on the clipboard and moves the item up, as a pick does.
    EXPECT_EQ(varnet({"copy", QString::number(ids[2])}).exitCode, 0);
    // Copying ids[2] moves it above ids[3], behind the pinned item.
    EXPECT_EQ(listedIds(), (std::vector<int64_t>{ids[0], ids[2], ids[3]}));
    EXPECT_EQ(varnet({"copy", "999"}).err, "varnet: no item 999\n");
    // A paste is a pick: on the clipboard, then the keystroke (none here without a display).
    EXPECT_EQ(varnet({"paste", QString::number(ids[3])}).exitCode, 0);
    // Pasting ids[3] moves it back to the top of the unpinned items.
    EXPECT_EQ(listedIds(), (std::vector<int64_t>{ids[0], ids[3], ids[2]}));
    EXPECT_EQ(varnet({"paste", "999"}).exitCode, 1);

    EXPECT_EQ(varnet({"clear", "--yes"}).exitCode, 0);
    // clear through the application also keeps the pinned item.
    EXPECT_EQ(listedIds(), (std::vector<int64_t>{ids[0]}));
    EXPECT_TRUE(appLog().contains("session bus name org.varnet.Varnet taken"));
}

TEST_F(VerbsTest, CopyPutsTheItemOnTheClipboardOfTheDisplay) {
    // Called before startApp so that the application starts on the virtual display.
    useVirtualDisplay();
    const QByteArray png = pngBytes();
    const auto ids = prepareHistory({text("from the history"), image(png, 4, 3)});
    startApp();
    // Reads the display's clipboard with xclip; "-t image/png" asks for that target instead of
    // text.
    const auto clipboard = [&](const QStringList& extra) {
        QProcess xclip;
        xclip.setProcessEnvironment(environment());
        xclip.start("xclip", QStringList{"-selection", "clipboard", "-o"} + extra);
        xclip.waitForFinished(10000);
        return xclip.readAllStandardOutput();
    };

    ASSERT_EQ(varnet({"copy", QString::number(ids[1])}).exitCode, 0);
    EXPECT_EQ(clipboard({"-t", "image/png"}), png);
    ASSERT_EQ(varnet({"copy", QString::number(ids[0])}).exitCode, 0);
    EXPECT_EQ(clipboard({}), "from the history");
    // The older item copied last is at the top now, as after a pick, and nothing was added.
    EXPECT_EQ(listedIds(), (std::vector<int64_t>{ids[0], ids[1]}));
}

TEST_F(VerbsTest, ClosedPipeEndsTheListQuietly) {
    std::vector<PasteboardSnapshot> many;
    // Enough lines that varnet is still writing when head has read one and closed the pipe.
    for (int i = 0; i < 2000; ++i)
        many.push_back(
            text(QStringLiteral("item number %1 with some words to fill the line").arg(i)));
    prepareHistory(many);
    QProcess shell;
    shell.setProcessEnvironment(environment());
    // PIPESTATUS[0] is varnet's own status in the pipeline. It must be 0, with nothing on standard
    // error, after its output was cut off.
    shell.start("bash", {"-c", QStringLiteral("'%1' list | head -1 >/dev/null; "
                                              "echo \"status ${PIPESTATUS[0]}\"")
                                   .arg(VARNET_BINARY)});
    ASSERT_TRUE(shell.waitForFinished(60000));
    EXPECT_EQ(shell.readAllStandardOutput().trimmed(), "status 0");
    EXPECT_TRUE(shell.readAllStandardError().isEmpty());
}

// What an application started before `varnet toggle` used its action answers: the plain
// Toggle call, and only the desktop entry's action.
class EarlierApplication : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Application")
public:
    explicit EarlierApplication(QObject* parent) : QDBusAbstractAdaptor(parent) {}
public slots:
    void ActivateAction(const QString& name, const QVariantList&, const QVariantMap&,
                        const QDBusMessage& message) {
        // Returning directly sends an empty reply, so "show" succeeds.
        if (name == "show")
            return;
        // The delayed reply stops the automatic empty reply, so only the error below goes back, on
        // the "earlier" connection.
        message.setDelayedReply(true);
        QDBusConnection(QStringLiteral("earlier"))
            .send(message.createErrorReply("org.freedesktop.DBus.Error.InvalidArgs", "no action"));
    }
};

class EarlierPanel : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.varnet.Varnet")
public:
    explicit EarlierPanel(QObject* parent) : QDBusAbstractAdaptor(parent) {}
    int toggles = 0;
public slots:
    // Counts the plain Toggle calls.
    void Toggle() { ++toggles; }
};

TEST_F(VerbsTest, ToggleStillReachesAnApplicationFromBeforeItsAction) {
    QDBusConnection bus = QDBusConnection::connectToBus(
        environment().value("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("earlier"));
    ASSERT_TRUE(bus.isConnected());
    QObject application;
    // The adaptors are owned by application, and registerObject exports both interfaces under one
    // path.
    new EarlierApplication(&application);
    auto* panel = new EarlierPanel(&application);
    ASSERT_TRUE(
        bus.registerObject("/org/varnet/Varnet", &application, QDBusConnection::ExportAdaptors));
    ASSERT_TRUE(bus.registerService("org.varnet.Varnet"));

    QProcess toggle;
    toggle.setProcessEnvironment(environment());
    toggle.start(QStringLiteral(VARNET_BINARY), {"toggle"});
    // The earlier application refuses the action toggle would use, so toggle must fall back to the
    // plain Toggle call and still exit 0.
    ASSERT_TRUE(waitUntil([&] { return toggle.state() == QProcess::NotRunning; }));
    EXPECT_EQ(toggle.exitCode(), 0) << toggle.readAllStandardError().toStdString();
    // Exactly one Toggle reached the panel.
    EXPECT_EQ(panel->toggles, 1);
    bus.unregisterService("org.varnet.Varnet");
    QDBusConnection::disconnectFromBus(QStringLiteral("earlier"));
}

} // namespace varnet::test

#include "verbs_test.moc"
