/*
 * Reads the program's positional arguments once, at construction, into fields; only the company id
 * is converted, and a malformed one stops construction with std::invalid_argument.
 */
#include "ParametrosLineaComando.h"

#include <QCoreApplication>

#include <stdexcept>

namespace {

// Uses Qt's own integer parsing, so "12" gives 12 while "1x" throws.
int aEntero(const QString& text)
{
    bool ok = false;
    const int value = text.toInt(&ok);
    if (!ok)
        throw std::invalid_argument(("'" + text + "' is not a valid integer value").toStdString());
    return value;
}

} // namespace

TvnxParametrosLineaComando::TvnxParametrosLineaComando()
    : TvnxParametrosLineaComando(ArgumentosDelPrograma())
{
}

TvnxParametrosLineaComando::TvnxParametrosLineaComando(const QStringList& arguments)
    : FDatabasePath(Argumento(arguments, 1)),
      FUsuario(Argumento(arguments, 3)),
      FPassword(Argumento(arguments, 4)),
      FNombreConexion(Argumento(arguments, 5))
{
    // An absent company id leaves FEmpresaId at 0 instead of throwing.
    const QString empresa = Argumento(arguments, 2);
    if (!empresa.isEmpty())
        FEmpresaId = aEntero(empresa);
}

QStringList TvnxParametrosLineaComando::ArgumentosDelPrograma()
{
    return QCoreApplication::instance() != nullptr ? QCoreApplication::arguments() : QStringList();
}

QString TvnxParametrosLineaComando::Argumento(const QStringList& arguments, int position)
{
    return position < arguments.size() ? arguments.at(position) : QString();
}
