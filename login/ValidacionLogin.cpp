/*
 * Checks a login before a data folder is converted. A catalogue connection, or a folder and server
 * given directly, becomes a TvnxDestinoLogin, and any server that is not this machine is refused.
 * Validar then runs three steps in order: it checks the tools, picks the folder whose Config.fdb
 * to attach (System's, or the archived copy once Config has the target structure), and proves the
 * password by attaching once through the server. Every failure leaves as an exception whose
 * message is the text to show, with database errors mapped by code to the texts at the end.
 */
#include "ValidacionLogin.h"

#include "InformeConversion.h"
#include "VerificacionPrevia.h"

#include "Excepciones.h"
#include "FirebirdProc.h"
#include "FormatoArchivoBD.h"
#include "TextosArchivo.h"
#include "Platform.h"
#include "RutasDatos.h"
#include "SesionBDFirebird.h"
#include "ToolCommand.h"

namespace {

// Joins the lines of the user-facing texts below.
const QString kCrLf = QStringLiteral("\r\n");

// The platform's separator as a one-character string, added by ConSeparadorFinal.
QString Sep() { return QString(QChar(qm::platform::pathSeparator())); }

// Every login failure built here names this class and "Conectar" as its origin, with an empty last
// argument.
TvnxExceptionBaseDatos ErrorLogin(const QString& AMensaje, int ACodigo)
{
    return TvnxExceptionBaseDatos(AMensaje, ACodigo, TvnxValidacionLogin::Clase(), QStringLiteral("Conectar"),
                                  QString());
}

} // namespace

TvnxExceptionHerramientas::TvnxExceptionHerramientas(const QString& AMensaje)
    : qm::Exception(AMensaje.toStdString())
{
}

void TvnxValidacionLogin::RevisarHerramientas()
{
    // Firebird3 is checked before Firebird5 and the first failure throws, so the message names one
    // folder even when both are wrong.
    for (const auto& [carpeta, version] : {std::pair{TvnxFirebirdProc::CarpetaFirebird3(), 3},
                                           std::pair{TvnxFirebirdProc::CarpetaFirebird5(), 5}}) {
        const TvnxRevision revision = TvnxVerificacionPrevia::RevisarHerramientas(carpeta, version);
        if (!revision.Correcta())
            throw TvnxExceptionHerramientas(TvnxInformeConversion::LineaRevision(revision));
    }
}

TvnxExceptionConexionRemota::TvnxExceptionConexionRemota()
    : qm::Exception(TvnxValidacionLogin::TextoConexionRemota().toStdString())
{
}

QString TvnxValidacionLogin::TextoConexionRemota()
{
    return QStringLiteral("Esta herramienta no permite usar conexiones remotas.");
}

bool TvnxValidacionLogin::EsConexionPermitida(qm::TTipoAcceso ATipoAcceso, const QString& AServerName)
{
    // Any access type other than remote is accepted without looking at the server name.
    if (ATipoAcceso != qm::taRemoto)
        return true;
    // The whole host, not a part of it: "localhost.example.com" or
    // "127.0.0.10" are other machines.
    const QString host = AServerName.section(QLatin1Char(':'), 0, 0);
    return host == QStringLiteral("localhost") || host == QStringLiteral("127.0.0.1");
}

QString TvnxValidacionLogin::ServidorDeSesion(const QString& AServerName)
{
    QString server = AServerName;
    // replace changes the copy in place and returns it: "localhost:3050" gives "localhost/3050".
    return server.replace(QLatin1Char(':'), QLatin1Char('/'));
}

QString TvnxValidacionLogin::ConSeparadorFinal(const QString& ACarpeta)
{
    // A separator already there is kept whatever its kind, so "C:\Datos/" stays as it is; only a
    // missing one is added, with the platform's.
    if (ACarpeta.isEmpty() || ACarpeta.endsWith(QLatin1Char('\\')) || ACarpeta.endsWith(QLatin1Char('/')))
        return ACarpeta;
    return ACarpeta + Sep();
}

TvnxDestinoLogin TvnxValidacionLogin::DestinoDeConexion(const QString& ANombreConexion)
{
    qm::TvnxConexiones conexiones;
    // Selecting the connection is what makes TipoAcceso, ServerName and DirDatos answer for it.
    conexiones.SetConexionActual(ANombreConexion);
    if (!EsConexionPermitida(conexiones.TipoAcceso(), conexiones.ServerName()))
        throw TvnxExceptionConexionRemota();
    // Built only after the check, so a connection to another machine never yields a destination.
    return {ANombreConexion, ConSeparadorFinal(conexiones.DirDatos()), ServidorDeSesion(conexiones.ServerName())};
}

TvnxDestinoLogin TvnxValidacionLogin::DestinoDirecto(const QString& ADirDatos, const QString& AServerName,
                                                     const QString& ANombreConexion)
{
    // Any non-empty server counts as remote access, even "localhost", which then passes only by
    // its exact name.
    const qm::TTipoAcceso tipo = AServerName.isEmpty() ? qm::taLocal : qm::taRemoto;
    // Written with "/" before a port or with ":", the server is judged as
    // the catalogue would answer it.
    QString server = AServerName;
    // "localhost/3050" becomes "localhost:3050" for the check, and ServidorDeSesion turns it back
    // into "localhost/3050" for the destination.
    server.replace(QLatin1Char('/'), QLatin1Char(':'));
    if (!EsConexionPermitida(tipo, server))
        throw TvnxExceptionConexionRemota();
    return {ANombreConexion, ConSeparadorFinal(ADirDatos), ServidorDeSesion(server)};
}

QString TvnxValidacionLogin::CarpetaValidacion(TvnxFirebirdProc& AProc, IvnxFirebirdProcCaller& ACaller,
                                               const QString& ARutaDirDatos)
{
    const TvnxRutasDatos rutas(ARutaDirDatos);
    // A Config that is no Firebird 3.0 database (empty, something else, an
    // older structure) is refused by what its first bytes say, before any
    // tool or the server opens it and answers in English.
    if (const QString motivo = MotivoArchivoNoConvertible(rutas.Config()); !motivo.isEmpty())
        throw ErrorLogin(TvnxTextosArchivo::NoConvertible(QStringLiteral("Config"), rutas.Config(), motivo),
                         CodigoErrorBD::SinAccesoBaseDatos);
    // Either path ends in "Config.fdb", so cutting its ten characters leaves the folder:
    // ".../System/Config.fdb" gives ".../System/".
    const QString config = AProc.EsODSObjetivo(ACaller, rutas.Config(), QStringLiteral("Config"), true)
                               ? rutas.ConfigArchivada()
                               : rutas.Config();
    // The folder with its final separator: the session appends "Config.fdb".
    return config.left(config.size() - QStringLiteral("Config.fdb").size());
}

TvnxParametrosDeSesion TvnxValidacionLogin::ParametrosDeValidacion(const QString& AUsuario,
                                                                   const QString& APassword,
                                                                   const QString& AServer, const QString& ACarpeta)
{
    TvnxParametrosDeSesion parametros;
    parametros.Usuario = AUsuario;
    parametros.Password = APassword;
    // Through the server the conversion uses, never an engine of this process.
    parametros.DatabasePath = qm::engine::ConexionArchivo(AServer, ACarpeta);
    parametros.NombreBD = QStringLiteral("Config");
    return parametros;
}

void TvnxValidacionLogin::ValidarAcceso(const TvnxParametrosDeSesion& AParametros, const QString& ANombreConexion)
{
    // A session of its own, filled field by field from AParametros, so the caller's parameters
    // stay untouched.
    TvnxSesionBDFirebird sesion;
    sesion.Nombre = QStringLiteral("TemporalConfig");
    TvnxParametrosDeSesion& p = sesion.ParametrosDeSesion();
    p.Usuario = AParametros.Usuario;
    p.Password = AParametros.Password;
    p.DatabasePath = AParametros.DatabasePath;
    p.RoleName = AParametros.RoleName;
    p.NombreBD = AParametros.NombreBD;
    try {
        sesion.Conectar();
    } catch (const TvnxExceptionBaseDatos& error) {
        // Only these three codes keep their code, with a text naming the file or connection; any
        // other database error becomes a plain qm::Exception carrying the server's message.
        switch (error.CodigoError()) {
        case CodigoErrorBD::SinAccesoBaseDatos:
            throw ErrorLogin(TextoSinAccesoBD(p.NombreBD, p.DatabasePath), CodigoErrorBD::SinAccesoBaseDatos);
        case CodigoErrorBD::UsuarioInvalido:
            throw ErrorLogin(TextoUsuarioInvalido(ANombreConexion), CodigoErrorBD::UsuarioInvalido);
        case CodigoErrorBD::SinContactoServidor:
            throw ErrorLogin(TextoSinContactoServidor(ANombreConexion), CodigoErrorBD::SinContactoServidor);
        default:
            throw qm::Exception(TextoErrorValidacion(error.Message()).toStdString());
        }
    }
    // Reached only after a successful attach; every failure above has already thrown.
    sesion.Desconectar();
}

void TvnxValidacionLogin::Validar(TvnxFirebirdProc& AProc, IvnxFirebirdProcCaller& ACaller,
                                  const TvnxDestinoLogin& ADestino, const QString& AUsuario, const QString& APassword)
{
    // Tools first, because CarpetaValidacion reads Config's header through them; the folder is
    // settled before the password is tried against it.
    RevisarHerramientas();
    const QString carpeta = CarpetaValidacion(AProc, ACaller, ADestino.RutaDirDatos);
    ValidarAcceso(ParametrosDeValidacion(AUsuario, APassword, ADestino.Server, carpeta), ADestino.NombreConexion);
}

QString TvnxValidacionLogin::TextoSinAccesoBD(const QString& ANombreBD, const QString& ADatabasePath)
{
    // The path shown is DatabasePath as built by ParametrosDeValidacion, server part included,
    // with the database's name plus ".fdb".
    return QStringLiteral("No se puede accesar la base de datos '") + ANombreBD + QStringLiteral(".fdb") +
           QStringLiteral("' de la carpeta '") + ADatabasePath + QStringLiteral("'.") + kCrLf +
           QStringLiteral("Consulte al Administrador del Sistema.");
}

QString TvnxValidacionLogin::TextoUsuarioInvalido(const QString& ANombreConexion)
{
    return QStringLiteral("El nombre de usuario o la contraseña no son válidos para el Servidor de la conexión '") +
           ANombreConexion + QStringLiteral("'.") + kCrLf + QStringLiteral("Escriba los datos correctamente o consulte al ") +
           QStringLiteral("Administrador del sistema.");
}

QString TvnxValidacionLogin::TextoSinContactoServidor(const QString& ANombreConexion)
{
    return QStringLiteral("No se puede hacer contacto con el Servidor de la conexión '") + ANombreConexion +
           QStringLiteral("'.") + kCrLf + QStringLiteral("La computadora está apagada, no es un recurso compartido, ") +
           QStringLiteral("el protocolo de comunicación es inadecuado, el Servidor de ") +
           QStringLiteral("datos no está instalado o los datos de la conexión están ") + QStringLiteral("incorrectos.");
}

QString TvnxValidacionLogin::TextoErrorValidacion(const QString& AMensaje)
{
    return QStringLiteral("Ocurrió un error al validar el usuario y contraseña: ") + AMensaje;
}
