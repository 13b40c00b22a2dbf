#pragma once
// File helpers of the migration of one database: the size warning and the
// readme that explains the archive folder.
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
