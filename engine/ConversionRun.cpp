#include "ConversionRun.h"

#include "BDSeguridad.h"
#include "BloqueoConversion.h"
#include "CarpetaTrabajo.h"
#include "EmpresasALaVez.h"
#include "EnOrdenALaVez.h"
#include "FormatoArchivoBD.h"
#include "TextosArchivo.h"
#include "LineasLog.h"
#include "NombreEmpresa.h"
#include "PlanificadorEmpresas.h"
#include "RutasDatos.h"
#include "TextosCorrida.h"
#include "TextosRevision.h"
#include "ToolCommand.h"
#include "TrabajadoresRestauracion.h"

#include "MemTable.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <exception>

namespace {

QString MensajeDe(const std::exception& AError) { return QString::fromUtf8(AError.what()); }

// What a database's result keeps of an error: its first line.
QString MotivoDe(const QString& AMensaje)
{
    const QStringList lineas = DividirLineasLog(AMensaje);
    return lineas.isEmpty() ? QString() : lineas.first().trimmed();
}

// The code of a failure whose error says none, from the error's class.
TvnxCausaFallo CausaDe(const std::exception& AError)
{
    TvnxCausaFallo causa = TvnxErrorConCausa::De(AError);
    if (causa.Codigo != TvnxCausaFallo::TCodigo::Ninguna)
        return causa;
    if (dynamic_cast<const TvnxExceptionBDUsuariosConectados*>(&AError))
        causa.Codigo = TvnxCausaFallo::TCodigo::UsuariosConectados;
    else if (dynamic_cast<const TvnxExceptionBDNoExiste*>(&AError))
        causa.Codigo = TvnxCausaFallo::TCodigo::NoExiste;
    else if (dynamic_cast<const TvnxExceptionCancelarProcesoConver*>(&AError))
        causa.Codigo = TvnxCausaFallo::TCodigo::Cancelada;
    else
        causa.Codigo = TvnxCausaFallo::TCodigo::Desconocida;
    return causa;
}

TvnxExceptionCancelarProcesoConver ErrorCancelacion()
{
    return TvnxExceptionCancelarProcesoConver(MensajeProcesoCancelado());
}

} // namespace

QString MensajeConversionesInterrumpidasPendientes(int ACantidad)
{
    return QStringLiteral("Hay %1 conversión(es) interrumpida(s) en la carpeta de datos: la próxima conversión las "
                          "terminará o las deshará antes de empezar. La revisión no las modifica.")
        .arg(ACantidad);
}

QString MensajeConversionInterrumpida()
{
    return QStringLiteral("Se interrumpió su conversión; la próxima conversión la terminará o la deshará.");
}

QString MensajeSesionesActivas() { return QStringLiteral("algunas bases de datos tienen sesiones activas."); }

TvnxConversionRun::TvnxConversionRun(TvnxFirebirdProcMigracion& AProc, IvnxFirebirdProcCaller& AHost,
                                     TvnxMemTable& ATabla, TvnxDatosConversion ADatos)
    : FProc(AProc), FHost(AHost), FTabla(ATabla), FDatos(std::move(ADatos))
{
}

// ---- Callbacks seen by the engine ------------------------------------------

void TvnxConversionRun::Log(const QString& AMensaje) { FHost.Log(AMensaje); }
void TvnxConversionRun::ProcessMessages() { FHost.ProcessMessages(); }
bool TvnxConversionRun::GetCancelar() { return FCancelar; }
void TvnxConversionRun::MostrarAnimacionAvance(const QString& ATexto) { FHost.MostrarAnimacionAvance(ATexto); }
void TvnxConversionRun::OcultarAnimacionAvance() { FHost.OcultarAnimacionAvance(); }

void TvnxConversionRun::ReportarBDConvertida(const QString& ABD)
{
    if (FLoguearBdsConvertidas)
        FListaBdsConvertidas << ABD;
    FHost.ReportarBDConvertida(ABD);
}

// ---- Company list ------------------------------------------------------------

bool TvnxConversionRun::CargarEmpresas()
{
    FListaBdsConvertidas.clear();
    FLoguearBdsConvertidas = true;
    bool correcto = true;
    try {
        FProc.ObtenerEmpresasConfig(*this, FTabla, FDatos.RutaDirDatos, FDatos.UserFBActual, FDatos.PassFBActual,
                                    FDatos.Server);
    } catch (const std::exception& error) {
        FMensajeError = MensajeDe(error);
        Log(FMensajeError);
        correcto = false;
    }
    if (!FListaBdsConvertidas.isEmpty()) {
        Log(TvnxTextosCorrida::YaConvertidas());
        for (const QString& nombre : FListaBdsConvertidas)
            Log(QStringLiteral("+ ") + nombre);
        Log(QStringLiteral(" "));
    }
    // Names reported during runs are not collected.
    FLoguearBdsConvertidas = false;
    return correcto;
}

// ---- The run -------------------------------------------------------------------

bool TvnxConversionRun::Cancelar()
{
    if (!FProcesando)
        return false;
    if (!FCancelar) {
        Log(TvnxTextosCorrida::Cancelando());
        FCancelar = true;
    }
    return true;
}

QString TvnxConversionRun::RutaConfig() const { return TvnxRutasDatos(FDatos.RutaDirDatos).Config(); }

void TvnxConversionRun::IniciarBD(const QString& ANombre, const QString& ARuta, bool AEsSeguridad)
{
    FEnCurso = TvnxResultadoBD{ANombre, ARuta, TvnxEstadoBD::NoIntentada, QString(), AEsSeguridad, QString()};
    if (AlIniciarBD)
        AlIniciarBD(ANombre);
}

// Ends the database being converted one at a time; nothing when none is.
void TvnxConversionRun::Anotar(TvnxEstadoBD AEstado, const QString& AMensaje, const QString& AAviso,
                               const TvnxCausaFallo& ACausa)
{
    if (!FEnCurso)
        return;
    TvnxResultadoBD resultado = *FEnCurso;
    FEnCurso.reset();
    resultado.Estado = AEstado;
    resultado.Motivo = ACausa.Motivo(AMensaje);
    resultado.Aviso = AAviso;
    if (AEstado == TvnxEstadoBD::Fallida)
        resultado.Causa = ACausa.Codigo == TvnxCausaFallo::TCodigo::Ninguna ? TvnxCausaFallo::TCodigo::Desconocida
                                                                           : ACausa.Codigo;
    Registrar(resultado);
}

void TvnxConversionRun::LogFallo(const QString& AMensaje, const std::exception& AError)
{
    Log(AMensaje);
    if (const QString causa = TvnxErrorConCausa::De(AError).Linea; !causa.isEmpty())
        Log(causa);
}

// The one way a result is recorded, one at a time or side by side: a failed
// database is counted as failed, a converted one as converted.
void TvnxConversionRun::Registrar(TvnxResultadoBD AResultado)
{
    if (AResultado.Estado == TvnxEstadoBD::Convertida)
        ++FConvertidas;
    else if (AResultado.Estado == TvnxEstadoBD::Fallida)
        ++FFallidas;
    FResultados << AResultado;
}

QList<TvnxResultadoBD> TvnxConversionRun::ResultadosHastaAhora(const QString& AMotivo) const
{
    QList<TvnxResultadoBD> resultados = FResultados;
    if (FEnCurso)
        resultados << TvnxResultadoBD{FEnCurso->Nombre, FEnCurso->Ruta,  TvnxEstadoBD::Fallida,
                                      AMotivo,          FEnCurso->EsSeguridad, QString(),
                                      TvnxCausaFallo::TCodigo::Cancelada};
    const TvnxRutasDatos rutas(FDatos.RutaDirDatos);
    for (const QString& nombre : FEnParalelo)
        resultados << TvnxResultadoBD{nombre,  rutas.Empresa(nombre), TvnxEstadoBD::Fallida, AMotivo, false,
                                      QString(), TvnxCausaFallo::TCodigo::Cancelada};
    return resultados;
}

void TvnxConversionRun::RevisarCancelacion()
{
    // Give the host the chance to register a cancel request first (the
    // command line turns Ctrl+C into one there).
    FHost.ProcessMessages();
    if (FCancelar)
        throw ErrorCancelacion();
}

TvnxAccesoServidor TvnxConversionRun::Acceso() const
{
    return {FDatos.Server, FDatos.UserFBActual, FDatos.PassFBActual};
}

bool TvnxConversionRun::RecuperarConversionesInterrumpidas()
{
    // Nothing to finish or undo: the lock (and the staging folder it lives
    // in) is not created just to look.
    if (TvnxFirebirdProcMigracion::DiariosPendientes(FDatos.RutaDirDatos).isEmpty())
        return true;
    TvnxBloqueoConversion bloqueo;
    try {
        bloqueo.Tomar(FDatos.RutaDirDatos, FProc.CarpetaTrabajo());
        FProc.RecuperarConversionesInterrumpidas(*this, FDatos.RutaDirDatos, Acceso());
        return true;
    } catch (const std::exception& error) {
        FMensajeError = MensajeDe(error);
        Log(FMensajeError);
        return false;
    }
}

template <typename Pasos>
TvnxResultadoConversion TvnxConversionRun::Ejecutar(Pasos APasos, bool ASoloRevision)
{
    FCancelar = false;
    FProcesando = true;
    FConfigConvertida.reset();
    FConvertidas = FFallidas = FConectadas = FFaltantes = FRechazadas = 0;
    FResultados.clear();
    FEnCurso.reset();
    FEnParalelo.clear();
    FMensajeError.clear();
    FRevisionSesiones = TvnxRevision{TvnxTextosRevision::UsuariosConectados(FDatos.ConvertirBdSeguridad), QString(),
                                     QString()};
    TvnxResultadoConversion resultado = TvnxResultadoConversion::Interrumpida;
    try {
        // Held until the run ends, whatever way it ends. A check changes
        // nothing: it neither creates the lock nor recovers, it only refuses
        // while another run holds the folder.
        TvnxBloqueoConversion bloqueo;
        if (ASoloRevision) {
            if (const QString enCurso = TvnxBloqueoConversion::EnCurso(FDatos.RutaDirDatos, FProc.CarpetaTrabajo());
                !enCurso.isEmpty())
                throw TvnxExceptionConversionEnCurso(enCurso);
            if (const int pendientes = TvnxFirebirdProcMigracion::DiariosPendientes(FDatos.RutaDirDatos).size())
                Log(MensajeConversionesInterrumpidasPendientes(pendientes));
        } else {
            bloqueo.Tomar(FDatos.RutaDirDatos, FProc.CarpetaTrabajo());
            FProc.RecuperarConversionesInterrumpidas(*this, FDatos.RutaDirDatos, Acceso());
        }
        APasos();
        resultado = TvnxResultadoConversion::Terminada;
    } catch (const TvnxExceptionConversionEnCurso& error) {
        FMensajeError = error.Mensaje();
        FRevisionSesiones.Motivo = MotivoDe(error.Mensaje());
        Log(error.Mensaje());
    } catch (const TvnxExceptionValidaInicialSesiones& error) {
        // Empty for connected users (each database logged its own); the
        // security database's reason otherwise.
        const QString motivo = error.Mensaje().isEmpty() ? MensajeSesionesActivas() : MotivoDe(error.Mensaje());
        FRevisionSesiones.Motivo = motivo;
        FMensajeError = error.Mensaje().isEmpty() ? motivo : error.Mensaje();
        Log(error.Mensaje());
    } catch (const TvnxExceptionCancelarProcesoConver& error) {
        FMensajeError = error.Mensaje();
        Anotar(TvnxEstadoBD::Fallida, error.Mensaje(), QString(), CausaDe(error));
        Log(error.Mensaje());
    } catch (const TvnxExceptionOperacionesArchivo& error) {
        FMensajeError = error.Mensaje();
        Anotar(TvnxEstadoBD::Fallida, FMensajeError, QString(), CausaDe(error));
        Log(error.Mensaje());
    } catch (const std::exception& error) {
        FMensajeError = MensajeDe(error);
        Anotar(TvnxEstadoBD::Fallida, FMensajeError, QString(), CausaDe(error));
        // The run ends here with its fixed words; the database's reason in
        // the report carries the cause.
        Log(TvnxTextosCorrida::NoFuePosibleTerminar(MensajeDe(error)));
    } catch (...) {
        FMensajeError = TvnxTextosCorrida::ErrorDesconocido();
        Anotar(TvnxEstadoBD::Fallida, FMensajeError);
        Log(TvnxTextosCorrida::NoFuePosibleTerminar(TvnxTextosCorrida::ErrorDesconocido()));
    }
    FHost.OcultarAnimacionAvance();
    FCancelar = false;
    FProcesando = false;
    return resultado;
}

TvnxResultadoConversion TvnxConversionRun::EjecutarConversion()
{
    FProc.SetConvertirDanadas(FDatos.ConvertirDanadas);
    return Ejecutar([this] {
        ValidarSesiones();
        ConvertirConfig();
        RevisarCancelacion();
        ConvertirBdSeguridad();
        RevisarCancelacion();
        ConvertirEmpresas();
        EscribirResumen();
    }, false);
}

TvnxResultadoConversion TvnxConversionRun::EjecutarVerificacion()
{
    return Ejecutar([this] { ValidarSesiones(); }, true);
}

void TvnxConversionRun::ValidarSesiones()
{
    for (const QString& linea : TvnxTextosCorrida::Titulo(TvnxTextosCorrida::TituloVerificacionUsuarios()))
        Log(linea);
    if (SoloBdSeguridad())
        Log(MensajeRevisionesOmitidasSoloBDSeguridad());
    else
        ValidarSesionesBDsDatos();
    // Last: the attachments above have just logged in to the server, which
    // then certainly holds its security database if it is the one chosen.
    ValidarBdSeguridad();
    Log(QStringLiteral(" "));
}

bool TvnxConversionRun::SoloBdSeguridad() const { return FDatos.ConvertirBdSeguridad && FDatos.SoloBdSeguridad; }

void TvnxConversionRun::ValidarBdSeguridad()
{
    if (!FDatos.ConvertirBdSeguridad)
        return;
    Log(QStringLiteral("+ Base de datos de seguridad"));
    FProc.VerificarBDSeguridad(*this, FDatos.RutaBdSeguridad);
    Log(MensajeBDSeguridadAccesible());
    RevisarCancelacion();
}

// Who else is attached to each company, several companies at a time: one
// outcome per name, in AEmpresas' order, null when nobody else is attached.
// Each check has an engine of its own; the caller logs the outcomes
// afterwards in the list's order.
QList<std::exception_ptr> TvnxConversionRun::ChecarUsuariosEmpresas(const QStringList& AEmpresas)
{
    const auto revisiones =
        EnOrdenALaVez(FHost, AEmpresas.size(), [&](qsizetype i, qsizetype ranura) -> std::exception_ptr {
            const QString ruta = TvnxRutasDatos(FDatos.RutaDirDatos).Empresa(AEmpresas[i]);
            TvnxFirebirdProcMigracion motor;
            // A file that is no Firebird 3.0 database is never handed to the
            // server: it costs its company only, with the reason in words.
            if (const QString motivo = MotivoBDNoConvertible(ruta); !motivo.isEmpty())
                return std::make_exception_ptr(
                    TvnxExceptionBDNoConvertida(TvnxTextosArchivo::NoConvertible(AEmpresas[i], ruta, motivo)));
            try {
                motor.ChecarUsuariosConectados(ruta, FDatos.Server, FDatos.UserFBActual, FDatos.PassFBActual);
                return nullptr;
            } catch (...) {
                // The list shown may be older than an earlier run of this
                // window that converted the company: the Firebird 3.0 server
                // cannot open it any more.
                if (motor.LeerODSEnRanura(ruta, ranura) == TvnxFirebirdProc::TLecturaODS::Objetivo)
                    return std::make_exception_ptr(TEmpresaYaConvertida{});
                return std::current_exception();
            }
        });
    TvnxFirebirdProc::BorrarReportesRanuras(std::min(AEmpresas.size(), TareasALaVez()));
    return revisiones;
}

// Config, unless converted: nobody else may be attached, and it may not be
// left shut down or under nbackup's lock (refused alone, as a company is: the
// companies go on).
void TvnxConversionRun::ValidarSesionesConfig()
{
    FConfigConvertida = FProc.EsODSObjetivo(*this, RutaConfig(), FProc.NombreConfig(), true);
    if (!*FConfigConvertida) {
        Log(QStringLiteral("+ ") + FProc.NombreConfig());
        if (const QString motivo = MotivoBDNoConvertible(RutaConfig()); !motivo.isEmpty()) {
            ++FRechazadas;
            Log(QStringLiteral("  ") +
                TvnxTextosArchivo::NoConvertible(FProc.NombreConfig(), RutaConfig(), motivo));
        } else {
            try {
                FProc.ChecarUsuariosConectados(RutaConfig(), FDatos.Server, FDatos.UserFBActual,
                                               FDatos.PassFBActual);
                Log(QStringLiteral("  La base de datos Config no tiene usuarios conectados, puede ser convertida."));
            } catch (const TvnxExceptionBDUsuariosConectados& error) {
                ++FConectadas;
                Log(QStringLiteral("  La base de datos de Config tiene usuarios conectados, no es posible "
                                   "convertirla: "));
                Log(error.Mensaje());
            }
        }
    }
}

// Config and the selected companies: nobody else may be attached.
void TvnxConversionRun::ValidarSesionesBDsDatos()
{
    const QString D = FDatos.RutaDirDatos;
    ValidarSesionesConfig();
    RevisarCancelacion();

    const QStringList seleccionadas = TvnxTablaEmpresas::Seleccionadas(FTabla);
    QStringList validas;
    FYaConvertidas.clear();
    for (const QString& nombre : seleccionadas)
        if (EsNombreCortoValido(nombre))
            validas << nombre;
    const QList<std::exception_ptr> revisiones = ChecarUsuariosEmpresas(validas);
    qsizetype revisada = 0;
    const TvnxRutasDatos rutas(FDatos.RutaDirDatos);
    for (const QString& nombre : seleccionadas) {
        if (!EsNombreCortoValido(nombre)) {
            Log(MensajeNombreCortoInvalido(nombre));
        } else {
            Log(QStringLiteral("+ ") + nombre);
            try {
                if (const std::exception_ptr error = revisiones[revisada++])
                    std::rethrow_exception(error);
                Log(QStringLiteral("  La empresa ") + nombre +
                    QStringLiteral(" no tiene usuarios conectados, puede ser convertida."));
            } catch (const TvnxExceptionBDUsuariosConectados& error) {
                ++FConectadas;
                Log(QStringLiteral("  La empresa ") + nombre +
                    QStringLiteral("tiene usuarios conectados, no es posible convertirla: "));
                Log(error.Mensaje());
            } catch (const TvnxExceptionBDNoExiste& error) {
                ++FFaltantes;
                Log(QStringLiteral("  La empresa ") + nombre + QStringLiteral(" no existe en el sistema de archivos: "));
                Log(error.Mensaje());
            } catch (const TvnxExceptionBDNoConvertida& error) {
                ++FRechazadas;
                Log(QStringLiteral("  ") + error.Mensaje());
                if (const QString causa = error.Causa().Linea; !causa.isEmpty())
                    Log(QStringLiteral("  ") + causa);
            } catch (const TEmpresaYaConvertida&) {
                FYaConvertidas << nombre;
                Registrar({nombre, rutas.Empresa(nombre), TvnxEstadoBD::YaConvertida, QString(), false, QString()});
                Log(QStringLiteral("  La empresa ") + nombre +
                    QStringLiteral(" ya tiene el formato de Firebird 5.0; no se vuelve a convertir."));
            } catch (const std::exception& error) {
                // Whatever else the server answered about this company's file
                // costs this company alone; the run tries it and says why.
                ++FRechazadas;
                Log(QStringLiteral("  ") + TvnxTextosArchivo::NoConvertible(nombre, rutas.Empresa(nombre),
                                                                            TvnxTextosArchivo::NoSePudoRevisar(
                                                                                MensajeDe(error))));
            }
        }
        RevisarCancelacion();
    }

    if (FConectadas > 0) {
        Log(QStringLiteral(" "));
        Log(TvnxTextosCorrida::SesionesActivasNoContinuar());
        Log(QStringLiteral(" "));
        throw TvnxExceptionValidaInicialSesiones(QString());
    }
}

int TvnxConversionRun::Nucleos() const
{
    return FDatos.Nucleos > 0 ? FDatos.Nucleos : TvnxTrabajadoresRestauracion::NucleosDelEquipo();
}

// Each restore gets the workers the Firebird 5.0 tools allow, as long as
// the databases restored at once times their workers fit the cores.
void TvnxConversionRun::AjustarTrabajadores(int ABDsALaVez)
{
    const int nucleos = Nucleos();
    const int maximo = TvnxTrabajadoresRestauracion::MaximoDeArchivo(
        TvnxTrabajadoresRestauracion::RutaConfiguracion(FProc.CarpetaFirebird5()));
    FProc.SetTrabajadoresRestauracion(TvnxTrabajadoresRestauracion::PorRestauracion(maximo, nucleos, ABDsALaVez));
}

void TvnxConversionRun::ConvertirConfig()
{
    AjustarTrabajadores(1);
    if (SoloBdSeguridad())
        return;
    // The pre-check of this run has just read Config's header; nothing
    // converts it meanwhile (the run holds the data folder).
    const bool convertida = FConfigConvertida ? *FConfigConvertida
                                              : FProc.EsODSObjetivo(*this, RutaConfig(), FProc.NombreConfig(), true);
    if (convertida) {
        // Converted since the list was shown (the front end planned it): said so, not left unmentioned.
        Registrar({FProc.NombreConfig(), RutaConfig(), TvnxEstadoBD::YaConvertida, QString(), false, QString()});
        return;
    }
    // Its results go by the name the lists gave it (a company may be named
    // Config too); its files keep Config's own name.
    IniciarBD(FProc.NombreConfig(), RutaConfig());
    try {
        // False: cancelled after its backup, Config is still the Firebird 3.0 file.
        if (FProc.MigrarBD(*this, FDatos.RutaDirDatos, QStringLiteral("Config"), FDatos.UserFBActual,
                           FDatos.PassFBActual, FDatos.Server, true))
            Anotar(TvnxEstadoBD::Convertida, QString(), FProc.AvisoBD());
        else
            Anotar(TvnxEstadoBD::Fallida, MensajeProcesoCancelado(), QString(),
                   TvnxCausaFallo(TvnxCausaFallo::TCodigo::Cancelada));
        Log(QStringLiteral(" "));
    } catch (const TvnxExceptionBDUsuariosConectados& error) {
        Anotar(TvnxEstadoBD::Fallida, TvnxTextosCorrida::MotivoUsuariosConectados(), QString(), CausaDe(error));
        Log(TvnxTextosCorrida::ConfigConUsuarios());
        Log(error.Mensaje());
        Log(TvnxTextosCorrida::SeContinuaConEmpresas());
        Log(QStringLiteral(" "));
    } catch (const TvnxExceptionGbak& error) {
        FallaConfig(error.Mensaje(), error);
    } catch (const TvnxExceptionBDNoConvertida& error) {
        // No room for the new file, or its data differs from the original's.
        FallaConfig(error.Mensaje(), error);
    } catch (const TvnxExceptionOperacionesArchivo&) {
        throw;
    } catch (const TvnxExceptionCancelarProcesoConver&) {
        throw;
    } catch (const std::exception& error) {
        // As for a company: a structure check or a comparison that could not
        // run costs Config alone.
        FallaConfig(MensajeDe(error), error);
    }
}

void TvnxConversionRun::FallaConfig(const QString& AMensaje, const std::exception& AError)
{
    Anotar(TvnxEstadoBD::Fallida, AMensaje, QString(), CausaDe(AError));
    LogFallo(AMensaje, AError);
    Log(TvnxTextosCorrida::SeContinuaConEmpresas());
    Log(QStringLiteral(" "));
}

void TvnxConversionRun::ConvertirBdSeguridad()
{
    if (!FDatos.ConvertirBdSeguridad)
        return;
    IniciarBD(QFileInfo(FDatos.RutaBdSeguridad).fileName(), FDatos.RutaBdSeguridad, true);
    if (!QFileInfo(FDatos.RutaBdSeguridad).isFile())
        throw TvnxExceptionBDNoExiste(MensajeRutaBDSeguridadIncorrecta());
    // A cancel after its backup leaves it unconverted.
    if (FProc.MigrarBDSeguridad(*this, FDatos.RutaDirDatos, FDatos.RutaBdSeguridad))
        Anotar(TvnxEstadoBD::Convertida);
    else
        Anotar(TvnxEstadoBD::Fallida, MensajeProcesoCancelado(), QString(),
               TvnxCausaFallo(TvnxCausaFallo::TCodigo::Cancelada));
}

void TvnxConversionRun::ConvertirEmpresas()
{
    if (SoloBdSeguridad())
        return;
    QStringList seleccionadas;
    for (const QString& nombre : TvnxTablaEmpresas::Seleccionadas(FTabla))
        if (!FYaConvertidas.contains(nombre))
            seleccionadas << nombre;
    const int aLaVez = static_cast<int>(std::min<qsizetype>(std::max(FDatos.Paralelo, 1), seleccionadas.size()));
    AjustarTrabajadores(std::max(aLaVez, 1));
    // Even one at a time the next company's backup runs through the Firebird
    // 3.0 server while the previous company's restore, checks and swap run
    // with the Firebird 5.0 tools: one after the other, each side waited for
    // the other, and a company's checks alone (the count of the new file's
    // rows, its flush, the swap) cost about 0.4 s. Restores still run one at
    // a time and the log reads company after company as before.
    if (seleccionadas.size() > 1) {
        ConvertirEmpresasALaVez(seleccionadas);
        return;
    }
    for (const QString& nombre : seleccionadas) {
        IniciarBD(nombre, TvnxRutasDatos(FDatos.RutaDirDatos).Empresa(nombre));
        const TvnxResultadoEmpresa resultado = ConvertirEmpresa(FProc, *this, nombre);
        const QString motivo = MotivoFinal(resultado);
        Anotar(resultado.Convertida ? TvnxEstadoBD::Convertida : TvnxEstadoBD::Fallida, motivo, resultado.Aviso,
               TvnxCausaFallo(CausaFinal(resultado, motivo)));
        RevisarCancelacion();
    }
}

// One company, logged through ACaller; with several at a time this runs on
// the company's own thread, so it reads nothing but its arguments and FDatos.
TvnxResultadoEmpresa TvnxConversionRun::ConvertirEmpresa(TvnxFirebirdProcMigracion& AMotor,
                                                         IvnxFirebirdProcCaller& ACaller,
                                                         const QString& ANombre) const
{
    // The error's message, the line of its cause, and the reason the report gives.
    const auto fallo = [&ACaller](const QString& AMensaje, const std::exception* AError = nullptr,
                                  const QString& AMotivo = QString()) {
        const TvnxCausaFallo causa =
            AError ? CausaDe(*AError) : TvnxCausaFallo(TvnxCausaFallo::TCodigo::Desconocida);
        ACaller.Log(AMensaje);
        if (!causa.Linea.isEmpty())
            ACaller.Log(causa.Linea);
        ACaller.Log(TvnxTextosCorrida::SeContinuaConSiguienteEmpresa());
        ACaller.Log(QStringLiteral(" "));
        return TvnxResultadoEmpresa{false, AMotivo.isEmpty() ? causa.Motivo(AMensaje) : AMotivo, QString(),
                                    causa.Codigo};
    };
    if (!EsNombreCortoValido(ANombre))
        return fallo(MensajeNombreCortoInvalido(ANombre));
    try {
        const bool convertida = AMotor.MigrarBD(ACaller, FDatos.RutaDirDatos, ANombre, FDatos.UserFBActual,
                                                FDatos.PassFBActual, FDatos.Server, false);
        ACaller.Log(QStringLiteral(" "));
        // Cancelled after its backup: not converted (the run ends at its next check).
        return convertida ? TvnxResultadoEmpresa{true, QString(), AMotor.AvisoBD()}
                          : TvnxResultadoEmpresa{false, MensajeProcesoCancelado(), QString(),
                                                 TvnxCausaFallo::TCodigo::Cancelada};
    } catch (const TvnxExceptionBDUsuariosConectados& error) {
        ACaller.Log(TvnxTextosCorrida::EmpresaConUsuarios(ANombre));
        return fallo(error.Mensaje(), &error, TvnxTextosCorrida::MotivoUsuariosConectados());
    } catch (const TvnxExceptionGbak& error) {
        return fallo(error.Mensaje(), &error);
    } catch (const TvnxExceptionBDNoExiste& error) {
        return fallo(error.Mensaje(), &error);
    } catch (const TvnxExceptionBDNoConvertida& error) {
        return fallo(error.Mensaje(), &error);
    } catch (const TvnxExceptionOperacionesArchivo&) {
        // A folder or a rename of the data folder that fails is the data
        // folder's problem, not this company's: the run ends.
        throw;
    } catch (const TvnxExceptionCancelarProcesoConver&) {
        throw;
    } catch (const std::exception& error) {
        // Whatever else went wrong with this company (a structure check or a
        // comparison that could not run, an error of the server about this
        // file) costs this company alone; DeshacerBD left its original online.
        return fallo(MensajeDe(error), &error);
    }
}

// Up to FDatos.Paralelo companies at a time (PlanificadorEmpresas.h), each on
// its own thread with an engine of its own; their outcomes are counted here
// in the table's order.
void TvnxConversionRun::ConvertirEmpresasALaVez(const QStringList& ANombres)
{
    const auto iniciar = [this, &ANombres](qsizetype AIndice) {
        const QString nombre = ANombres[AIndice];
        FEnParalelo << nombre;
        if (AlIniciarBD)
            AlIniciarBD(nombre);
        // Each company's gstat report gets a file of its own, removed when it is done.
        const QString gstat = TvnxCarpetaTrabajo::ReporteGstatEmpresa(AIndice + 1);
        TvnxPlanificadorEmpresas::TEmpresa empresa;
        empresa.Motor = std::make_unique<TvnxFirebirdProcMigracion>();
        empresa.Motor->CompartirConfiguracion(FProc, gstat);
        empresa.Paso = [this, nombre, gstat](TvnxFirebirdProcMigracion& AMotor, IvnxFirebirdProcCaller& ACaller) {
            const struct Limpieza {
                QString Ruta;
                ~Limpieza() { QFile::remove(Ruta); }
            } limpieza{qm::engine::UnirRuta(AMotor.CarpetaTrabajo(), gstat)};
            return ConvertirEmpresa(AMotor, ACaller, nombre);
        };
        return empresa;
    };
    const auto terminada = [this, &ANombres](qsizetype AIndice, const TvnxResultadoEmpresa& AResultado,
                                             std::exception_ptr AError) {
        const QString nombre = ANombres[AIndice];
        TvnxResultadoBD registro{nombre, TvnxRutasDatos(FDatos.RutaDirDatos).Empresa(nombre), TvnxEstadoBD::Fallida,
                                 QString(), false, QString()};
        if (!AError) {
            registro.Estado = AResultado.Convertida ? TvnxEstadoBD::Convertida : TvnxEstadoBD::Fallida;
            registro.Motivo = MotivoFinal(AResultado);
            registro.Aviso = AResultado.Aviso;
            registro.Causa = CausaFinal(AResultado, registro.Motivo);
        } else {
            // As when it ends a one-at-a-time run: recorded with its error.
            registro.Motivo = TvnxTextosCorrida::ErrorDesconocido();
            registro.Causa = TvnxCausaFallo::TCodigo::Desconocida;
            try {
                std::rethrow_exception(AError);
            } catch (const std::exception& AErrorEmpresa) {
                const TvnxCausaFallo causa = CausaDe(AErrorEmpresa);
                registro.Motivo = causa.Motivo(MensajeDe(AErrorEmpresa));
                registro.Causa = causa.Codigo;
            } catch (...) {
            }
        }
        FEnParalelo.removeOne(nombre);
        Registrar(registro);
    };
    // By hand a fixed number; otherwise as many as make the backups write
    // faster, up to what the cores allow beside the restores.
    const TvnxRitmoRespaldos ritmo =
        FDatos.RespaldosALaVez > 0
            ? TvnxRitmoRespaldos::Fijo(FDatos.RespaldosALaVez)
            : TvnxRitmoRespaldos::Medido(RespaldosALaVezPredeterminado(Nucleos(), FDatos.Paralelo));
    TvnxPlanificadorEmpresas(FDatos.Paralelo, ritmo).Ejecutar(*this, ANombres.size(), iniciar, terminada);
    RevisarCancelacion();
}

// A company stopped after its backup because the run was stopping was
// cancelled only when someone asked for it: side by side, another company's
// error that ends the run stops the ones under way the same way.
QString TvnxConversionRun::MotivoFinal(const TvnxResultadoEmpresa& AResultado) const
{
    if (!AResultado.Convertida && !FCancelar && AResultado.Motivo == MensajeProcesoCancelado())
        return TvnxTextosCorrida::DetenidaPorOtraBD();
    return AResultado.Motivo;
}

// A company stopped by another's error was not cancelled by anyone: its code
// must not say so either.
TvnxCausaFallo::TCodigo TvnxConversionRun::CausaFinal(const TvnxResultadoEmpresa& AResultado,
                                                      const QString& AMotivoFinal) const
{
    if (AMotivoFinal != AResultado.Motivo)
        return TvnxCausaFallo::TCodigo::Desconocida;
    return AResultado.Causa;
}

void TvnxConversionRun::EscribirResumen()
{
    for (const QString& linea : TvnxTextosCorrida::Titulo(TvnxTextosCorrida::TituloResultados()))
        Log(linea);
    Log(TvnxTextosCorrida::FinConversion(FFallidas > 0));
    for (const QString& cantidad :
         {TvnxTextosCorrida::Convertidas(FConvertidas), TvnxTextosCorrida::NoConvertidas(FFallidas)})
        if (!cantidad.isEmpty())
            Log(cantidad);
}
