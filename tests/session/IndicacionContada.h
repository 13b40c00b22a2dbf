#pragma once
// A busy indication that counts how often it was shown and how deep it is
// now, so tests can see that every way out of the session restores it.
#include "BusyIndication.h"

class IndicacionContada : public BusyIndication {
public:
    int profundidad = 0;
    int veces = 0;
    void begin() override
    {
        ++profundidad;
        ++veces;
    }
    void end() override { --profundidad; }
};
