/*
 * Picks the security database password by precedence: the environment variable, then the machine
 * registry value, then the caller's default.
 */
#include "PasswordSeguridad.h"

#include "TxmlRegistry.h"

#include <cstdlib>

QString PasswordBDSeguridadConfigurado(const QString& APredeterminado)
{
    // A variable that is set but empty still wins and gives an empty password.
    if (const char* valor = std::getenv("QUILLMAST_PASSWORD_SEGURIDAD"))
        return QString::fromUtf8(valor);
    try {
        qm::TxmlRegistry registro;
        registro.SetRootKey(qm::HKEY_LOCAL_MACHINE);
        registro.SetAccess(qm::KEY_READ);
        // A missing key or a missing value falls through to the default.
        if (registro.OpenKey(QString::fromLatin1(ClavePasswordSeguridad), false) &&
            registro.ValueExists(QStringLiteral("PasswordBDSeguridad"))) {
            const QString valor = registro.ReadString(QStringLiteral("PasswordBDSeguridad"));
            registro.CloseKey();
            return valor;
        }
    } catch (const std::exception&) {
        // An unreadable settings file leaves the default, as a missing one does.
    }
    return APredeterminado;
}
