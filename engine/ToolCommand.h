#pragma once
// How the engine starts the Firebird command-line tools: directly, with an
// argument vector (no command interpreter, so a path or a name can never turn
// into a command and blanks need no quoting), output and error into one file.
// The credentials travel in the child's environment (ISC_USER, ISC_PASSWORD,
// which gbak and isql read), never in its argument list, which any local user
// can read, and only to the tools that attach to a database. Every tool runs
// without the program's own QUILLMAST_* variables and without an inherited
// ISC_USER / ISC_PASSWORD, and with a UTF-8 locale (paths and names are
// UTF-8); everything else is inherited (the Firebird installation's own
// variables among them).
#include "Platform.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace qm::engine {

struct Credenciales {
    QString Usuario;
    QString Password;
};

// The one place a tool run is put together. Every tool that attaches to a
// database the run reads (backup, counts, extraction, attachment check) does
// so without the database's own triggers ("-nodbtriggers"): a trigger that
// writes on connect or commit would change the database being proven.
platform::ProcessSpec ComandoHerramienta(const QString& APrograma, const QStringList& AArgumentos,
                                         const QString& ACarpetaTrabajo, const QString& AArchivoSalida,
                                         const std::optional<Credenciales>& ACredenciales);

// ACarpeta + the platform's separator + ANombre (no doubled separator).
QString UnirRuta(const QString& ACarpeta, const QString& ANombre);

// The tool ANombre ("gbak", "gstat", "isql") with the platform's executable suffix in ACarpeta.
QString RutaHerramienta(const QString& ACarpeta, const QString& ANombre);

// The server's service manager as gbak names it. AServidor is the server as
// the session names it ("host" or "host/port"): its service manager is
// AServidor + ":service_mgr", so a server on another port is reached there.
// Empty means the local server on its default port. Windows: "service_mgr".
// POSIX: "localhost:service_mgr"; a bare "service_mgr" would make Debian's
// gbak run an embedded service manager of its own, which crashes when several
// run at once and cannot open a file the server holds.
QString AdministradorServicios(const QString& AServidor);

// A database file as an attachment names it, through the same server as the
// tools (see AdministradorServicios): AServidor + ":" + ARuta, or without a
// server the local server: Windows "xnet://" + ARuta (its local protocol);
// POSIX "localhost:" + ARuta (the loopback). A bare path would open the file
// with an engine inside this process while the server holds it for the
// backups and checks ("Database already opened with engine instance,
// incompatible with current").
QString ConexionArchivo(const QString& AServidor, const QString& ARuta);

// Backup with the Firebird 3.0 gbak (tools folder = working folder/Firebird3).
// Through the service manager of AServidor (see AdministradorServicios) except
// for the server's own security database.
platform::ProcessSpec ComandoRespaldo(const QString& ACarpetaHerramientas, const QString& ABaseDatos,
                                      const QString& AArchivoRespaldo, const QString& ANombreBD,
                                      const QString& APassword, const QString& AArchivoLog,
                                      const QString& AServidor);

// Restore with the Firebird 5.0 gbak into a new file, replacing one of that
// name, without the shadows the database had ("-k").
// No credentials. With more than one worker it asks for that many ("-par").
platform::ProcessSpec ComandoRestauracion(const QString& ACarpetaHerramientas, const QString& AArchivoRespaldo,
                                          const QString& ABaseDatosDestino, const QString& AArchivoLog,
                                          int ATrabajadores = 1);

// Header report of one database into AArchivoSalida.
platform::ProcessSpec ComandoGstat(const QString& ARutaGstat, const QString& ABaseDatos,
                                   const QString& AArchivoSalida);

// Complete metadata of ABaseDatos into AArchivoScript with the Firebird 3.0 isql.
platform::ProcessSpec ComandoExtraccionMetadatos(const QString& ARutaIsql, const Credenciales& ACredenciales,
                                                 const QString& AArchivoScript, const QString& ABaseDatos,
                                                 const QString& AArchivoLog);

// Attaches to ABaseDatos with isql and ends at once (no input, stop at the
// first error): exit code 0 when the attachment succeeded, otherwise the
// client's error is in AArchivoLog.
platform::ProcessSpec ComandoVerificarConexion(const QString& ARutaIsql, const Credenciales& ACredenciales,
                                               const QString& ABaseDatos, const QString& AArchivoLog);

// Runs AArchivoScript with the Firebird 5.0 isql.
platform::ProcessSpec ComandoEjecutarScript(const QString& ARutaIsql, const QString& AArchivoScript,
                                            const Credenciales& ACredenciales, const QString& AArchivoLog);

// Runs AArchivoScript against ABaseDatos with the Firebird 5.0 isql (the
// counts that prove a restore complete), names in UTF-8.
platform::ProcessSpec ComandoConteos(const QString& ARutaIsql, const QString& AArchivoScript,
                                     const QString& ABaseDatos, const Credenciales& ACredenciales,
                                     const QString& AArchivoLog);

// A test hook for the crash-safety tests: when the variable
// QUILLMAST_FAULT_POINT names APunto, the process ends at once, as a crash
// or a killed process would (no clean-up of its own).
void PuntoDeFalla(const char* APunto);
// True when the variable names APunto (for a hook that first leaves
// something half done, as a crash in the middle of a write would).
bool EsPuntoDeFalla(const char* APunto);
// The same variable set to "fail:" + APunto makes the step at APunto fail.
bool FallaEnPunto(const char* APunto);

} // namespace qm::engine
