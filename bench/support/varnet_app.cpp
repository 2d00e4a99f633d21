#include "support/varnet_app.h"

#include "support/virtual_display.h"

#include <QBuffer>
#include <QClipboard>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QRandomGenerator>
#include <QTimer>
#include <algorithm>
#include <unistd.h>

namespace varnet::bench {

void spin(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

void own(const QString& target, const QByteArray& bytes) {
    auto* mime = new QMimeData;
    mime->setData(target, bytes);
    QGuiApplication::clipboard()->setMimeData(mime, QClipboard::Clipboard);
}

QByteArray screenshotPng(int seed) {
    QImage image(1920, 1080, QImage::Format_RGB32);
    QRandomGenerator random(seed);
    for (int y = 0; y < image.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            row[x] = (y > 250 && y < 600) ? random.generate() | 0xff000000u
                                          : qRgb(x % 256, y % 256, (x + y + seed) % 256);
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

VarnetApp::VarnetApp(const Options& options) {
    for (const char* folder : {"data", "config/org.varnet.Varnet", "runtime"})
        QDir(m_home.path()).mkpath(folder);
    QFile::setPermissions(m_home.filePath("runtime"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    if (!options.history.isEmpty()) {
        QDir().mkpath(supportDirectory());
        QProcess::execute("cp", {"-al", options.history + "/blobs", supportDirectory()});
        QFile::copy(options.history + "/history.sqlite", supportDirectory() + "/history.sqlite");
    }
    if (options.maxItems > 0) {
        QFile settings(m_home.filePath("config/org.varnet.Varnet/settings.ini"));
        settings.open(QIODevice::WriteOnly);
        settings.write(QStringLiteral("[General]\nmaxItems=%1\n").arg(options.maxItems).toUtf8());
    }
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", m_home.path());
    env.insert("XDG_DATA_HOME", m_home.filePath("data"));
    env.insert("XDG_CONFIG_HOME", m_home.filePath("config"));
    env.insert("XDG_RUNTIME_DIR", m_home.filePath("runtime"));
    env.insert("QT_QPA_PLATFORM", "xcb");
    env.insert("QT_FORCE_STDERR_LOGGING", "1");
    env.insert("VARNET_INFO", VARNET_INFO_FILE);
    for (const QString& key : options.environment.keys())
        env.insert(key, options.environment.value(key));
    m_process.setProcessEnvironment(env);
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    m_process.setChildProcessModifier(varnet::test::dieWithParent);
    QObject::connect(&m_process, &QProcess::readyRead, [this] { read(); });
    m_started = Clock::now();
    m_process.start(VARNET_BINARY, {});
    waitFor("launch finished", 60000);
}

VarnetApp::~VarnetApp() {
    m_process.terminate();
    m_process.waitForFinished(5000);
}

std::optional<Clock::time_point> VarnetApp::waitFor(const QString& text, int timeoutMs,
                                                    size_t* from) {
    QElapsedTimer timer;
    timer.start();
    size_t index = from ? *from : 0;
    while (true) {
        for (; index < m_lines.size(); ++index)
            if (m_lines[index].first.contains(text)) {
                if (from)
                    *from = index + 1;
                return m_lines[index].second;
            }
        if (timer.elapsed() >= timeoutMs)
            return std::nullopt;
        spin(2);
    }
}

int VarnetApp::count(const QString& text) const {
    return int(std::count_if(m_lines.begin(), m_lines.end(),
                             [&](const auto& line) { return line.first.contains(text); }));
}

double VarnetApp::cpuSeconds() const {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(m_process.processId()));
    stat.open(QIODevice::ReadOnly);
    const QList<QByteArray> fields = stat.readAll().split(')').value(1).split(' ');
    // After the command: state is field 3, utime 14 and stime 15 (1-based, whole line).
    return (fields.value(12).toDouble() + fields.value(13).toDouble()) /
           double(sysconf(_SC_CLK_TCK));
}

double VarnetApp::residentMiB() const {
    QFile status(QStringLiteral("/proc/%1/status").arg(m_process.processId()));
    status.open(QIODevice::ReadOnly);
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return 0;
}

QString VarnetApp::supportDirectory() const {
    return m_home.filePath("data/org.varnet.Varnet");
}

bool VarnetApp::quit(int timeoutMs) {
    m_process.terminate();
    return m_process.waitForFinished(timeoutMs);
}

void VarnetApp::read() {
    const auto now = Clock::now();
    m_pending += m_process.readAll();
    int end;
    while ((end = m_pending.indexOf('\n')) >= 0) {
        m_lines.emplace_back(QString::fromUtf8(m_pending.left(end)), now);
        m_pending.remove(0, end + 1);
    }
}

} // namespace varnet::bench
