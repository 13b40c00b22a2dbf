/*
 * Builds the suite's TvnxExceptionBaseDatos values from Firebird error numbers. An attach failure
 * gets a Spanish message and a CodigoErrorBD code through ErrorAlConectar, while a failed
 * statement only gets a code from CodigoErrorSentencia. Every attach error is built by
 * errorConectar, so each carries ClaseSesion, the operation "Conectar" and an empty last field.
 * EsSemaforoOcupado widens the concurrency test with the duplicate-key numbers.
 */
#include "TraduccionErrores.h"

#include <QLocale>

namespace SesionErrores {

namespace {

// Messages break their lines with an explicit carriage return and line feed, whatever the
// platform.
const QString CRLF = QStringLiteral("\r\n");
const QString OperacionConectar = QStringLiteral("Conectar");

TvnxExceptionBaseDatos errorConectar(const QString& mensaje, int codigo)
{
    return TvnxExceptionBaseDatos(mensaje, codigo, ClaseSesion, OperacionConectar, QString());
}

QString mensajeODS(const QString& nombreBD)
{
    // Uppercased with the current locale, so "config", "Config" and "CONFIG" all pick the first
    // message. The company message still shows nombreBD as given: "Norte" matches neither special
    // name and yields "La base de datos de la empresa Norte no es".
    const QString nombre = QLocale().toUpper(nombreBD);
    if (nombre == QStringLiteral("CONFIG"))
        return QStringLiteral("La base de datos de la Configuración del sistema no es") + CRLF +
               QStringLiteral("compatible con el servidor Firebird 5.0.") + CRLF +
               QStringLiteral("Es necesario convertirla a la nueva versión vía un respaldo") + CRLF +
               QStringLiteral("y una restauración en la administración del sistema.");
    if (nombre == QStringLiteral("METADATOS"))
        return QStringLiteral("La versión de este programa no la reconoce el servidor Velantix.") + CRLF +
               QStringLiteral("Instale el nuevo METADATOS.");
    return QStringLiteral("La base de datos de la empresa ") + nombreBD + QStringLiteral(" no es") + CRLF +
           QStringLiteral("compatible con el servidor Firebird 5.0.") + CRLF +
           QStringLiteral("Es necesario convertirla a la nueva versión vía un respaldo") + CRLF +
           QStringLiteral("y una restauración en la administración del sistema.");
}

} // namespace

bool EsConflictoConcurrencia(qint64 numero)
{
    return numero == IscError::deadlock || numero == IscError::lock_conflict ||
           numero == IscError::update_conflict || numero == IscError::lock_timeout;
}

// A duplicate-key error counts as occupied along with the four conflict numbers. For example,
// 335544349 (no_dup) returns true here, though EsConflictoConcurrencia returns false for it.
bool EsSemaforoOcupado(qint64 numero)
{
    return EsConflictoConcurrencia(numero) || numero == IscError::no_dup ||
           numero == IscError::unique_key_violation;
}

TvnxExceptionBaseDatos ErrorYaConectada(const TvnxParametrosDeSesion& parametros)
{
    return errorConectar(QStringLiteral("La base de datos '") + parametros.NombreBD + QStringLiteral(".fdb") +
                             QStringLiteral("' ya se encuentra abierta.") + CRLF +
                             QStringLiteral("Consulte al Administrador del Sistema."),
                         CodigoErrorBD::YaConectada);
}

// Each branch tests its own numbers and none of them overlap, so the order of the checks does not
// change the result. Any other number keeps the driver's text with NoClasificado.
TvnxExceptionBaseDatos ErrorAlConectar(qint64 numero, const QString& mensajeDriver,
                                       const TvnxParametrosDeSesion& parametros,
                                       const QString& nombreConexion, Adjunto adjunto)
{
    if (numero == IscError::io_error)
        return errorConectar(QStringLiteral("No se puede accesar la base de datos '") + parametros.NombreBD +
                                 QStringLiteral(".fdb") + QStringLiteral("' de la carpeta '") +
                                 parametros.DatabasePath + QStringLiteral("'.") + CRLF +
                                 QStringLiteral("Consulte al Administrador del Sistema."),
                             CodigoErrorBD::SinAccesoBaseDatos);
    if (numero == IscError::unavailable || numero == IscError::network_error)
        return errorConectar(QStringLiteral("No se puede hacer contacto con el Servidor de la conexión '") +
                                 nombreConexion + QStringLiteral("'.") + CRLF +
                                 QStringLiteral("La computadora está apagada, no es un recurso compartido, ") +
                                 QStringLiteral("el protocolo de comunicación es inadecuado, el Servidor de ") +
                                 QStringLiteral("datos no está instalado o los datos de la conexión están ") +
                                 QStringLiteral("incorrectos."),
                             CodigoErrorBD::SinContactoServidor);
    if (numero == IscError::wrong_ods)
        return errorConectar(mensajeODS(parametros.NombreBD), CodigoErrorBD::ODSNoSoportado);
    // login always means bad credentials, but login_error only does when attaching in Conectar. So
    // 335545106 from ValidarUsuario falls through to the driver's message with NoClasificado.
    if (numero == IscError::login || (numero == IscError::login_error && adjunto == Adjunto::Conectar))
        return errorConectar(
            QStringLiteral("El nombre de usuario o la contraseña son inválidos para el Servidor de la conexión '") +
                nombreConexion + QStringLiteral("'.") + CRLF +
                QStringLiteral("Escriba los datos correctamente o consulte al ") +
                QStringLiteral("Administrador del sistema."),
            CodigoErrorBD::UsuarioInvalido);
    return errorConectar(mensajeDriver, CodigoErrorBD::NoClasificado);
}

// Conflicts are tested first, so a deadlock (335544336) gives ConflictoConcurrencia. Numbers
// handled only on attach, such as io_error or wrong_ods, come back NoClasificado here.
int CodigoErrorSentencia(qint64 numero)
{
    if (EsConflictoConcurrencia(numero))
        return CodigoErrorBD::ConflictoConcurrencia;
    if (numero == IscError::no_dup || numero == IscError::unique_key_violation)
        return CodigoErrorBD::LlaveDuplicada;
    if (numero == IscError::unavailable || numero == IscError::network_error)
        return CodigoErrorBD::SinContactoServidor;
    if (numero == IscError::foreign_key)
        return CodigoErrorBD::LlaveForanea;
    if (numero == IscError::except)
        return CodigoErrorBD::ExcepcionUsuarioBD;
    return CodigoErrorBD::NoClasificado;
}

} // namespace SesionErrores
