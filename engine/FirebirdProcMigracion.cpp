// Migration of one database of the data folder and of the security database.
#include "FirebirdProcMigracion.h"

#include "ArchivosMigracion.h"
#include "NombreEmpresa.h"
#include "RutasDatos.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

bool EsCarpeta(const QString& ARuta) { return QFileInfo(ARuta).isDir(); }

// Creates one folder level unless a folder of that name is there; raises
// TvnxExceptionOperacionesArchivo with AMensaje when it cannot.
void AsegurarCarpeta(const QString& ARuta, const char* AMensaje)
{
    if (!EsCarpeta(ARuta) && !QDir().mkdir(ARuta))
        throw TvnxExceptionOperacionesArchivo(QString::fromUtf8(AMensaje));
}

} // namespace

void TvnxFirebirdProcMigracion::MigrarBD(IvnxFirebirdProcCaller& ACaller, const QString& ARutaConexion,
                                         const QString& ANombreBD, const QString& ADBUser, const QString& ADBPass,
                                         const QString& AServer, bool AEsConfig)
{
    // The name becomes part of every path below; the run refuses such names
    // before it gets here, this keeps the engine safe on its own.
    if (!EsNombreCortoValido(ANombreBD))
        throw qm::Exception(MensajeNombreCortoInvalido(ANombreBD).toStdString());

    const QString N = ANombreBD;
    const TvnxRutasDatos::Migracion rutas = TvnxRutasDatos(ARutaConexion).RutasMigracion(N, AEsConfig);
    const QString& rutaBD = rutas.RutaBD;
    const QString& rutaNueva = rutas.RutaNueva;

    // 1. Folders every migration needs.
    AsegurarCarpeta(rutas.CarpetaArchivo,
                    "Ocurrió un error al crear la carpeta en donde se van a respaldar las bases de datos anteriores.");
    AsegurarCarpeta(LogPath, "Ocurrió un error al crear la carpeta de logs.");
    AsegurarCarpeta(rutas.CarpetaRespaldos, "Ocurrió un error al crear la carpeta de Respaldos.");

    // 2. Section title.
    ACaller.Log(GetDelim());
    ACaller.Log(AEsConfig ? QStringLiteral("Convirtiendo base de datos Config")
                          : QStringLiteral("Convirtiendo empresa ") + N);
    ACaller.Log(GetDelim());

    // 3.
    if (AEsConfig)
        AsegurarCarpeta(rutas.CarpetaRespaldosBD,
                        "Ocurrió un error al crear la carpeta en donde se va a respaldar la base de datos de Config.");

    // 4.
    if (GetTamanoBD(rutaBD) > TamanoBDGrande)
        ACaller.Log(
            QStringLiteral("La conversión de esta empresa puede tardar más tiempo de lo normal debido a su tamaño."));

    // 5. Nobody else may be attached; a missing file ends here too.
    ChecarUsuariosConectados(rutaBD, AServer, ADBUser, ADBPass);

    // 6.
    ACaller.MostrarAnimacionAvance(QStringLiteral("Respaldando..."));
    RespaldarBD(ACaller, rutaBD, rutas.RutaRespaldo, N, ADBPass, AServer);
    ACaller.OcultarAnimacionAvance();

    // 7. Cancelled while the backup ran: only the backup file stays.
    if (ACaller.GetCancelar())
        return;

    // 8-10. A failed restore never replaces the database: gbak also fails when
    // it leaves the new file offline (indices it could not activate). The
    // structure validation still runs and reports whether the structure can be
    // rebuilt; its own failure ends the run, otherwise the restore's error
    // makes this database count as failed and the original stays in place.
    ACaller.MostrarAnimacionAvance(QStringLiteral("Restaurando..."));
    try {
        RestaurarBD(ACaller, rutas.RutaRespaldo, N, rutaNueva);
    } catch (...) {
        ValidarEstructura(ACaller, rutaBD, ADBUser, ADBPass, N);
        ACaller.OcultarAnimacionAvance();
        ACaller.Log(QStringLiteral("La base de datos original no se modificó; el resultado de la restauración "
                                   "queda en '%1' para su revisión.")
                        .arg(QFileInfo(rutaNueva).fileName()));
        throw;
    }
    ACaller.OcultarAnimacionAvance();

    // The old database is archived only once its replacement exists.
    if (!QFileInfo(rutaNueva).isFile())
        throw TvnxExceptionGbak(QStringLiteral("La restauración no generó la base de datos '%1'; la base de datos "
                                               "original no se modificó.")
                                    .arg(QFileInfo(rutaNueva).fileName()));

    // 11-12.
    AsegurarCarpeta(rutas.CarpetaArchivoBD,
                    "Ocurrió un error al crear la carpeta en donde se va a archivar la base de datos anterior.");
    CrearLeame(rutas.RutaLeame);

    // 13-15. A failure to delete an older archived copy shows in the move.
    QFile::remove(rutas.RutaArchivada);
    if (!QFile::rename(rutaBD, rutas.RutaArchivada))
        throw TvnxExceptionOperacionesArchivo(QStringLiteral("Ocurrió un error al archivar la base de datos actual."));
    if (!QFile::rename(rutaNueva, rutaBD))
        throw TvnxExceptionOperacionesArchivo(
            QStringLiteral("Ocurrió un error al renombrar el la base de datos con formato ODS 13.1."));
}

void TvnxFirebirdProcMigracion::MigrarBDSeguridad(IvnxFirebirdProcCaller& ACaller, const QString& aRutaConexion,
                                                  const QString& aRutaDb)
{
    const TvnxRutasDatos::Seguridad rutas = TvnxRutasDatos(aRutaConexion).RutasBdSeguridad();

    ACaller.Log(GetDelim());
    ACaller.Log(QStringLiteral("Convirtiendo base de datos de seguridad"));
    ACaller.Log(GetDelim());

    AsegurarCarpeta(LogPath, "Ocurrió un error al crear la carpeta de logs.");
    // Normally there since Config was migrated first; created here too so a
    // data folder whose Config was converted elsewhere still works.
    AsegurarCarpeta(rutas.CarpetaRespaldos, "Ocurrió un error al crear la carpeta de Respaldos.");

    ACaller.MostrarAnimacionAvance(QStringLiteral("Respaldando..."));
    RespaldarBD(ACaller, aRutaDb, rutas.RutaRespaldo, QStringLiteral("security3.fdb"), PasswordBDSeguridad());
    ACaller.OcultarAnimacionAvance();

    if (ACaller.GetCancelar())
        return;

    // Not checked: when the folder cannot be created the restore fails and says so.
    QDir().mkdir(rutas.CarpetaSalida);

    ACaller.MostrarAnimacionAvance(QStringLiteral("Restaurando..."));
    RestaurarBD(ACaller, rutas.RutaRespaldo, QStringLiteral("security5.fdb"), rutas.RutaNueva);
    ACaller.OcultarAnimacionAvance();
}
