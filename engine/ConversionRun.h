#pragma once
// One conversion of a data folder: the pre-check for foreign attachments,
// Config, the security database and the selected companies, one after the
// other, with a summary in the log. It has no window: the conversion window
// and the command line host it and show what it logs. The host's caller is
// used from the host's thread only. Companies may be converted several at a
// time (TvnxDatosConversion::Paralelo), each on a thread of its own
// (PlanificadorEmpresas.h); their log lines are written one company after
// another in the table's order, so the log reads as with one at a time. A
// cancel request is honoured at the run's checks and right after each backup.
#include "EmpresaEnParalelo.h"
#include "FirebirdProcMigracion.h"
#include "TablaEmpresas.h"
#include "VerificacionPrevia.h"

#include <QList>
#include <QStringList>
#include <exception>
#include <optional>
#include <functional>

class TvnxMemTable;

struct TvnxDatosConversion {
    QString RutaDirDatos;        // the data folder, ending with the path separator
    QString Server;              // server for attaching, empty for a local path
    QString UserFBActual;        // the administrator (SYSDBA)
    QString PassFBActual;
    bool ConvertirBdSeguridad = false;
    QString RutaBdSeguridad;     // the Firebird 3.0 security database
    // A run of only the security database (with ConvertirBdSeguridad): Config
    // and the company table are left alone, so nothing is attached through the
    // server and the run works with the Firebird 3.0 server stopped, which is
    // how the server's own security3.fdb can be backed up.
    bool SoloBdSeguridad = false;
    // Companies converted at the same time (Config and the security database
    // are always converted first and alone). This many restores run side by
    // side (1: one after the other) while the backups
    // through the Firebird 3.0 server run RespaldosALaVez at a time
    // (PlanificadorEmpresas.h); 0: paced by what the running backups write
    // per second, from one up to RespaldosALaVezPredeterminado for the cores
    // below and Paralelo (RitmoRespaldos.h).
    int Paralelo = 1;
    int RespaldosALaVez = 0;
    // Processor cores the restores share (see TrabajadoresRestauracion.h);
    // 0: this machine's.
    int Nucleos = 0;
    // Whether a database that Firebird's validation finds damaged is
    // converted all the same (its report line then says what was found); by
    // default it is refused and its original stays as it was.
    bool ConvertirDanadas = false;
};

// The note of a check that finds ACantidad conversions an earlier run left in
// the middle, which it leaves for the next run to finish or undo.
QString MensajeConversionesInterrumpidasPendientes(int ACantidad);

// How a database the run was to convert ended.
enum class TvnxEstadoBD {
    Convertida,
    Fallida,        // with its reason: an error, a cancel, an interruption
    YaConvertida,   // the run's own pre-check found it converted already
    NoIntentada,    // the run ended before it
};

// What became of one database the run took up.
struct TvnxResultadoBD {
    QString Nombre;          // "Config", the security database's file name, or the company
    QString Ruta;            // its file: tells Config from a company named Config
    TvnxEstadoBD Estado = TvnxEstadoBD::NoIntentada;
    QString Motivo;          // why it failed: the first line of the error
    bool EsSeguridad = false;
    QString Aviso;           // converted, with something left to do (the shadows to create again)
    TvnxCausaFallo::TCodigo Causa = TvnxCausaFallo::TCodigo::Ninguna; // a failed one's cause (CausaFallo.h)
};

// The reason recorded for a database a second Ctrl+C or a closed program cut
// off in the middle; its journal lets the next run finish or undo it.
QString MensajeConversionInterrumpida();
// Why a run stopped at its pre-check for other attachments.
QString MensajeSesionesActivas();

enum class TvnxResultadoConversion {
    Terminada,               // the summary was written
    Interrumpida,            // ended early: attachments, cancel, file operations, unexpected error
};

class TvnxConversionRun : private IvnxFirebirdProcCaller {
public:
    // AHost shows the log and the progress and processes events; ATabla is the
    // company table (NOMBRE_CORTO, SELECCIONADO "S"/"N"). None is owned.
    TvnxConversionRun(TvnxFirebirdProcMigracion& AProc, IvnxFirebirdProcCaller& AHost, TvnxMemTable& ATabla,
                      TvnxDatosConversion ADatos);

    // The first showing: fills the company table with the companies still to
    // convert (all selected) and logs which databases are already converted.
    // An error is logged with its message and leaves false.
    bool CargarEmpresas();

    // Finishes or undoes the conversions an earlier run left in the middle
    // (a crash, a killed process), logging what it did; the window and the
    // command line call it when they start, every run again at its start.
    // False when another run holds the data folder (logged): it then leaves
    // that run's files alone.
    bool RecuperarConversionesInterrumpidas();

    // The whole run ("Convertir"). Only one run at a time works on a data
    // folder and on a working folder; a second one is refused at once.
    TvnxResultadoConversion EjecutarConversion();
    // Only the pre-check over Config, the selected companies and the security
    // database; changes nothing.
    TvnxResultadoConversion EjecutarVerificacion();

    // "Cancelar" during a run: logs that the run is being cancelled and sets the
    // flag (once). False when no run is in progress (the host then closes).
    bool Cancelar();

    // Called with a database's name right before the run converts it.
    std::function<void(const QString&)> AlIniciarBD;
    // Every database the last run took up, in the order it ended them (side
    // by side, the table's order), and those its pre-check found converted
    // already; one that was not reached (the run ended first) has no entry.
    const QList<TvnxResultadoBD>& Resultados() const { return FResultados; }
    // The results and, for a database still being converted, one failed with
    // AMotivo: what is known when the program must end at once.
    QList<TvnxResultadoBD> ResultadosHastaAhora(const QString& AMotivo) const;
    // Why the last company list or run ended early (a refused pre-check, a
    // cancel, a file operation, an unexpected error); empty when it did not.
    const QString& MensajeError() const { return FMensajeError; }
    // The last run's pre-check for other attachments (and the security
    // database, when it is converted) as one check: failed with its reason
    // when the run or the check was refused there (another run holds the
    // folder, someone else is attached, the security database is in use).
    const TvnxRevision& RevisionSesiones() const { return FRevisionSesiones; }
    // The databases CargarEmpresas found converted already, in order.
    const QStringList& BdsConvertidas() const { return FListaBdsConvertidas; }

    bool Procesando() const { return FProcesando; }
    int Convertidas() const { return FConvertidas; }
    int Fallidas() const { return FFallidas; }
    // Selected companies whose database file the last pre-check did not find.
    int Faltantes() const { return FFaltantes; }
    // Selected companies whose file the last pre-check refused: empty, not a
    // database, or of another Firebird version (FormatoArchivoBD.h).
    int Rechazadas() const { return FRechazadas; }

private:
    // Host callbacks seen by the engine; the cancel flag is the run's own.
    void Log(const QString& AMensaje) override;
    void ProcessMessages() override;
    bool GetCancelar() override;
    void MostrarAnimacionAvance(const QString& ATexto) override;
    void ReportarBDConvertida(const QString& ABD) override;
    void OcultarAnimacionAvance() override;

    template <typename Pasos>
    TvnxResultadoConversion Ejecutar(Pasos APasos, bool ASoloRevision);
    void ValidarSesiones();
    void ValidarSesionesBDsDatos();
    QList<std::exception_ptr> ChecarUsuariosEmpresas(const QStringList& AEmpresas);
    struct TEmpresaYaConvertida {};
    void ValidarBdSeguridad();
    void ConvertirConfig();
    void ConvertirBdSeguridad();
    void ConvertirEmpresas();
    void ConvertirEmpresasALaVez(const QStringList& ANombres);
    TvnxResultadoEmpresa ConvertirEmpresa(TvnxFirebirdProcMigracion& AMotor, IvnxFirebirdProcCaller& ACaller,
                                          const QString& ANombre) const;
    void EscribirResumen();
    QString MotivoFinal(const TvnxResultadoEmpresa& AResultado) const;
    TvnxCausaFallo::TCodigo CausaFinal(const TvnxResultadoEmpresa& AResultado, const QString& AMotivoFinal) const;
    void ValidarSesionesConfig();
    void FallaConfig(const QString& AMensaje, const std::exception& AError);
    void RevisarCancelacion();
    // The cores the run's tools share: FDatos.Nucleos, else this machine's.
    int Nucleos() const;
    void AjustarTrabajadores(int ABDsALaVez);
    QString RutaConfig() const;
    TvnxAccesoServidor Acceso() const;
    bool SoloBdSeguridad() const;
    void IniciarBD(const QString& ANombre, const QString& ARuta, bool AEsSeguridad = false);
    void Anotar(TvnxEstadoBD AEstado, const QString& AMensaje = QString(), const QString& AAviso = QString(),
                const TvnxCausaFallo& ACausa = TvnxCausaFallo());
    // Logs AMensaje and, on a line after it, the cause AError carries.
    void LogFallo(const QString& AMensaje, const std::exception& AError);
    void Registrar(TvnxResultadoBD AResultado);

    TvnxFirebirdProcMigracion& FProc;
    IvnxFirebirdProcCaller& FHost;
    TvnxMemTable& FTabla;
    const TvnxDatosConversion FDatos;

    bool FProcesando = false;
    std::optional<bool> FConfigConvertida; // Config's ODS as this run's pre-check read it
    QStringList FYaConvertidas; // selected companies this run's pre-check found converted already
    bool FCancelar = false;
    bool FLoguearBdsConvertidas = false;
    QStringList FListaBdsConvertidas;
    int FConvertidas = 0;
    int FFallidas = 0;
    int FConectadas = 0;
    int FFaltantes = 0;
    int FRechazadas = 0;
    QList<TvnxResultadoBD> FResultados;
    std::optional<TvnxResultadoBD> FEnCurso; // the database being converted one at a time
    QStringList FEnParalelo;  // companies being converted side by side, by file
    QString FMensajeError;
    TvnxRevision FRevisionSesiones;
};
