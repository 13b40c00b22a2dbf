#include "vnxGanchosGUI.h"

#include "IndicacionOcupado.h"
#include "WarningHook.h"
#include "vnxDialogos.h"

#include <QGuiApplication>

namespace {

// Qt keeps overriding cursors on a stack, so nested waits put back exactly
// what each one covered.
class TvnxCursorEspera : public IndicacionOcupado {
public:
    void Iniciar() override { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    void Terminar() override { QGuiApplication::restoreOverrideCursor(); }
};

} // namespace

void InstalarGanchosGUI()
{
    qm::setWarningHandler([](const QString& aMensaje) { MensajeAdvertencia(nullptr, aMensaje); });
    static TvnxCursorEspera cursorEspera;
    IndicacionOcupado::Instalar(&cursorEspera);
}
