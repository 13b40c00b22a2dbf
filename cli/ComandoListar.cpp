/*
 * Lists the data folder's state after the shared opening steps. It fills the report's listing
 * fields and prints them as labelled sections only for text output; with JSON, Terminar writes the
 * document that carries them.
 */
#include "ComandoListar.h"

#include "RutasDatos.h"
#include "TablaEmpresas.h"

#include <QFileInfo>

namespace qm::cli {

ComandoListar::ComandoListar(const OpcionesCli& AOpciones) : ComandoCarpetaDatos(AOpciones, "listar") {}

int ComandoListar::Ejecutar()
{
    if (const auto codigo = Abrir())
        return *codigo;
    FInforme.Convertidas = FConsola.BdsConvertidas();
    FInforme.Pendientes = TvnxTablaEmpresas::Nombres(FTabla);
    const QString nueva = TvnxRutasDatos(FDatos.RutaDirDatos).RutasBdSeguridad().RutaNueva;
    // The state rests only on whether the new security database file exists at the path the data
    // folder gives; its contents are not opened.
    FInforme.EstadoSeguridad = QFileInfo::exists(nueva) ? QStringLiteral("ya hay una convertida en ") + nueva
                                                        : QStringLiteral("no se ha convertido (no existe ") + nueva +
                                                              QStringLiteral(")");
    if (!FJson)
        for (const QString& linea : FInforme.LineasListado())
            FConsola.Linea(linea);
    return Terminar(CodigoSalida::Correcta);
}

} // namespace qm::cli
