#include "FirebirdProc.h"

#include "ToolCommand.h"

#include <QDateTime>
#include <QDir>

using qm::engine::UnirRuta;
using qm::engine::RutaHerramienta;

QString MarcaTiempoLog()
{
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd-HH-mm-ss"));
}

TvnxFirebirdProc::TvnxFirebirdProc()
    : RutaGstatFb3(RutaHerramienta(CarpetaFirebird3(), QStringLiteral("gstat"))),
      LogPath(UnirRuta(CarpetaTrabajo(), QStringLiteral("log"))),
      RutaGstatFb5(RutaHerramienta(CarpetaFirebird5(), QStringLiteral("gstat")))
{
}

TvnxFirebirdProc::~TvnxFirebirdProc() = default;

QString TvnxFirebirdProc::GetRutaInstalacionActualFirebird()
{
    return QString::fromStdString(qm::platform::firebirdInstanceFolder());
}

QString TvnxFirebirdProc::GetDelim() { return QString(64, QLatin1Char('*')); }

void TvnxFirebirdProc::TerminarEjecuciónGbak()
{
    if (FGbakProcess != nullptr) {
        FGbakTerminado = true;
        FGbakProcess->terminate();
    }
}

std::uint32_t TvnxFirebirdProc::GbakProcess() const
{
    return FGbakProcess != nullptr ? FGbakProcess->id() : 0;
}

std::uint32_t TvnxFirebirdProc::EjecutarOculto(const qm::platform::ProcessSpec& AComando,
                                               IvnxFirebirdProcCaller& ACaller, bool AEsGbak)
{
    qm::platform::Process proceso;
    if (!proceso.start(AComando))
        return proceso.exitCode() != 0 ? static_cast<std::uint32_t>(proceso.exitCode()) : 1u;
    if (AEsGbak) {
        FGbakProcess = &proceso;
        FGbakTerminado = false;
    }
    int codigo = 0;
    try {
        // Twice as often as the callers are promised: a window stays smooth
        // even when handling its events takes a while.
        codigo = proceso.wait([&ACaller] { ACaller.ProcessMessages(); }, std::chrono::milliseconds(50));
    } catch (...) {
        // The caller failed while handling its events: do not leave the tool running.
        if (AEsGbak)
            FGbakProcess = nullptr;
        proceso.terminate();
        throw;
    }
    if (AEsGbak) {
        FGbakProcess = nullptr;
        // A terminated gbak may report success (Windows ends it with code 0);
        // its output is incomplete all the same.
        if (FGbakTerminado && codigo == 0)
            codigo = 1;
    }
    return static_cast<std::uint32_t>(codigo);
}

QString TvnxFirebirdProc::CarpetaTrabajo() { return QDir::toNativeSeparators(QDir::currentPath()); }

QString TvnxFirebirdProc::CarpetaFirebird3() { return UnirRuta(CarpetaTrabajo(), QStringLiteral("Firebird3")); }

QString TvnxFirebirdProc::CarpetaFirebird5() { return UnirRuta(CarpetaTrabajo(), QStringLiteral("Firebird5")); }

QString TvnxFirebirdProc::NombreArchivoLog(const QString& ANombreBD, const QString& APaso)
{
    return MarcaTiempoLog() + QStringLiteral("_") + ANombreBD + QStringLiteral("_") + APaso + QStringLiteral(".txt");
}
