// Structure validation: when the Firebird 5.0 restore fails, find out whether
// the old database's metadata still replays under Firebird 5.0. The Firebird
// 3.0 isql extracts it, the script gets a CREATE DATABASE for a throw-away
// database in the temporary folder, and the Firebird 5.0 isql runs it.
#include "FirebirdProc.h"

#include "ArchivosTexto.h"
#include "ToolCommand.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

using qm::engine::UnirRuta;
using qm::engine::RutaHerramienta;

namespace {

QString sentenciaCrearBD(const QString& rutaBD)
{
    // A quote in the path is doubled so it stays part of the literal.
    QString literal = rutaBD;
    literal.replace(QLatin1Char('\''), QStringLiteral("''"));
#ifdef _WIN32
    return QStringLiteral("CREATE DATABASE 'xnet://%1' PAGE_SIZE 8192 DEFAULT CHARACTER SET NONE;").arg(literal);
#else
    // XNET is Windows' local protocol; here the local form is the plain path.
    return QStringLiteral("CREATE DATABASE '%1' PAGE_SIZE 8192 DEFAULT CHARACTER SET NONE;").arg(literal);
#endif
}

} // namespace

void TvnxFirebirdProc::ValidarEstructura(IvnxFirebirdProcCaller& ACaller, const QString& aRutaBD,
                                         const QString& AUser, const QString& APassword, const QString& ANombreBD)
{
    const QString nombreLog = NombreArchivoLog(ANombreBD, QStringLiteral("VALIDAR_ESTRUCTURA"));
    const QString rutaLog = UnirRuta(LogPath, nombreLog);
    const QString inicio =
        QStringLiteral("Ocurrió un error al restaurar el respaldo.\r\nValidando estructura de la empresa %1...")
            .arg(ANombreBD);
    const QString falloExtraccion =
        QStringLiteral("Ocurrió un error al extraer la metadata de la base de datos. Consulte el archivo '") +
        nombreLog +
        QStringLiteral("' en la carpeta 'log' en la ruta en donde ") +
        QStringLiteral("está la herramienta de conversión para ver más detalles.");
    const QString falloValidacion =
        QStringLiteral("Se han detectado problemas al validar la estructura de la base de datos. Consulte el archivo '") +
        nombreLog +
        QStringLiteral("' en la carpeta 'log' en la ruta en donde ") +
        QStringLiteral("está la herramienta de conversión para ver más detalles.");

    // F: the file name without folder and without any ".fdb", in its own case.
    QString nombreArchivo = QFileInfo(aRutaBD).fileName();
    nombreArchivo.remove(QStringLiteral(".fdb"), Qt::CaseInsensitive);
    const QString rutaScript = UnirRuta(LogPath, nombreArchivo + QStringLiteral("_metadata.sql"));
    const QString carpetaTemporal =
        UnirRuta(QDir::toNativeSeparators(QDir::tempPath()), QStringLiteral("VnxTemporalConversion"));
    const QString bdTemporal = UnirRuta(carpetaTemporal, QStringLiteral("vnx_val_%1").arg(nombreArchivo.toLower()));
    const qm::engine::Credenciales credenciales{AUser, APassword};

    ACaller.Log(inicio);

    // A folder left by an earlier failed extraction goes first. When the folder
    // cannot be created, the CREATE DATABASE fails and so does the validation.
    QDir(carpetaTemporal).removeRecursively();
    QDir().mkdir(carpetaTemporal);

    const auto extraccion = qm::engine::ComandoExtraccionMetadatos(
        RutaHerramienta(CarpetaFirebird3(), QStringLiteral("isql")), credenciales, rutaScript, aRutaBD, rutaLog);
    if (EjecutarOculto(extraccion, ACaller, false) != 0)
        throw qm::Exception(falloExtraccion.toStdString());

    // The log keeps only the Firebird 5.0 run.
    if (QFile::exists(rutaLog) && !QFile::remove(rutaLog))
        throw qm::Exception(QStringLiteral("No se pudo eliminar el archivo '%1'.").arg(rutaLog).toStdString());

    // The script starts with the dialect and a blank line; the new database
    // must be created right after them.
    auto script = qm::engine::LeerLineas(rutaScript);
    if (!script)
        throw qm::Exception(QStringLiteral("No se pudo leer el archivo '%1'.").arg(rutaScript).toStdString());
    const auto posicion = script->begin() + std::min<std::ptrdiff_t>(2, static_cast<std::ptrdiff_t>(script->size()));
    script->insert(posicion, qm::engine::TextoAAnsi(sentenciaCrearBD(bdTemporal)));
    if (!qm::engine::EscribirLineas(rutaScript, *script, qm::engine::FinDeLineaSistema()))
        throw qm::Exception(QStringLiteral("No se pudo escribir el archivo '%1'.").arg(rutaScript).toStdString());

    const auto validacion = qm::engine::ComandoEjecutarScript(RutaHerramienta(CarpetaFirebird5(), QStringLiteral("isql")),
                                                         rutaScript, credenciales, rutaLog);
    std::uint32_t codigo = 0;
    try {
        codigo = EjecutarOculto(validacion, ACaller, false);
    } catch (...) {
        QDir(carpetaTemporal).removeRecursively();
        throw;
    }
    QDir(carpetaTemporal).removeRecursively();
    if (codigo != 0)
        throw qm::Exception(falloValidacion.toStdString());
}
