#pragma once
// The disk space a conversion needs, as the check before a run asks it: the
// migration's own estimate (TvnxFirebirdProcMigracion::EspacioNecesarioConversion)
// and the platform's free-space query, so the check and the migration can
// never disagree.
#include <QString>
#include <cstdint>
#include <optional>

// Bytes a conversion of a database of ATamanoBD bytes needs free.
std::int64_t EspacioNecesarioConversion(std::int64_t ATamanoBD);

// Bytes this user may still write on the file system of ARuta (an existing
// folder or file); nothing when it cannot be read.
std::optional<std::int64_t> EspacioLibre(const QString& ARuta);

// The rule in words, for the help texts.
QString ReglaEspacioConversion();
