/*
 * Builds the layer's exceptions; a Firebird error keeps its status vector, and ErrorCodes and
 * HasErrorCode look only at its isc_arg_gds items, ignoring string and number arguments.
 */
#include "DAErrors.h"

#include <ibase.h>

TvnxDAError::TvnxDAError(const QString& message) : qm::Exception(message.toStdString()) {}

TvnxDAFirebirdError::TvnxDAFirebirdError(qint64 errorCode, const QString& message,
                                         std::vector<TvnxDAStatusItem> statusVector, int sqlCode)
    : qm::Exception(message.toStdString()), FErrorCode(errorCode), FMessage(message),
      FStatusVector(std::move(statusVector)), FSQLCode(sqlCode)
{
    // With no vector given, one item holding the primary code is made, so ErrorCodes and
    // HasErrorCode still report it.
    if (FStatusVector.empty())
        FStatusVector.push_back({isc_arg_gds, errorCode, {}});
}

std::vector<qint64> TvnxDAFirebirdError::ErrorCodes() const
{
    std::vector<qint64> codes;
    for (const auto& item : FStatusVector)
        if (item.Kind == isc_arg_gds)
            codes.push_back(item.Number);
    return codes;
}

bool TvnxDAFirebirdError::HasErrorCode(qint64 code) const
{
    for (const auto& item : FStatusVector)
        if (item.Kind == isc_arg_gds && item.Number == code)
            return true;
    return false;
}
