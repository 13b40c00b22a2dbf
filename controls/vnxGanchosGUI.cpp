#include "vnxGanchosGUI.h"

#include "BusyIndication.h"
#include "WarningHook.h"
#include "vnxDialogos.h"

#include <QGuiApplication>

namespace {

// Qt keeps overriding cursors on a stack, so nested waits put back exactly
// what each one covered.
class TvnxCursorEspera : public BusyIndication {
public:
    void begin() override { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    void end() override { QGuiApplication::restoreOverrideCursor(); }
};

} // namespace

void InstalarGanchosGUI()
{
    qm::setWarningHandler([](const QString& aMensaje) { MensajeAdvertencia(nullptr, aMensaje); });
    static TvnxCursorEspera cursorEspera;
    BusyIndication::install(&cursorEspera);
}
