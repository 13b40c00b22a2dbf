#pragma once
// What the login checks before a front end may convert a data folder: the
// connection (from the catalogue, or given directly on the command line) must
// be on this machine, because backups, renames and the archive act on the
// local files while the attachment checks ask the server; Config is looked
// for where it lives now (the archive once it is converted); and the
// administrator's password is proven by attaching to it. The login window and
// quillmast-cli both call these functions, so both refuse and report alike.
// Every failure is an exception whose message is the text to show.
#include "Exception.h"
#include "ParametrosDeSesion.h"
#include "TvnxConexiones.h"

#include <QString>

class TvnxFirebirdProc;
class IvnxFirebirdProcCaller;

// The connection is not on this machine. Message: TextoConexionRemota().
class TvnxExceptionConexionRemota : public qm::Exception {
public:
    TvnxExceptionConexionRemota();
};

// A tool the header check of Config needs is missing or of the wrong version.
// Message: the check's line naming the tool folder and what is wrong there.
class TvnxExceptionHerramientas : public qm::Exception {
public:
    explicit TvnxExceptionHerramientas(const QString& AMensaje);
};

// Where a connection leads.
struct TvnxDestinoLogin {
    QString NombreConexion; // named in the password and server messages
    QString RutaDirDatos;   // the data folder with its final separator (empty stays empty)
    QString Server;         // the server with "/" before a port, empty for a local path
};

class TvnxValidacionLogin {
public:
    // Class named in the errors ValidarAcceso raises.
    static QString Clase() { return QStringLiteral("TvnxDlgLogin"); }

    static QString TextoConexionRemota();
    // True for a local connection, and for a remote one whose server is this
    // machine: the host before any ":port" is exactly "localhost" or
    // "127.0.0.1". AServerName as the catalogue answers it (port after ":").
    static bool EsConexionPermitida(qm::TTipoAcceso ATipoAcceso, const QString& AServerName);
    // The server as the session names it: every ":" becomes "/" (localhost:3050 -> localhost/3050).
    static QString ServidorDeSesion(const QString& AServerName);
    // The folder with one final separator ("\" or "/" both count); empty stays empty.
    static QString ConSeparadorFinal(const QString& ACarpeta);

    // A fresh catalogue is read and ANombreConexion selected in it; an unknown
    // name raises the catalogue's own error, a connection to another machine
    // TvnxExceptionConexionRemota.
    static TvnxDestinoLogin DestinoDeConexion(const QString& ANombreConexion);
    // The same rule for a data folder and server given directly (the command
    // line): a server is remote access, no server local access.
    static TvnxDestinoLogin DestinoDirecto(const QString& ADirDatos, const QString& AServerName,
                                           const QString& ANombreConexion);

    // The folder whose Config.fdb proves the password: the data folder's
    // System folder, or, when the engine reports that System's Config.fdb
    // already has the Firebird 5.0 structure (which this server cannot open),
    // the archived previous file under ArchivarBDAnterior/System. Raises
    // TvnxExceptionBaseDatos with code 2 and TvnxTextosArchivo::NoConvertible's
    // line when System's Config.fdb is no Firebird 3.0 database by its header.
    static QString CarpetaValidacion(TvnxFirebirdProc& AProc, IvnxFirebirdProcCaller& ACaller,
                                     const QString& ARutaDirDatos);
    // User and password to prove; DatabasePath is the folder through the
    // server (qm::engine::ConexionArchivo: "server:folder", without a server
    // the local server's); NombreBD "Config".
    static TvnxParametrosDeSesion ParametrosDeValidacion(const QString& AUsuario, const QString& APassword,
                                                         const QString& AServer, const QString& ACarpeta);

    // Attaches a temporary session with AParametros and detaches at once.
    // Raises TvnxExceptionBaseDatos with code 2 (Config.fdb not accessible),
    // 3 (password rejected) or 4 (server unreachable) and their texts below,
    // a plain qm::Exception with TextoErrorValidacion for any other database
    // error; other exception types pass unchanged.
    static void ValidarAcceso(const TvnxParametrosDeSesion& AParametros, const QString& ANombreConexion);

    // The working folder's Firebird3 and Firebird5 hold the tools of their
    // version: without them the header read of Config would take a converted
    // Config for an unconverted one and the server would blame Config. Raises
    // TvnxExceptionHerramientas otherwise.
    static void RevisarHerramientas();
    // RevisarHerramientas, CarpetaValidacion, ParametrosDeValidacion and ValidarAcceso in one call.
    static void Validar(TvnxFirebirdProc& AProc, IvnxFirebirdProcCaller& ACaller, const TvnxDestinoLogin& ADestino,
                        const QString& AUsuario, const QString& APassword);

    // The texts of ValidarAcceso; lines joined with CR LF.
    static QString TextoSinAccesoBD(const QString& ANombreBD, const QString& ADatabasePath);
    static QString TextoUsuarioInvalido(const QString& ANombreConexion);
    static QString TextoSinContactoServidor(const QString& ANombreConexion);
    static QString TextoErrorValidacion(const QString& AMensaje);
};
