/*
 * Turns a conversion plan and the run's results into the report's data, then renders that data as
 * text lines. AnotarResultados fills Bases from the plan: each database takes its outcome from the
 * result with the same file and security flag. It also records the archive, backup and new
 * security database paths. LineasListado and LineasInforme render the listing and the report from
 * the fields; the static helpers give each outcome its words or its JSON key.
 */
#include "InformeConversion.h"

#include "RutasDatos.h"
#include "TextosCorrida.h"

// NoIntentada breaks out of the switch to share the final return, so any value the switch does not
// list also reads "no se intentó".
QString TvnxInformeConversion::TextoEstado(TvnxEstadoBD AEstado)
{
    switch (AEstado) {
    case TvnxEstadoBD::Convertida:
        return QStringLiteral("convertida");
    case TvnxEstadoBD::Fallida:
        return QStringLiteral("no se pudo convertir");
    case TvnxEstadoBD::YaConvertida:
        return QStringLiteral("ya estaba convertida");
    case TvnxEstadoBD::NoIntentada:
        break;
    }
    return QStringLiteral("no se intentó");
}

// Same fallback as TextoEstado: any unlisted value gives "no_intentada".
QString TvnxInformeConversion::ClaveEstado(TvnxEstadoBD AEstado)
{
    switch (AEstado) {
    case TvnxEstadoBD::Convertida:
        return QStringLiteral("convertida");
    case TvnxEstadoBD::Fallida:
        return QStringLiteral("fallida");
    case TvnxEstadoBD::YaConvertida:
        return QStringLiteral("ya_convertida");
    case TvnxEstadoBD::NoIntentada:
        break;
    }
    return QStringLiteral("no_intentada");
}

QString TvnxInformeConversion::ClaveCausa(const BaseDatos& ABase)
{
    // Only a failed database reports a cause, so a non-failed one gives an empty key even if its
    // Causa is set.
    return ABase.Estado == TvnxEstadoBD::Fallida ? TvnxCausaFallo::Clave(ABase.Causa) : QString();
}

void TvnxInformeConversion::AnotarResultados(const TvnxPlanConversion& APlan,
                                             const QList<TvnxResultadoBD>& AResultados, const QString& ARutaDirDatos)
{
    // Clearing first makes a repeated call replace the report instead of adding to it.
    Bases.clear();
    RutaSeguridad5.clear();
    const TvnxRutasDatos rutas(ARutaDirDatos);
    // Each planned database gives exactly one entry, in plan order, even without a matching result
    // (then NoIntentada); with several matches the last one wins, because the inner loop does not
    // stop.
    for (const TvnxBDPlaneada& planeada : APlan.Bases()) {
        BaseDatos base{planeada.Nombre, TvnxEstadoBD::NoIntentada, QString(), QString()};
        // By file: a company named Config is not Config.
        for (const TvnxResultadoBD& r : AResultados)
            if (r.Ruta == planeada.Ruta && r.EsSeguridad == planeada.EsSeguridad) {
                base.Estado = r.Estado;
                base.Motivo = r.Motivo;
                base.Aviso = r.Aviso;
                base.Causa = r.Causa;
            }
        // RutaSeguridad5 stays empty unless the security database converted, and LineasInforme
        // then leaves out both security lines.
        if (planeada.EsSeguridad && base.Estado == TvnxEstadoBD::Convertida)
            RutaSeguridad5 = rutas.RutasBdSeguridad().RutaNueva;
        Bases << base;
    }
    // The report names one archive folder and one backup folder: the ones RutasMigracion gives for
    // Config.
    const TvnxRutasDatos::Migracion config = rutas.RutasMigracion(QStringLiteral("Config"), false);
    CarpetaArchivo = config.CarpetaArchivo;
    CarpetaRespaldos = config.CarpetaRespaldos;
}

QStringList TvnxInformeConversion::LineasListado() const
{
    QStringList lineas;
    // An empty section still prints its title and "(ninguna)", so the converted and pending
    // sections always appear; the merged-rows section is added only when it has rows.
    const auto seccion = [&lineas](const QString& ATitulo, const QStringList& ANombres) {
        lineas << ATitulo;
        if (ANombres.isEmpty())
            lineas << QStringLiteral("  (ninguna)");
        for (const QString& n : ANombres)
            lineas << QStringLiteral("  ") + n;
    };
    seccion(QStringLiteral("Bases de datos ya convertidas a Firebird 5.0:"), Convertidas);
    seccion(QStringLiteral("Empresas pendientes de convertir:"), Pendientes);
    if (!FilasUnidas.isEmpty())
        seccion(QStringLiteral("Filas de EMPRESAS unidas a otra (nombran el mismo archivo):"), FilasUnidas);
    lineas << QStringLiteral("Base de datos de seguridad:") << QStringLiteral("  ") + EstadoSeguridad;
    return lineas;
}

QString TvnxInformeConversion::LineaRevision(const TvnxRevision& ARevision)
{
    // A failed check shows its Motivo; a passing one shows "ok", plus ". Aviso: <text>" when it
    // has a warning.
    if (!ARevision.Correcta())
        return ARevision.Descripcion + QStringLiteral(" ... ") + ARevision.Motivo;
    return ARevision.Descripcion + QStringLiteral(" ... ok") +
           (ARevision.Aviso.isEmpty() ? QString() : QStringLiteral(". Aviso: ") + ARevision.Aviso);
}

QString TvnxInformeConversion::MensajeRevisionesFallidas()
{
    return QStringLiteral("No se puede convertir: corrija lo indicado en las revisiones.");
}

QStringList TvnxInformeConversion::LineasInforme() const
{
    QStringList lineas;
    lineas << TvnxTextosCorrida::Titulo(QStringLiteral("Informe de la conversión"));
    // Example: a failed company with a reason gives "Ventas: no se pudo convertir: <motivo>"; a
    // converted one with a warning gives "Ventas: convertida. <aviso>".
    for (const BaseDatos& b : Bases)
        lineas << b.Nombre + QStringLiteral(": ") + TextoEstado(b.Estado) +
                      (b.Motivo.isEmpty() ? QString() : QStringLiteral(": ") + b.Motivo) +
                      (b.Aviso.isEmpty() ? QString() : QStringLiteral(". ") + b.Aviso);
    lineas << QStringLiteral("Bases de datos originales archivadas en: ") + CarpetaArchivo
           << QStringLiteral("Respaldos en: ") + CarpetaRespaldos;
    if (!RutaSeguridad5.isEmpty())
        lineas << QStringLiteral("Base de datos de seguridad nueva: ") + RutaSeguridad5
               << QStringLiteral("Recuerde: security5.fdb no se instala solo; cópiela a mano a la instalación de "
                                 "Firebird 5.0 con el servidor detenido.");
    return lineas;
}

QString TvnxInformeConversion::LineaBitacora(const QString& ARuta)
{
    return QStringLiteral("Lo mostrado se guardó en: ") + ARuta;
}
