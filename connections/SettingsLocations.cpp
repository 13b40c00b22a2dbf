/*
 * Works out where the suite's two settings folders are. Each folder comes from its environment
 * variable when that is set, and from the platform's known folder otherwise. A folder is then
 * joined with "Velantix" and a file name to form a settings path.
 */
#include "SettingsLocations.h"

#include "Platform.h"

namespace qm {

namespace {

QString folderOf(const char* overrideVariable, platform::KnownFolder which)
{
    // An empty value counts as unset, so a variable that is exported but empty still falls back to
    // the system folder.
    const QString fromEnvironment = qEnvironmentVariable(overrideVariable);
    if (!fromEnvironment.isEmpty())
        return fromEnvironment;
    return QString::fromStdString(platform::knownFolder(which));
}

} // namespace

QString commonAppDataFolder()
{
    return folderOf("QUILLMAST_COMMON_APPDATA", platform::KnownFolder::CommonAppData);
}

QString localAppDataFolder()
{
    return folderOf("QUILLMAST_LOCAL_APPDATA", platform::KnownFolder::LocalAppData);
}

QString settingsFilePath(const QString& folder, const QString& fileName)
{
    const QChar sep = QLatin1Char(platform::pathSeparator());
    return folder.trimmed() + sep + QStringLiteral("Velantix") + sep + fileName;
}

} // namespace qm
