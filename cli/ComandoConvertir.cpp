#include "ComandoConvertir.h"

#include "AvanceCorrida.h"
#include "ConversionRun.h"
#include "Interrupcion.h"
#include "ToolCommand.h"

#include <QDir>

namespace qm::cli {

ComandoConvertir::ComandoConvertir(const OpcionesCli& AOpciones)
    : ComandoCarpetaDatos(AOpciones, "convertir")
{
}

int ComandoConvertir::Ejecutar()
{
    TvnxPlanConversion plan;
    if (const auto codigo = AbrirYPlanear(plan))
        return *codigo;
    return Convertir(plan);
}

void ComandoConvertir::IniciarBitacora()
{
    const QString bitacora = qm::engine::UnirRuta(FProc.LogPath, MarcaTiempoLog() + QStringLiteral("_quillmast-cli.txt"));
    if (QDir().mkpath(FProc.LogPath) && FConsola.IniciarTranscripcion(bitacora))
        FInforme.Bitacora = bitacora;
}

int ComandoConvertir::Convertir(const TvnxPlanConversion& APlan)
{
    IniciarBitacora();
    TvnxConversionRun corrida(FProc, FConsola, FTabla, FDatos);
    TvnxAvanceCorrida avance;
    SeguirCorrida(corrida, APlan, avance);

    Interrupcion::EnConversion(true);
    const TvnxResultadoConversion resultado = corrida.EjecutarConversion();
    Interrupcion::EnConversion(false);
    FConsola.DetalleAvance = nullptr;
    return Concluir(corrida, APlan, resultado);
}

void ComandoConvertir::SeguirCorrida(TvnxConversionRun& ACorrida, const TvnxPlanConversion& APlan,
                                     TvnxAvanceCorrida& AAvance)
{
    AAvance.Iniciar(TvnxAvanceCorrida::Reloj::now());
    ACorrida.AlIniciarBD = [this, &AAvance, total = static_cast<int>(APlan.Bases().size()), numero = 0](const QString& ANombre) mutable {
        AAvance.IniciarBD(ANombre, TvnxAvanceCorrida::Reloj::now());
        FConsola.SetAvanceBD(++numero, total, ANombre);
    };
    // Side by side, every company under way with its time, not only the last one started.
    FConsola.DetalleAvance = [&ACorrida, &AAvance] {
        AAvance.Terminadas(ACorrida.Resultados());
        return AAvance.Texto(TvnxAvanceCorrida::Reloj::now());
    };
    FConsola.AlCancelar = [this, &ACorrida] {
        // Outside a run Ctrl+C ends the program, as Cancel closes the idle window.
        if (!ACorrida.Cancelar())
            Salir(CodigoSalida::Interrumpida, MensajeProgramaInterrumpido());
    };
    FConsola.AlInterrumpir = [this, &ACorrida, &APlan] { Interrumpir(ACorrida, APlan); };
}

void ComandoConvertir::Interrumpir(TvnxConversionRun& ACorrida, const TvnxPlanConversion& APlan)
{
    // Ends every running gbak, those of companies converted side by side too.
    FProc.TerminarEjecuciónGbak();
    const QString mensaje = QStringLiteral("Se interrumpió el proceso de conversión.");
    FConsola.Log(mensaje);
    // What is known so far, the databases cut off in the middle failed
    // with the reason that the next run takes them up.
    FInforme.AnotarResultados(APlan, ACorrida.ResultadosHastaAhora(MensajeConversionInterrumpida()), FDatos.RutaDirDatos);
    MostrarInforme();
    if (!FInforme.Bitacora.isEmpty())
        FConsola.Linea(TvnxInformeConversion::LineaBitacora(FInforme.Bitacora));
    // Companies converted side by side may still be undoing their steps
    // on their threads: the program ends without destroying what they
    // use (their journals let the next start finish or undo them).
    Salir(CodigoSalida::Interrumpida, mensaje);
}

int ComandoConvertir::Concluir(TvnxConversionRun& ACorrida, const TvnxPlanConversion& APlan,
                               TvnxResultadoConversion AResultado)
{
    FInforme.AnotarResultados(APlan, ACorrida.Resultados(), FDatos.RutaDirDatos);
    // Refused by its own pre-check (someone attached, the security database
    // in use): that check failed, as with --verificar.
    if (!ACorrida.RevisionSesiones().Correcta())
        FInforme.Revisiones << ACorrida.RevisionSesiones();
    MostrarInforme();
    if (!ACorrida.MensajeError().isEmpty()) {
        FInforme.Error = ACorrida.MensajeError();
        FConsola.Error(QStringLiteral("quillmast-cli: ") + ACorrida.MensajeError());
    }
    if (!FInforme.Bitacora.isEmpty())
        FConsola.Linea(TvnxInformeConversion::LineaBitacora(FInforme.Bitacora));
    if (AResultado != TvnxResultadoConversion::Terminada)
        return Terminar(CodigoSalida::Interrumpida);
    return Terminar(ACorrida.Fallidas() == 0 ? CodigoSalida::Correcta : CodigoSalida::ConErrores);
}

} // namespace qm::cli
