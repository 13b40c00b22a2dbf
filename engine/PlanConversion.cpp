/*
 * Builds the ordered list of databases a run converts and splits their paths for the checks before
 * the run.
 */
#include "PlanConversion.h"

#include "ConversionRun.h"
#include "RutasDatos.h"
#include "TablaEmpresas.h"

#include <QFileInfo>
#include <algorithm>

TvnxPlanConversion TvnxPlanConversion::Armar(const TvnxDatosConversion& ADatos, const TvnxMemTable& ATabla,
                                             const QStringList& AConvertidas, const QString& ANombreConfig)
{
    TvnxPlanConversion plan;
    plan.FRutaDirDatos = ADatos.RutaDirDatos;
    plan.FAcceso = {ADatos.Server, ADatos.UserFBActual, ADatos.PassFBActual};
    const TvnxRutasDatos rutas(ADatos.RutaDirDatos);
    // A run of only the security database leaves Config and the companies alone.
    const bool soloSeguridad = ADatos.ConvertirBdSeguridad && ADatos.SoloBdSeguridad;
    // Config is skipped only when AConvertidas holds ANombreConfig exactly, with the same letter
    // case.
    if (!soloSeguridad && !AConvertidas.contains(ANombreConfig))
        plan.FBases << TvnxBDPlaneada{ANombreConfig, rutas.Config(), false};
    if (ADatos.ConvertirBdSeguridad)
        plan.FBases << TvnxBDPlaneada{QFileInfo(ADatos.RutaBdSeguridad).fileName(), ADatos.RutaBdSeguridad, true};
    if (!soloSeguridad)
        for (const QString& nombre : TvnxTablaEmpresas::Seleccionadas(ATabla))
            plan.FBases << TvnxBDPlaneada{nombre, rutas.Empresa(nombre), false};
    return plan;
}

QStringList TvnxPlanConversion::Nombres() const
{
    QStringList nombres;
    for (const TvnxBDPlaneada& b : FBases)
        nombres << b.Nombre;
    return nombres;
}

QList<TvnxRevision> TvnxPlanConversion::Revisar() const
{
    QStringList datos;
    QString seguridad;
    // Company and Config paths keep plan order; only one security path is kept, and Armar adds at
    // most one.
    for (const TvnxBDPlaneada& b : FBases) {
        if (b.EsSeguridad)
            seguridad = b.Ruta;
        else
            datos << b.Ruta;
    }
    return TvnxVerificacionPrevia::Revisar(FRutaDirDatos, datos, seguridad, FAcceso);
}

bool TvnxPlanConversion::Correctas(const QList<TvnxRevision>& ARevisiones)
{
    // all_of is true on an empty list, so a run with no checks counts as passing.
    return std::all_of(ARevisiones.begin(), ARevisiones.end(), [](const TvnxRevision& r) { return r.Correcta(); });
}
