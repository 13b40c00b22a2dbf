#include "SalidaConsola.h"

#include "Interrupcion.h"
#include "LineasLog.h"

namespace qm::cli {

SalidaConsola::SalidaConsola(std::FILE* ALog, std::FILE* AAvance, bool AMostrarAvance)
    : FLog(ALog), FAvance(AAvance), FMostrarAvance(AMostrarAvance)
{
}

void SalidaConsola::Log(const QString& AMensaje)
{
    for (const QString& linea : DividirLineasLog(AMensaje))
        Linea(linea);
}

void SalidaConsola::Linea(const QString& ATexto)
{
    BorrarAvance();
    const QByteArray bytes = ATexto.toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), FLog);
    std::fputc('\n', FLog);
    std::fflush(FLog);
    if (!FTextoAvance.isEmpty())
        DibujarAvance();
}

void SalidaConsola::ProcessMessages()
{
    const int pulsaciones = Interrupcion::Pulsaciones();
    if (pulsaciones > FPulsacionesAtendidas) {
        FPulsacionesAtendidas = pulsaciones;
        if (pulsaciones >= 2) {
            if (AlInterrumpir)
                AlInterrumpir();
        } else if (AlCancelar) {
            AlCancelar();
        }
    }
    if (!FTextoAvance.isEmpty() && std::chrono::steady_clock::now() - FUltimoDibujo >= std::chrono::milliseconds(500))
        DibujarAvance();
}

void SalidaConsola::MostrarAnimacionAvance(const QString& ATexto)
{
    FTextoAvance = ATexto;
    FInicioAvance = std::chrono::steady_clock::now();
    DibujarAvance();
}

void SalidaConsola::OcultarAnimacionAvance()
{
    BorrarAvance();
    FTextoAvance.clear();
}

void SalidaConsola::DibujarAvance()
{
    FUltimoDibujo = std::chrono::steady_clock::now();
    if (!FMostrarAvance)
        return;
    const auto segundos =
        std::chrono::duration_cast<std::chrono::seconds>(FUltimoDibujo - FInicioAvance).count();
    const QByteArray texto =
        QStringLiteral("\r\033[KProgreso: %1 %2:%3").arg(FTextoAvance).arg(segundos / 60).arg(segundos % 60, 2, 10, QChar('0')).toUtf8();
    std::fwrite(texto.constData(), 1, static_cast<std::size_t>(texto.size()), FAvance);
    std::fflush(FAvance);
    FAvanceVisible = true;
}

void SalidaConsola::BorrarAvance()
{
    if (!FAvanceVisible)
        return;
    std::fputs("\r\033[K", FAvance);
    std::fflush(FAvance);
    FAvanceVisible = false;
}

} // namespace qm::cli
