#include "PlanificadorEmpresas.h"

#include <QFileInfo>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <optional>
#include <vector>

TvnxPlanificadorEmpresas::TvnxPlanificadorEmpresas(int AALaVez, int ARespaldosALaVez)
    : TvnxPlanificadorEmpresas(AALaVez, TvnxRitmoRespaldos::Fijo(ARespaldosALaVez))
{
}

TvnxPlanificadorEmpresas::TvnxPlanificadorEmpresas(int AALaVez, TvnxRitmoRespaldos ARitmo)
    : Reloj([] {
          return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
      }),
      FALaVez(std::max(AALaVez, 1)), FRitmo(ARitmo)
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

// What the run's backups wrote so far, all together, read from their files.
struct TMuestraRespaldos {
    std::uint64_t Bytes = 0;
    int EnCurso = 0;   // backup tools running
    int Iniciados = 0; // backup tools started so far
};

// AEscritos keeps the size of every backup that ended, read once: its file
// is whole then, and may be moved or removed later.
TMuestraRespaldos MedirRespaldos(const std::vector<std::unique_ptr<TvnxEmpresaEnParalelo>>& AEmpresas,
                                 std::vector<std::optional<std::uint64_t>>& AEscritos)
{
    TMuestraRespaldos muestra;
    AEscritos.resize(AEmpresas.size());
    for (std::size_t i = 0; i < AEmpresas.size(); ++i) {
        if (!AEscritos[i]) {
            const TvnxEmpresaEnParalelo& empresa = *AEmpresas[i];
            const QString ruta = empresa.RutaRespaldo();
            if (ruta.isEmpty())
                continue;
            // Ended is read before the size: a backup seen running may have
            // ended since, one seen ended has its whole file.
            const bool terminado = empresa.Respaldada() || empresa.Terminada();
            const QFileInfo archivo(ruta);
            const auto tamano = static_cast<std::uint64_t>(std::max<qint64>(archivo.exists() ? archivo.size() : 0, 0));
            if (!terminado) {
                muestra.Bytes += tamano;
                ++muestra.EnCurso;
                ++muestra.Iniciados;
                continue;
            }
            AEscritos[i] = tamano;
        }
        muestra.Bytes += *AEscritos[i];
        ++muestra.Iniciados;
    }
    return muestra;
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
    std::vector<std::optional<std::uint64_t>> respaldosEscritos; // per started company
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
            const TMuestraRespaldos muestra = MedirRespaldos(empresas, respaldosEscritos);
            FRitmo.Medir(Reloj(), muestra.Bytes, muestra.EnCurso, muestra.Iniciados);
            const int respaldos = FRitmo.ALaVez();
            // A company whose error ends the run lets no other start, written or not.
            while (!detener && !conError() && empresas.size() < cuantas && cuenta.Respaldando < respaldos &&
                   cuenta.Total() < FALaVez + respaldos) {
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
            aviso.Esperar(Vuelta);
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
