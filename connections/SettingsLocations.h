#pragma once
// Where the suite's settings files live: the machine-wide file in the common
// application-data folder and the per-user file in the user's local
// application-data folder, both under "Velantix". The environment variables
// QUILLMAST_COMMON_APPDATA and QUILLMAST_LOCAL_APPDATA, when set and not
// empty, replace the two folders (tests and administrators use them).
#include <QString>

namespace qm {

QString commonAppDataFolder();
QString localAppDataFolder();

// folder (trimmed) + separator + "Velantix" + separator + fileName. An empty
// folder gives a path that begins with the separator, as on the system the
// files come from.
QString settingsFilePath(const QString& folder, const QString& fileName);

} // namespace qm
