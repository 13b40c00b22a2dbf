#pragma once
// The report of one invocation as the JSON document of --formato json.
#include "InformeConversion.h"

#include <QJsonObject>

namespace qm::cli {

// AModo: "listar", "verificar" or "convertir"; the run's outcome appears
// for "convertir" once the run started.
QJsonObject InformeJson(const TvnxInformeConversion& AInforme, const QString& AModo, int ACodigoSalida);

} // namespace qm::cli
