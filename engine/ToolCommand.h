#pragma once
// How the engine starts the Firebird command-line tools: directly, with an
// argument vector (no command interpreter, so a path or a name can never turn
// into a command and blanks need no quoting), output and error into one file.
// The credentials travel in the child's environment (ISC_USER, ISC_PASSWORD,
// which gbak and isql read), never in its argument list, which any local user
// can read.
#include "Platform.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace qm::engine {

struct Credentials {
    QString user;
    QString password;
};

// The one place a tool run is put together.
platform::ProcessSpec toolCommand(const QString& program, const QStringList& arguments,
                                  const QString& workingDirectory, const QString& outputFile,
                                  const std::optional<Credentials>& credentials);

// folder + the platform's separator + name (no doubled separator).
QString joinPath(const QString& folder, const QString& name);

// The tool `name` ("gbak", "gstat", "isql") with the platform's executable suffix in `folder`.
QString toolPath(const QString& folder, const QString& name);

// The server's service manager as gbak names it. `server` is the server as
// the session names it ("host" or "host/port"): its service manager is
// server + ":service_mgr", so a server on another port is reached there.
// Empty means the local server on its default port. Windows: "service_mgr".
// POSIX: "localhost:service_mgr"; a bare "service_mgr" would make Debian's
// gbak run an embedded service manager of its own, which crashes when several
// run at once and cannot open a file the server holds.
QString serviceManager(const QString& server);

// Backup with the Firebird 3.0 gbak (tools folder = working folder/Firebird3).
// Through the service manager of `server` (see serviceManager) except for the
// server's own security database.
platform::ProcessSpec backupCommand(const QString& toolsFolder, const QString& database,
                                    const QString& backupFile, const QString& databaseName,
                                    const QString& password, const QString& logFile, const QString& server);

// Restore with the Firebird 5.0 gbak into a new file, replacing one of that name.
// No credentials.
platform::ProcessSpec restoreCommand(const QString& toolsFolder, const QString& backupFile,
                                     const QString& targetDatabase, const QString& logFile);

// Header report of one database into `outputFile`.
platform::ProcessSpec gstatCommand(const QString& gstatPath, const QString& database,
                                   const QString& outputFile);

// Complete metadata of `database` into `scriptFile` with the Firebird 3.0 isql.
platform::ProcessSpec metadataExtractionCommand(const QString& isqlPath, const Credentials& credentials,
                                                const QString& scriptFile, const QString& database,
                                                const QString& logFile);

// Runs `scriptFile` with the Firebird 5.0 isql.
platform::ProcessSpec scriptRunCommand(const QString& isqlPath, const QString& scriptFile,
                                       const Credentials& credentials, const QString& logFile);

} // namespace qm::engine
