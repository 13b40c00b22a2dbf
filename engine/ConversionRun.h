#pragma once
// One conversion of a data folder: the pre-check for foreign attachments,
// Config, the security database and the selected companies, one after the
// other, with a summary in the log. It has no window: the conversion window
// and the command line host it and show what it logs. The host's caller is
// used from the host's thread only. Companies may be converted several at a
// time (TvnxDatosConversion::Paralelo), each on a thread of its own
// (EmpresaEnParalelo.h); their log lines are written one company after
// another in the table's order, so the log reads as with one at a time. A
// cancel request is honoured at the run's checks and right after each backup.
#include "EmpresaEnParalelo.h"
#include "FirebirdProcMigracion.h"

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
    // are always converted first and alone); 1 converts one after the other.
    int Paralelo = 1;
    // Processor cores the restores share (see TrabajadoresRestauracion.h);
    // 0: this machine's.
    int Nucleos = 0;
};

// Defines and opens the company table as the run and the company list use it:
// SELECCIONADO ("S"/"N") first, NOMBRE_CORTO (up to 50 characters) second.
void DefinirTablaEmpresas(TvnxMemTable& ATabla);

// Selects exactly the companies named in ANombres ("S"; names trimmed and
// compared without regard to letter case) and unselects every other row
// ("N"). Returns the names that are not in the table, in the order given and
// each once; the rows are changed all the same.
QStringList SeleccionarEmpresas(TvnxMemTable& ATabla, const QStringList& ANombres);

// The note of a check that finds ACantidad conversions an earlier run left in
// the middle, which it leaves for the next run to finish or undo.
QString MensajeConversionesInterrumpidasPendientes(int ACantidad);

// What became of one database the run took up.
struct TvnxResultadoBD {
    QString Nombre;          // "Config", the security database's file name, or the company
    bool Convertida = false;
    QString Motivo;          // why it failed: the first line of the error
    bool EsSeguridad = false;
};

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
    // Every database the last run took up, in order; one that was not
    // reached (the run ended first) has no entry.
    const QList<TvnxResultadoBD>& Resultados() const { return FResultados; }
    // The error that ended the last company list or run early (a file
    // operation or an unexpected error); empty when none did.
    const QString& MensajeError() const { return FMensajeError; }

    bool Procesando() const { return FProcesando; }
    int Convertidas() const { return FConvertidas; }
    int Fallidas() const { return FFallidas; }
    // Selected companies whose database file the last pre-check did not find.
    int Faltantes() const { return FFaltantes; }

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
    bool EsPorConvertir();
    void ValidarBdSeguridad();
    void ConvertirConfig();
    void ConvertirBdSeguridad();
    void ConvertirEmpresas();
    void ConvertirEmpresasALaVez(const QStringList& ANombres);
    TvnxResultadoEmpresa ConvertirEmpresa(TvnxFirebirdProcMigracion& AMotor, IvnxFirebirdProcCaller& ACaller,
                                          const QString& ANombre) const;
    void Contar(const TvnxResultadoEmpresa& AResultado);
    void EscribirResumen();
    void RevisarCancelacion();
    void AjustarTrabajadores(int ABDsALaVez);
    QString RutaConfig() const;
    TvnxAccesoServidor Acceso() const;
    bool SoloBdSeguridad() const;
    void IniciarBD(const QString& ANombre);
    void Anotar(bool AConvertida, const QString& AMensaje = QString());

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
    QList<TvnxResultadoBD> FResultados;
    QString FEnCurso;         // the database being converted, empty between databases
    bool FEnCursoSeguridad = false;
    QString FMensajeError;
};
