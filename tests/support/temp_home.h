#pragma once

#include <QString>
#include <QTemporaryDir>

namespace varnet::test {

// A temporary home with its own XDG folders, set in this process's environment for the
// lifetime of the object and restored afterwards.
class TempHome {
public:
    TempHome();
    ~TempHome();
    TempHome(const TempHome&) = delete;
    TempHome& operator=(const TempHome&) = delete;

    QString path() const { return m_dir.path(); }
    QString dataHome() const { return m_dir.filePath(QStringLiteral("data")); }
    QString configHome() const { return m_dir.filePath(QStringLiteral("config")); }
    QString runtimeDir() const { return m_dir.filePath(QStringLiteral("runtime")); }
    // Writes a file with the given content, creating its folders.
    static void writeFile(const QString& path, const QByteArray& content);

private:
    QTemporaryDir m_dir;
    QByteArray m_saved[4];
};

} // namespace varnet::test
