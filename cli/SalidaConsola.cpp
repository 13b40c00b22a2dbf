/*
 * Writes log lines and operator errors to two streams, keeping one progress line on the error
 * stream. That line is erased before each ordinary line and redrawn after it. Lines are appended
 * to the transcript file once it is open; until then they collect in FMostradas, which
 * IniciarTranscripcion writes out first. ProcessMessages turns new Ctrl+C counts from Interrupcion
 * into AlCancelar or AlInterrumpir calls and refreshes the progress at most every 500 ms.
 */
#include "SalidaConsola.h"

#include "Interrupcion.h"
#include "LineasLog.h"
#include "Platform.h"

namespace qm::cli {

SalidaConsola::SalidaConsola(std::FILE* ALog, std::FILE* AErrores, bool AMostrarAvance)
    : FLog(ALog), FErrores(AErrores), FMostrarAvance(AMostrarAvance)
{
}

void SalidaConsola::Log(const QString& AMensaje)
{
    // While hidden, messages are dropped and never reach the transcript either.
    if (!FMostrarLog)
        return;
    for (const QString& linea : DividirLineasLog(AMensaje))
        Linea(linea);
}

void SalidaConsola::Linea(const QString& ATexto) { Escribir(FLog, ATexto); }

void SalidaConsola::Error(const QString& ATexto)
{
    QString texto = ATexto;
    // Only CR LF is normalized here; DividirLineasLog then splits the text into lines.
    texto.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    for (const QString& linea : DividirLineasLog(texto))
        Escribir(FErrores, linea);
}

void SalidaConsola::Escribir(std::FILE* ADestino, const QString& ATexto)
{
    // Clearing the progress first keeps the line from being written over the half-drawn progress.
    // It is redrawn at the end while a progress text is active.
    BorrarAvance();
    // The transcript receives plain UTF-8, while the console receives the same bytes after
    // utf8ToConsole.
    const QByteArray bytes = ATexto.toUtf8() + '\n';
    const std::string texto = qm::platform::utf8ToConsole(bytes.toStdString());
    std::fwrite(texto.data(), 1, texto.size(), ADestino);
    std::fflush(ADestino);
    if (FTranscripcion.isOpen()) {
        FTranscripcion.write(bytes);
        FTranscripcion.flush();
    } else {
        FMostradas << ATexto;
    }
    if (!FTextoAvance.isEmpty())
        DibujarAvance();
}

bool SalidaConsola::IniciarTranscripcion(const QString& ARuta)
{
    FTranscripcion.setFileName(ARuta);
    // NewOnly makes this fail when the file already exists, so an earlier transcript is never
    // overwritten.
    if (!FTranscripcion.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return false;
    for (const QString& linea : std::as_const(FMostradas))
        FTranscripcion.write(linea.toUtf8() + '\n');
    FTranscripcion.flush();
    FMostradas.clear();
    return true;
}

void SalidaConsola::ReportarBDConvertida(const QString& ABD)
{
    // Repeats are ignored and the first-report order is kept.
    if (!FBdsConvertidas.contains(ABD))
        FBdsConvertidas << ABD;
}

void SalidaConsola::SetAvanceBD(int ANumero, int ATotal, const QString& ANombre)
{
    FPrefijoAvance = QStringLiteral("%1 de %2 %3: ").arg(ANumero).arg(ATotal).arg(ANombre);
}

void SalidaConsola::ProcessMessages()
{
    const int pulsaciones = Interrupcion::Pulsaciones();
    // Each rise in the count is handled once. If the count jumps from 0 to 2 between two calls,
    // only AlInterrumpir runs.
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
    // Stamped even when progress is not shown, so the 500 ms throttle in ProcessMessages still
    // applies.
    FUltimoDibujo = std::chrono::steady_clock::now();
    if (!FMostrarAvance)
        return;
    const auto segundos =
        std::chrono::duration_cast<std::chrono::seconds>(FUltimoDibujo - FInicioAvance).count();
    const QString detalle = DetalleAvance ? DetalleAvance() : QString();
    // "\r\033[K" returns to the start of the line and clears it, and no newline follows, so the
    // next draw overwrites it. 75 s reads "1:15", and 5 s reads "0:05".
    const QByteArray texto = (QStringLiteral("\r\033[KProgreso: %1%2 %3:%4")
                                  .arg(FPrefijoAvance, FTextoAvance)
                                  .arg(segundos / 60)
                                  .arg(segundos % 60, 2, 10, QChar('0')) +
                              (detalle.isEmpty() ? QString() : QStringLiteral(" · ") + detalle))
                                 .toUtf8();
    const std::string linea = qm::platform::utf8ToConsole(texto.toStdString());
    std::fwrite(linea.data(), 1, linea.size(), FErrores);
    std::fflush(FErrores);
    FAvanceVisible = true;
}

void SalidaConsola::BorrarAvance()
{
    if (!FAvanceVisible)
        return;
    std::fputs("\r\033[K", FErrores);
    std::fflush(FErrores);
    FAvanceVisible = false;
}

} // namespace qm::cli
