#pragma once
// The conversion engine: knows where the Firebird 3.0 and 5.0 command-line
// tools lie (folders Firebird3 and Firebird5 of the working folder), runs them
// hidden, waits for them and reports everything through its caller. The steps
// live in several sources: FirebirdProc.cpp (object, tools, runner),
// FirebirdProcRespaldo.cpp (backup and restore), FirebirdProcODS.cpp
// (on-disk-structure check), FirebirdProcEstructura.cpp (structure validation).
#include "ExcepcionesConverBD.h"
#include "Platform.h"
#include "IvnxFirebirdProcCaller.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>

// The log timestamp every log-file name starts with: local time as
// "yyyy-mm-dd-hh-nn-ss" (for example 2025-03-07-16-05-09).
QString MarcaTiempoLog();

class TvnxFirebirdProc {
public:
    // Create: reads the current directory once and fixes the paths below; no
    // folder is created here.
    TvnxFirebirdProc();
    // Destroy.
    ~TvnxFirebirdProc();
    TvnxFirebirdProc(const TvnxFirebirdProc&) = delete;
    TvnxFirebirdProc& operator=(const TvnxFirebirdProc&) = delete;

    // Installation folder of the server's default Firebird instance, ending in
    // the path separator, or empty. Never fails.
    static QString GetRutaInstalacionActualFirebird();
    // The delimiter line written before and after every section title: 64 "*".
    static QString GetDelim();

    // Ends the gbak that runs at this moment (backup or restore), and those of
    // the engines that share this one's settings (CompartirConfiguracion),
    // whichever thread waits for them; does nothing when none runs. The step
    // that waited for it then fails. May be called from any thread.
    void TerminarEjecuciónGbak();
    // Id of the gbak process running at this moment, 0 when none runs (of
    // several, the one started first).
    std::uint32_t GbakProcess() const;

    // Workers each Firebird 5.0 restore asks for (gbak -par); 1, the
    // default, asks for none. See TrabajadoresRestauracion.h.
    int TrabajadoresRestauracion() const { return FTrabajadoresRestauracion; }
    void SetTrabajadoresRestauracion(int ATrabajadores) { FTrabajadoresRestauracion = ATrabajadores; }

    // Whether a database that Firebird's validation finds damaged is
    // converted all the same (its report then says what was found); by
    // default it is refused and its original stays.
    bool ConvertirDanadas() const { return FConvertirDanadas; }
    void SetConvertirDanadas(bool AConvertir) { FConvertirDanadas = AConvertir; }

    // True when the database file already has the Firebird 5.0 on-disk
    // structure 13.1 (then reported through ReportarBDConvertida). Reads the
    // header with the Firebird 3.0 gstat, and, when that tool cannot read the
    // file and aIntentarNuevoGstat allows it, with the Firebird 5.0 gstat.
    // Never raises for tool problems: they mean "not converted".
    bool EsODSObjetivo(IvnxFirebirdProcCaller& ACaller, const QString& ARutaBD, const QString& ANombreBD,
                       bool aIntentarNuevoGstat);

    // What a header read found, reported to nobody.
    enum class TLecturaODS { Objetivo, OtroFormato, SalidaIlegible };
    // EsODSObjetivo's read for one of several reads at once (EnOrdenALaVez):
    // reports to nobody, handles no events, and writes the report file of
    // ARanura, which no other read running at the same time uses.
    // BorrarReportesRanuras removes the files of the first ACuantas slots once
    // all reads are done.
    TLecturaODS LeerODSEnRanura(const QString& ARutaBD, qsizetype ARanura);
    static void BorrarReportesRanuras(qsizetype ACuantas);
    // Reports a read as EsODSObjetivo does; true when it found ODS 13.1.
    static bool ReportarODS(IvnxFirebirdProcCaller& ACaller, TLecturaODS ALectura, const QString& ANombreBD);

    // The same check for a file the Firebird 5.0 tools wrote (a restore's new
    // file), read with the Firebird 5.0 gstat only: the Firebird 3.0 gstat
    // cannot read such a file, so asking it first would only cost a run.
    bool EsODSObjetivoFirebird5(IvnxFirebirdProcCaller& ACaller, const QString& ARutaBD, const QString& ANombreBD);

    // Checks that the metadata of the old database replays under Firebird 5.0
    // in a fresh temporary database. Returns normally when it does; raises the
    // base error type pointing to its log file otherwise.
    void ValidarEstructura(IvnxFirebirdProcCaller& ACaller, const QString& aRutaBD, const QString& AUser,
                           const QString& APassword, const QString& ANombreBD);

    // Password of SYSDBA for backing up the Firebird 3.0 security database.
    // A setting: the front ends may change it.
    QString PasswordBDSeguridad() const { return FPasswordBDSeguridad; }
    void SetPasswordBDSeguridad(const QString& APassword) { FPasswordBDSeguridad = APassword; }
    static QString PasswordBDSeguridadPredeterminado() { return QStringLiteral("quibnolar"); }

    // Takes AOtro's settings (security-database password, restore workers)
    // and shares its gbak runs, so that TerminarEjecuciónGbak of either ends
    // the other's too; AArchivoGstat (in the working folder) receives this
    // engine's gstat reports instead of tempVer.txt. For an engine that works
    // on another database at the same time, on another thread.
    void CompartirConfiguracion(const TvnxFirebirdProc& AOtro, const QString& AArchivoGstat);

    // One line per foreign attachment found by the last connected-users check.
    QStringList ListaUsuariosConectados;

    // The working folder is the current directory at the moment of the call;
    // the tools lie in its folders Firebird3 and Firebird5.
    static QString CarpetaTrabajo();
    static QString CarpetaFirebird3();
    static QString CarpetaFirebird5();

    const QString RutaGstatFb3; // working folder/Firebird3/gstat
    const QString LogPath;      // working folder/log
    const QString RutaGstatFb5; // working folder/Firebird5/gstat

protected:
    // Backs ARutaBD up with the Firebird 3.0 gbak into ARutaRespaldo; raises
    // TvnxExceptionGbak when gbak fails. The log folder must exist. AServer is
    // the server the database is attached through ("host/port"), whose service
    // manager makes the backup; empty for the local server on its default port.
    void RespaldarBD(IvnxFirebirdProcCaller& ACaller, const QString& ARutaBD, const QString& ARutaRespaldo,
                     const QString& ANombreBD, const QString& APassword, const QString& AServer = QString());
    // Restores ARutaRespaldo with the Firebird 5.0 gbak into the new file
    // ARutaDestino (replacing one of that name); raises TvnxExceptionGbak when
    // gbak fails.
    void RestaurarBD(IvnxFirebirdProcCaller& ACaller, const QString& ARutaRespaldo, const QString& ANombreBD,
                     const QString& ARutaDestino);

    // Starts a tool hidden and waits for it, letting the caller process its
    // events meanwhile; returns its exit code (non-zero when it could not
    // start). A gbak run can be ended by TerminarEjecuciónGbak, which counts as
    // a failure.
    std::uint32_t EjecutarOculto(const qm::platform::ProcessSpec& AComando, IvnxFirebirdProcCaller& ACaller,
                                 bool AEsGbak);

    // Log-file name: timestamp + "_" + ANombreBD + "_" + APaso + ".txt".
    static QString NombreArchivoLog(const QString& ANombreBD, const QString& APaso);

private:
    std::uint32_t EjecutarGstat(IvnxFirebirdProcCaller& ACaller, const QString& ARutaGstat, const QString& ARutaBD,
                                const QString& AArchivoGstat);
    // EsODSObjetivo's read of ARutaBD's header into the working folder's file
    // AArchivoGstat, without reporting it. ACaller only handles its events
    // while gstat runs: with a silent caller it may run on any thread, as long
    // as no two reads at once share AArchivoGstat.
    TLecturaODS LeerODS(IvnxFirebirdProcCaller& ACaller, const QString& ARutaBD, bool aIntentarNuevoGstat,
                        const QString& AArchivoGstat);
    // Whether the gstat report AArchivoGstat holds the ODS 13.1 marker.
    static TLecturaODS LeerReporteODS(const QString& AArchivoGstat);
    // The report read when gstat ended with 0; left in place either way.
    static TLecturaODS LeerReporteTrasGstat(std::uint32_t ACodigoGstat, const QString& AArchivoGstat);

    struct TRegistroGbak;

    QString FPasswordBDSeguridad = PasswordBDSeguridadPredeterminado();
    int FTrabajadoresRestauracion = 1;
    bool FConvertirDanadas = false;
    QString FArchivoGstat;                   // in the working folder
    std::shared_ptr<TRegistroGbak> FGbaks;   // the gbaks being waited for
};
