#include "RitmoRespaldos.h"

#include <algorithm>

TvnxRitmoRespaldos::TvnxRitmoRespaldos(int AALaVez, int AMaximo, bool AMedir)
    : FALaVez(std::max(AALaVez, 1)), FMaximo(std::clamp(AMaximo, 1, MaximoMedido)), FMidiendo(AMedir)
{
}

TvnxRitmoRespaldos TvnxRitmoRespaldos::Fijo(int AALaVez)
{
    return TvnxRitmoRespaldos(AALaVez, AALaVez, false);
}

TvnxRitmoRespaldos TvnxRitmoRespaldos::Medido(int AMaximo)
{
    // Nothing to choose from with one at most.
    return TvnxRitmoRespaldos(1, AMaximo, AMaximo > 1);
}

void TvnxRitmoRespaldos::Medir(double ASegundos, std::uint64_t ABytes, int AEnCurso, int AIniciados)
{
    if (!FMidiendo)
        return;
    // A backup that started or ended in between (its connection, its last
    // pages) says nothing about the pace: that span is left out.
    if (FHayMuestra && AEnCurso == FEnCurso && AIniciados == FIniciados && AEnCurso > 0 &&
        AEnCurso <= MaximoMedido && ASegundos > FSegundos && ABytes >= FBytes) {
        FMedidas[AEnCurso].Segundos += ASegundos - FSegundos;
        FMedidas[AEnCurso].Bytes += static_cast<double>(ABytes - FBytes);
    }
    FHayMuestra = true;
    FSegundos = ASegundos;
    FBytes = ABytes;
    FEnCurso = AEnCurso;
    FIniciados = AIniciados;
    Decidir();
}

void TvnxRitmoRespaldos::Decidir()
{
    const TMedida& ahora = FMedidas[FALaVez];
    if (!ahora.Completa())
        return;
    if (FALaVez == 1) {
        if (ahora.Bytes <= 0) {
            // A backup that wrote nothing visible for a whole window: its file
            // cannot be read from here, so nothing can be measured. The pace
            // is then the most allowed, as it was before backups were measured.
            FALaVez = FMaximo;
            FMidiendo = false;
        } else {
            FALaVez = 2;
        }
        return;
    }
    if (ahora.PorSegundo() > FMedidas[FALaVez - 1].PorSegundo() * (1 + GananciaMinima)) {
        if (FALaVez < FMaximo)
            ++FALaVez;
        else
            FMidiendo = false;
        return;
    }
    // One more made the sum no faster: the server is busy enough with one fewer.
    --FALaVez;
    FMidiendo = false;
}
