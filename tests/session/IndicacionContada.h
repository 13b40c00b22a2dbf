#pragma once
// A busy indication that counts how often it was shown and how deep it is
// now, so tests can see that every way out of the session restores it.
#include "IndicacionOcupado.h"

class IndicacionContada : public IndicacionOcupado {
public:
    int profundidad = 0;
    int veces = 0;
    void Iniciar() override
    {
        ++profundidad;
        ++veces;
    }
    void Terminar() override { --profundidad; }
};
