#include "IndicacionOcupado.h"

namespace {
IndicacionOcupado* gIndicacion = nullptr;
}

void IndicacionOcupado::Instalar(IndicacionOcupado* AIndicacion)
{
    gIndicacion = AIndicacion;
}

IndicacionOcupado* IndicacionOcupado::Instalada()
{
    return gIndicacion;
}

// The scope keeps the indication it began with, so the matching Terminar()
// goes to the same object even if another one is installed meanwhile.
AmbitoOcupado::AmbitoOcupado() : FIndicacion(gIndicacion)
{
    if (FIndicacion != nullptr)
        FIndicacion->Iniciar();
}

AmbitoOcupado::~AmbitoOcupado()
{
    if (FIndicacion != nullptr)
        FIndicacion->Terminar();
}
