#include "EmpresasALaVez.h"

#include "PasswordSeguridad.h"
#include "TrabajadoresRestauracion.h"
#include "TxmlRegistry.h"

#include <algorithm>

int EmpresasALaVezPredeterminado(int ANucleos)
{
    // Two companies at once pay off even on two cores: one company's backup
    // runs in the server while the other's restore runs in gbak (eight
    // companies of 100 MB on two cores: 0.89 of the manual procedure's time
    // one at a time with two workers, 0.66 two at a time).
    const int nucleos = std::max(ANucleos, 1);
    return std::clamp(nucleos / 2, std::min(nucleos, 2), 8);
}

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
    return EmpresasALaVezPredeterminado(TvnxTrabajadoresRestauracion::NucleosDelEquipo());
}
