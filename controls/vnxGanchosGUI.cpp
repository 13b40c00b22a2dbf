#include "vnxGanchosGUI.h"

#include "WarningHook.h"
#include "vnxDialogos.h"

void InstalarGanchosGUI()
{
    qm::setWarningHandler([](const QString& aMensaje) { MensajeAdvertencia(nullptr, aMensaje); });
}
