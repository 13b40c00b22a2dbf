#include "FirebirdProc.h"

#include "CarpetaTrabajo.h"
#include "TextosCorrida.h"
#include "ToolCommand.h"

#include <QDateTime>
#include <QDir>
#include <list>
#include <mutex>

using qm::engine::UnirRuta;
using qm::engine::RutaHerramienta;

QString MarcaTiempoLog()
{
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd-HH-mm-ss"));
}

// The gbak runs being waited for, by every thread of the engines that share
// them: TerminarEjecuciónGbak may come from another thread than the one that
// waits (Process::terminate allows that).
struct TvnxFirebirdProc::TRegistroGbak {
    struct TEntrada {
        qm::platform::Process* Proceso;
        bool Terminado;
    };
    std::mutex Mutex;
    std::list<TEntrada> Entradas;
};

TvnxFirebirdProc::TvnxFirebirdProc()
    : RutaGstatFb3(RutaHerramienta(CarpetaFirebird3(), QStringLiteral("gstat"))),
      LogPath(TvnxCarpetaTrabajo::Log(CarpetaTrabajo())),
      RutaGstatFb5(RutaHerramienta(CarpetaFirebird5(), QStringLiteral("gstat"))),
      FArchivoGstat(TvnxCarpetaTrabajo::ReporteGstat()),
      FGbaks(std::make_shared<TRegistroGbak>())
{
}

void TvnxFirebirdProc::CompartirConfiguracion(const TvnxFirebirdProc& AOtro, const QString& AArchivoGstat)
{
    FPasswordBDSeguridad = AOtro.FPasswordBDSeguridad;
    FTrabajadoresRestauracion = AOtro.FTrabajadoresRestauracion;
    FConvertirDanadas = AOtro.FConvertirDanadas;
    FGbaks = AOtro.FGbaks;
    FArchivoGstat = AArchivoGstat;
}

TvnxFirebirdProc::~TvnxFirebirdProc() = default;

QString TvnxFirebirdProc::GetRutaInstalacionActualFirebird()
{
    return QString::fromStdString(qm::platform::firebirdInstanceFolder());
}

QString TvnxFirebirdProc::GetDelim() { return TvnxTextosCorrida::Delimitador(); }

void TvnxFirebirdProc::TerminarEjecuciónGbak()
{
    const std::lock_guard<std::mutex> bloqueo(FGbaks->Mutex);
    for (auto& entrada : FGbaks->Entradas) {
        entrada.Terminado = true;
        entrada.Proceso->terminate();
    }
}

std::uint32_t TvnxFirebirdProc::GbakProcess() const
{
    const std::lock_guard<std::mutex> bloqueo(FGbaks->Mutex);
    return FGbaks->Entradas.empty() ? 0 : FGbaks->Entradas.front().Proceso->id();
}

std::uint32_t TvnxFirebirdProc::EjecutarOculto(const qm::platform::ProcessSpec& AComando,
                                               IvnxFirebirdProcCaller& ACaller, bool AEsGbak)
{
    qm::platform::Process proceso;
    if (!proceso.start(AComando))
        return proceso.exitCode() != 0 ? static_cast<std::uint32_t>(proceso.exitCode()) : 1u;
    // A gbak is known to TerminarEjecuciónGbak exactly while it is waited for.
    struct Registro {
        TRegistroGbak* registro;
        std::list<TRegistroGbak::TEntrada>::iterator entrada;
        bool terminado = false;
        Registro(TRegistroGbak* ARegistro, qm::platform::Process& AProceso) : registro(ARegistro)
        {
            if (registro) {
                const std::lock_guard<std::mutex> bloqueo(registro->Mutex);
                entrada = registro->Entradas.insert(registro->Entradas.end(), {&AProceso, false});
            }
        }
        ~Registro() { Quitar(); }
        void Quitar()
        {
            if (registro) {
                const std::lock_guard<std::mutex> bloqueo(registro->Mutex);
                terminado = entrada->Terminado;
                registro->Entradas.erase(entrada);
                registro = nullptr;
            }
        }
    } registro(AEsGbak ? FGbaks.get() : nullptr, proceso);
    int codigo = 0;
    try {
        // Twice as often as the callers are promised: a window stays smooth
        // even when handling its events takes a while.
        codigo = proceso.wait([&ACaller] { ACaller.ProcessMessages(); }, std::chrono::milliseconds(50));
    } catch (...) {
        // The caller failed while handling its events: do not leave the tool running.
        registro.Quitar();
        proceso.terminate();
        throw;
    }
    registro.Quitar();
    // A terminated gbak may report success (Windows ends it with code 0);
    // its output is incomplete all the same. It ended because it was asked
    // to: a plain failure, never a crash worth another try.
    if (registro.terminado)
        codigo = 1;
    return static_cast<std::uint32_t>(codigo);
}

QString TvnxFirebirdProc::CarpetaTrabajo() { return QDir::toNativeSeparators(QDir::currentPath()); }

QString TvnxFirebirdProc::CarpetaFirebird3() { return TvnxCarpetaTrabajo::Firebird3(CarpetaTrabajo()); }

QString TvnxFirebirdProc::CarpetaFirebird5() { return TvnxCarpetaTrabajo::Firebird5(CarpetaTrabajo()); }

QString TvnxFirebirdProc::NombreArchivoLog(const QString& ANombreBD, const QString& APaso)
{
    return MarcaTiempoLog() + QStringLiteral("_") + ANombreBD + QStringLiteral("_") + APaso + QStringLiteral(".txt");
}
