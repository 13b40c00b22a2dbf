#include "EmpresasALaVez.h"

#include "PasswordSeguridad.h"
#include "TxmlRegistry.h"

#include <algorithm>

int EmpresasALaVezPredeterminado(int ANucleos) { return std::clamp(ANucleos / 2, 1, 8); }

int EmpresasALaVezVentana()
{
    try {
        qm::TxmlRegistry registro;
        registro.SetRootKey(qm::HKEY_LOCAL_MACHINE);
        registro.SetAccess(qm::KEY_READ);
        if (registro.OpenKey(QString::fromLatin1(ClavePasswordSeguridad), false) &&
            registro.ValueExists(QStringLiteral("EmpresasALaVez"))) {
            bool correcto = false;
            const int valor = registro.ReadString(QStringLiteral("EmpresasALaVez")).trimmed().toInt(&correcto);
            registro.CloseKey();
            if (correcto && valor >= 1 && valor <= MaximoEmpresasALaVez)
                return valor;
        }
    } catch (const std::exception&) {
        // An unreadable settings file leaves the default, as a missing one does.
    }
    return 1;
}
