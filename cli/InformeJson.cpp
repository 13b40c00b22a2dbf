/*
 * Builds the single JSON document one invocation prints from a TvnxInformeConversion. The mode and
 * exit code are always present, "error" only when the report carries one, then the listing,
 * "nadaPendiente" and one "verificacion" entry per review. The per-database "informe" block is
 * added only for "convertir" once the report holds bases. Arreglo turns each string list into a
 * JSON array.
 */
#include "InformeJson.h"

#include <QJsonArray>

namespace qm::cli {

namespace {

// Copies the strings in list order; an empty list gives an empty array, so the listing keys are
// present even when nothing matched.
QJsonArray Arreglo(const QStringList& ALista)
{
    QJsonArray arreglo;
    for (const QString& s : ALista)
        arreglo.append(s);
    return arreglo;
}

} // namespace

QJsonObject InformeJson(const TvnxInformeConversion& AInforme, const QString& AModo, int ACodigoSalida)
{
    QJsonObject documento;
    documento[QStringLiteral("modo")] = AModo;
    documento[QStringLiteral("codigoSalida")] = ACodigoSalida;
    // With no error the key is left out entirely rather than written as an empty string.
    if (!AInforme.Error.isEmpty())
        documento[QStringLiteral("error")] = AInforme.Error;
    documento[QStringLiteral("listado")] = QJsonObject{{QStringLiteral("convertidas"), Arreglo(AInforme.Convertidas)},
                                                       {QStringLiteral("pendientes"), Arreglo(AInforme.Pendientes)},
                                                       {QStringLiteral("filasUnidas"), Arreglo(AInforme.FilasUnidas)},
                                                       {QStringLiteral("seguridad"), AInforme.EstadoSeguridad}};
    documento[QStringLiteral("nadaPendiente")] = AInforme.NadaPendiente;
    QJsonArray revisiones;
    for (const TvnxRevision& r : AInforme.Revisiones)
        revisiones.append(QJsonObject{{QStringLiteral("revision"), r.Descripcion},
                                      {QStringLiteral("correcta"), r.Correcta()},
                                      {QStringLiteral("motivo"), r.Motivo},
                                      {QStringLiteral("aviso"), r.Aviso}});
    documento[QStringLiteral("verificacion")] = revisiones;
    // In "listar" or "verificar" mode, or before any base was recorded, the document has no
    // "informe" key at all.
    if (AModo == QStringLiteral("convertir") && !AInforme.Bases.isEmpty()) {
        QJsonArray bases;
        for (const TvnxInformeConversion::BaseDatos& b : AInforme.Bases)
            bases.append(QJsonObject{{QStringLiteral("nombre"), b.Nombre},
                                     {QStringLiteral("estado"), TvnxInformeConversion::ClaveEstado(b.Estado)},
                                     {QStringLiteral("motivo"), b.Motivo},
                                     {QStringLiteral("causa"), TvnxInformeConversion::ClaveCausa(b)},
                                     {QStringLiteral("aviso"), b.Aviso}});
        documento[QStringLiteral("informe")] = QJsonObject{{QStringLiteral("bases"), bases},
                                                          {QStringLiteral("archivo"), AInforme.CarpetaArchivo},
                                                          {QStringLiteral("respaldos"), AInforme.CarpetaRespaldos},
                                                          {QStringLiteral("seguridad5"), AInforme.RutaSeguridad5},
                                                          {QStringLiteral("bitacora"), AInforme.Bitacora}};
    }
    return documento;
}

} // namespace qm::cli
