/*
 * Turns the collected report into console lines for the listing, each check and the run's outcome,
 * and into one JSON object for scripts. Bases is filled by AnotarResultados, and LineasInforme and
 * Json read it as it stands. States come in two forms: a phrase for people and a fixed key for
 * JSON.
 */
#include "Informe.h"

#include <QJsonArray>

namespace qm::cli {

namespace {

// The phrase a person reads for a database's state; NoIntentada leaves the switch and shares the
// final return with any value outside the enum.
QString TextoEstado(Informe::EstadoBD AEstado)
{
    switch (AEstado) {
    case Informe::EstadoBD::Convertida:
        return QStringLiteral("convertida");
    case Informe::EstadoBD::Fallida:
        return QStringLiteral("no se pudo convertir");
    case Informe::EstadoBD::NoIntentada:
        break;
    }
    return QStringLiteral("no se intentó");
}

// The key written as estado in the JSON document, distinct from the phrase: Fallida gives fallida,
// not no se pudo convertir.
QString ClaveEstado(Informe::EstadoBD AEstado)
{
    switch (AEstado) {
    case Informe::EstadoBD::Convertida:
        return QStringLiteral("convertida");
    case Informe::EstadoBD::Fallida:
        return QStringLiteral("fallida");
    case Informe::EstadoBD::NoIntentada:
        break;
    }
    return QStringLiteral("no_intentada");
}

QJsonArray Arreglo(const QStringList& ALista)
{
    QJsonArray arreglo;
    for (const QString& s : ALista)
        arreglo.append(s);
    return arreglo;
}

} // namespace

void Informe::AnotarResultados(const QStringList& APlaneadas, const QList<TvnxResultadoBD>& AResultados)
{
    // Cleared first, so a second call replaces the outcome instead of adding to it; a result whose
    // name was not planned is dropped.
    Bases.clear();
    for (const QString& nombre : APlaneadas) {
        BaseDatos base{nombre, EstadoBD::NoIntentada, QString()};
        // Every result is scanned, so a name reported twice takes its state and reason from the
        // last one; with none it stays NoIntentada with an empty reason.
        for (const TvnxResultadoBD& r : AResultados)
            if (r.Nombre == nombre) {
                base.Estado = r.Convertida ? EstadoBD::Convertida : EstadoBD::Fallida;
                base.Motivo = r.Motivo;
            }
        Bases << base;
    }
}

QStringList Informe::LineasListado() const
{
    QStringList lineas;
    const auto seccion = [&lineas](const QString& ATitulo, const QStringList& ANombres) {
        lineas << ATitulo;
        // An empty section still prints its title followed by (ninguna), so with nothing converted
        // the first section is two lines.
        if (ANombres.isEmpty())
            lineas << QStringLiteral("  (ninguna)");
        for (const QString& n : ANombres)
            lineas << QStringLiteral("  ") + n;
    };
    seccion(QStringLiteral("Bases de datos ya convertidas a Firebird 5.0:"), Convertidas);
    seccion(QStringLiteral("Empresas pendientes de convertir:"), Pendientes);
    lineas << QStringLiteral("Base de datos de seguridad:") << QStringLiteral("  ") + EstadoSeguridad;
    return lineas;
}

QString Informe::LineaRevision(const TvnxRevision& ARevision)
{
    // A failed check shows its reason in place of ok; an Aviso appears only on a passing check.
    if (!ARevision.Correcta())
        return ARevision.Descripcion + QStringLiteral(" ... ") + ARevision.Motivo;
    return ARevision.Descripcion + QStringLiteral(" ... ok") +
           (ARevision.Aviso.isEmpty() ? QString() : QStringLiteral(". Aviso: ") + ARevision.Aviso);
}

QStringList Informe::LineasInforme() const
{
    QStringList lineas;
    // 64 asterisks frame the title above and below.
    const QString delim(64, QLatin1Char('*'));
    lineas << delim << QStringLiteral("Informe de la conversión") << delim;
    for (const BaseDatos& b : Bases)
        lineas << b.Nombre + QStringLiteral(": ") + TextoEstado(b.Estado) +
                      (b.Motivo.isEmpty() ? QString() : QStringLiteral(": ") + b.Motivo);
    lineas << QStringLiteral("Bases de datos originales archivadas en: ") + CarpetaArchivo
           << QStringLiteral("Respaldos en: ") + CarpetaRespaldos;
    // The security lines and the reminder to copy security5.fdb appear only when a new security
    // database path was recorded.
    if (!RutaSeguridad5.isEmpty())
        lineas << QStringLiteral("Base de datos de seguridad nueva: ") + RutaSeguridad5
               << QStringLiteral("Recuerde: security5.fdb no se instala solo; cópiela a mano a la instalación de "
                                 "Firebird 5.0 con el servidor detenido.");
    return lineas;
}

QString Informe::LineaBitacora(const QString& ARuta)
{
    return QStringLiteral("Lo mostrado se guardó en: ") + ARuta;
}

QJsonObject Informe::Json(const QString& AModo, int ACodigoSalida) const
{
    QJsonObject documento;
    documento[QStringLiteral("modo")] = AModo;
    documento[QStringLiteral("codigoSalida")] = ACodigoSalida;
    // The error key is left out entirely when no early end was reported.
    if (!Error.isEmpty())
        documento[QStringLiteral("error")] = Error;
    documento[QStringLiteral("listado")] = QJsonObject{{QStringLiteral("convertidas"), Arreglo(Convertidas)},
                                                       {QStringLiteral("pendientes"), Arreglo(Pendientes)},
                                                       {QStringLiteral("seguridad"), EstadoSeguridad}};
    documento[QStringLiteral("nadaPendiente")] = NadaPendiente;
    QJsonArray revisiones;
    for (const TvnxRevision& r : Revisiones)
        revisiones.append(QJsonObject{{QStringLiteral("revision"), r.Descripcion},
                                      {QStringLiteral("correcta"), r.Correcta()},
                                      {QStringLiteral("motivo"), r.Motivo},
                                      {QStringLiteral("aviso"), r.Aviso}});
    documento[QStringLiteral("verificacion")] = revisiones;
    // The per-database informe is written only for a conversion with at least one planned
    // database; a listing or check never gets it, even with Bases filled.
    if (AModo == QStringLiteral("convertir") && !Bases.isEmpty()) {
        QJsonArray bases;
        for (const BaseDatos& b : Bases)
            bases.append(QJsonObject{{QStringLiteral("nombre"), b.Nombre},
                                     {QStringLiteral("estado"), ClaveEstado(b.Estado)},
                                     {QStringLiteral("motivo"), b.Motivo}});
        QJsonObject informe{{QStringLiteral("bases"), bases},
                            {QStringLiteral("archivo"), CarpetaArchivo},
                            {QStringLiteral("respaldos"), CarpetaRespaldos},
                            {QStringLiteral("seguridad5"), RutaSeguridad5},
                            {QStringLiteral("bitacora"), Bitacora}};
        documento[QStringLiteral("informe")] = informe;
    }
    return documento;
}

} // namespace qm::cli
