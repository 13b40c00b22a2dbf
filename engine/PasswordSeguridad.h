#pragma once
// The SYSDBA password used to back up the Firebird 3.0 security database, read
// the same way by both front ends: QUILLMAST_PASSWORD_SEGURIDAD when set, else
// the machine-wide setting "PasswordBDSeguridad" under
// \Software\Velantix\ConversionFirebird5 when present, else the engine's default.
#include <QString>

inline constexpr const char* ClavePasswordSeguridad = "\\Software\\Velantix\\ConversionFirebird5";

QString PasswordBDSeguridadConfigurado(const QString& APredeterminado);
