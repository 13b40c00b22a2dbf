// Structure validation: when the Firebird 5.0 restore fails, find out whether
// the old database's metadata still replays under Firebird 5.0. The Firebird
// 3.0 isql extracts it, the script gets a CREATE DATABASE for a throw-away
// database in the temporary folder, and the Firebird 5.0 isql runs it.
#include "FirebirdProc.h"

#include "ArchivosTexto.h"
#include "CausaFallo.h"
#include "TextosCorrida.h"
#include "ToolCommand.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <memory>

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

// The validation's own temporary folder: new for every run (no other user
// can have planted anything under its name) and removed on every way out,
// without following links.
class CarpetaTemporal {
public:
    CarpetaTemporal()
        : FRuta(QString::fromStdString(qm::platform::createPrivateTempFolder("VnxTemporalConversion-")))
    {
        if (FRuta.isEmpty())
            throw qm::Exception(QStringLiteral("No se pudo crear la carpeta temporal para validar la estructura en "
                                               "'%1'.")
                                    .arg(QDir::toNativeSeparators(QDir::tempPath()))
                                    .toStdString());
    }
    ~CarpetaTemporal() { qm::platform::removeTree(FRuta.toStdString()); }
    CarpetaTemporal(const CarpetaTemporal&) = delete;
    CarpetaTemporal& operator=(const CarpetaTemporal&) = delete;
    const QString& Ruta() const { return FRuta; }

private:
    QString FRuta;
};

} // namespace

void TvnxFirebirdProc::ValidarEstructura(IvnxFirebirdProcCaller& ACaller, const QString& aRutaBD,
                                         const QString& AUser, const QString& APassword, const QString& ANombreBD)
{
    const QString nombreLog = NombreArchivoLog(ANombreBD, QStringLiteral("VALIDAR_ESTRUCTURA"));
    const QString rutaLog = UnirRuta(LogPath, nombreLog);
    const QString falloExtraccion = TvnxTextosCorrida::FalloExtraccionMetadatos(nombreLog);
    const QString falloValidacion = TvnxTextosCorrida::FalloValidacionEstructura(nombreLog);

    // F: the file name without folder and without any ".fdb", in its own case.
    QString nombreArchivo = QFileInfo(aRutaBD).fileName();
    nombreArchivo.remove(QStringLiteral(".fdb"), Qt::CaseInsensitive);
    const QString rutaScript = UnirRuta(LogPath, nombreArchivo + QStringLiteral("_metadata.sql"));
    const qm::engine::Credenciales credenciales{AUser, APassword};

    ACaller.Log(TvnxTextosCorrida::ValidandoEstructura(ANombreBD));

    const CarpetaTemporal carpetaTemporal;
    const QString bdTemporal =
        UnirRuta(carpetaTemporal.Ruta(), QStringLiteral("vnx_val_%1").arg(nombreArchivo.toLower()));

    const auto extraccion = qm::engine::ComandoExtraccionMetadatos(
        RutaHerramienta(CarpetaFirebird3(), QStringLiteral("isql")), credenciales, rutaScript, aRutaBD, rutaLog);
    if (EjecutarOculto(extraccion, ACaller, false) != 0) {
        throw TvnxErrorConCausa(falloExtraccion.toStdString(),
                                TvnxCausaFallo::Leer(qm::engine::LeerTexto(rutaLog)));
    }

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
    if (EjecutarOculto(validacion, ACaller, false) != 0) {
        // isql points at the failed statements by their line in the script,
        // which names the objects.
        throw TvnxErrorConCausa(falloValidacion.toStdString(),
                                TvnxCausaFallo::Leer(qm::engine::LeerTexto(rutaLog), qm::engine::LeerTexto(rutaScript)));
    }
}
