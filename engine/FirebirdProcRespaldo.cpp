// Backup with the Firebird 3.0 gbak and restore with the Firebird 5.0 gbak:
// the steps that actually change a database's on-disk structure.
#include "FirebirdProc.h"

#include "ToolCommand.h"

using qm::engine::UnirRuta;

void TvnxFirebirdProc::RespaldarBD(IvnxFirebirdProcCaller& ACaller, const QString& ARutaBD,
                                   const QString& ARutaRespaldo, const QString& ANombreBD, const QString& APassword,
                                   const QString& AServer)
{
    const QString nombreLog = NombreArchivoLog(ANombreBD, QStringLiteral("RESPALDAR"));
    const QString rutaLog = UnirRuta(LogPath, nombreLog);
    const QString inicio =
        QStringLiteral("Respaldando la base de datos %1 con la versión actual de Firebird...").arg(ANombreBD);
    const QString exito = QStringLiteral("Se respaldó la base de datos %1 correctamente.").arg(ANombreBD);
    const QString fallo = QStringLiteral("Ocurrió un error al respaldar la base de datos. Consulte el archivo '") +
                          nombreLog +
                          QStringLiteral("' en la carpeta 'log' en la ruta en donde ") +
                          QStringLiteral("está la herramienta de conversión para ver más detalles.");

    ACaller.Log(inicio);
    const auto comando =
        qm::engine::ComandoRespaldo(CarpetaFirebird3(), ARutaBD, ARutaRespaldo, ANombreBD, APassword, rutaLog, AServer);
    if (EjecutarOculto(comando, ACaller, true) != 0)
        throw TvnxExceptionGbak(fallo);
    ACaller.Log(exito);
}

void TvnxFirebirdProc::RestaurarBD(IvnxFirebirdProcCaller& ACaller, const QString& ARutaRespaldo,
                                   const QString& ANombreBD, const QString& ARutaDestino)
{
    const QString nombreLog = NombreArchivoLog(ANombreBD, QStringLiteral("RESTAURAR"));
    const QString rutaLog = UnirRuta(LogPath, nombreLog);
    const QString inicio =
        QStringLiteral("Restaurando respaldo de base de datos %1 a una base de datos con formato de Firebird 5.0...")
            .arg(ANombreBD);
    const QString fallo = QStringLiteral("Ocurrió un error al restaurar el respaldo. Consulte el archivo '") +
                          nombreLog +
                          QStringLiteral("' en la carpeta 'log' en la ruta en donde ") +
                          QStringLiteral("está la herramienta de conversión para ver más detalles.");
    const QString exito = QStringLiteral("Conversión de base de datos %1 exitosa.").arg(ANombreBD);

    ACaller.Log(inicio);
    const auto comando = qm::engine::ComandoRestauracion(CarpetaFirebird5(), ARutaRespaldo, ARutaDestino, rutaLog,
                                                             FTrabajadoresRestauracion);
    if (EjecutarOculto(comando, ACaller, true) != 0)
        throw TvnxExceptionGbak(fallo);
    ACaller.Log(exito);
}
