// The pre-check of the server's security database.
#include "FirebirdProcMigracion.h"

#include "ArchivosTexto.h"
#include "BDSeguridad.h"
#include "TextosCorrida.h"
#include "ToolCommand.h"

#include <QDir>
#include <QFileInfo>

void TvnxFirebirdProcMigracion::VerificarBDSeguridad(IvnxFirebirdProcCaller& ACaller, const QString& aRutaDb)
{
    if (!QFileInfo(aRutaDb).isFile())
        throw TvnxExceptionBDNoExiste(MensajeRutaBDSeguridadIncorrecta());
    if (!QFileInfo(LogPath).isDir() && !QDir().mkdir(LogPath))
        throw TvnxExceptionOperacionesArchivo(TvnxTextosCorrida::ErrorCarpetaLogs());

    // The backup hands the Firebird 3.0 gbak the plain path without the
    // service manager; the Firebird 3.0 isql with the same path, user and
    // password goes through the same client the same way. A tool run of its
    // own: an attachment in this process would keep the file open for the
    // engine it loads, and the backup would then find it locked.
    const QString rutaLog = qm::engine::UnirRuta(LogPath, NombreArchivoLog(QStringLiteral("security3.fdb"),
                                                                           QStringLiteral("VERIFICAR")));
    const auto comando = qm::engine::ComandoVerificarConexion(
        qm::engine::RutaHerramienta(CarpetaFirebird3(), QStringLiteral("isql")),
        qm::engine::Credenciales{QStringLiteral("SYSDBA"), PasswordBDSeguridad()}, aRutaDb, rutaLog);
    const std::uint32_t codigo = EjecutarOculto(comando, ACaller, false);
    if (codigo == 0)
        return;

    // isql's lines about its own state say nothing about the cause.
    QStringList error;
    for (const std::string& linea : qm::engine::LeerLineas(rutaLog).value_or(std::vector<std::string>{})) {
        const QString texto = qm::engine::TextoDesdeAnsi(linea).trimmed();
        if (!texto.isEmpty() && !texto.startsWith(QStringLiteral("Statement failed")) &&
            !texto.startsWith(QStringLiteral("Use CONNECT or CREATE DATABASE")))
            error << texto;
    }
    if (error.isEmpty())
        error << QStringLiteral("isql terminó con el código %1 (archivo '%2').").arg(codigo).arg(rutaLog);
    throw TvnxExceptionValidaInicialSesiones(MensajeBDSeguridadNoAccesible(aRutaDb, error.join(QLatin1Char(' '))));
}
