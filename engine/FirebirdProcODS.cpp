// The on-disk-structure check: reads a database header with gstat and looks
// for the Firebird 5.0 marker "ODS version<tab><tab>13.1".
#include "FirebirdProc.h"

#include "ArchivosTexto.h"
#include "CallerSilencioso.h"
#include "CarpetaTrabajo.h"
#include "ToolCommand.h"

#include <QFile>

using qm::engine::UnirRuta;

// Runs the given gstat with its report written under the working folder as AArchivoGstat, and
// returns the tool's exit code as is.
std::uint32_t TvnxFirebirdProc::EjecutarGstat(IvnxFirebirdProcCaller& ACaller, const QString& ARutaGstat,
                                              const QString& ARutaBD, const QString& AArchivoGstat)
{
    const QString salida = UnirRuta(CarpetaTrabajo(), AArchivoGstat);
    return EjecutarOculto(qm::engine::ComandoGstat(ARutaGstat, ARutaBD, salida), ACaller, false);
}

TvnxFirebirdProc::TLecturaODS TvnxFirebirdProc::LeerODS(IvnxFirebirdProcCaller& ACaller, const QString& ARutaBD,
                                                        bool aIntentarNuevoGstat, const QString& AArchivoGstat)
{
    // Only exit code 1 from the Firebird 3.0 gstat gets the Firebird 5.0 retry; with
    // aIntentarNuevoGstat false, or any other non-zero code, that code goes straight to
    // LeerReporteTrasGstat. Example: Firebird 3.0 exits 1 and Firebird 5.0 exits 0, so the report
    // is read; Firebird 5.0 exits 2, so OtroFormato.
    std::uint32_t codigo = EjecutarGstat(ACaller, RutaGstatFb3, ARutaBD, AArchivoGstat);
    // The Firebird 3.0 gstat exits with 1 on a file it cannot read (such as a
    // Firebird 5.0 one): then the Firebird 5.0 gstat gets one try.
    if (codigo == 1 && aIntentarNuevoGstat)
        codigo = EjecutarGstat(ACaller, RutaGstatFb5, ARutaBD, AArchivoGstat);
    return LeerReporteTrasGstat(codigo, AArchivoGstat);
}

// The report stays in the working folder until the next check overwrites
// it: the last header read is there for whoever looks into a refusal.
TvnxFirebirdProc::TLecturaODS TvnxFirebirdProc::LeerReporteTrasGstat(std::uint32_t ACodigoGstat,
                                                                     const QString& AArchivoGstat)
{
    // A non-zero code never reads the report, so a stale report from an earlier check cannot count
    // as a result.
    return ACodigoGstat == 0 ? LeerReporteODS(AArchivoGstat) : TLecturaODS::OtroFormato;
}

namespace {

// Slots count from zero but report names from one: slot 0 writes report 1, and
// BorrarReportesRanuras(3) removes reports 1 to 3, those of slots 0 to 2.
QString ReporteRanura(qsizetype ARanura) { return TvnxCarpetaTrabajo::ReporteGstatRanura(ARanura + 1); }

} // namespace

TvnxFirebirdProc::TLecturaODS TvnxFirebirdProc::LeerODSEnRanura(const QString& ARutaBD, qsizetype ARanura)
{
    TvnxCallerSilencioso silencioso;
    // Each slot has its own report file, so reads in different slots do not overwrite each other's
    // report.
    return LeerODS(silencioso, ARutaBD, true, ReporteRanura(ARanura));
}

void TvnxFirebirdProc::BorrarReportesRanuras(qsizetype ACuantas)
{
    for (qsizetype ranura = 0; ranura < ACuantas; ++ranura)
        QFile::remove(UnirRuta(CarpetaTrabajo(), ReporteRanura(ranura)));
}

bool TvnxFirebirdProc::EsODSObjetivo(IvnxFirebirdProcCaller& ACaller, const QString& ARutaBD,
                                     const QString& ANombreBD, bool aIntentarNuevoGstat)
{
    // Uses the shared FArchivoGstat, so each check overwrites the previous check's report.
    return ReportarODS(ACaller, LeerODS(ACaller, ARutaBD, aIntentarNuevoGstat, FArchivoGstat), ANombreBD);
}

bool TvnxFirebirdProc::EsODSObjetivoFirebird5(IvnxFirebirdProcCaller& ACaller, const QString& ARutaBD,
                                              const QString& ANombreBD)
{
    // Skips the Firebird 3.0 try; any non-zero exit reads as OtroFormato.
    const std::uint32_t codigo = EjecutarGstat(ACaller, RutaGstatFb5, ARutaBD, FArchivoGstat);
    return ReportarODS(ACaller, LeerReporteTrasGstat(codigo, FArchivoGstat), ANombreBD);
}

TvnxFirebirdProc::TLecturaODS TvnxFirebirdProc::LeerReporteODS(const QString& AArchivoGstat)
{
    const auto lineas = qm::engine::LeerLineas(UnirRuta(CarpetaTrabajo(), AArchivoGstat));
    // A missing or unreadable report becomes SalidaIlegible, the one result ReportarODS logs.
    if (!lineas)
        return TLecturaODS::SalidaIlegible;
    std::string unidas;
    for (const std::string& linea : *lineas)
        unidas += linea;
    // The marker lies within one line, so joining the lines without a separator leaves it whole;
    // the match ignores case.
    return qm::engine::TextoDesdeAnsi(unidas).contains(QStringLiteral("ODS version\t\t13.1"), Qt::CaseInsensitive)
               ? TLecturaODS::Objetivo
               : TLecturaODS::OtroFormato;
}

bool TvnxFirebirdProc::ReportarODS(IvnxFirebirdProcCaller& ACaller, TLecturaODS ALectura, const QString& ANombreBD)
{
    if (ALectura == TLecturaODS::SalidaIlegible)
        ACaller.Log(QStringLiteral("No se pudo procesar la salida de la herramienta de GSTAT."));
    // OtroFormato returns false without a log line.
    if (ALectura != TLecturaODS::Objetivo)
        return false;
    ACaller.ReportarBDConvertida(ANombreBD);
    return true;
}
