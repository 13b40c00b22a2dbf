#include "PlanificadorEmpresas.h"

#include <algorithm>
#include <atomic>
#include <vector>

TvnxPlanificadorEmpresas::TvnxPlanificadorEmpresas(int AALaVez, int ARespaldosALaVez)
    : FALaVez(std::max(AALaVez, 1)), FRespaldosALaVez(std::max(ARespaldosALaVez, 1))
{
}

namespace {

// The companies under way (not ended) by what they do now.
struct TEnCurso {
    int Respaldando = 0;  // started, backup not written yet
    int Esperando = 0;    // backup written, waiting for the restore's turn
    int Restaurando = 0;  // restore
    int Comprobando = 0;  // restore written: checks and swap
    int Total() const { return Respaldando + Esperando + Restaurando + Comprobando; }
};

template <typename It> TEnCurso ContarEnCurso(It ADesde, It AHasta)
{
    TEnCurso cuenta;
    for (It i = ADesde; i != AHasta; ++i) {
        const TvnxEmpresaEnParalelo& empresa = **i;
        if (empresa.Terminada())
            continue;
        if (!empresa.Respaldada())
            ++cuenta.Respaldando;
        else if (!empresa.ConTurnoRestauracion())
            ++cuenta.Esperando;
        else if (!empresa.Restaurada())
            ++cuenta.Restaurando;
        else
            ++cuenta.Comprobando;
    }
    return cuenta;
}

// Lets the companies whose backups are written restore, in the list's order,
// while fewer than AALaVez restore.
template <typename It> void DarTurnosRestauracion(It ADesde, It AHasta, TEnCurso& ACuenta, int AALaVez)
{
    for (It i = ADesde; i != AHasta && ACuenta.Restaurando < AALaVez; ++i) {
        TvnxEmpresaEnParalelo& empresa = **i;
        if (empresa.Respaldada() && !empresa.ConTurnoRestauracion() && !empresa.Terminada()) {
            empresa.Restaurar();
            --ACuenta.Esperando;
            ++ACuenta.Restaurando;
        }
    }
}

// The first company in the list's order that shows progress shows it; AMostrada
// is what the host shows now.
template <typename It> void MostrarAvance(IvnxFirebirdProcCaller& AHost, It ADesde, It AHasta, QString& AMostrada)
{
    QString ahora;
    for (It i = ADesde; i != AHasta && ahora.isEmpty(); ++i)
        ahora = (*i)->Animacion();
    if (ahora == AMostrada)
        return;
    if (ahora.isEmpty())
        AHost.OcultarAnimacionAvance();
    else
        AHost.MostrarAnimacionAvance(ahora);
    AMostrada = ahora;
}

} // namespace

// This thread starts the companies in the list's order, writes their lines in
// that order (the first unfinished company's as they come, the others' once
// every company before them is written), hands on their outcomes and keeps
// the host processing its events.
void TvnxPlanificadorEmpresas::Ejecutar(IvnxFirebirdProcCaller& AHost, qsizetype ACuantas, const TIniciar& AIniciar,
                                        const TTerminada& ATerminada)
{
    TvnxAvisoHost aviso;
    std::atomic<bool> detener{false};
    std::vector<std::unique_ptr<TvnxEmpresaEnParalelo>> empresas; // started, in the list's order
    const auto cuantas = static_cast<std::size_t>(std::max<qsizetype>(ACuantas, 0));
    std::exception_ptr error;
    std::size_t escritas = 0;
    QString animacion;
    const auto sinEscribir = [&] { return empresas.begin() + static_cast<std::ptrdiff_t>(escritas); };
    const auto enCurso = [&] { return ContarEnCurso(sinEscribir(), empresas.end()); };
    // One that ended the run and is not written yet (an earlier one still runs).
    const auto conError = [&] {
        return std::any_of(sinEscribir(), empresas.end(), [](const auto& AEmpresa) { return AEmpresa->TerminadaConError(); });
    };
    try {
        for (;;) {
            while (escritas < empresas.size()) {
                TvnxEmpresaEnParalelo& empresa = *empresas[escritas];
                const bool terminada = empresa.Terminada();
                for (const QString& linea : empresa.TomarLineas())
                    AHost.Log(linea);
                for (const QString& bd : empresa.TomarReportes())
                    AHost.ReportarBDConvertida(bd);
                if (!terminada)
                    break;
                TvnxResultadoEmpresa resultado;
                std::exception_ptr fallo;
                try {
                    resultado = empresa.Resultado();
                } catch (...) {
                    fallo = std::current_exception();
                    if (!error)
                        error = fallo;
                    detener = true;
                }
                ATerminada(static_cast<qsizetype>(escritas), resultado, fallo);
                ++escritas;
            }
            // Restores first: a company that moves on to its restore is no longer counted as waiting.
            TEnCurso cuenta = enCurso();
            DarTurnosRestauracion(sinEscribir(), empresas.end(), cuenta, FALaVez);
            // A company whose error ends the run lets no other start, written or not.
            while (!detener && !conError() && empresas.size() < cuantas && cuenta.Respaldando < FRespaldosALaVez &&
                   cuenta.Total() < FALaVez + FRespaldosALaVez) {
                TEmpresa empresa = AIniciar(static_cast<qsizetype>(empresas.size()));
                empresas.push_back(std::make_unique<TvnxEmpresaEnParalelo>(std::move(empresa.Motor),
                                                                           std::move(empresa.Paso), detener, aviso));
                ++cuenta.Respaldando;
            }
            if (escritas == empresas.size() && (detener || escritas == cuantas))
                break;

            MostrarAvance(AHost, sinEscribir(), empresas.end(), animacion);
            AHost.ProcessMessages();
            if (AHost.GetCancelar())
                detener = true;
            aviso.Esperar(std::chrono::milliseconds(50));
        }
    } catch (...) {
        // The host failed: the companies stop at their next check and are waited for.
        detener = true;
        throw;
    }
    if (!animacion.isEmpty())
        AHost.OcultarAnimacionAvance();
    if (error)
        std::rethrow_exception(error);
}
