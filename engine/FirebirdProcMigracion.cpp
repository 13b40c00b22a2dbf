// Migration of one database of the data folder and of the security database.
//
// What keeps a database safe, in the order of the steps:
// - the restore writes into the staging folder (RutasDatos.h), never
//   beside the live databases, and no existing file is replaced: an earlier
//   backup or archived copy is kept under another name first;
// - the database is in single-user shutdown from the last attachment check
//   until the swap, so nobody writes to it meanwhile;
// - the new file must have ODS 13.1 and the same row counts and generator
//   values as the original before anything moves;
// - a journal (DiarioMigracion.h) says what is being done, so that the next
//   start finishes or undoes a conversion that ended in the middle;
// - the swap is two renames on one file system, each flushed to disk;
// - the new file then gets the original's owner, group and permissions: the
//   server opens its databases as its own account, and it writes the backups
//   as that account too, into folders that account owns.
#include "FirebirdProcMigracion.h"

#include "ArchivosMigracion.h"
#include "CallerSilencioso.h"
#include "TrabajoConversion.h"
#include "ComparacionDatos.h"
#include "ConexionBD.h"
#include "DAErrors.h"
#include "DAService.h"
#include "DiarioMigracion.h"
#include "EnOrdenALaVez.h"
#include "FormatoArchivoBD.h"
#include "TextosArchivo.h"
#include "NombreEmpresa.h"
#include "RutasDatos.h"
#include "TextosCorrida.h"
#include "ToolCommand.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <chrono>
#include <future>
#include <mutex>
#include <thread>

using qm::engine::UnirRuta;

namespace {

// The code of a refusal read from the header: a state an administrator can
// end (shut down, nbackup's lock) or a file that is no Firebird 3.0 database.
TvnxCausaFallo::TCodigo CausaNoConvertible(const QString& AMotivo)
{
    if (AMotivo == TvnxTextosArchivo::BloqueoNbackup() || AMotivo == TvnxTextosArchivo::FusionNbackup())
        return TvnxCausaFallo::TCodigo::BloqueoNbackup;
    if (AMotivo == TvnxTextosArchivo::ApagadaTotal() || AMotivo == TvnxTextosArchivo::ApagadaUnUsuario() ||
        AMotivo == TvnxTextosArchivo::ApagadaMulti())
        return TvnxCausaFallo::TCodigo::Apagada;
    return TvnxCausaFallo::TCodigo::ArchivoNoConvertible;
}

// Space promised to the conversions running at this moment in this process:
// each needs its backup and new file, and the others' are not written yet
// when it looks at the free space.
class TReservaEspacio {
public:
    // False, reserving nothing, when ALibre minus what the others reserved
    // does not hold ANecesario.
    bool Reservar(std::uint64_t ANecesario, std::uint64_t ALibre)
    {
        const std::lock_guard<std::mutex> bloqueo(Mutex());
        std::uint64_t& reservado = Reservado();
        if (ALibre < reservado || ALibre - reservado < ANecesario)
            return false;
        reservado += ANecesario;
        FReservado = ANecesario;
        return true;
    }
    std::uint64_t DeOtros() const
    {
        const std::lock_guard<std::mutex> bloqueo(Mutex());
        return Reservado() - FReservado;
    }
    ~TReservaEspacio()
    {
        const std::lock_guard<std::mutex> bloqueo(Mutex());
        Reservado() -= FReservado;
    }

private:
    static std::mutex& Mutex()
    {
        static std::mutex mutex;
        return mutex;
    }
    static std::uint64_t& Reservado()
    {
        static std::uint64_t reservado = 0;
        return reservado;
    }
    std::uint64_t FReservado = 0;
};

} // namespace

struct TvnxFirebirdProcMigracion::TEstadoBD {
    QString Nombre;             // "Config" or the company's short name
    bool EsConfig = false;
    TvnxRutasDatos::Migracion Rutas;
    QString RutaConexion;       // the data folder
    QString IdCarpeta;          // its identifier, recorded in the journal
    TvnxAccesoServidor Acceso;
    std::int64_t Tamano = 0;
    bool DiarioEscrito = false;
    bool Apagada = false;      // the original is in single-user shutdown
    bool NuevaCreada = false;  // the restore ran: the staging file is this run's
    bool Archivada = false;    // the first rename happened
    bool Intercambiada = false; // the second rename happened
    QStringList Sombras;        // the original's shadow files, which the new file does not have
    QStringList Continuaciones; // the original's further files, which stay with the archived original
    QString Danos;              // what the validation found in the original, converted all the same
    TReservaEspacio Espacio;    // held until the conversion ends, whichever way

    // Writes (and flushes) this database's journal in the given phase.
    void EscribirDiario(TvnxDiarioMigracion::TFase AFase) const
    {
        TvnxDiarioMigracion diario;
        diario.Nombre = Nombre;
        diario.EsConfig = EsConfig;
        diario.Original = Rutas.RutaBD;
        diario.Tamano = Tamano;
        diario.Archivada = Rutas.RutaArchivada;
        diario.Nueva = Rutas.RutaNueva;
        diario.Respaldo = Rutas.RutaRespaldo;
        diario.Fase = AFase;
        diario.Escribir(Rutas.RutaDiario, TvnxRutasDatos(RutaConexion), IdCarpeta);
    }
};

namespace {

bool EsCarpeta(const QString& ARuta) { return QFileInfo(ARuta).isDir(); }
bool Existe(const QString& ARuta) { return QFileInfo::exists(ARuta); }

// Creates one folder level unless a folder of that name is there; raises
// TvnxExceptionOperacionesArchivo with AMensaje when it cannot.
// Another company's conversion may create the same folder at the same moment:
// a folder that is there afterwards is what counts.
void AsegurarCarpeta(const QString& ARuta, const QString& AMensaje)
{
    if (!EsCarpeta(ARuta) && !QDir().mkdir(ARuta) && !EsCarpeta(ARuta))
        throw TvnxExceptionOperacionesArchivo(AMensaje);
}

// What lies at ARuta, never following a link there.
qm::platform::EntryInfo Entrada(const QString& ARuta) { return qm::platform::inspectEntry(ARuta.toStdString()); }

// Removes what an interrupted run of this program left at ARuta in the
// trusted staging folder: its own file, or a link in its place (the link
// itself, never what it leads to). False when something else is there.
bool QuitarRestoPropio(const QString& ARuta)
{
    const auto entrada = Entrada(ARuta);
    if (entrada.kind == qm::platform::EntryKind::Missing)
        return true;
    if ((entrada.kind != qm::platform::EntryKind::File && entrada.kind != qm::platform::EntryKind::Link) ||
        !entrada.ownedByMe)
        return false;
    const bool quitado = qm::platform::removeTree(ARuta.toStdString());
    qm::platform::flushToDisk(QFileInfo(ARuta).absolutePath().toStdString());
    return quitado;
}

// What an interrupted run left at ARuta in the staging folder, while the
// original was never moved, is removed with a line saying so; anything that
// is not this program's own file is refused instead.
void QuitarRestoDeTrabajo(IvnxFirebirdProcCaller& ACaller, const QString& ARuta, const QString& ANombre,
                          bool AEsDiario)
{
    if (Entrada(ARuta).kind == qm::platform::EntryKind::Missing)
        return;
    if (!QuitarRestoPropio(ARuta))
        throw TvnxExceptionBDNoConvertida(TvnxTextosCorrida::ArchivoAnteriorExiste(ARuta, ANombre));
    ACaller.Log(QStringLiteral("Se eliminó %1 '%2' que dejó una conversión interrumpida de %3 en la carpeta de "
                               "trabajo; la base de datos original no se había modificado y se convierte de nuevo.")
                    .arg(AEsDiario ? QStringLiteral("el diario sin terminar") : QStringLiteral("el archivo"), ARuta,
                         ANombre));
}

QString Carpeta(const QString& ARuta) { return QFileInfo(ARuta).absolutePath(); }

// Like AsegurarCarpeta for a folder of backups: the server's account's and
// nobody else's (AsegurarCarpetaRespaldos).
void AsegurarCarpetaRespaldosOFallar(const TvnxRutasDatos& ARutas, const QString& ARuta, const QString& AMensaje)
{
    if (!AsegurarCarpetaRespaldos(ARuta, ARutas.Config()))
        throw TvnxExceptionOperacionesArchivo(AMensaje);
}

// A backup or the new security database: readable by its owner only (POSIX
// 0600; Windows keeps what it inherited). Done right after the tool wrote it,
// inside a folder nobody else may enter.
void HacerPrivado(const QString& ARuta) { qm::platform::makeFilePrivate(ARuta.toStdString()); }

// A rename that never replaces and never copies, flushed to disk with both folders.
bool Renombrar(const QString& ADe, const QString& AA, QString* AError = nullptr)
{
    std::string error;
    if (!qm::platform::renameNoReplace(ADe.toStdString(), AA.toStdString(), &error)) {
        if (AError)
            *AError = QString::fromStdString(error);
        return false;
    }
    qm::platform::flushToDisk(Carpeta(AA).toStdString());
    qm::platform::flushToDisk(Carpeta(ADe).toStdString());
    return true;
}

// An earlier file at ARuta (a backup or an archived copy of an earlier
// conversion) is kept beside it under another name instead of being replaced.
void ConservarAnterior(IvnxFirebirdProcCaller& ACaller, const QString& ARuta)
{
    if (!Existe(ARuta))
        return;
    // The rename never replaces: a name taken meanwhile fails it, and the
    // earlier file stays where it was.
    QString destino = TvnxRutasDatos::CopiaAnterior(ARuta);
    for (int intento = 2; Entrada(destino).kind != qm::platform::EntryKind::Missing && intento <= 100; ++intento)
        destino = TvnxRutasDatos::CopiaAnterior(ARuta, intento);
    QString error;
    if (!Renombrar(ARuta, destino, &error))
        throw TvnxExceptionBDNoConvertida(
            QStringLiteral("No se pudo conservar el archivo anterior '%1' (%2); no se modificó nada.").arg(ARuta, error));
    qm::engine::PuntoDeFalla(("kept-earlier:" + QFileInfo(ARuta).fileName()).toUtf8().constData());
    ACaller.Log(
        TvnxTextosCorrida::ArchivoAnteriorConservado(QFileInfo(ARuta).fileName(), QFileInfo(destino).fileName()));
}

QString Megas(std::uint64_t ABytes) { return QString::number((ABytes + 1048575) / 1048576); }

void CambiarEstadoBD(const TvnxAccesoServidor& AAcceso, const QString& ARutaBD, bool AApagar)
{
    TvnxDAService servicio;
    servicio.Attach(qm::engine::AdministradorServicios(AAcceso.Server), AAcceso.User, AAcceso.Password);
    if (AApagar)
        servicio.ShutdownSingleUser(ARutaBD);
    else
        servicio.BringOnline(ARutaBD);
    servicio.Detach();
}

QString MensajeNoEnLinea(const QString& ARutaBD, const std::exception& AError)
{
    return QStringLiteral("No se pudo volver a poner en línea la base de datos '%1': %2")
        .arg(ARutaBD, QString::fromUtf8(AError.what()));
}

// Brings a database back online; a failure is logged, never raised, because
// it happens while something else is being undone or finished.
bool PonerEnLinea(IvnxFirebirdProcCaller& ACaller, const TvnxAccesoServidor& AAcceso, const QString& ARutaBD)
{
    try {
        CambiarEstadoBD(AAcceso, ARutaBD, false);
        return true;
    } catch (const std::exception& error) {
        ACaller.Log(MensajeNoEnLinea(ARutaBD, error));
        return false;
    }
}

// Brings back online a database that an interrupted run left in its
// single-user shutdown. The server may still be working in it for that run:
// a validation or a read it asked for goes on inside the server after the
// program that asked is gone, holding the one attachment the shutdown allows,
// and nothing outside the server can end it. So while the server answers
// that the database is shut down, this waits for that work to end, bounded
// by the time a slow disk takes to read the whole file twice (every page for
// the validation, every row for the counts), letting the front end's events
// through; past it, or when the operator cancels, the failure is logged like
// any other and the journal stays for the next run.
bool PonerEnLineaAlLiberarse(IvnxFirebirdProcCaller& ACaller, const TvnxAccesoServidor& AAcceso,
                             const QString& ANombreBD, const QString& ARutaBD, bool AEjecucionInterrumpida = true)
{
    constexpr qint64 kBaseDatosApagada = 335544528; // isc_shutdown: another attachment holds it
    constexpr std::int64_t kBytesPorSegundoLento = 10 * 1024 * 1024;
    const std::int64_t tamano = std::max<std::int64_t>(QFileInfo(ARutaBD).size(), 0);
    const auto limite = std::chrono::seconds(60 + 2 * tamano / kBytesPorSegundoLento);
    const auto hasta = std::chrono::steady_clock::now() + limite;
    bool esperando = false;
    for (;;) {
        try {
            CambiarEstadoBD(AAcceso, ARutaBD, false);
            return true;
        } catch (const std::exception& error) {
            const auto* firebird = dynamic_cast<const TvnxDAFirebirdError*>(&error);
            if (!firebird || !firebird->HasErrorCode(kBaseDatosApagada) ||
                std::chrono::steady_clock::now() >= hasta || ACaller.GetCancelar()) {
                ACaller.Log(MensajeNoEnLinea(ARutaBD, error));
                return false;
            }
        }
        if (!esperando) {
            esperando = true;
            ACaller.Log(
                MensajeEsperaServidor(ANombreBD, ARutaBD, static_cast<int>(limite.count()), AEjecucionInterrumpida));
        }
        for (int i = 0; i < 10 && !ACaller.GetCancelar(); ++i) {
            ACaller.ProcessMessages();
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    }
}

// The engine's checks of a new file must not report it to the window as an
// already converted database of the data folder.
class TCallerSinReportes : public IvnxFirebirdProcCaller {
public:
    explicit TCallerSinReportes(IvnxFirebirdProcCaller& ACaller) : FCaller(ACaller) {}
    void Log(const QString& AMensaje) override { FCaller.Log(AMensaje); }
    void ProcessMessages() override { FCaller.ProcessMessages(); }
    bool GetCancelar() override { return FCaller.GetCancelar(); }
    void MostrarAnimacionAvance(const QString&) override {}
    void ReportarBDConvertida(const QString&) override {}
    void OcultarAnimacionAvance() override {}

private:
    IvnxFirebirdProcCaller& FCaller;
};

void EscribirScriptConteos(const QString& ARuta, const TvnxConteosBD& AOriginal)
{
    QFile script(ARuta);
    const QByteArray texto = ScriptConteos(AOriginal).toUtf8();
    if (!script.open(QIODevice::WriteOnly | QIODevice::Truncate) || script.write(texto) != texto.size())
        throw qm::Exception(("No se pudo escribir el archivo '" + ARuta + "'.").toStdString());
}

// The restore wrote the new file as this program's account; in the
// original's place it gets the original's owner, group and permissions, so
// the server that opened the original opens it too, and nobody else. A
// failure is logged, not raised: the swap is done, the original archived.
void DarDuenoDeOriginal(IvnxFirebirdProcCaller& ACaller, const QString& ANombre, const QString& AArchivada,
                        const QString& AConvertida)
{
    if (!qm::platform::copyOwnerAndMode(AArchivada.toStdString(), AConvertida.toStdString()))
        ACaller.Log(TvnxTextosCorrida::DuenoNoAsignado(ANombre, AConvertida, AArchivada));
}

QString TextoExiste(const QString& ARuta)
{
    return Existe(ARuta) ? QStringLiteral("existe") : QStringLiteral("no existe");
}

} // namespace

QString MensajeEsperaServidor(const QString& ANombreBD, const QString& ARutaBD, int ASegundos,
                              bool AEjecucionInterrumpida)
{
    return QStringLiteral("La base de datos %1 ('%2') sigue ocupada dentro del servidor de Firebird por %3 (una "
                          "validación o una lectura que el servidor termina por su cuenta); se espera a que termine, "
                          "hasta %4 segundos, para volver a ponerla en línea.")
        .arg(ANombreBD, ARutaBD,
             AEjecucionInterrumpida ? QStringLiteral("la ejecución interrumpida") : QStringLiteral("esta conversión"))
        .arg(ASegundos);
}

QString TextoOpcionConvertirDanadas() { return QStringLiteral("Convertir también las bases de datos dañadas"); }

QString MensajeBDDanada(const QString& ANombreBD, const QString& ADanos)
{
    return QStringLiteral("La validación de Firebird encontró daños en la base de datos %1 (%2), por lo que no se "
                          "convirtió; la base de datos original no se modificó. Repárela antes de convertirla, o "
                          "conviértala de todos modos con la opción --convertir-danadas (en la ventana, \"%3\").")
        .arg(ANombreBD, ADanos, TextoOpcionConvertirDanadas());
}

QString MensajeBDDanadaConvertida(const QString& ANombreBD, const QString& ADanos)
{
    return QStringLiteral("Aviso: la validación de Firebird encontró daños en la base de datos original %1 (%2); se "
                          "convirtió de todos modos, como se pidió: lo que no se pudo leer no está en la base de datos "
                          "nueva.")
        .arg(ANombreBD, ADanos);
}

QString ValidarOriginal(const TvnxAccesoServidor& AAcceso, const QString& ARutaBD)
{
    TvnxDAService servicio;
    servicio.Attach(qm::engine::AdministradorServicios(AAcceso.Server), AAcceso.User, AAcceso.Password);
    QString danos;
    try {
        danos = servicio.ValidarSoloLectura(ARutaBD);
    } catch (const TvnxDAFirebirdError& error) {
        // The validation could not go through the file (an I/O error, a file
        // shorter than its header says): damage too, in the server's words.
        danos = QString::fromUtf8(error.what()).simplified();
    }
    servicio.Detach();
    return danos;
}

std::uint64_t TvnxFirebirdProcMigracion::EspacioNecesarioConversion(std::int64_t ATamanoBD)
{
    // The backup holds the records without indices but uncompressed, the new
    // file about what the old one holds: each is taken as large as the
    // database, plus a tenth and a fixed margin for the logs and the tools.
    const std::uint64_t tamano = ATamanoBD > 0 ? static_cast<std::uint64_t>(ATamanoBD) : 0;
    return 2 * tamano + tamano / 10 + 16ull * 1024 * 1024;
}

bool TvnxFirebirdProcMigracion::MigrarBD(IvnxFirebirdProcCaller& ACaller, const QString& ARutaConexion,
                                         const QString& ANombreBD, const QString& ADBUser, const QString& ADBPass,
                                         const QString& AServer, bool AEsConfig)
{
    // The name becomes part of every path below; the run refuses such names
    // before it gets here, this keeps the engine safe on its own.
    if (!EsNombreCortoValido(ANombreBD))
        throw qm::Exception(MensajeNombreCortoInvalido(ANombreBD).toStdString());

    FAvisoBD.clear();
    TEstadoBD e;
    const TvnxRutasDatos rutasDatos(ARutaConexion);
    e.Nombre = ANombreBD;
    e.EsConfig = AEsConfig;
    e.Rutas = rutasDatos.RutasMigracion(ANombreBD, AEsConfig);
    e.RutaConexion = ARutaConexion;
    e.Acceso = {AServer, ADBUser, ADBPass};
    const TvnxRutasDatos::Migracion& r = e.Rutas;

    // 1. Folders every migration needs.
    AsegurarCarpeta(r.CarpetaArchivo, QStringLiteral("Ocurrió un error al crear la carpeta en donde se van a respaldar "
                                                     "las bases de datos anteriores."));
    AsegurarCarpeta(LogPath, TvnxTextosCorrida::ErrorCarpetaLogs());
    AsegurarCarpetaRespaldosOFallar(rutasDatos, r.CarpetaRespaldos, TvnxTextosCorrida::ErrorCarpetaRespaldos());

    // 2. Section title.
    for (const QString& linea : TvnxTextosCorrida::Titulo(TvnxTextosCorrida::TituloConversion(ANombreBD, AEsConfig)))
        ACaller.Log(linea);

    // 3.
    if (AEsConfig)
        AsegurarCarpetaRespaldosOFallar(rutasDatos, r.CarpetaRespaldosBD,
                                        QStringLiteral("Ocurrió un error al crear la carpeta en donde se va a respaldar "
                                                       "la base de datos de Config."));

    // 4.
    if (GetTamanoBD(r.RutaBD) > TamanoBDGrande)
        ACaller.Log(
            QStringLiteral("La conversión de esta empresa puede tardar más tiempo de lo normal debido a su tamaño."));

    if (!AEsConfig && NombreChocaConArchivosDeConversion(ANombreBD))
        throw TvnxExceptionBDNoConvertida(MensajeNombreChocaConArchivosDeConversion(ANombreBD));

    // 5. A file that is no Firebird 3.0 database is refused before anything
    // opens it. Nobody else may be attached; a missing file ends here too.
    if (const QString motivo = MotivoBDNoConvertible(r.RutaBD); !motivo.isEmpty())
        throw TvnxExceptionBDNoConvertida(TvnxTextosArchivo::NoConvertible(ANombreBD, r.RutaBD, motivo),
                                          TvnxCausaFallo(CausaNoConvertible(motivo)));
    ChecarUsuariosConectados(r.RutaBD, AServer, ADBUser, ADBPass);

    try {
        PrepararBD(ACaller, e);

        // 6. An earlier backup of this database is kept, not overwritten.
        ConservarAnterior(ACaller, r.RutaRespaldo);
        ACaller.MostrarAnimacionAvance(TvnxTextosCorrida::AvanceRespaldando());
        ACaller.RespaldoIniciado(r.RutaRespaldo);
        RespaldarBD(ACaller, r.RutaBD, r.RutaRespaldo, ANombreBD, ADBPass, AServer);
        HacerPrivado(r.RutaRespaldo);
        ACaller.OcultarAnimacionAvance();
        qm::engine::PuntoDeFalla("after-backup");
        ACaller.RespaldoTerminado();

        // 7. Cancelled while the backup ran: only the backup file stays.
        if (ACaller.GetCancelar()) {
            DeshacerBD(ACaller, e);
            return false;
        }

        RestaurarYComprobar(ACaller, e);
        IntercambiarBD(ACaller, e);
    } catch (...) {
        DeshacerBD(ACaller, e);
        throw;
    }
    QStringList avisos;
    if (!e.Danos.isEmpty())
        avisos << MensajeBDDanadaConvertida(ANombreBD, e.Danos);
    if (!e.Sombras.isEmpty()) {
        avisos << TvnxTextosCorrida::SombrasNoCreadas(ANombreBD, e.Sombras);
        ACaller.Log(avisos.last());
    }
    if (!e.Continuaciones.isEmpty()) {
        avisos << TvnxTextosCorrida::ArchivosContinuacion(ANombreBD, e.Continuaciones, r.RutaArchivada);
        ACaller.Log(avisos.last());
    }
    FAvisoBD = avisos.join(QLatin1Char(' '));
    return true;
}

void TvnxFirebirdProcMigracion::PrepararBD(IvnxFirebirdProcCaller& ACaller, TEstadoBD& e)
{
    const TvnxRutasDatos::Migracion& r = e.Rutas;
    TvnxTrabajoConversion::Asegurar<TvnxExceptionOperacionesArchivo>(e.RutaConexion, e.EsConfig);
    e.IdCarpeta = TvnxTrabajoConversion::Identificador(e.RutaConexion);
    if (Entrada(r.RutaDiario).kind != qm::platform::EntryKind::Missing)
        throw TvnxExceptionBDNoConvertida(
            QStringLiteral("La base de datos %1 tiene una conversión interrumpida que no se pudo terminar ni deshacer "
                           "(diario '%2'); revise sus archivos antes de convertirla.")
                .arg(e.Nombre, r.RutaDiario));

    // Nothing is written unless the backup and the new file fit.
    e.Tamano = GetTamanoBD(r.RutaBD);
    const std::uint64_t necesario = EspacioNecesarioConversion(e.Tamano);
    auto libre = qm::platform::freeSpace(r.CarpetaBD.toStdString());
    if (!libre || !e.Espacio.Reservar(necesario, *libre)) {
        // What other conversions running now will still write is not free.
        if (libre)
            *libre -= std::min(*libre, e.Espacio.DeOtros());
        throw TvnxExceptionBDNoConvertida(
            TvnxTextosCorrida::SinEspacio(e.Nombre, Megas(necesario),
                                          Megas(static_cast<std::uint64_t>(std::max<std::int64_t>(e.Tamano, 0))),
                                          libre ? Megas(*libre) : QStringLiteral("?")),
            TvnxCausaFallo(TvnxCausaFallo::TCodigo::EspacioInsuficiente));
    }

    QuitarRestosSinDiario(ACaller, e);

    e.EscribirDiario(TvnxDiarioMigracion::TFase::Preparacion);
    e.DiarioEscrito = true;

    // From here until the swap nobody else can attach: the shutdown fails,
    // changing nothing, when someone attached since the check.
    try {
        CambiarEstadoBD(e.Acceso, r.RutaBD, true);
    } catch (const std::exception& error) {
        throw TvnxExceptionBDNoConvertida(
            QStringLiteral("No fue posible reservar la base de datos %1 para la conversión (otro usuario pudo "
                           "conectarse después de la verificación): %2 La base de datos no se modificó.")
                .arg(e.Nombre, QString::fromUtf8(error.what())));
    }
    e.Apagada = true;
}

void TvnxFirebirdProcMigracion::QuitarRestosSinDiario(IvnxFirebirdProcCaller& ACaller, const TEstadoBD& e)
{
    const TvnxRutasDatos::Migracion& r = e.Rutas;
    // A journal recovery would not use is kept for the administrator, and so
    // is everything it names.
    const QString apartado = TvnxDiarioMigracion::PrefijoApartado(QFileInfo(r.RutaDiario).fileName());
    if (const QStringList apartados = QDir(r.CarpetaTrabajo).entryList({apartado + QStringLiteral("*")}, QDir::Files | QDir::System);
        !apartados.isEmpty())
        throw TvnxExceptionBDNoConvertida(
            QStringLiteral("La base de datos %1 tiene un diario de conversión que se apartó por no ser de confianza "
                           "('%2'); revíselo y retírelo antes de convertir esta base de datos.")
                .arg(e.Nombre, UnirRuta(r.CarpetaTrabajo, apartados.first())));
    // With no journal the original was never shut down or moved: a journal
    // that was never put in place and a staging file are an interrupted run's
    // own leftovers in its own folder.
    const QString temporal = TvnxDiarioMigracion::Temporal(r.RutaDiario);
    for (const QString& resto : {temporal, r.RutaNueva})
        QuitarRestoDeTrabajo(ACaller, resto, e.Nombre, resto == temporal);
}

void TvnxFirebirdProcMigracion::RestaurarYComprobar(IvnxFirebirdProcCaller& ACaller, TEstadoBD& e)
{
    const TvnxRutasDatos::Migracion& r = e.Rutas;
    // 8-10. A failed restore never replaces the database: gbak also fails when
    // it leaves the new file offline (indices it could not activate). The
    // structure validation still runs and reports whether the structure can
    // be rebuilt; its own failure ends the run, otherwise the restore's error
    // makes this database count as failed and the original stays in place.
    // The restore writes a new file: nothing may be in its place, not even a
    // link the tool would follow.
    if (Entrada(r.RutaNueva).kind != qm::platform::EntryKind::Missing)
        throw TvnxExceptionBDNoConvertida(TvnxTextosCorrida::ArchivoAnteriorExiste(r.RutaNueva, e.Nombre));
    ACaller.MostrarAnimacionAvance(TvnxTextosCorrida::AvanceRestaurando());
    e.NuevaCreada = true;
    // The original's counts are read through the Firebird 3.0 server while the
    // Firebird 5.0 restore writes the new file: nothing can change the
    // original (single-user shutdown) and the backup's attachment is gone, so
    // this is the only one. It is waited for before anything else attaches to
    // the original, whichever way this step ends (the future's destructor).
    // Firebird's validation goes first on the same thread (a single-user
    // shutdown allows one attachment at a time): read-only, every page, and
    // beside the restore it adds little to the run.
    struct TLecturaOriginal {
        QString Danos; // the validation's summary, empty when it found nothing
        TvnxConteosBD Conteos;
    };
    std::future<TLecturaOriginal> conteos = std::async(std::launch::async, [&e] {
        TLecturaOriginal lectura;
        lectura.Danos = ValidarOriginal(e.Acceso, e.Rutas.RutaBD);
        try {
            lectura.Conteos = LeerConteosServidor(NombreConexion(e.Acceso.Server, e.Rutas.RutaBD), e.Acceso.User,
                                                  e.Acceso.Password);
        } catch (const std::exception& error) {
            // Without the original's counts nothing proves the new file: this
            // database is not converted, the others go on.
            throw TvnxExceptionBDNoConvertida(TvnxTextosCorrida::ConteosOriginalFallidos(
                e.Nombre, QString::fromUtf8(error.what()).simplified()));
        }
        return lectura;
    });
    try {
        RestaurarBD(ACaller, r.RutaRespaldo, e.Nombre, r.RutaNueva);
    } catch (...) {
        conteos.wait();
        // The structure check tells whether the structure itself is what
        // Firebird 5.0 refuses; whichever fails, this database alone is not
        // converted, and the check's failure is the better reason.
        std::exception_ptr fallo = std::current_exception();
        try {
            ValidarEstructura(ACaller, r.RutaBD, e.Acceso.User, e.Acceso.Password, e.Nombre);
        } catch (const TvnxExceptionCancelarProcesoConver&) {
            throw;
        } catch (const std::exception& error) {
            fallo = std::make_exception_ptr(TvnxExceptionBDNoConvertida(QString::fromUtf8(error.what())));
        }
        ACaller.OcultarAnimacionAvance();
        ACaller.Log(TvnxTextosCorrida::OriginalSinCambiosTrasRestauracion());
        std::rethrow_exception(fallo);
    }
    ACaller.OcultarAnimacionAvance();
    ACaller.RestauracionTerminada();

    // The old database is archived only once its replacement exists.
    if (!QFileInfo(r.RutaNueva).isFile())
        throw TvnxExceptionGbak(QStringLiteral("La restauración no generó la base de datos '%1'; la base de datos "
                                               "original no se modificó.")
                                    .arg(QFileInfo(r.RutaNueva).fileName()));
    const TLecturaOriginal original = conteos.get();
    e.Sombras = original.Conteos.Sombras;
    e.Continuaciones = original.Conteos.Continuaciones;
    if (!original.Danos.isEmpty()) {
        if (!ConvertirDanadas())
            throw TvnxExceptionBDNoConvertida(MensajeBDDanada(e.Nombre, original.Danos),
                                              TvnxCausaFallo(TvnxCausaFallo::TCodigo::Danada));
        e.Danos = original.Danos;
        ACaller.Log(MensajeBDDanadaConvertida(e.Nombre, original.Danos));
    }
    ComprobarNuevaBD(ACaller, e, original.Conteos);
}

bool TvnxFirebirdProcMigracion::EsNuevaBDValida(IvnxFirebirdProcCaller& ACaller, const QString& ARuta,
                                                const QString& ANombre)
{
    TCallerSinReportes caller(ACaller);
    return QFileInfo(ARuta).isFile() && EsODSObjetivoFirebird5(caller, ARuta, ANombre);
}

void TvnxFirebirdProcMigracion::ComprobarNuevaBD(IvnxFirebirdProcCaller& ACaller, TEstadoBD& e,
                                                 const TvnxConteosBD& original)
{
    const TvnxRutasDatos::Migracion& r = e.Rutas;
    // The checks of the new file do not depend on one another, so they run
    // at once: the counts through the Firebird 5.0 isql, the flush to disk of
    // what the swap relies on, and the second attachment check of the
    // original run on threads of their own while this thread reads the new
    // header. Their outcomes are weighed afterwards in this fixed order, so a
    // database that fails several of them always gets the same message.
    const QString base = UnirRuta(LogPath, NombreArchivoLog(e.Nombre, QStringLiteral("COMPARAR")));
    const QString rutaScript = base.chopped(4) + QStringLiteral(".sql");
    EscribirScriptConteos(rutaScript, original);
    const auto comando =
        qm::engine::ComandoConteos(qm::engine::RutaHerramienta(CarpetaFirebird5(), QStringLiteral("isql")), rutaScript,
                                     r.RutaNueva, {e.Acceso.User, e.Acceso.Password}, base);
    // The first difference, and the count's output, which says why a table
    // could not be read (a function the new file cannot load).
    std::future<std::pair<std::optional<QString>, QString>> diferencia =
        std::async(std::launch::async, [this, &comando, &base, &original] {
            TvnxCallerSilencioso silencioso;
            EjecutarOculto(comando, silencioso, false);
            QFile salida(base);
            const QString leido = salida.open(QIODevice::ReadOnly) ? QString::fromUtf8(salida.readAll()) : QString();
            return std::make_pair(PrimeraDiferencia(original, LeerSalidaConteos(original, leido)), leido);
        });
    std::future<bool> enDisco = std::async(std::launch::async, [&r] {
        return qm::platform::flushToDisk(r.RutaNueva.toStdString()) &&
               qm::platform::flushToDisk(r.RutaRespaldo.toStdString());
    });
    // Nobody can attach during the shutdown; should anyone be there all the
    // same, the original stays.
    std::future<void> usuarios = std::async(std::launch::async, [this, &e] {
        ChecarUsuariosConectados(e.Rutas.RutaBD, e.Acceso.Server, e.Acceso.User, e.Acceso.Password);
    });

    const bool formato = EsNuevaBDValida(ACaller, r.RutaNueva, e.Nombre);
    EsperarAtendiendo(ACaller, diferencia);
    EsperarAtendiendo(ACaller, enDisco);
    EsperarAtendiendo(ACaller, usuarios);

    if (!formato)
        throw TvnxExceptionBDNoConvertida(QStringLiteral("La base de datos nueva de %1 no tiene el formato de "
                                                         "Firebird 5.0 (ODS 13.1); la base de datos original no se "
                                                         "modificó.")
                                              .arg(e.Nombre));
    if (const auto [distinta, salida] = diferencia.get(); distinta) {
        // A count the new file did not give has its cause in the output;
        // otherwise the data themselves differ.
        TvnxCausaFallo causa = TvnxCausaFallo::Leer(salida);
        if (causa.Codigo == TvnxCausaFallo::TCodigo::Desconocida || causa.Codigo == TvnxCausaFallo::TCodigo::Ninguna)
            causa = TvnxCausaFallo(TvnxCausaFallo::TCodigo::DatosDistintos);
        throw TvnxExceptionBDNoConvertida(
            TvnxTextosCorrida::DatosDistintos(e.Nombre, *distinta, QFileInfo(base).fileName()), causa);
    }
    try {
        usuarios.get();
    } catch (const TvnxExceptionBDUsuariosConectados& error) {
        throw TvnxExceptionBDNoConvertida(
            QStringLiteral("Otro usuario se conectó a la base de datos %1 durante su conversión, por lo que no se "
                           "reemplazó; la base de datos original sigue en su lugar.\n\r")
                .arg(e.Nombre) +
            error.Mensaje());
    }
    // What the swap relies on is on the disk before anything moves.
    if (!enDisco.get())
        throw TvnxExceptionBDNoConvertida(
            QStringLiteral("No se pudo asegurar en el disco la base de datos nueva de %1; la base de datos original "
                           "no se modificó.")
                .arg(e.Nombre));
}

void TvnxFirebirdProcMigracion::IntercambiarBD(IvnxFirebirdProcCaller& ACaller, TEstadoBD& e)
{
    const TvnxRutasDatos::Migracion& r = e.Rutas;
    // 11-13. An archived copy of an earlier conversion is kept, not deleted.
    AsegurarCarpeta(r.CarpetaArchivoBD, QStringLiteral("Ocurrió un error al crear la carpeta en donde se va a "
                                                       "archivar la base de datos anterior."));
    CrearLeame(r.RutaLeame);
    ConservarAnterior(ACaller, r.RutaArchivada);

    // A rename between file systems would be a copy: refused before anything moves.
    if (!qm::platform::sameFileSystem(r.CarpetaBD.toStdString(), r.CarpetaArchivoBD.toStdString()) ||
        !qm::platform::sameFileSystem(r.CarpetaBD.toStdString(), r.CarpetaTrabajo.toStdString()))
        throw TvnxExceptionBDNoConvertida(TvnxTextosCorrida::OtraUnidad(r.CarpetaArchivoBD, r.CarpetaTrabajo, e.Nombre));

    // Each rename stays inside the data folder: no part of a path may be a
    // link someone put there since the run began.
    const TvnxRutasDatos rutasDatos(e.RutaConexion);
    for (const QString& ruta : {r.RutaBD, r.RutaArchivada, r.RutaNueva})
        if (const QString parte = rutasDatos.ParteNoSegura(ruta); !parte.isEmpty())
            throw TvnxExceptionBDNoConvertida(TvnxTextosCorrida::RutaEnlace(parte, e.Nombre));

    e.EscribirDiario(TvnxDiarioMigracion::TFase::Intercambio);
    qm::engine::PuntoDeFalla("after-swap-journal");

    // 14-15.
    if (qm::engine::FallaEnPunto("archive-rename") || !Renombrar(r.RutaBD, r.RutaArchivada))
        throw TvnxExceptionOperacionesArchivo(QStringLiteral("Ocurrió un error al archivar la base de datos actual."));
    e.Archivada = true;
    qm::engine::PuntoDeFalla("between-renames");
    if (qm::engine::FallaEnPunto("final-rename") || !Renombrar(r.RutaNueva, r.RutaBD))
        throw TvnxExceptionOperacionesArchivo(TvnxTextosCorrida::ErrorRenombrarNueva());
    e.Intercambiada = true;
    qm::engine::PuntoDeFalla("after-final-rename");
    DarDuenoDeOriginal(ACaller, e.Nombre, r.RutaArchivada, r.RutaBD);

    // The archived original is ready to be opened again.
    if (PonerEnLinea(ACaller, e.Acceso, r.RutaArchivada))
        e.Apagada = false;
    qm::engine::PuntoDeFalla("before-journal-removed");
    if (TvnxDiarioMigracion::Eliminar(r.RutaDiario))
        e.DiarioEscrito = false;
}

void TvnxFirebirdProcMigracion::DeshacerBD(IvnxFirebirdProcCaller& ACaller, TEstadoBD& e)
{
    const TvnxRutasDatos::Migracion& r = e.Rutas;
    try {
        if (e.Intercambiada) {
            // Converted; only what follows the swap is left to do.
            if (e.Apagada && PonerEnLinea(ACaller, e.Acceso, r.RutaArchivada))
                e.Apagada = false;
        } else {
            if (e.Archivada) {
                QString error;
                if (!Renombrar(r.RutaArchivada, r.RutaBD, &error)) {
                    ACaller.Log(QStringLiteral("No se pudo devolver la base de datos %1 a su lugar (%2): está en "
                                               "'%3'. La próxima ejecución lo intentará de nuevo (diario '%4').")
                                    .arg(e.Nombre, error, r.RutaArchivada, r.RutaDiario));
                    return;
                }
                e.Archivada = false;
            }
            // The server may still be reading the original for this run (the
            // validation it was asked for goes on after an error here): it is
            // waited for, so the original is never left shut down by this run.
            if (e.Apagada && PonerEnLineaAlLiberarse(ACaller, e.Acceso, e.Nombre, r.RutaBD, false))
                e.Apagada = false;
            if (e.NuevaCreada && Existe(r.RutaNueva))
                QFile::remove(r.RutaNueva);
        }
        if (e.DiarioEscrito && !e.Apagada && TvnxDiarioMigracion::Eliminar(r.RutaDiario))
            e.DiarioEscrito = false;
    } catch (const std::exception& error) {
        ACaller.Log(QString::fromUtf8(error.what()));
    }
}

// ---- Conversions a run left in the middle -------------------------------------------

void TvnxFirebirdProcMigracion::RecuperarConversionesInterrumpidas(IvnxFirebirdProcCaller& ACaller,
                                                                   const QString& ARutaConexion,
                                                                   const TvnxAccesoServidor& AAcceso)
{
    const TvnxRutasDatos rutas(ARutaConexion);
    const QString id = TvnxTrabajoConversion::Identificador(ARutaConexion);
    for (const QString& ruta : DiariosPendientes(ARutaConexion)) {
        const auto lectura = TvnxDiarioMigracion::Leer(ruta, rutas, id);
        QString problema = lectura.Problema;
        if (lectura.Diario)
            for (const QString& archivo : {lectura.Diario->Original, lectura.Diario->Archivada, lectura.Diario->Nueva,
                                           lectura.Diario->Respaldo})
                if (const QString parte = rutas.ParteNoSegura(archivo); problema.isEmpty() && !parte.isEmpty())
                    problema = TvnxTextosCorrida::MotivoRutaEnlace(parte);
        if (problema.isEmpty()) {
            RecuperarBD(ACaller, ruta, *lectura.Diario, AAcceso);
            continue;
        }
        const QString apartado = TvnxDiarioMigracion::Apartar(ruta);
        ACaller.Log(MensajeDiarioNoConfiable(ruta, problema, apartado));
    }
}

QString TvnxFirebirdProcMigracion::MensajeDiarioNoConfiable(const QString& ARuta, const QString& AProblema,
                                                            const QString& AApartado)
{
    return QStringLiteral("El diario de conversión '%1' no se usó porque %2; no se tocó ninguno de los archivos que "
                          "nombra. %3 Revíselo antes de volver a convertir esa base de datos.")
        .arg(ARuta, AProblema,
             AApartado.isEmpty() ? QStringLiteral("No se pudo apartar y se conserva en su lugar.")
                                 : QStringLiteral("Se conserva apartado como '%1'.").arg(AApartado));
}

QStringList TvnxFirebirdProcMigracion::DiariosPendientes(const QString& ARutaConexion)
{
    // Nothing in a staging folder another account could change is even listed.
    if (!TvnxTrabajoConversion::Confiable(ARutaConexion))
        return {};
    const TvnxRutasDatos rutasDatos(ARutaConexion);
    QStringList rutas;
    for (const QString& carpeta :
         {rutasDatos.CarpetaTrabajoConversion(), rutasDatos.CarpetaTrabajoConversionConfig()})
        for (const QString& nombre : QDir(carpeta).entryList({QStringLiteral("*") + TvnxRutasDatos::ExtensionDiario()},
                                                            QDir::Files | QDir::System, QDir::Name))
            rutas << UnirRuta(carpeta, nombre);
    return rutas;
}

void TvnxFirebirdProcMigracion::RecuperarBD(IvnxFirebirdProcCaller& ACaller, const QString& ARutaDiario,
                                            const TvnxDiarioMigracion& d, const TvnxAccesoServidor& AAcceso)
{
    const bool enSuLugar = Existe(d.Original);
    const bool archivada = Existe(d.Archivada);
    const bool nueva = Existe(d.Nueva);
    const auto deshecha = [&] {
        ACaller.Log(TvnxTextosCorrida::ConversionInterrumpidaDeshecha(d.Nombre, d.Original, d.Respaldo));
    };
    const auto terminada = [&] {
        ACaller.Log(TvnxTextosCorrida::ConversionInterrumpidaTerminada(d.Nombre, d.Original, d.Archivada));
    };
    bool listo = false;
    QString error;
    if (d.Fase == TvnxDiarioMigracion::TFase::Preparacion || (enSuLugar && !archivada)) {
        // Nothing was moved: undone. The new file, if any, is this
        // conversion's own unproven restore.
        if (enSuLugar && PonerEnLineaAlLiberarse(ACaller, AAcceso, d.Nombre, d.Original)) {
            if (nueva)
                QFile::remove(d.Nueva);
            deshecha();
            listo = true;
        }
    } else if (!enSuLugar && archivada && nueva) {
        // Between the two renames: the new file was proven before the
        // journal said "intercambio"; it is checked again before it is used.
        if (EsNuevaBDValida(ACaller, d.Nueva, d.Nombre) && Renombrar(d.Nueva, d.Original, &error)) {
            qm::engine::PuntoDeFalla("recovery-after-rename");
            DarDuenoDeOriginal(ACaller, d.Nombre, d.Archivada, d.Original);
            PonerEnLineaAlLiberarse(ACaller, AAcceso, d.Nombre, d.Archivada);
            terminada();
            listo = true;
        } else if (Renombrar(d.Archivada, d.Original, &error)) {
            QFile::remove(d.Nueva);
            PonerEnLineaAlLiberarse(ACaller, AAcceso, d.Nombre, d.Original);
            deshecha();
            listo = true;
        }
    } else if (enSuLugar && archivada && !nueva) {
        // Both renames happened; the owner may not have been set yet. Only
        // a converted database is given one: a journal names the files.
        if (EsNuevaBDValida(ACaller, d.Original, d.Nombre))
            DarDuenoDeOriginal(ACaller, d.Nombre, d.Archivada, d.Original);
        PonerEnLineaAlLiberarse(ACaller, AAcceso, d.Nombre, d.Archivada);
        terminada();
        listo = true;
    }
    if (listo && TvnxDiarioMigracion::Eliminar(ARutaDiario))
        return;
    ACaller.Log(QStringLiteral("Se encontró una conversión interrumpida de la base de datos %1 que no se pudo terminar "
                               "ni deshacer%2: base de datos original '%3' (%4), copia archivada '%5' (%6), base de "
                               "datos nueva '%7' (%8), respaldo '%9' (%10). Se conserva el diario '%11'.")
                    .arg(d.Nombre, error.isEmpty() ? QString() : QStringLiteral(" (") + error + QStringLiteral(")"),
                         d.Original, TextoExiste(d.Original), d.Archivada, TextoExiste(d.Archivada), d.Nueva,
                         TextoExiste(d.Nueva), d.Respaldo)
                    .arg(TextoExiste(d.Respaldo), ARutaDiario));
}

// ---- The security database -------------------------------------------------------------

bool TvnxFirebirdProcMigracion::MigrarBDSeguridad(IvnxFirebirdProcCaller& ACaller, const QString& aRutaConexion,
                                                  const QString& aRutaDb)
{
    const TvnxRutasDatos::Seguridad r = TvnxRutasDatos(aRutaConexion).RutasBdSeguridad();

    for (const QString& linea : TvnxTextosCorrida::Titulo(TvnxTextosCorrida::TituloConversionSeguridad()))
        ACaller.Log(linea);

    AsegurarCarpeta(LogPath, TvnxTextosCorrida::ErrorCarpetaLogs());
    // Normally there since Config was migrated first; created here too so a
    // data folder whose Config was converted elsewhere still works.
    AsegurarCarpetaRespaldosOFallar(TvnxRutasDatos(aRutaConexion), r.CarpetaRespaldos,
                                    TvnxTextosCorrida::ErrorCarpetaRespaldos());

    ConservarAnterior(ACaller, r.RutaRespaldo);
    ACaller.MostrarAnimacionAvance(TvnxTextosCorrida::AvanceRespaldando());
    RespaldarBD(ACaller, aRutaDb, r.RutaRespaldo, QStringLiteral("security3.fdb"), PasswordBDSeguridad());
    HacerPrivado(r.RutaRespaldo);
    ACaller.OcultarAnimacionAvance();

    if (ACaller.GetCancelar())
        return false;

    // Not checked: when the folder cannot be created the restore fails and says so.
    qm::platform::createPrivateFolder(r.CarpetaSalida.toStdString());
    TvnxTrabajoConversion::Asegurar<TvnxExceptionOperacionesArchivo>(aRutaConexion);
    // A restore an interrupted run left in the staging folder was never
    // proven and security3.fdb itself is never moved: it is not kept.
    QuitarRestoDeTrabajo(ACaller, r.RutaRestaurada, QStringLiteral("la base de datos de seguridad"), false);

    ACaller.MostrarAnimacionAvance(TvnxTextosCorrida::AvanceRestaurando());
    try {
        RestaurarBD(ACaller, r.RutaRespaldo, QStringLiteral("security5.fdb"), r.RutaRestaurada);
        HacerPrivado(r.RutaRestaurada);
    } catch (...) {
        QFile::remove(r.RutaRestaurada);
        throw;
    }
    ACaller.OcultarAnimacionAvance();
    // An earlier security5.fdb is kept beside the new one.
    ConservarAnterior(ACaller, r.RutaNueva);
    if (!qm::platform::flushToDisk(r.RutaRestaurada.toStdString()) || !Renombrar(r.RutaRestaurada, r.RutaNueva))
        throw TvnxExceptionOperacionesArchivo(TvnxTextosCorrida::ErrorRenombrarNueva());
    qm::engine::PuntoDeFalla("security-renamed");
    return true;
}
