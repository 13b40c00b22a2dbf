#pragma once
// The run: the checks before it, then Config, the security database and the
// selected companies converted (or only the security database with
// --solo-seguridad), with the progress on a terminal, the report at the end
// and a transcript in the log folder. Ctrl+C, a hang-up or a stop request
// cancel at the next safe point; a second Ctrl+C ends the running gbak.
#include "ComandoCarpetaDatos.h"

class TvnxAvanceCorrida;

namespace qm::cli {

class ComandoConvertir : public ComandoCarpetaDatos {
public:
    explicit ComandoConvertir(const OpcionesCli& AOpciones);
    int Ejecutar() override;

protected:
    // A conversion an earlier run left in the middle is finished or undone first.
    bool RecuperaAntes() const override { return true; }

private:
    int Convertir(const TvnxPlanConversion& APlan);
    // Every line shown from now on is kept in the log folder too.
    void IniciarBitacora();
    // The progress line and what Ctrl+C does while ACorrida runs.
    void SeguirCorrida(TvnxConversionRun& ACorrida, const TvnxPlanConversion& APlan, TvnxAvanceCorrida& AAvance);
    // A second Ctrl+C: the running tools end and so does the program, with the report so far.
    [[noreturn]] void Interrumpir(TvnxConversionRun& ACorrida, const TvnxPlanConversion& APlan);
    int Concluir(TvnxConversionRun& ACorrida, const TvnxPlanConversion& APlan, TvnxResultadoConversion AResultado);
};

} // namespace qm::cli
