/*
 * Builds the suite's exceptions on qm::Exception, which keeps the message as a std::string;
 * Message() converts it back to a QString.
 */
#include "Excepciones.h"

TvnxException::TvnxException(const QString& AMessage, int ACodigoError, const QString& AClase,
                             const QString& AOperacion, const QString& AReferencia)
    : qm::Exception(AMessage.toStdString()),
      FCodigoError(ACodigoError),
      FClase(AClase),
      FOperacion(AOperacion),
      FReferencia(AReferencia)
{
}

// Leaves Clase and Operacion empty; only the reference is given.
TvnxException::TvnxException(const QString& AMessage, int ACodigoError, const QString& AReferencia)
    : TvnxException(AMessage, ACodigoError, QString(), QString(), AReferencia)
{
}

QString TvnxException::Message() const
{
    return QString::fromStdString(message());
}
