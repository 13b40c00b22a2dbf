// quillmast-cli: the conversion of a data folder from a script or a remote
// shell, on the same run as the conversion window, after the same login
// checks as the login window.
#include "AvanceCorrida.h"
#include "CarpetaTrabajo.h"
#include "ConversionRun.h"
#include "Contrasena.h"
#include "EmpresasALaVez.h"
#include "InformeConversion.h"
#include "InformeJson.h"
#include "Interrupcion.h"
#include "LineasLog.h"
#include "OpcionesCli.h"
#include "PasswordSeguridad.h"
#include "PlanConversion.h"
#include "Platform.h"
#include "RutasDatos.h"
#include "SalidaConsola.h"
#include "ToolCommand.h"
#include "TrabajadoresRestauracion.h"
#include "ValidacionLogin.h"
#include "VerificacionPrevia.h"

#include "Excepciones.h"
#include "MemTable.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <cstdio>
#include <cstdlib>

namespace {

using namespace qm::cli;
namespace Salida = qm::cli::CodigoSalida;

QString Desde(const std::string& ATexto) { return QString::fromUtf8(ATexto.c_str()); }

// Ctrl+C outside a run: nothing was being converted.
QString MensajeProgramaInterrumpido() { return QStringLiteral("Se interrumpió el programa."); }

int ErrorDeUso(const QString& AMensaje)
{
    std::fprintf(stderr, "quillmast-cli: %s\nUse --ayuda para ver las opciones.\n", AMensaje.toUtf8().constData());
    return Salida::ErrorUso;
}

// The folder of this program: argv[0]'s, looked up in PATH when it has no folder.
QString CarpetaDelPrograma(const char* AArgv0)
{
    QString programa = QString::fromLocal8Bit(AArgv0);
    if (!programa.contains(QLatin1Char('/')) && !programa.contains(QLatin1Char('\\')))
        programa = QString::fromStdString(qm::platform::findInPath(programa.toStdString()));
    return QFileInfo(programa).absolutePath();
}

int MostrarVersion()
{
    std::printf("quillmast-cli %s\n", QUILLMAST_VERSION);
    for (const auto& [carpeta, nombre] : {std::pair{TvnxFirebirdProc::CarpetaFirebird3(), "Firebird3"},
                                          std::pair{TvnxFirebirdProc::CarpetaFirebird5(), "Firebird5"}}) {
        const QString gbak = qm::engine::RutaHerramienta(carpeta, QStringLiteral("gbak"));
        const QString version = QFileInfo(gbak).isFile() ? TvnxVerificacionPrevia::VersionHerramienta(gbak) : QString();
        std::printf("%s: %s\n", nombre,
                    version.isEmpty() ? "no se encontraron las herramientas" : ("Firebird " + version).toUtf8().constData());
    }
    return Salida::Correcta;
}

// Everything one invocation works with.
class Programa {
public:
    explicit Programa(const OpcionesCli& AOpciones)
        : FOpciones(AOpciones),
          FJson(AOpciones.formato == Formato::Json),
          FConsola(FJson ? stderr : stdout, stderr, qm::platform::isTerminal(qm::platform::StandardStream::Error))
    {
        TvnxTablaEmpresas::Definir(FTabla);
    }

    int Ejecutar();

private:
    int Terminar(int ACodigo);
    int Fallo(int ACodigo, const QString& AMensaje);
    [[noreturn]] void Salir(int ACodigo, const QString& AMensaje);
    int ValidarLogin(const TvnxDestinoLogin& ADestino);
    int Listar();
    int Revisar(const TvnxPlanConversion& APlan);
    int Verificar();
    int Convertir(const TvnxPlanConversion& APlan);
    void MostrarInforme();
    QString NombreModo() const;

    const OpcionesCli& FOpciones;
    const bool FJson;
    SalidaConsola FConsola;
    TvnxFirebirdProcMigracion FProc;
    TvnxMemTable FTabla;
    TvnxDatosConversion FDatos;
    TvnxInformeConversion FInforme;
};

QString Programa::NombreModo() const
{
    switch (FOpciones.modo) {
    case qm::cli::Modo::Listar:
        return QStringLiteral("listar");
    case qm::cli::Modo::Verificar:
        return QStringLiteral("verificar");
    default:
        return QStringLiteral("convertir");
    }
}

int Programa::Terminar(int ACodigo)
{
    if (FJson) {
        const QByteArray json = QJsonDocument(InformeJson(FInforme, NombreModo(), ACodigo)).toJson(QJsonDocument::Indented);
        std::fwrite(json.constData(), 1, static_cast<std::size_t>(json.size()), stdout);
        std::fflush(stdout);
    }
    return ACodigo;
}

int Programa::Fallo(int ACodigo, const QString& AMensaje)
{
    FInforme.Error = AMensaje;
    FConsola.Error(AMensaje);
    return Terminar(ACodigo);
}

// Ends the program at once (Ctrl+C outside a run, a second Ctrl+C during
// one), with the document a script expects.
void Programa::Salir(int ACodigo, const QString& AMensaje)
{
    FInforme.Error = AMensaje;
    FConsola.Error(AMensaje);
    Terminar(ACodigo);
    std::fflush(nullptr);
    std::_Exit(ACodigo);
}

int Programa::ValidarLogin(const TvnxDestinoLogin& ADestino)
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
    return Salida::Correcta;
}

int Programa::Listar()
{
    FInforme.Convertidas = FConsola.BdsConvertidas();
    FInforme.Pendientes = TvnxTablaEmpresas::Nombres(FTabla);
    const QString nueva = TvnxRutasDatos(FDatos.RutaDirDatos).RutasBdSeguridad().RutaNueva;
    FInforme.EstadoSeguridad = QFileInfo::exists(nueva) ? QStringLiteral("ya hay una convertida en ") + nueva
                                                        : QStringLiteral("no se ha convertido (no existe ") + nueva +
                                                              QStringLiteral(")");
    if (!FJson)
        for (const QString& linea : FInforme.LineasListado())
            FConsola.Linea(linea);
    return Terminar(Salida::Correcta);
}

int Programa::Revisar(const TvnxPlanConversion& APlan)
{
    FInforme.Revisiones = APlan.Revisar();
    for (const TvnxRevision& r : std::as_const(FInforme.Revisiones))
        FConsola.Linea(TvnxInformeConversion::LineaRevision(r));
    return TvnxPlanConversion::Correctas(FInforme.Revisiones) ? Salida::Correcta : Salida::VerificacionFallida;
}

int Programa::Verificar()
{
    TvnxConversionRun verificacion(FProc, FConsola, FTabla, FDatos);
    const bool libres = verificacion.EjecutarVerificacion() == TvnxResultadoConversion::Terminada;
    // The security database is opened here too: a failure names its own cause.
    TvnxRevision revision = verificacion.RevisionSesiones();
    if (!libres && revision.Correcta())
        revision.Motivo = DividirLineasLog(verificacion.MensajeError()).value(0).trimmed();
    FInforme.Revisiones << revision;
    FConsola.Linea(TvnxInformeConversion::LineaRevision(revision));
    if (!libres) {
        FInforme.Error = revision.Motivo;
        return Terminar(Salida::VerificacionFallida);
    }
    // A selected company without its file could not be converted.
    if (verificacion.Faltantes() > 0) {
        FInforme.Revisiones << TvnxRevision{QStringLiteral("Archivos de las empresas seleccionadas"),
                                            QStringLiteral("falta el archivo de %1 empresa(s).").arg(verificacion.Faltantes()),
                                            QString()};
        FConsola.Linea(TvnxInformeConversion::LineaRevision(FInforme.Revisiones.last()));
        return Terminar(Salida::ConErrores);
    }
    // So is one whose file is no Firebird 3.0 database (its line says why).
    if (verificacion.Rechazadas() > 0) {
        FInforme.Revisiones << TvnxRevision{QStringLiteral("Formato de los archivos de las empresas seleccionadas"),
                                            QStringLiteral("%1 empresa(s) no tienen una base de datos de Firebird "
                                                           "3.0.").arg(verificacion.Rechazadas()),
                                            QString()};
        FConsola.Linea(TvnxInformeConversion::LineaRevision(FInforme.Revisiones.last()));
        return Terminar(Salida::ConErrores);
    }
    return Terminar(Salida::Correcta);
}

// The report's lines for a person (on standard error beside a JSON document).
void Programa::MostrarInforme()
{
    FConsola.Linea(QStringLiteral(" "));
    for (const QString& linea : FInforme.LineasInforme())
        FConsola.Linea(linea);
}

int Programa::Convertir(const TvnxPlanConversion& APlan)
{
    const QString bitacora = qm::engine::UnirRuta(FProc.LogPath, MarcaTiempoLog() + QStringLiteral("_quillmast-cli.txt"));
    if (QDir().mkpath(FProc.LogPath) && FConsola.IniciarTranscripcion(bitacora))
        FInforme.Bitacora = bitacora;

    TvnxConversionRun corrida(FProc, FConsola, FTabla, FDatos);
    int numero = 0;
    TvnxAvanceCorrida avance;
    avance.Iniciar(TvnxAvanceCorrida::Reloj::now());
    corrida.AlIniciarBD = [&](const QString& ANombre) {
        avance.IniciarBD(ANombre, TvnxAvanceCorrida::Reloj::now());
        FConsola.SetAvanceBD(++numero, APlan.Bases().size(), ANombre);
    };
    // Side by side, every company under way with its time, not only the last one started.
    FConsola.DetalleAvance = [&] {
        avance.Terminadas(corrida.Resultados());
        return avance.Texto(TvnxAvanceCorrida::Reloj::now());
    };
    FConsola.AlCancelar = [&] {
        // Outside a run Ctrl+C ends the program, as Cancel closes the idle window.
        if (!corrida.Cancelar())
            Salir(Salida::Interrumpida, MensajeProgramaInterrumpido());
    };
    FConsola.AlInterrumpir = [&] {
        // Ends every running gbak, those of companies converted side by side too.
        FProc.TerminarEjecuciónGbak();
        const QString mensaje = QStringLiteral("Se interrumpió el proceso de conversión.");
        FConsola.Log(mensaje);
        // What is known so far, the databases cut off in the middle failed
        // with the reason that the next run takes them up.
        FInforme.AnotarResultados(APlan, corrida.ResultadosHastaAhora(MensajeConversionInterrumpida()),
                                  FDatos.RutaDirDatos);
        MostrarInforme();
        if (!FInforme.Bitacora.isEmpty())
            FConsola.Linea(TvnxInformeConversion::LineaBitacora(FInforme.Bitacora));
        // Companies converted side by side may still be undoing their steps
        // on their threads: the program ends without destroying what they
        // use (their journals let the next start finish or undo them).
        Salir(Salida::Interrumpida, mensaje);
    };

    Interrupcion::EnConversion(true);
    const TvnxResultadoConversion resultado = corrida.EjecutarConversion();
    Interrupcion::EnConversion(false);
    FConsola.DetalleAvance = nullptr;
    FInforme.AnotarResultados(APlan, corrida.Resultados(), FDatos.RutaDirDatos);
    // Refused by its own pre-check (someone attached, the security database
    // in use): that check failed, as with --verificar.
    if (!corrida.RevisionSesiones().Correcta())
        FInforme.Revisiones << corrida.RevisionSesiones();
    MostrarInforme();
    if (!corrida.MensajeError().isEmpty()) {
        FInforme.Error = corrida.MensajeError();
        FConsola.Error(QStringLiteral("quillmast-cli: ") + corrida.MensajeError());
    }
    if (!FInforme.Bitacora.isEmpty())
        FConsola.Linea(TvnxInformeConversion::LineaBitacora(FInforme.Bitacora));
    if (resultado != TvnxResultadoConversion::Terminada)
        return Terminar(Salida::Interrumpida);
    return Terminar(corrida.Fallidas() == 0 ? Salida::Correcta : Salida::ConErrores);
}

int Programa::Ejecutar()
{
    TvnxDestinoLogin destino;
    try {
        if (!FOpciones.conexion.empty()) {
            destino = TvnxValidacionLogin::DestinoDeConexion(Desde(FOpciones.conexion));
        } else {
            const QFileInfo carpeta(Desde(FOpciones.carpetaDatos));
            if (!carpeta.isDir())
                return ErrorDeUso(QStringLiteral("La carpeta de datos '%1' no existe.").arg(Desde(FOpciones.carpetaDatos)));
            const QString servidor = Desde(FOpciones.servidor);
            destino = TvnxValidacionLogin::DestinoDirecto(TvnxRutasDatos::CarpetaDatos(carpeta.absoluteFilePath()),
                                                          servidor, servidor.isEmpty() ? carpeta.absoluteFilePath() : servidor);
        }
    } catch (const std::exception& error) {
        // An unknown connection or a server on another machine.
        return ErrorDeUso(QString::fromUtf8(error.what()));
    }
    if (!QFileInfo(destino.RutaDirDatos).isDir())
        return ErrorDeUso(QStringLiteral("La carpeta de datos '%1' no existe.").arg(destino.RutaDirDatos));

    FDatos.RutaDirDatos = TvnxRutasDatos::CarpetaDatos(destino.RutaDirDatos);
    FDatos.Server = destino.Server;
    FDatos.UserFBActual = QStringLiteral("SYSDBA");
    FDatos.Paralelo = FOpciones.paralelo > 0
                          ? FOpciones.paralelo
                          : EmpresasALaVezPredeterminado(TvnxTrabajadoresRestauracion::NucleosDelEquipo());
    if (!FOpciones.rutaSeguridad.empty()) {
        FDatos.ConvertirBdSeguridad = true;
        FDatos.RutaBdSeguridad = QDir::toNativeSeparators(QFileInfo(Desde(FOpciones.rutaSeguridad)).absoluteFilePath());
    }
    // Only the security database: nothing attaches through the server, so
    // neither the login password nor its check is needed (the backup uses
    // PasswordBDSeguridad), and the run works with the server stopped.
    FDatos.SoloBdSeguridad = FOpciones.soloSeguridad;
    if (!FDatos.SoloBdSeguridad) {
        const auto contrasena = ObtenerContrasena("QUILLMAST_PASSWORD", "Contraseña de SYSDBA: ");
        if (!contrasena)
            return ErrorDeUso(QStringLiteral("Falta la contraseña de SYSDBA: defina la variable de entorno "
                                             "QUILLMAST_PASSWORD o ejecute el programa en una terminal."));
        FDatos.PassFBActual = Desde(*contrasena);
    }

    Interrupcion::Instalar();
    FConsola.AlCancelar = [this] { Salir(Salida::Interrumpida, MensajeProgramaInterrumpido()); };
    FConsola.AlInterrumpir = [this] { Salir(Salida::Interrumpida, MensajeProgramaInterrumpido()); };
    FProc.SetPasswordBDSeguridad(PasswordBDSeguridadConfigurado(FProc.PasswordBDSeguridad()));

    TvnxConversionRun carga(FProc, FConsola, FTabla, FDatos);
    // A conversion an earlier run left in the middle is finished or undone
    // first: until then Config may be away from its path (the login could not
    // find it) and the list could miss a database. Only by a run: listing and
    // checking change nothing.
    if (FOpciones.modo == qm::cli::Modo::Convertir && !carga.RecuperarConversionesInterrumpidas())
        return Fallo(Salida::Interrumpida, carga.MensajeError());
    if (!FDatos.SoloBdSeguridad)
        if (const int codigo = ValidarLogin(destino); codigo != Salida::Correcta)
            return codigo;
    if (!FDatos.SoloBdSeguridad) {
        FConsola.SetMostrarLog(FOpciones.modo != qm::cli::Modo::Listar);
        if (!carga.CargarEmpresas())
            return Fallo(Salida::Interrumpida, carga.MensajeError());
        FInforme.FilasUnidas = FProc.FilasUnidas();
        FConsola.SetMostrarLog(true);
    }
    if (FOpciones.modo == qm::cli::Modo::Listar)
        return Listar();

    if (FOpciones.empresasIndicadas) {
        QStringList pedidas;
        for (const std::string& nombre : FOpciones.empresas)
            pedidas << Desde(nombre);
        const QStringList faltantes = TvnxTablaEmpresas::Seleccionar(FTabla, pedidas);
        if (!faltantes.isEmpty())
            return ErrorDeUso(QStringLiteral("La empresa '%1' no está en la lista de empresas por convertir (use "
                                             "--listar).").arg(faltantes.first()));
    }

    const TvnxPlanConversion plan = TvnxPlanConversion::Armar(FDatos, FTabla, FConsola.BdsConvertidas(), FProc.NombreConfig());
    FInforme.Pendientes = plan.Nombres();
    FInforme.Convertidas = FConsola.BdsConvertidas();
    if (plan.Vacio()) {
        FInforme.NadaPendiente = true;
        FConsola.Error(QStringLiteral("No hay bases de datos pendientes de convertir."));
        return Terminar(Salida::Correcta);
    }
    if (Revisar(plan) != Salida::Correcta)
        return Fallo(Salida::VerificacionFallida, TvnxInformeConversion::MensajeRevisionesFallidas());
    if (FOpciones.modo == qm::cli::Modo::Verificar)
        return Verificar();
    return Convertir(plan);
}

} // namespace

int main(int argc, char** argv)
{
    // Paths and company names with "ñ" or accents arrive and show as UTF-8.
    qm::platform::useUtf8Console();
    OpcionesCli opciones;
    try {
        opciones = AnalizarArgumentos(qm::platform::programArguments(argc, argv));
    } catch (const ErrorUso& error) {
        return ErrorDeUso(QString::fromUtf8(error.what()));
    }
    if (opciones.modo == qm::cli::Modo::Ayuda) {
        std::fputs(TextoUso().c_str(), stdout);
        return Salida::Correcta;
    }
    // The working folder before any engine exists: each takes the current folder as its own.
    const QString trabajo = TvnxCarpetaTrabajo::Elegir(Desde(opciones.carpetaTrabajo), QDir::currentPath(),
                                                       CarpetaDelPrograma(argc > 0 ? argv[0] : ""));
    if (!TvnxCarpetaTrabajo::Establecer(trabajo))
        return ErrorDeUso(QStringLiteral("La carpeta de trabajo '%1' no existe.").arg(trabajo));
    if (opciones.modo == qm::cli::Modo::Version)
        return MostrarVersion();
    Programa programa(opciones);
    return programa.Ejecutar();
}
