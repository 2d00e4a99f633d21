#include "core/private_folder.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace varnet;

namespace {

mode_t modeOf(const QString& path) {
    struct stat info {};
    EXPECT_EQ(::lstat(QFile::encodeName(path).constData(), &info), 0) << qPrintable(path);
    return info.st_mode & 07777;
}

// The usual desktop umask for the test's lifetime.
class UsualUmask {
public:
    UsualUmask() : m_saved(::umask(022)) {}
    ~UsualUmask() { ::umask(m_saved); }

private:
    mode_t m_saved;
};

void makeFile(const QString& path, mode_t mode) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("x");
    file.close();
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0);
}

} // namespace

TEST(PrivateFolder, FoldersAndFilesArePrivateUnderTheUsualUmask) {
    UsualUmask umask;
    QTemporaryDir dir;
    const QString nested = dir.filePath("config/org.varnet.Varnet");
    ASSERT_TRUE(privateFolder::ensure(nested));
    EXPECT_EQ(modeOf(nested), 0700u);
    EXPECT_EQ(modeOf(dir.filePath("config")), 0700u);

    // As left by an earlier version or another program.
    const QString open = dir.filePath("open");
    ASSERT_TRUE(QDir().mkdir(open));
    ASSERT_EQ(::chmod(QFile::encodeName(open).constData(), 0755), 0);
    ASSERT_TRUE(privateFolder::ensure(open));
    EXPECT_EQ(modeOf(open), 0700u);

    const QString file = nested + "/settings.ini";
    makeFile(file, 0644);
    privateFolder::restrictFile(file);
    EXPECT_EQ(modeOf(file), 0600u);
    privateFolder::restrictFile(nested + "/missing.ini");
    EXPECT_FALSE(QFile::exists(nested + "/missing.ini"));

    // A file where the folder should be.
    EXPECT_FALSE(privateFolder::ensure(file));
}

TEST(PrivateFolder, WhatASymbolicLinkLeadsToKeepsItsMode) {
    UsualUmask umask;
    QTemporaryDir dir;
    const QString usersFolder = dir.filePath("other-disk/varnet");
    ASSERT_TRUE(QDir().mkpath(usersFolder));
    ASSERT_EQ(::chmod(QFile::encodeName(usersFolder).constData(), 0755), 0);
    const QString link = dir.filePath("Reports");
    ASSERT_TRUE(QFile::link(usersFolder, link));

    EXPECT_TRUE(privateFolder::ensure(link));
    EXPECT_EQ(modeOf(usersFolder), 0755u);

    const QString usersFile = dir.filePath("other-disk/notes.txt");
    makeFile(usersFile, 0644);
    const QString fileLink = dir.filePath("settings.ini");
    ASSERT_TRUE(QFile::link(usersFile, fileLink));
    privateFolder::restrictFile(fileLink);
    EXPECT_EQ(modeOf(usersFile), 0644u);

    // A link to nothing is no folder.
    const QString dangling = dir.filePath("dangling");
    ASSERT_TRUE(QFile::link(dir.filePath("nowhere"), dangling));
    EXPECT_FALSE(privateFolder::ensure(dangling));
}
