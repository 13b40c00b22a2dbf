#pragma once
// The SYSDBA password used to back up the Firebird 3.0 security database:
// QUILLMAST_PASSWORD_SEGURIDAD when set, else the machine-wide setting
// "PasswordBDSeguridad" under \Software\Velantix\ConversionFirebird5 when
// present, else the engine's default.
#include <QString>

namespace qm::cli {

inline constexpr const char* kClavePasswordSeguridad = "\\Software\\Velantix\\ConversionFirebird5";

QString PasswordBDSeguridadConfigurado(const QString& APredeterminado);

} // namespace qm::cli
