#pragma once
// The conversion engine with the steps that convert whole databases: the
// connected-users check, the company list, the migration of one database of
// the data folder and of the server's security database. The conversion run
// and the windows use this class as "the engine".
#include "FirebirdProc.h"

class TvnxMemTable;

class TvnxFirebirdProcMigracion : public TvnxFirebirdProc {
public:
    // Raises TvnxExceptionBDUsuariosConectados (with the attachment lines) when
    // another attachment than this check's own is on the database, and
    // TvnxExceptionBDNoExiste when the file is missing. ARutaBD is the path as
    // the server sees it; AServer, when not empty, is put in front as "AServer:".
    void ChecarUsuariosConectados(const QString& ARutaBD, const QString& AServer, const QString& ADBUser,
                                  const QString& ADBPass);

    // Fills ATable (NOMBRE_CORTO, SELECCIONADO) with the companies of Config.fdb
    // whose database is not yet converted, all selected. Short names that are
    // not plain file names are logged and left out.
    void ObtenerEmpresasConfig(IvnxFirebirdProcCaller& ACaller, TvnxMemTable& ATable,
                               const QString& ARutaConexion, const QString& ADBUser, const QString& ADBPass,
                               const QString& AServer);

    // Converts one database of the data folder ARutaConexion (ends with the path
    // separator) in place: Config (AEsConfig) in System, or the company ANombreBD.
    // The old file goes to ArchivarBDAnterior, the backup stays in Respaldos.
    void MigrarBD(IvnxFirebirdProcCaller& ACaller, const QString& ARutaConexion, const QString& ANombreBD,
                  const QString& ADBUser, const QString& ADBPass, const QString& AServer, bool AEsConfig);

    // Backs up the Firebird 3.0 security database aRutaDb and restores it as
    // BdSeguridad5/security5.fdb in the data folder; the source is not touched.
    void MigrarBDSeguridad(IvnxFirebirdProcCaller& ACaller, const QString& aRutaConexion, const QString& aRutaDb);
};
