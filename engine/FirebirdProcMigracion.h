#pragma once
// The conversion engine with the steps that convert whole databases: the
// connected-users check, the company list, the migration of one database of
// the data folder and of the server's security database. The conversion run
// and the windows use this class as "the engine".
#include "FirebirdProc.h"

#include <QList>
#include <QStringList>
#include <cstdint>

class TvnxMemTable;
class TvnxRutasDatos;
struct TvnxDiarioMigracion;
struct TvnxConteosBD;

// How the engine reaches the Firebird 3.0 server for one data folder.
struct TvnxAccesoServidor {
    QString Server; // empty: the local server
    QString User;
    QString Password;
};

// Firebird's read-only full validation of ARutaBD through the server's
// services: empty when it found nothing, else its summary.
QString ValidarOriginal(const TvnxAccesoServidor& AAcceso, const QString& ARutaBD);
// Said once when the recovery of ANombreBD waits, up to ASegundos, for the
// server to end what an interrupted run left running in it.
QString MensajeEsperaServidor(const QString& ANombreBD, const QString& ARutaBD, int ASegundos,
                              bool AEjecucionInterrumpida = true);
// The window's choice that converts damaged databases all the same, as the
// command line's --convertir-danadas does; the refusal names both.
QString TextoOpcionConvertirDanadas();
// The refusal of a database the validation found damaged (ADanos: its summary).
QString MensajeBDDanada(const QString& ANombreBD, const QString& ADanos);
// The line of one converted all the same, as asked.
QString MensajeBDDanadaConvertida(const QString& ANombreBD, const QString& ADanos);

class TvnxFirebirdProcMigracion : public TvnxFirebirdProc {
public:
    // Raises TvnxExceptionBDUsuariosConectados (with the attachment lines) when
    // another attachment than this check's own is on the database,
    // TvnxExceptionBDNoExiste when the file is missing, and
    // TvnxExceptionBDNoConvertida (TvnxTextosArchivo::NoAbre) when the server finds
    // the file damaged or cut short. ARutaBD is the path as
    // the server sees it; AServer, when not empty, is put in front as "AServer:".
    void ChecarUsuariosConectados(const QString& ARutaBD, const QString& AServer, const QString& ADBUser,
                                  const QString& ADBPass);

    // Fills ATable (NOMBRE_CORTO, SELECCIONADO) with the companies of Config.fdb
    // whose database is not yet converted, all selected. Short names that are
    // not plain file names are logged and left out; rows that name the same
    // file as an earlier one are left out with a line of FilasUnidas each.
    void ObtenerEmpresasConfig(IvnxFirebirdProcCaller& ACaller, TvnxMemTable& ATable,
                               const QString& ARutaConexion, const QString& ADBUser, const QString& ADBPass,
                               const QString& AServer);

    // The lines of the last company list about rows of EMPRESAS merged into
    // an earlier row because they name the same file (MensajeFilasUnidas).
    const QStringList& FilasUnidas() const { return FFilasUnidas; }
    // What the system's Config goes by in the last company list's lines and
    // reports (NombreConfigSistema): never the same as a company's name.
    const QString& NombreConfig() const { return FNombreConfig; }

    // Converts one database of the data folder ARutaConexion (ends with the path
    // separator) in place: Config (AEsConfig) in System, or the company ANombreBD.
    // The old file goes to ArchivarBDAnterior, the backup stays in Respaldos.
    // False when the caller cancelled after the backup (nothing else done).
    bool MigrarBD(IvnxFirebirdProcCaller& ACaller, const QString& ARutaConexion, const QString& ANombreBD,
                  const QString& ADBUser, const QString& ADBPass, const QString& AServer, bool AEsConfig);
    // What the administrator must still do for the database the last MigrarBD
    // converted (the shadows to create again, TvnxTextosCorrida::SombrasNoCreadas), also
    // logged; empty when nothing.
    const QString& AvisoBD() const { return FAvisoBD; }

    // The pre-check of the security database: opens aRutaDb the way its backup
    // will (the Firebird 3.0 tools on the plain path, SYSDBA with
    // PasswordBDSeguridad), in a tool run of its own that reads nothing and
    // ends at once, so this process never holds the file. Raises
    // TvnxExceptionBDNoExiste (MensajeRutaBDSeguridadIncorrecta) when no file
    // is there, and TvnxExceptionValidaInicialSesiones with
    // MensajeBDSeguridadNoAccesible when it cannot be opened (a running server
    // holds it, among others). Its log file: timestamp_security3.fdb_VERIFICAR.txt.
    void VerificarBDSeguridad(IvnxFirebirdProcCaller& ACaller, const QString& aRutaDb);

    // Backs up the Firebird 3.0 security database aRutaDb and restores it as
    // BdSeguridad5/security5.fdb in the data folder; the source is not touched.
    // False when the caller cancelled after the backup (nothing restored).
    bool MigrarBDSeguridad(IvnxFirebirdProcCaller& ACaller, const QString& aRutaConexion, const QString& aRutaDb);

    // Finishes or undoes every conversion of the data folder that a run left
    // in the middle (its journal is still there), with a log line for each
    // that says which and where every file is, and brings the database back
    // online. Only while no other run works on the data folder.
    void RecuperarConversionesInterrumpidas(IvnxFirebirdProcCaller& ACaller, const QString& ARutaConexion,
                                            const TvnxAccesoServidor& AAcceso);
    // The journals of the conversions a run left in the middle, in the order
    // they are recovered; empty when there is nothing to finish or undo.
    // Only while the staging folder can be trusted (TrabajoConversion.h).
    static QStringList DiariosPendientes(const QString& ARutaConexion);
    // The line for a journal recovery did not use for AProblema, set aside
    // as AApartado (empty: it could not be renamed).
    static QString MensajeDiarioNoConfiable(const QString& ARuta, const QString& AProblema, const QString& AApartado);

    // Estimated bytes a conversion needs free on the data folder's file
    // system for a database of ATamanoBD bytes: its backup plus the new file.
    static std::uint64_t EspacioNecesarioConversion(std::int64_t ATamanoBD);

private:
    QStringList UnirFilasMismoArchivo(const TvnxRutasDatos& ARutas, const QStringList& ANombres);
    QList<TLecturaODS> LeerODSEmpresas(IvnxFirebirdProcCaller& ACaller, const TvnxRutasDatos& ARutas,
                                       const QStringList& ANombres);
    struct TEstadoBD;
    void PrepararBD(IvnxFirebirdProcCaller& ACaller, TEstadoBD& AEstado);
    void QuitarRestosSinDiario(IvnxFirebirdProcCaller& ACaller, const TEstadoBD& AEstado);
    void RestaurarYComprobar(IvnxFirebirdProcCaller& ACaller, TEstadoBD& AEstado);
    void ComprobarNuevaBD(IvnxFirebirdProcCaller& ACaller, TEstadoBD& AEstado, const TvnxConteosBD& AOriginal);
    void IntercambiarBD(IvnxFirebirdProcCaller& ACaller, TEstadoBD& AEstado);
    void DeshacerBD(IvnxFirebirdProcCaller& ACaller, TEstadoBD& AEstado);
    void RecuperarBD(IvnxFirebirdProcCaller& ACaller, const QString& ARutaDiario, const TvnxDiarioMigracion& ADiario,
                     const TvnxAccesoServidor& AAcceso);
    bool EsNuevaBDValida(IvnxFirebirdProcCaller& ACaller, const QString& ARuta, const QString& ANombre);

    QStringList FFilasUnidas;
    QString FAvisoBD;
    QString FNombreConfig = QStringLiteral("Config");
};
