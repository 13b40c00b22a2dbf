/*
 * Runs one company's conversion step on a thread of its own and keeps what it reports until the
 * host's thread collects it. Log lines, converted names, progress text, the backup path, the
 * outcome and the error are held under FMutex. Log lines, the backup milestones and the end of the
 * step wake the host through the shared TvnxAvisoHost. A second mutex and condition hold the
 * thread after its backup until the host calls Restaurar or the cancel flag is seen.
 */
#include "EmpresaEnParalelo.h"

void TvnxAvisoHost::Avisar()
{
    {
        const std::lock_guard<std::mutex> bloqueo(FMutex);
        FAvisado = true;
    }
    FCondicion.notify_all();
}

void TvnxAvisoHost::Esperar(std::chrono::milliseconds AMaximo)
{
    std::unique_lock<std::mutex> bloqueo(FMutex);
    FCondicion.wait_for(bloqueo, AMaximo, [this] { return FAvisado; });
    // The flag is cleared on every return, timed out or not. An Avisar that came before this call
    // still makes the wait return at once.
    FAvisado = false;
}

// The thread starts in the member initializers, which is sound only because FHilo is declared
// last, after every member that Ejecutar touches.
TvnxEmpresaEnParalelo::TvnxEmpresaEnParalelo(std::unique_ptr<TvnxFirebirdProcMigracion> AMotor, TPaso APaso,
                                             const std::atomic<bool>& ACancelar, TvnxAvisoHost& AAviso)
    : FCancelar(ACancelar), FAviso(AAviso), FMotor(std::move(AMotor)),
      FHilo([this, paso = std::move(APaso)] { Ejecutar(paso); })
{
}

TvnxEmpresaEnParalelo::~TvnxEmpresaEnParalelo()
{
    if (FHilo.joinable())
        FHilo.join();
}

void TvnxEmpresaEnParalelo::Ejecutar(const TPaso& APaso)
{
    TvnxResultadoEmpresa resultado;
    std::exception_ptr error;
    try {
        resultado = APaso(*FMotor, *this);
    } catch (...) {
        error = std::current_exception();
    }
    {
        const std::lock_guard<std::mutex> bloqueo(FMutex);
        // Both are stored whatever happened. The progress text is cleared so that a finished
        // company shows none.
        FResultado = resultado;
        FError = error;
        FAnimacion.clear();
    }
    // This is set after the lock is released and before the wake-up, so a host that sees Terminada
    // finds the outcome already stored.
    FTerminada.store(true);
    FAviso.Avisar();
}

QStringList TvnxEmpresaEnParalelo::TomarLineas()
{
    const std::lock_guard<std::mutex> bloqueo(FMutex);
    return std::exchange(FLineas, {});
}

QStringList TvnxEmpresaEnParalelo::TomarReportes()
{
    const std::lock_guard<std::mutex> bloqueo(FMutex);
    return std::exchange(FReportes, {});
}

QString TvnxEmpresaEnParalelo::Animacion() const
{
    const std::lock_guard<std::mutex> bloqueo(FMutex);
    return FAnimacion;
}

bool TvnxEmpresaEnParalelo::TerminadaConError() const
{
    const std::lock_guard<std::mutex> bloqueo(FMutex);
    return FError != nullptr;
}

TvnxResultadoEmpresa TvnxEmpresaEnParalelo::Resultado() const
{
    const std::lock_guard<std::mutex> bloqueo(FMutex);
    // The step's error is raised again on the host's thread.
    if (FError)
        std::rethrow_exception(FError);
    return FResultado;
}

void TvnxEmpresaEnParalelo::Log(const QString& AMensaje)
{
    {
        const std::lock_guard<std::mutex> bloqueo(FMutex);
        FLineas << AMensaje;
    }
    FAviso.Avisar();
}

void TvnxEmpresaEnParalelo::MostrarAnimacionAvance(const QString& ATexto)
{
    const std::lock_guard<std::mutex> bloqueo(FMutex);
    FAnimacion = ATexto;
}

void TvnxEmpresaEnParalelo::OcultarAnimacionAvance()
{
    const std::lock_guard<std::mutex> bloqueo(FMutex);
    FAnimacion.clear();
}

void TvnxEmpresaEnParalelo::Restaurar()
{
    {
        const std::lock_guard<std::mutex> bloqueo(FMutexTurno);
        FTurnoRestauracion = true;
    }
    FTurno.notify_all();
}

QString TvnxEmpresaEnParalelo::RutaRespaldo() const
{
    const std::lock_guard<std::mutex> bloqueo(FMutex);
    return FRutaRespaldo;
}

void TvnxEmpresaEnParalelo::RespaldoIniciado(const QString& ARutaRespaldo)
{
    {
        const std::lock_guard<std::mutex> bloqueo(FMutex);
        FRutaRespaldo = ARutaRespaldo;
    }
    FAviso.Avisar();
}

void TvnxEmpresaEnParalelo::RespaldoTerminado()
{
    FRespaldada = true;
    FAviso.Avisar();
    // A cancel is a flag nobody signals: it is looked at now and then.
    std::unique_lock<std::mutex> bloqueo(FMutexTurno);
    // wait_for returns false at each 50 ms timeout while the turn has not come. The cancel flag is
    // checked then, and a cancel returns without the turn.
    while (!FTurno.wait_for(bloqueo, std::chrono::milliseconds(50), [this] { return FTurnoRestauracion.load(); }))
        if (FCancelar.load())
            return;
}

void TvnxEmpresaEnParalelo::RestauracionTerminada()
{
    FRestaurada = true;
    FAviso.Avisar();
}

void TvnxEmpresaEnParalelo::ReportarBDConvertida(const QString& ABD)
{
    const std::lock_guard<std::mutex> bloqueo(FMutex);
    FReportes << ABD;
}
