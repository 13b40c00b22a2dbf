/*
 * Gives each test a temporary folder with "common" and "local" subfolders, exported through the
 * two override variables for as long as a SettingsFolders lives. The machine and user settings
 * file paths are derived from those subfolders with qm::settingsFilePath, and readAll and writeAll
 * move raw bytes in and out of such files.
 */
#pragma once
// Every test gets its own settings folders, pointed to through the
// environment overrides, so tests never touch the machine's real files and
// can run in parallel.
#include "SettingsLocations.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace testsupport {

class SettingsFolders {
public:
    SettingsFolders()
    {
        EXPECT_TRUE(m_dir.isValid());
        qputenv("QUILLMAST_COMMON_APPDATA", QDir::toNativeSeparators(common()).toUtf8());
        qputenv("QUILLMAST_LOCAL_APPDATA", QDir::toNativeSeparators(local()).toUtf8());
    }
    // Removes the variables rather than restoring any values they held before.
    ~SettingsFolders()
    {
        qunsetenv("QUILLMAST_COMMON_APPDATA");
        qunsetenv("QUILLMAST_LOCAL_APPDATA");
    }
    QString root() const { return m_dir.path(); }
    QString common() const { return m_dir.filePath(QStringLiteral("common")); }
    QString local() const { return m_dir.filePath(QStringLiteral("local")); }
    QString machineFile() const { return qm::settingsFilePath(common(), QStringLiteral("ProgramData.xml")); }
    QString userFile() const { return qm::settingsFilePath(local(), QStringLiteral("ProgramData.xml")); }

private:
    QTemporaryDir m_dir;
};

// A missing or unreadable file gives the same empty array as an empty file.
inline QByteArray readAll(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

inline void writeAll(const QString& path, const QByteArray& bytes)
{
    // Neither subfolder exists until something writes into it, so the parent folder is made first.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

} // namespace testsupport
