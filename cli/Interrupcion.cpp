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
std::atomic<Interrupcion::FinPorSenal> gAlTerminar{nullptr};

// Ends the program with AMotivo on standard error, unless the program is
// already ending by itself.
void Terminar(const char* AMotivo)
{
    constexpr int interrumpida = 2;
    if (const Interrupcion::FinPorSenal fin = gAlTerminar.load(); fin && !fin(interrumpida, AMotivo))
        return;
    std::fputs(qm::platform::utf8ToConsole("\n" + std::string(AMotivo) + "\n").c_str(), stderr);
    std::fflush(nullptr);
    std::_Exit(interrumpida);
}

// Runs on the platform's own thread for console signals, never in a signal context.
void AlSenal(qm::platform::ConsoleSignal ASenal)
{
    if (ASenal != qm::platform::ConsoleSignal::Interrupt) {
        if (!gEnConversion.load())
            return Terminar("Se terminó el programa.");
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
    Terminar("Se interrumpió el programa.");
}

} // namespace

void Interrupcion::Instalar() { qm::platform::installConsoleSignalHandler(AlSenal); }

int Interrupcion::Pulsaciones() { return gPulsaciones.load(); }

void Interrupcion::EnConversion(bool AEnConversion) { gEnConversion.store(AEnConversion); }

void Interrupcion::AlTerminar(FinPorSenal AFuncion) { gAlTerminar.store(AFuncion); }

} // namespace qm::cli
