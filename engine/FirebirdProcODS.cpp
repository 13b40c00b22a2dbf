// The on-disk-structure check: reads a database header with gstat and looks
// for the Firebird 5.0 marker "ODS version<tab><tab>13.1".
#include "FirebirdProc.h"

#include "ArchivosTexto.h"
#include "ToolCommand.h"

using qm::engine::UnirRuta;

std::uint32_t TvnxFirebirdProc::EjecutarGstat(IvnxFirebirdProcCaller& ACaller, const QString& ARutaGstat,
                                              const QString& ARutaBD)
{
    const QString salida = UnirRuta(CarpetaTrabajo(), FArchivoGstat);
    return EjecutarOculto(qm::engine::ComandoGstat(ARutaGstat, ARutaBD, salida), ACaller, false);
}

bool TvnxFirebirdProc::EsODSObjetivo(IvnxFirebirdProcCaller& ACaller, const QString& ARutaBD,
                                     const QString& ANombreBD, bool aIntentarNuevoGstat)
{
    std::uint32_t codigo = EjecutarGstat(ACaller, RutaGstatFb3, ARutaBD);
    // The Firebird 3.0 gstat exits with 1 on a file it cannot read (such as a
    // Firebird 5.0 one): then the Firebird 5.0 gstat gets one try.
    bool segundoIntentoUsado = false;
    while (codigo == 1 && aIntentarNuevoGstat && !segundoIntentoUsado) {
        codigo = EjecutarGstat(ACaller, RutaGstatFb5, ARutaBD);
        segundoIntentoUsado = true;
    }
    return codigo == 0 && LeerODSObjetivo(ACaller, ANombreBD);
}

bool TvnxFirebirdProc::EsODSObjetivoFirebird5(IvnxFirebirdProcCaller& ACaller, const QString& ARutaBD,
                                              const QString& ANombreBD)
{
    return EjecutarGstat(ACaller, RutaGstatFb5, ARutaBD) == 0 && LeerODSObjetivo(ACaller, ANombreBD);
}

bool TvnxFirebirdProc::LeerODSObjetivo(IvnxFirebirdProcCaller& ACaller, const QString& ANombreBD)
{
    const auto lineas = qm::engine::LeerLineas(UnirRuta(CarpetaTrabajo(), FArchivoGstat));
    if (!lineas) {
        ACaller.Log(QStringLiteral("No se pudo procesar la salida de la herramienta de GSTAT."));
        return false;
    }
    std::string unidas;
    for (const std::string& linea : *lineas)
        unidas += linea;
    if (!qm::engine::TextoDesdeAnsi(unidas).contains(QStringLiteral("ODS version\t\t13.1"), Qt::CaseInsensitive))
        return false;
    ACaller.ReportarBDConvertida(ANombreBD);
    return true;
}
