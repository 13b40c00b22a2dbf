/*
 * Keeps one process-wide help handler, created on first use, and passes help context numbers to
 * it; a control's HelpContext property supplies the number.
 */
#include "vnxAyuda.h"

#include <QVariant>
#include <QWidget>

namespace {
TvnxManejadorAyuda& Manejador()
{
    static TvnxManejadorAyuda manejador;
    return manejador;
}
} // namespace

void EstablecerManejadorAyuda(TvnxManejadorAyuda manejador)
{
    Manejador() = std::move(manejador);
}

void SolicitarAyuda(int contexto)
{
    if (Manejador())
        Manejador()(contexto);
}

void MostrarAyudaContextual(QWidget* control, QWidget* /*forma*/)
{
    if (!control)
        return;
    const QVariant contexto = control->property("HelpContext");
    // A control without the property asks for nothing; a value that toInt cannot convert asks for
    // context 0.
    if (contexto.isValid())
        SolicitarAyuda(contexto.toInt());
}
