/*
 * Turns a pending crash record written by the crash handler back into a JSON crash document.
 * toPayload reads the header, the key lines and the frame addresses. It then parses the memory map
 * after "maps" and resolves each frame to the mapping containing it, giving a module file name and
 * an offset in that file. A record with a wrong first line, no positive signal or an impossible
 * time yields nothing.
 */
#include "reports/crash_record.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <csignal>

namespace varnet::crashRecord {

namespace {

struct Mapping {
    quint64 start = 0;
    quint64 end = 0;
    quint64 fileOffset = 0;
    QString path;
};

// A line of /proc/<pid>/maps: "start-end perms offset dev inode [path]".
std::optional<Mapping> parseMapping(const QByteArray& line) {
    // simplified() collapses runs of spaces, so the columns are range, permissions, offset,
    // device, inode and then the path, rejoined with single spaces.
    const QList<QByteArray> columns = line.simplified().split(' ');
    if (columns.size() < 5)
        return std::nullopt;
    const QList<QByteArray> range = columns[0].split('-');
    bool okStart = false, okEnd = false, okOffset = false;
    Mapping mapping;
    if (range.size() != 2)
        return std::nullopt;
    mapping.start = range[0].toULongLong(&okStart, 16);
    mapping.end = range[1].toULongLong(&okEnd, 16);
    mapping.fileOffset = columns[2].toULongLong(&okOffset, 16);
    if (!okStart || !okEnd || !okOffset)
        return std::nullopt;
    // Anonymous mappings have no sixth column and keep an empty path, which is shown as "?" below.
    if (columns.size() >= 6)
        mapping.path = QString::fromUtf8(columns.mid(5).join(' '));
    return mapping;
}

QString hex(quint64 value) {
    return QStringLiteral("0x") + QString::number(value, 16);
}

} // namespace

QString signalName(int signal) {
    switch (signal) {
    case SIGSEGV:
        return QStringLiteral("SIGSEGV");
    case SIGBUS:
        return QStringLiteral("SIGBUS");
    case SIGILL:
        return QStringLiteral("SIGILL");
    case SIGFPE:
        return QStringLiteral("SIGFPE");
    case SIGABRT:
        return QStringLiteral("SIGABRT");
    default:
        // Other numbers are shown bare: 99 gives "SIG99".
        return QStringLiteral("SIG%1").arg(signal);
    }
}

std::optional<CrashPayload> toPayload(const QByteArray& record) {
    const QList<QByteArray> lines = record.split('\n');
    if (lines.isEmpty() || lines[0] != "varnet-crash 1")
        return std::nullopt;

    int signal = 0;
    qint64 seconds = -1, nanoseconds = 0, pid = 0;
    QString version, build;
    QList<quint64> frames;
    QList<Mapping> maps;
    qsizetype index = 1;
    for (; index < lines.size(); ++index) {
        const QByteArray& line = lines[index];
        const qsizetype space = line.indexOf(' ');
        const QByteArray key = space < 0 ? line : line.left(space);
        const QByteArray value = space < 0 ? QByteArray() : line.mid(space + 1);
        if (key == "signal") {
            signal = value.toInt();
        } else if (key == "time") {
            const QList<QByteArray> parts = value.split(' ');
            seconds = parts.value(0).toLongLong();
            nanoseconds = parts.value(1).toLongLong();
        } else if (key == "pid") {
            pid = value.toLongLong();
        } else if (key == "version") {
            version = QString::fromUtf8(value);
        } else if (key == "build") {
            build = QString::fromUtf8(value);
        } else if (key == "frames") {
            const int count = value.toInt();
            for (int i = 0; i < count && index + 1 < lines.size(); ++i) {
                bool ok = false;
                const quint64 address = lines[++index].mid(2).toULongLong(&ok, 16);
                if (ok)
                    frames << address;
            }
        } else if (key == "maps") {
            // Everything after this line is the memory map; without a "maps" line, index reaches
            // the end and no mappings are read.
            break;
        }
    }
    for (++index; index < lines.size(); ++index)
        if (const auto mapping = parseMapping(lines[index]))
            maps << *mapping;
    // The handler writes the clock as it is; a time no clock shows (beyond the year 9999) is
    // no record of its.
    constexpr qint64 kLastSecond = 253'402'300'799;
    if (signal <= 0 || seconds < 0 || seconds > kLastSecond || nanoseconds < 0 ||
        nanoseconds >= 1'000'000'000)
        return std::nullopt;

    QJsonArray frameArray;
    for (const quint64 address : frames) {
        QJsonObject frame{{QStringLiteral("address"), hex(address)}};
        for (const Mapping& mapping : maps) {
            // The first mapping holding the address wins. Example: mapping 7f00-7f10 at file
            // offset 1000 for "/usr/lib/libx.so" puts address 0x7f08 in module "libx.so" at offset
            // 0x7f08 - 0x7f00 + 0x1000 = 0x1008.
            if (address >= mapping.start && address < mapping.end) {
                frame.insert(QStringLiteral("module"), mapping.path.isEmpty()
                                                           ? QStringLiteral("?")
                                                           : QFileInfo(mapping.path).fileName());
                frame.insert(QStringLiteral("offset"),
                             hex(address - mapping.start + mapping.fileOffset));
                break;
            }
        }
        frameArray.append(frame);
    }
    const QDateTime date =
        QDateTime::fromMSecsSinceEpoch(seconds * 1000 + nanoseconds / 1'000'000, Qt::UTC);
    const QJsonObject document{{QStringLiteral("signal"), signalName(signal)},
                               {QStringLiteral("signalNumber"), signal},
                               {QStringLiteral("time"), date.toString(Qt::ISODateWithMs)},
                               {QStringLiteral("pid"), pid},
                               {QStringLiteral("version"), version},
                               {QStringLiteral("build"), build},
                               {QStringLiteral("frames"), frameArray}};
    return CrashPayload{QJsonDocument(document).toJson(QJsonDocument::Indented), date};
}

} // namespace varnet::crashRecord
