// Text copied in real applications and picked again: what each owner offers (measured), what the
// history keeps, and what a terminal, a GTK entry and a Qt editor receive when the pick is pasted,
// compared with a paste straight from the owner.
#include "core/pasteboard_types.h"
#include "platform/linux/clipboard_targets.h"
#include "platform/x11/x11_connection.h"
#include "platform/x11/x11_pasteboard.h"

#include <QProcess>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <optional>

namespace varnet {
namespace {

namespace t = pasteboardType;

// Runs a client to its end while our own event loop keeps answering for the clipboard.
std::optional<QByteArray> run(const QString& program, const QStringList& arguments,
                              const QByteArray& input = {}) {
    QProcess process;
    process.start(program, arguments);
    if (!input.isNull()) {
        process.write(input);
        process.closeWriteChannel();
    }
    if (!QTest::qWaitFor([&] { return process.state() == QProcess::NotRunning; }, 10000)) {
        process.kill();
        process.waitForFinished(1000);
        return std::nullopt;
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return std::nullopt;
    return process.readAllStandardOutput();
}

std::optional<QByteArray> xclipOut(const QString& target) {
    return run("xclip", {"-selection", "clipboard", "-o", "-t", target});
}

// How each kind of application pastes text.
struct PasteTarget {
    const char* name;
    std::function<std::optional<QByteArray>()> paste;
};

const std::vector<PasteTarget>& pasteTargets() {
    static const std::vector<PasteTarget> targets = {
        // xterm (and every terminal built on Xt) asks for UTF8_STRING in a UTF-8 locale.
        {"xterm", [] { return xclipOut("UTF8_STRING"); }},
        // gtk_clipboard_request_text: text/plain;charset=utf-8 first, then UTF8_STRING.
        {"GTK entry",
         [] {
             return run("/usr/bin/python3", {GTK_CLIPBOARD, "paste"});
         }},
        // QClipboard::text(): UTF8_STRING first.
        {"Qt editor", [] { return run(CLIPBOARD_PASTE, {}); }},
    };
    return targets;
}

// One owner as measured: the targets it offers (protocol targets left out) in its order, the
// bytes of its text targets, and the text the history keeps of it.
struct Owner {
    const char* name;
    QString program;
    QStringList arguments;
    QByteArray input; // standard input, for xclip
    QStringList targets;
    std::map<QString, QByteArray> bytes;
    QByteArray stored;
    QByteArray storedHtml;
};

const QByteArray kLines = "fn main() {\n    run();\n}\n";
const QByteArray kCrlfLines = "fn main() {\r\n    run();\r\n}\r\n";
const QByteArray kHtml = "<pre>fn main() {\n    run();\n}\n</pre>";

std::string escaped(const QByteArray& bytes) {
    return QByteArray(bytes).replace('\r', "\\r").replace('\n', "\\n").toStdString();
}

std::vector<Owner> owners() {
    const QString gtk = QStringLiteral("/usr/bin/python3");
    const QString lines = QString::fromStdString(escaped(kLines));
    return {
        // gtk_clipboard_set_text, as Mousepad, gedit and every GTK 3 text widget copy: CRLF
        // under the MIME text targets, the widget's own text under the X ones.
        {"GTK 3",
         gtk,
         {GTK_CLIPBOARD, "own", lines},
         {},
         {"UTF8_STRING", "COMPOUND_TEXT", "TEXT", "STRING", "text/plain;charset=utf-8",
          "text/plain"},
         {{"UTF8_STRING", kLines},
          {"TEXT", kLines},
          {"STRING", kLines},
          {"text/plain;charset=utf-8", kCrlfLines},
          {"text/plain", kCrlfLines}},
         kLines,
         {}},
        // A GTK 3 application whose own text has CRLF line ends (a file from Windows): kept.
        {"GTK 3, CRLF text",
         gtk,
         {GTK_CLIPBOARD, "own", QString::fromStdString(escaped(kCrlfLines))},
         {},
         {"UTF8_STRING", "COMPOUND_TEXT", "TEXT", "STRING", "text/plain;charset=utf-8",
          "text/plain"},
         {{"UTF8_STRING", kCrlfLines},
          {"text/plain;charset=utf-8", kCrlfLines},
          {"text/plain", kCrlfLines}},
         kCrlfLines,
         {}},
        // QClipboard::setText: one set of bytes under every target.
        {"Qt 6",
         CLIPBOARD_PEER,
         {"text/plain=" + QString::fromUtf8(kLines)},
         {},
         {"text/plain", "UTF8_STRING", "STRING", "TEXT"},
         {{"text/plain", kLines}, {"UTF8_STRING", kLines}, {"STRING", kLines}, {"TEXT", kLines}},
         kLines,
         {}},
        {"xclip",
         "xclip",
         {"-selection", "clipboard", "-i"},
         kLines,
         {"UTF8_STRING"},
         {{"UTF8_STRING", kLines}},
         kLines,
         {}},
        // A browser built on GTK: the markup beside GTK's text targets.
        {"browser-like",
         gtk,
         {GTK_CLIPBOARD, "own", lines, "--html", QString::fromStdString(escaped(kHtml))},
         {},
         {"text/html", "UTF8_STRING", "COMPOUND_TEXT", "TEXT", "STRING", "text/plain;charset=utf-8",
          "text/plain"},
         {{"text/html", kHtml},
          {"UTF8_STRING", kLines},
          {"text/plain;charset=utf-8", kCrlfLines},
          {"text/plain", kCrlfLines}},
         kLines,
         kHtml},
        // The only text form is MIME text with CRLF line ends: kept as it is.
        {"CRLF only",
         "xclip",
         {"-selection", "clipboard", "-i", "-t", "text/plain"},
         kCrlfLines,
         {"text/plain"},
         {{"text/plain", kCrlfLines}},
         kCrlfLines,
         {}},
    };
}

QStringList offeredTargets() {
    static const QStringList protocol = {"TARGETS",        "TIMESTAMP", "MULTIPLE",
                                         "SAVE_TARGETS",   "DELETE",    "INSERT_SELECTION",
                                         "INSERT_PROPERTY"};
    QStringList offered;
    const auto listed = xclipOut("TARGETS");
    if (!listed)
        return offered;
    for (const QByteArray& line : listed->split('\n'))
        if (!line.isEmpty() && !protocol.contains(QString::fromLatin1(line)))
            offered << QString::fromLatin1(line);
    return offered;
}

TEST(PasteBackOwnersTest, APickPastesAsTheOwnerDidAndKeepsTheApplicationsLineEnds) {
    X11Pasteboard pasteboard(X11Connection::fromApplication());
    for (const Owner& owner : owners()) {
        SCOPED_TRACE(owner.name);
        const long long before = pasteboard.changeCount();
        QProcess process;
        process.start(owner.program, owner.arguments);
        if (!owner.input.isNull()) {
            process.write(owner.input);
            process.closeWriteChannel();
        }
        // xclip leaves a child behind to serve the selection; the peers say when they own it.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                return owner.program == "xclip" ? process.state() == QProcess::NotRunning
                                                : process.canReadLine();
            },
            10000));
        ASSERT_TRUE(QTest::qWaitFor([&] { return pasteboard.changeCount() > before; }, 10000));
        // The reader may still be fetching the bytes of this owner.
        QTest::qWaitFor([&] { return pasteboard.data(t::string).has_value(); }, 5000);

        // What the owner offers, as measured.
        EXPECT_EQ(offeredTargets(), owner.targets);
        for (const auto& [target, bytes] : owner.bytes)
            EXPECT_EQ(xclipOut(target), std::optional(bytes)) << target.toStdString();
        std::map<std::string, std::optional<QByteArray>> direct;
        for (const PasteTarget& target : pasteTargets())
            direct[target.name] = target.paste();

        // The application's own text is what the history keeps.
        EXPECT_EQ(pasteboard.data(t::string), std::optional(owner.stored))
            << escaped(pasteboard.data(t::string).value_or("(none)"));
        if (!owner.storedHtml.isNull())
            EXPECT_EQ(pasteboard.data(t::html), std::optional(owner.storedHtml));

        // Picked again, with every representation the history kept.
        std::vector<Pasteboard::Representation> item;
        for (const QString& type : pasteboard.types())
            if (const auto bytes = pasteboard.data(type))
                item.emplace_back(type, *bytes);
        pasteboard.writeItem(item);
        for (const PasteTarget& target : pasteTargets()) {
            const std::optional<QByteArray> picked = target.paste();
            ASSERT_TRUE(direct[target.name].has_value()) << target.name << " got nothing direct";
            EXPECT_EQ(picked, direct[target.name])
                << target.name << ": direct " << escaped(*direct[target.name]) << ", picked "
                << escaped(picked.value_or("(nothing)"));
        }
        process.kill();
        process.waitForFinished(3000);
    }
}

} // namespace
} // namespace varnet
