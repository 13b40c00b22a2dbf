#include "ComandoVerificar.h"

#include "ConversionRun.h"
#include "LineasLog.h"

namespace qm::cli {

ComandoVerificar::ComandoVerificar(const OpcionesCli& AOpciones)
    : ComandoCarpetaDatos(AOpciones, "verificar")
{
}

void ComandoVerificar::AnotarRevision(const QString& ADescripcion, const QString& AMotivo)
{
    FInforme.Revisiones << TvnxRevision{ADescripcion, AMotivo, QString()};
    FConsola.Linea(TvnxInformeConversion::LineaRevision(FInforme.Revisiones.last()));
}

int ComandoVerificar::Ejecutar()
{
    TvnxPlanConversion plan;
    if (const auto codigo = AbrirYPlanear(plan))
        return *codigo;

    TvnxConversionRun verificacion(FProc, FConsola, FTabla, FDatos);
    const bool libres = verificacion.EjecutarVerificacion() == TvnxResultadoConversion::Terminada;
    // The security database is opened here too: a failure names its own cause.
    TvnxRevision revision = verificacion.RevisionSesiones();
    if (!libres && revision.Correcta())
        revision.Motivo = DividirLineasLog(verificacion.MensajeError()).value(0).trimmed();
    FInforme.Revisiones << revision;
    FConsola.Linea(TvnxInformeConversion::LineaRevision(revision));
    if (!libres) {
        FInforme.Error = revision.Motivo;
        return Terminar(CodigoSalida::VerificacionFallida);
    }
    // A selected company without its file could not be converted.
    if (verificacion.Faltantes() > 0) {
        AnotarRevision(QStringLiteral("Archivos de las empresas seleccionadas"),
                       QStringLiteral("falta el archivo de %1 empresa(s).").arg(verificacion.Faltantes()));
        return Terminar(CodigoSalida::ConErrores);
    }
    // So is one whose file is no Firebird 3.0 database (its line says why).
    if (verificacion.Rechazadas() > 0) {
        AnotarRevision(QStringLiteral("Formato de los archivos de las empresas seleccionadas"),
                       QStringLiteral("%1 empresa(s) no tienen una base de datos de Firebird 3.0.")
                           .arg(verificacion.Rechazadas()));
        return Terminar(CodigoSalida::ConErrores);
    }
    return Terminar(CodigoSalida::Correcta);
}

} // namespace qm::cli
