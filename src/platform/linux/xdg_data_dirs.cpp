#include "platform/linux/xdg_data_dirs.h"

#include <QDir>

namespace varnet::xdgDataDirs {

QStringList folders() {
    QStringList folders;
    QString dataHome = qEnvironmentVariable("XDG_DATA_HOME");
    if (dataHome.isEmpty())
        dataHome = QDir::homePath() + QStringLiteral("/.local/share");
    folders << dataHome;
    QString dataDirs = qEnvironmentVariable("XDG_DATA_DIRS");
    if (dataDirs.isEmpty())
        dataDirs = QStringLiteral("/usr/local/share:/usr/share");
    folders << dataDirs.split(u':', Qt::SkipEmptyParts);
    return folders;
}

} // namespace varnet::xdgDataDirs
