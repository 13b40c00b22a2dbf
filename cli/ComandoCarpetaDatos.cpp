#include "ComandoCarpetaDatos.h"

#include "ConversionRun.h"
#include "Contrasena.h"
#include "EmpresasALaVez.h"
#include "InformeJson.h"
#include "Interrupcion.h"
#include "PasswordSeguridad.h"
#include "Platform.h"
#include "RutasDatos.h"
#include "TablaEmpresas.h"
#include "TrabajadoresRestauracion.h"

#include "Excepciones.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <cstdio>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>

namespace qm::cli {

namespace {

namespace Salida = CodigoSalida;

QString Desde(const std::string& ATexto) { return QString::fromUtf8(ATexto.c_str()); }

// One JSON document per invocation, written by whoever ends the program
// first: the command, or a signal on its own thread while the command waits
// on something (a lock, the server).
enum QuienTermina : int { Nadie, ElComando, UnaSenal };
std::atomic<int> gQuienTermina{Nadie};
std::atomic<const char*> gModo{"convertir"};

// True when AQuien ends the program (it said so first). Otherwise the other
// one is ending it, and a command's thread waits for the signal's to end it
// with its document; a signal's thread leaves the command to return.
bool AnotarFin(QuienTermina AQuien)
{
    int actual = Nadie;
    return gQuienTermina.compare_exchange_strong(actual, AQuien) || actual == AQuien;
}

[[noreturn]] void EsperarFinPorSenal()
{
    for (;;)
        std::this_thread::sleep_for(std::chrono::seconds(1));
}

void EscribirDocumento(const TvnxInformeConversion& AInforme, const QString& AModo, int ACodigo)
{
    const QByteArray json = QJsonDocument(InformeJson(AInforme, AModo, ACodigo)).toJson(QJsonDocument::Indented);
    std::fwrite(json.constData(), 1, static_cast<std::size_t>(json.size()), stdout);
    std::fflush(stdout);
}

} // namespace

ComandoCarpetaDatos::ComandoCarpetaDatos(const OpcionesCli& AOpciones, const char* AModo)
    : FOpciones(AOpciones),
      FModo(QString::fromLatin1(AModo)),
      FJson(AOpciones.formato == Formato::Json),
      FConsola(FJson ? stderr : stdout, stderr, qm::platform::isTerminal(qm::platform::StandardStream::Error))
{
    TvnxTablaEmpresas::Definir(FTabla);
    gModo.store(AModo);
}

ComandoCarpetaDatos::~ComandoCarpetaDatos()
{
    if (FJson && !AnotarFin(ElComando))
        EsperarFinPorSenal();
}

// What the command collected is not read here (the main thread may be
// changing it): the document names the command, the exit code and the reason.
bool ComandoCarpetaDatos::TerminarPorSenal(int ACodigo, const char* AMotivo)
{
    if (!AnotarFin(UnaSenal))
        return false;
    TvnxInformeConversion informe;
    informe.Error = QString::fromUtf8(AMotivo);
    EscribirDocumento(informe, QString::fromLatin1(gModo.load()), ACodigo);
    return true;
}

QString ComandoCarpetaDatos::MensajeProgramaInterrumpido() { return QStringLiteral("Se interrumpió el programa."); }

int ComandoCarpetaDatos::Terminar(int ACodigo)
{
    if (!FJson)
        return ACodigo;
    if (!AnotarFin(ElComando))
        EsperarFinPorSenal();
    EscribirDocumento(FInforme, FModo, ACodigo);
    return ACodigo;
}

int ComandoCarpetaDatos::Fallo(int ACodigo, const QString& AMensaje)
{
    FInforme.Error = AMensaje;
    FConsola.Error(AMensaje);
    return Terminar(ACodigo);
}

void ComandoCarpetaDatos::Salir(int ACodigo, const QString& AMensaje)
{
    FInforme.Error = AMensaje;
    FConsola.Error(AMensaje);
    Terminar(ACodigo);
    std::fflush(nullptr);
    std::_Exit(ACodigo);
}

void ComandoCarpetaDatos::MostrarInforme()
{
    FConsola.Linea(QStringLiteral(" "));
    for (const QString& linea : FInforme.LineasInforme())
        FConsola.Linea(linea);
}

std::optional<int> ComandoCarpetaDatos::Abrir()
{
    TvnxDestinoLogin destino;
    if (const auto codigo = ElegirDestino(destino))
        return codigo;
    if (const auto codigo = PrepararDatos(destino))
        return codigo;

    // A signal while the program waits on something still leaves the document a script reads.
    if (FJson)
        Interrupcion::AlTerminar(&ComandoCarpetaDatos::TerminarPorSenal);
    Interrupcion::Instalar();
    FConsola.AlCancelar = [this] { Salir(Salida::Interrumpida, MensajeProgramaInterrumpido()); };
    FConsola.AlInterrumpir = [this] { Salir(Salida::Interrumpida, MensajeProgramaInterrumpido()); };
    FProc.SetPasswordBDSeguridad(PasswordBDSeguridadConfigurado(FProc.PasswordBDSeguridad()));

    TvnxConversionRun carga(FProc, FConsola, FTabla, FDatos);
    // A conversion an earlier run left in the middle is finished or undone
    // first: until then Config may be away from its path (the login could not
    // find it) and the list could miss a database. Only by a run: listing and
    // checking change nothing.
    if (RecuperaAntes() && !carga.RecuperarConversionesInterrumpidas())
        return Fallo(Salida::Interrumpida, carga.MensajeError());
    if (FDatos.SoloBdSeguridad)
        return std::nullopt;
    if (const auto codigo = ValidarLogin(destino))
        return codigo;
    FConsola.SetMostrarLog(MuestraCarga());
    if (!carga.CargarEmpresas())
        return Fallo(Salida::Interrumpida, carga.MensajeError());
    FInforme.FilasUnidas = FProc.FilasUnidas();
    FConsola.SetMostrarLog(true);
    return std::nullopt;
}

// The data folder and the server: a named connection's, or --datos and --servidor.
std::optional<int> ComandoCarpetaDatos::ElegirDestino(TvnxDestinoLogin& ADestino)
{
    try {
        if (!FOpciones.conexion.empty()) {
            ADestino = TvnxValidacionLogin::DestinoDeConexion(Desde(FOpciones.conexion));
        } else {
            const QFileInfo carpeta(Desde(FOpciones.carpetaDatos));
            if (!carpeta.isDir())
                return ErrorDeUso(QStringLiteral("La carpeta de datos '%1' no existe.").arg(Desde(FOpciones.carpetaDatos)));
            const QString servidor = Desde(FOpciones.servidor);
            ADestino = TvnxValidacionLogin::DestinoDirecto(TvnxRutasDatos::CarpetaDatos(carpeta.absoluteFilePath()),
                                                           servidor, servidor.isEmpty() ? carpeta.absoluteFilePath() : servidor);
        }
    } catch (const std::exception& error) {
        // An unknown connection or a server on another machine.
        return ErrorDeUso(QString::fromUtf8(error.what()));
    }
    if (!QFileInfo(ADestino.RutaDirDatos).isDir())
        return ErrorDeUso(QStringLiteral("La carpeta de datos '%1' no existe.").arg(ADestino.RutaDirDatos));
    return std::nullopt;
}

// The run's settings from the options, and the password unless only the
// security database is converted.
std::optional<int> ComandoCarpetaDatos::PrepararDatos(const TvnxDestinoLogin& ADestino)
{
    FDatos.RutaDirDatos = TvnxRutasDatos::CarpetaDatos(ADestino.RutaDirDatos);
    FDatos.Server = ADestino.Server;
    FDatos.UserFBActual = QStringLiteral("SYSDBA");
    FDatos.Paralelo = FOpciones.paralelo > 0
                          ? FOpciones.paralelo
                          : EmpresasALaVezPredeterminado(TvnxTrabajadoresRestauracion::NucleosDelEquipo());
    FDatos.RespaldosALaVez = FOpciones.respaldosALaVez;
    FDatos.ConvertirDanadas = FOpciones.convertirDanadas;
    if (!FOpciones.rutaSeguridad.empty()) {
        FDatos.ConvertirBdSeguridad = true;
        FDatos.RutaBdSeguridad = QDir::toNativeSeparators(QFileInfo(Desde(FOpciones.rutaSeguridad)).absoluteFilePath());
    }
    // Only the security database: nothing attaches through the server, so
    // neither the login password nor its check is needed (the backup uses
    // PasswordBDSeguridad), and the run works with the server stopped.
    FDatos.SoloBdSeguridad = FOpciones.soloSeguridad;
    if (FDatos.SoloBdSeguridad)
        return std::nullopt;
    const auto contrasena = ObtenerContrasena("QUILLMAST_PASSWORD", "Contraseña de SYSDBA: ");
    if (!contrasena)
        return ErrorDeUso(QStringLiteral("Falta la contraseña de SYSDBA: defina la variable de entorno "
                                         "QUILLMAST_PASSWORD o ejecute el programa en una terminal."));
    FDatos.PassFBActual = Desde(*contrasena);
    return std::nullopt;
}

std::optional<int> ComandoCarpetaDatos::ValidarLogin(const TvnxDestinoLogin& ADestino)
{
    try {
        TvnxValidacionLogin::Validar(FProc, FConsola, ADestino, FDatos.UserFBActual, FDatos.PassFBActual);
    } catch (const TvnxExceptionHerramientas& error) {
        // Not a problem of Config: the tools to read its header are not where they should be.
        return Fallo(Salida::VerificacionFallida,
                     QString::fromUtf8(error.what()) +
                         QStringLiteral("\nIndique la carpeta que contiene Firebird3 y Firebird5 con --trabajo."));
    } catch (const TvnxExceptionBaseDatos& error) {
        const int codigo = error.CodigoError() == CodigoErrorBD::SinAccesoBaseDatos ? Salida::SinConfig
                           : error.CodigoError() == CodigoErrorBD::UsuarioInvalido ? Salida::ContrasenaInvalida
                           : error.CodigoError() == CodigoErrorBD::SinContactoServidor ? Salida::ServidorInaccesible
                                                                                       : Salida::ErrorValidacion;
        return Fallo(codigo, error.Message());
    } catch (const std::exception& error) {
        return Fallo(Salida::ErrorValidacion, QString::fromUtf8(error.what()));
    }
    return std::nullopt;
}

std::optional<int> ComandoCarpetaDatos::SeleccionarEmpresas()
{
    if (!FOpciones.empresasIndicadas)
        return std::nullopt;
    QStringList pedidas;
    for (const std::string& nombre : FOpciones.empresas)
        pedidas << Desde(nombre);
    const QStringList faltantes = TvnxTablaEmpresas::Seleccionar(FTabla, pedidas);
    if (!faltantes.isEmpty())
        return ErrorDeUso(QStringLiteral("La empresa '%1' no está en la lista de empresas por convertir (use "
                                         "--listar).").arg(faltantes.first()));
    return std::nullopt;
}

std::optional<int> ComandoCarpetaDatos::AbrirYPlanear(TvnxPlanConversion& APlan)
{
    if (const auto codigo = Abrir())
        return codigo;
    return Planear(APlan);
}

std::optional<int> ComandoCarpetaDatos::Planear(TvnxPlanConversion& APlan)
{
    if (const auto codigo = SeleccionarEmpresas())
        return codigo;
    APlan = TvnxPlanConversion::Armar(FDatos, FTabla, FConsola.BdsConvertidas(), FProc.NombreConfig());
    FInforme.Pendientes = APlan.Nombres();
    FInforme.Convertidas = FConsola.BdsConvertidas();
    if (APlan.Vacio()) {
        FInforme.NadaPendiente = true;
        FConsola.Error(QStringLiteral("No hay bases de datos pendientes de convertir."));
        return Terminar(Salida::Correcta);
    }
    FInforme.Revisiones = APlan.Revisar();
    for (const TvnxRevision& r : std::as_const(FInforme.Revisiones))
        FConsola.Linea(TvnxInformeConversion::LineaRevision(r));
    if (!TvnxPlanConversion::Correctas(FInforme.Revisiones))
        return Fallo(Salida::VerificacionFallida, TvnxInformeConversion::MensajeRevisionesFallidas());
    return std::nullopt;
}

} // namespace qm::cli
