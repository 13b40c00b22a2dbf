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

int RespaldosALaVezPredeterminado(int ANucleos, int AEmpresasALaVez)
{
    // A backup through the service manager keeps about one core of the
    // server busy, and backups side by side add up until the cores run out:
    // four backups of 95 MB on a Firebird 3.0.11 server took 8.2 s one after
    // the other, 4.5 s two at a time and 4.0 s four at a time on two cores
    // (8.0, 4.5 and 2.1 s on four). In whole conversions of eight such
    // companies two at a time took 0.53 of the manual procedure's time on two
    // cores instead of 0.61 one at a time, and 0.41 instead of 0.52 on four.
    // Beyond one per two cores the backups take from the restores what they
    // gain, and more backups than restores only fill the queue of companies
    // waiting for their restore.
    return std::max(1, std::min(AEmpresasALaVez, EmpresasALaVezPredeterminado(ANucleos)));
}

namespace {

// The machine-wide setting ANombre under \Software\Velantix\ConversionFirebird5
// when it is a whole number from 1 to MaximoEmpresasALaVez; else 0.
int ALaVezDelEquipo(const QString& ANombre)
{
    try {
        qm::TxmlRegistry registro;
        registro.SetRootKey(qm::HKEY_LOCAL_MACHINE);
        registro.SetAccess(qm::KEY_READ);
        if (registro.OpenKey(QString::fromLatin1(ClavePasswordSeguridad), false) && registro.ValueExists(ANombre)) {
            bool correcto = false;
            const int valor = registro.ReadString(ANombre).trimmed().toInt(&correcto);
            registro.CloseKey();
            if (correcto && valor >= 1 && valor <= MaximoEmpresasALaVez)
                return valor;
        }
    } catch (const std::exception&) {
        // An unreadable settings file leaves the default, as a missing one does.
    }
    return 0;
}

} // namespace

int EmpresasALaVezVentana()
{
    const int valor = ALaVezDelEquipo(QStringLiteral("EmpresasALaVez"));
    return valor > 0 ? valor : EmpresasALaVezPredeterminado(TvnxTrabajadoresRestauracion::NucleosDelEquipo());
}

int RespaldosALaVezVentana()
{
    return ALaVezDelEquipo(QStringLiteral("RespaldosALaVez"));
}
