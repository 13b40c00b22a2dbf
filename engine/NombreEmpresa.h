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

// What the system's Config (System/Config.fdb) goes by in lists, checks and
// reports: "Config", or "Config (System)" when one of the companies
// AEmpresas is named Config too (in any letter case), so that each name
// stands for one file.
QString NombreConfigSistema(const QStringList& AEmpresas);

// The line for a row of EMPRESAS (ANombre) merged into an earlier row
// (AConservado) because both name the database file ARuta.
QString MensajeFilasUnidas(const QString& ANombre, const QString& AConservado, const QString& ARuta);
