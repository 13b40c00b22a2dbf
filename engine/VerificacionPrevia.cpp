#include "VerificacionPrevia.h"

#include "TextosRevision.h"
#include "TrabajadoresRestauracion.h"

#include "ArchivosMigracion.h"
#include "DAService.h"
#include "RutasDatos.h"

#include "BloqueoConversion.h"
#include "CarpetaTrabajo.h"
#include "ConexionBD.h"

#include "EspacioConversion.h"
#include "ExcepcionesConverBD.h"
#include "FormatoArchivoBD.h"
#include "FirebirdProc.h"
#include "ArchivosTexto.h"
#include "ToolCommand.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUuid>

#include <algorithm>
#include <chrono>
#include <future>
#include <vector>

using qm::engine::UnirRuta;
using qm::engine::RutaHerramienta;

namespace {

// A tool that does not answer within this time is not a usable tool.
constexpr auto kEsperaVersion = std::chrono::seconds(30);

} // namespace

QString TvnxVerificacionPrevia::VersionHerramienta(const QString& ARutaHerramienta)
{
    QTemporaryDir privada; // created for this user only
    if (!privada.isValid())
        return {};
    const QString salida = privada.filePath(QStringLiteral("version.txt"));
    qm::platform::Process proceso;
    if (!proceso.start(qm::engine::ComandoHerramienta(ARutaHerramienta, {QStringLiteral("-z")}, privada.path(), salida,
                                               std::nullopt)))
        return {};
    const auto limite = std::chrono::steady_clock::now() + kEsperaVersion;
    proceso.wait([&] {
        if (std::chrono::steady_clock::now() > limite)
            proceso.terminate();
    });
    // gbak answers -z with an error about the missing files after its version:
    // the exit code says nothing, the text does ("LI-V3.0.11.33637", "WI-V5.0.4.1367").
    QString texto;
    if (const auto lineas = qm::engine::LeerLineas(salida))
        for (const std::string& linea : *lineas)
            texto += qm::engine::TextoDesdeAnsi(linea) + QLatin1Char('\n');
    static const QRegularExpression version(QStringLiteral("\\b[A-Z]{2}-[VTBX](\\d+\\.\\d+(?:\\.\\d+)*)"));
    const auto encontrada = version.match(texto);
    return encontrada.hasMatch() ? encontrada.captured(1) : QString();
}

TvnxRevision TvnxVerificacionPrevia::RevisarHerramientas(const QString& ACarpeta, int AVersionMayor)
{
    TvnxRevision revision;
    revision.Descripcion = TvnxTextosRevision::Herramientas(AVersionMayor, ACarpeta);
    if (!QFileInfo(ACarpeta).isDir()) {
        revision.Motivo = TvnxTextosRevision::CarpetaNoExiste(ACarpeta);
        return revision;
    }
    // The tools are asked for their versions all at once: each answer takes
    // a process start, and the run waits for this check before it begins.
    std::vector<std::future<QString>> versiones;
    for (const QString& nombre : Herramientas()) {
        const QString ruta = RutaHerramienta(ACarpeta, nombre);
        versiones.push_back(QFileInfo(ruta).isFile() ? std::async(std::launch::async, VersionHerramienta, ruta)
                                                     : std::future<QString>());
    }
    for (std::size_t i = 0; i < versiones.size(); ++i) {
        const QString ruta = RutaHerramienta(ACarpeta, Herramientas()[static_cast<qsizetype>(i)]);
        if (!versiones[i].valid()) {
            revision.Motivo = TvnxTextosRevision::FaltaHerramienta(ruta);
            return revision;
        }
        const QString version = versiones[i].get();
        if (version.isEmpty()) {
            revision.Motivo = TvnxTextosRevision::HerramientaSinVersion(ruta);
            return revision;
        }
        if (version.section(QLatin1Char('.'), 0, 0).toInt() != AVersionMayor) {
            revision.Motivo = TvnxTextosRevision::HerramientaDeOtraVersion(ruta, version, AVersionMayor);
            return revision;
        }
    }
    return revision;
}

namespace {

QString CarpetaRespaldos(const QString& ARutaDirDatos)
{
    return TvnxRutasDatos(ARutaDirDatos).RutasBdSeguridad().CarpetaRespaldos;
}

TvnxRevision RevisionEscrituraServidor(const QString& ARutaDirDatos)
{
    TvnxRevision revision;
    revision.Descripcion = TvnxTextosRevision::EscrituraServidor(CarpetaRespaldos(ARutaDirDatos));
    return revision;
}

// The existing files of ARutas, smallest first (the quickest for the server
// to back up). A file that is no Firebird 3.0 database by its header, or one
// left shut down or under nbackup's lock, is left out: it is refused alone
// later, and the server could not back it up or would change nothing of it.
QStringList CandidatasEnOrden(const QStringList& ARutas)
{
    QStringList candidatas;
    for (const QString& ruta : ARutas)
        if (QFileInfo(ruta).isFile() && MotivoBDNoConvertible(ruta).isEmpty())
            candidatas << ruta;
    std::stable_sort(candidatas.begin(), candidatas.end(), [](const QString& A, const QString& B) {
        return QFileInfo(A).size() < QFileInfo(B).size();
    });
    return candidatas;
}

// Whether the server opens ARuta at all: a file with a Firebird 3.0 header
// may still be damaged or cut short, and then a failed backup of it says
// nothing about the folder.
bool ElServidorLaAbre(const QString& ARuta, const TvnxAccesoServidor& AAcceso)
{
    try {
        TvnxConexionBD conexion(NombreConexion(AAcceso.Server, ARuta), AAcceso.User, AAcceso.Password);
        conexion.database.Open();
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// The server, asked through its services, backs up the definitions of ARuta into AArchivo.
bool RespaldoDePrueba(const QString& ARuta, const QString& AArchivo, const TvnxAccesoServidor& AAcceso)
{
    try {
        TvnxDAService servicio;
        servicio.Attach(qm::engine::AdministradorServicios(AAcceso.Server), AAcceso.User, AAcceso.Password);
        servicio.BackupMetadata(ARuta, AArchivo);
        servicio.Detach();
    } catch (const std::exception&) {
        // The server could not write there (or not be asked): the caller says why.
    }
    const bool escrito = QFileInfo(AArchivo).isFile();
    QFile::remove(AArchivo);
    return escrito;
}

} // namespace

TvnxRevision TvnxVerificacionPrevia::RevisarEscrituraServidor(const QString& ARutaDirDatos, const QStringList& ARutasBD,
                                                              const TvnxAccesoServidor& AAcceso)
{
    const TvnxRutasDatos rutas(ARutaDirDatos);
    const QString carpeta = CarpetaRespaldos(ARutaDirDatos);
    TvnxRevision revision = RevisionEscrituraServidor(ARutaDirDatos);
    const QStringList candidatas = CandidatasEnOrden(ARutasBD);
    if (candidatas.isEmpty()) {
        revision.Motivo = TvnxTextosRevision::SinBaseParaRespaldar();
        return revision;
    }
    const QFileInfo antes(carpeta);
    const bool existia = antes.exists() || antes.isSymLink();
    if (!AsegurarCarpetaRespaldos(carpeta, rutas.Config())) {
        revision.Motivo = TvnxTextosRevision::CarpetaRespaldosNoPreparable(carpeta);
        return revision;
    }
    const QString prueba = UnirRuta(carpeta, QStringLiteral("prueba-servidor-%1.fbk")
                                                 .arg(QUuid::createUuid().toString(QUuid::WithoutBraces)));
    // The first file the server opens decides; one it cannot open is refused
    // alone later, with its reason, and the next one is tried.
    bool escrito = false;
    bool abierta = false;
    for (const QString& origen : candidatas) {
        escrito = RespaldoDePrueba(origen, prueba, AAcceso);
        abierta = escrito || ElServidorLaAbre(origen, AAcceso);
        if (abierta)
            break;
    }
    if (!existia)
        QDir().rmdir(carpeta);
    // Not one of them opens (damaged, cut short): each is refused alone by its
    // own conversion, before any backup the folder would hold, so there is
    // nothing here to refuse the whole run for.
    if (abierta && !escrito)
        revision.Motivo = TvnxTextosRevision::ServidorNoEscribe(carpeta, rutas.Config());
    return revision;
}

TvnxRevision TvnxVerificacionPrevia::RevisarBdSeguridad(const QString& ARuta)
{
    TvnxRevision revision;
    revision.Descripcion = TvnxTextosRevision::BdSeguridad(ARuta);
    if (!QFileInfo(ARuta).isFile())
        revision.Motivo = MensajeRutaBDSeguridadIncorrecta();
    return revision;
}

TvnxRevision TvnxVerificacionPrevia::RevisarEscritura(const QString& ADescripcion, const QString& ACarpeta)
{
    TvnxRevision revision;
    revision.Descripcion = ADescripcion;
    QString carpeta = QFileInfo(ACarpeta).absoluteFilePath();
    // A folder the run creates itself needs its parent to be writable.
    while (!QFileInfo::exists(carpeta) && !QDir(carpeta).isRoot())
        carpeta = QFileInfo(carpeta).absolutePath();
    if (!QFileInfo(carpeta).isDir())
        revision.Motivo = TvnxTextosRevision::NoEsCarpeta(carpeta);
    else if (!qm::platform::canCreateFilesIn(carpeta.toStdString()))
        revision.Motivo = TvnxTextosRevision::SinPermisoEscritura(carpeta);
    return revision;
}

TvnxRevision TvnxVerificacionPrevia::RevisarEspacio(const QString& ARutaDirDatos, const QStringList& ARutasBD)
{
    TvnxRevision revision;
    revision.Descripcion = TvnxTextosRevision::Espacio(ARutaDirDatos);
    QString mayor;
    std::int64_t tamanoMayor = 0;
    for (const QString& ruta : ARutasBD) {
        const std::int64_t tamano = QFileInfo(ruta).isFile() ? QFileInfo(ruta).size() : 0;
        if (tamano > tamanoMayor) {
            tamanoMayor = tamano;
            mayor = ruta;
        }
    }
    const std::int64_t necesario = EspacioNecesarioConversion(tamanoMayor);
    const auto libre = EspacioLibre(ARutaDirDatos);
    if (!libre)
        revision.Motivo = TvnxTextosRevision::EspacioNoConsultado(ARutaDirDatos);
    else if (*libre < necesario)
        revision.Motivo = TvnxTextosRevision::EspacioInsuficiente(TextoTamano(*libre), TextoTamano(necesario), mayor);
    return revision;
}

TvnxRevision TvnxVerificacionPrevia::RevisarConversionEnCurso(const QString& ARutaDirDatos)
{
    TvnxRevision revision;
    revision.Descripcion = TvnxTextosRevision::ConversionEnCurso(ARutaDirDatos);
    revision.Motivo = TvnxBloqueoConversion::EnCurso(ARutaDirDatos, TvnxFirebirdProc::CarpetaTrabajo());
    return revision;
}

TvnxRevision TvnxVerificacionPrevia::RevisarTrabajadoresRestauracion(const QString& ACarpetaFirebird5)
{
    TvnxRevision r;
    r.Descripcion =
        TvnxTextosRevision::TrabajadoresRestauracion(TvnxTrabajadoresRestauracion::RutaConfiguracion(ACarpetaFirebird5));
    r.Aviso = TvnxTrabajadoresRestauracion::AvisoUnSoloTrabajador(ACarpetaFirebird5);
    return r;
}

QList<TvnxRevision> TvnxVerificacionPrevia::Revisar(const QString& ARutaDirDatos, const QStringList& ARutasBD,
                                                    const QString& ARutaBdSeguridad,
                                                    const std::optional<TvnxAccesoServidor>& AServidor)
{
    QList<TvnxRevision> revisiones;
    revisiones << RevisarConversionEnCurso(ARutaDirDatos);
    // Both folders' tools are asked at the same time.
    auto herramientas5 =
        std::async(std::launch::async, RevisarHerramientas, TvnxFirebirdProc::CarpetaFirebird5(), 5);
    revisiones << RevisarHerramientas(TvnxFirebirdProc::CarpetaFirebird3(), 3)
               << herramientas5.get()
               << RevisarTrabajadoresRestauracion(TvnxFirebirdProc::CarpetaFirebird5());
    QStringList rutas = ARutasBD;
    if (!ARutaBdSeguridad.isEmpty()) {
        revisiones << RevisarBdSeguridad(ARutaBdSeguridad);
        rutas << ARutaBdSeguridad;
    }
    revisiones << RevisarEscritura(TvnxTextosRevision::EscrituraDatos(ARutaDirDatos), ARutaDirDatos);
    const QString log = TvnxCarpetaTrabajo::Log(TvnxFirebirdProc::CarpetaTrabajo());
    revisiones << RevisarEscritura(TvnxTextosRevision::EscrituraBitacoras(log), log);
    revisiones << RevisarEspacio(ARutaDirDatos, rutas);
    // The security database is backed up by this program, not by the server.
    if (AServidor && !ARutasBD.isEmpty()) {
        const bool correctas = std::all_of(revisiones.cbegin(), revisiones.cend(),
                                           [](const TvnxRevision& r) { return r.Correcta(); });
        TvnxRevision servidor = RevisionEscrituraServidor(ARutaDirDatos);
        servidor.Motivo = TvnxTextosRevision::NoComprobado();
        revisiones << (correctas ? RevisarEscrituraServidor(ARutaDirDatos, ARutasBD, *AServidor) : servidor);
    }
    return revisiones;
}

QString TvnxVerificacionPrevia::TextoTamano(std::int64_t ABytes)
{
    return QStringLiteral("%1 MB").arg(QLocale(QLocale::Spanish).toString(static_cast<double>(ABytes) / 1e6, 'f', 1));
}
