#include "Interrupcion.h"

#include "Platform.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace qm::cli {

namespace {

std::atomic<int> gPulsaciones{0};
std::atomic<bool> gEnConversion{false};

[[noreturn]] void Terminar(const char* AAviso)
{
    std::fputs(AAviso, stderr);
    std::fflush(stderr);
    std::_Exit(2);
}

// Runs on the platform's own thread for console signals, never in a signal context.
void AlSenal(qm::platform::ConsoleSignal ASenal)
{
    if (ASenal != qm::platform::ConsoleSignal::Interrupt) {
        if (!gEnConversion.load())
            Terminar("\nSe terminó el programa.\n");
        // A closed remote shell or a polite stop must not cut a conversion
        // in the middle of moving files: ask to cancel.
        int ninguna = 0;
        gPulsaciones.compare_exchange_strong(ninguna, 1);
        return;
    }
    if (++gPulsaciones < 2)
        return;
    // The main thread ends the gbak and the program at its next event check
    // (at least every 100 ms while a tool runs). If it is busy elsewhere
    // (attaching to a database), end the program from here.
    std::this_thread::sleep_for(std::chrono::seconds(3));
    Terminar("\nSe interrumpió el programa.\n");
}

} // namespace

void Interrupcion::Instalar() { qm::platform::installConsoleSignalHandler(AlSenal); }

int Interrupcion::Pulsaciones() { return gPulsaciones.load(); }

void Interrupcion::EnConversion(bool AEnConversion) { gEnConversion.store(AEnConversion); }

} // namespace qm::cli
