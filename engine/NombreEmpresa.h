#pragma once
// Company short names come from the EMPRESAS table of Config.fdb, which anyone
// with access to that database can write. A name becomes part of file paths
// (data folder + name + ".fdb", the archive, the backups), so only a plain
// file name may ever be used as one.
#include <QString>

// True when ANombre is a plain file name that stays inside the data folder on
// every system the suite runs on: not empty, no folder separator, no drive or
// device prefix, not "." or "..", no character Windows refuses in a file name,
// not a reserved device name (CON, NUL, COM1, ...) with or without extension.
bool EsNombreCortoValido(const QString& ANombre);

// The log text for a company whose short name is refused.
QString MensajeNombreCortoInvalido(const QString& ANombre);
