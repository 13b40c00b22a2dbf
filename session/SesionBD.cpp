/*
 * Holds the session's logic that is independent of the backend: the id-or-null parameter and the
 * record of which class owns the main transaction.
 */
#include "SesionBD.h"

TvnxSesionBD::TvnxSesionBD()
    : FParametrosDeSesion(std::make_unique<TvnxParametrosDeSesion>())
{
}

TvnxSesionBD::~TvnxSesionBD() = default;

void TvnxSesionBD::SetQueryParamAsId(const QString& nombre, qint32 valor)
{
    if (valor == 0)
        SetQueryParamToNull(nombre);
    else
        SetQueryParamAsInteger(nombre, valor);
}

bool TvnxSesionBD::IniciaTranUnica(const SenderClass& sender)
{
    // A second start, even by the owner's own class, is refused, so starts do not nest.
    if (TranUnica())
        return false;
    FClassNameTransaction = sender.Nombre();
    return true;
}

bool TvnxSesionBD::TerminaTranUnica(const SenderClass& sender)
{
    if (FClassNameTransaction != sender.Nombre())
        return false;
    FClassNameTransaction.clear();
    return true;
}
