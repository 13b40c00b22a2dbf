#pragma once
// The conversion error classes. Each one carries its message and, when a
// failed step could tell, its cause; the conversion run catches them by class
// and writes the message to the log.
// Inside a message the two characters "\n\r" separate lines.
#include "CausaFallo.h"
#include "Exception.h"

#include <QString>
#include <QStringList>

// An error that may also say why a tool failed (CausaFallo.h): the message
// keeps its fixed text, the run logs the cause's line after it and reports
// the cause as the database's reason.
class TvnxErrorConCausa : public qm::Exception {
public:
    explicit TvnxErrorConCausa(const std::string& AMensaje, TvnxCausaFallo ACausa = TvnxCausaFallo())
        : qm::Exception(AMensaje), FCausa(std::move(ACausa))
    {
    }
    const TvnxCausaFallo& Causa() const { return FCausa; }
    // The cause AError carries, Ninguna when it carries none.
    static TvnxCausaFallo De(const std::exception& AError)
    {
        const auto* conCausa = dynamic_cast<const TvnxErrorConCausa*>(&AError);
        return conCausa ? conCausa->Causa() : TvnxCausaFallo();
    }

private:
    TvnxCausaFallo FCausa;
};

#define QM_CLASE_ERROR_CONVERSION(Clase)                                                            \
    class Clase : public TvnxErrorConCausa {                                                        \
    public:                                                                                         \
        explicit Clase(const QString& AMensaje) : TvnxErrorConCausa(AMensaje.toStdString()) {}      \
        explicit Clase(const std::string& AMensaje) : TvnxErrorConCausa(AMensaje) {}                \
        explicit Clase(const char* AMensaje) : TvnxErrorConCausa(AMensaje) {}                       \
        Clase(const QString& AMensaje, TvnxCausaFallo ACausa)                                       \
            : TvnxErrorConCausa(AMensaje.toStdString(), std::move(ACausa))                          \
        {                                                                                           \
        }                                                                                           \
        QString Mensaje() const { return QString::fromStdString(message()); }                       \
    };

// Another attachment than the checker's own exists on a database.
QM_CLASE_ERROR_CONVERSION(TvnxExceptionBDUsuariosConectados)
// A database file (or the chosen security database) does not exist.
QM_CLASE_ERROR_CONVERSION(TvnxExceptionBDNoExiste)
// A folder cannot be created, or a database file cannot be archived or renamed.
QM_CLASE_ERROR_CONVERSION(TvnxExceptionOperacionesArchivo)
// gbak failed in the backup or the restore step.
QM_CLASE_ERROR_CONVERSION(TvnxExceptionGbak)
// The user asked to cancel the run.
QM_CLASE_ERROR_CONVERSION(TvnxExceptionCancelarProcesoConver)
// The run's pre-check found databases with other attachments (empty message).
QM_CLASE_ERROR_CONVERSION(TvnxExceptionValidaInicialSesiones)

// One database could not be converted safely (a name that collides with the
// conversion's files, too little free space, a restore whose data differs,
// someone attached meanwhile); its original stays in place and the run goes
// on with the next database.
QM_CLASE_ERROR_CONVERSION(TvnxExceptionBDNoConvertida)
// Another conversion holds the data folder or the working folder.
QM_CLASE_ERROR_CONVERSION(TvnxExceptionConversionEnCurso)

#undef QM_CLASE_ERROR_CONVERSION

// The fixed messages the classes above are raised with.
inline QString MensajeBDNoExiste() { return QStringLiteral("La base de datos no existe."); }
inline QString MensajeRutaBDSeguridadIncorrecta()
{
    return QStringLiteral("La ruta de la Base de datos de usuarios/seguridad no es correcta");
}
inline QString MensajeProcesoCancelado() { return QStringLiteral("El usuario canceló el proceso de conversión."); }

// One line of the attachment list: "Usuario: " + user + " - Proceso: " + process.
inline QString LineaUsuarioConectado(const QString& AUsuario, const QString& AProceso)
{
    return QStringLiteral("Usuario: ") + AUsuario + QStringLiteral(" - Proceso: ") + AProceso;
}

// The message of TvnxExceptionBDUsuariosConectados: every line followed by "\n\r".
inline QString MensajeUsuariosConectados(const QStringList& ALineas)
{
    QString mensaje;
    for (const QString& linea : ALineas)
        mensaje += linea + QStringLiteral("\n\r");
    return mensaje;
}
