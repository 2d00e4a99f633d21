// A settings file of any content, loaded as at start.
#include "fuzz_check.h"
#include "settings/settings.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

using namespace varnet;

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    static QCoreApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("settings.ini"));
    QFile::remove(path + QStringLiteral(".corrupt"));
    {
        QFile file(path);
        FUZZ_CHECK(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(reinterpret_cast<const char*>(data), qint64(size));
    }
    Settings settings(std::make_unique<QSettings>(path, QSettings::IniFormat), {});
    FUZZ_CHECK(settings.maxItems() > 0);
    for (const QString& id : settings.ignoredBundleIDs())
        FUZZ_CHECK(!id.isEmpty());
    settings.shortcutDisplayString();
    return 0;
}
