#pragma once
// File helpers of the migration of one database: the size warning, the
// readme that explains the archive folder and the backup folders.
#include <QString>
#include <cstdint>

// Size of the file in bytes; -1 when there is no such file; 0 when the size
// cannot be read for any other reason.
std::int64_t GetTamanoBD(const QString& ARutaBD);

// Files larger than this get a warning before they are converted (decimal, not 2 GiB).
inline constexpr std::int64_t TamanoBDGrande = 2000000000;

// Writes the archive folder's readme to ARuta unless a file of that name
// exists. Six lines in the system's ANSI code page, each ended by CR LF on
// every system, because the file is read on Windows. Raises the base error
// type when the file cannot be written.
void CrearLeame(const QString& ARuta);

// Creates (or takes over) a backup folder, one level. The database server
// writes the backups there through its service manager as its own account,
// which need not be this program's (Debian's server runs as `firebird`): the
// folder belongs to the owner of the data folder's Config database
// (ARutaConfig), which the server created and keeps, and nobody else may
// enter it (qm::platform::createFolderForOwnerOf). Without Config there (an
// interrupted conversion of Config moved it) the folder is this program's
// own. False when the folder cannot be made so.
bool AsegurarCarpetaRespaldos(const QString& ACarpeta, const QString& ARutaConfig);
