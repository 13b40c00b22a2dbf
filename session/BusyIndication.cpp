#include "BusyIndication.h"

namespace {
BusyIndication* gIndication = nullptr;
}

void BusyIndication::install(BusyIndication* indication)
{
    gIndication = indication;
}

BusyIndication* BusyIndication::installed()
{
    return gIndication;
}

// The scope keeps the indication it began with, so the matching end() goes
// to the same object even if another one is installed meanwhile.
BusyScope::BusyScope() : FIndication(gIndication)
{
    if (FIndication != nullptr)
        FIndication->begin();
}

BusyScope::~BusyScope()
{
    if (FIndication != nullptr)
        FIndication->end();
}
