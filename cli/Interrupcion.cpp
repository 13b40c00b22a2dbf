#include "Interrupcion.h"

#include <atomic>
#include <chrono>
#include <csignal>
#include <pthread.h>
#include <thread>
#include <unistd.h>

namespace qm::cli {

namespace {

std::atomic<int> gPulsaciones{0};
std::atomic<bool> gEnConversion{false};

void Vigilar(sigset_t senales)
{
    for (;;) {
        int senal = 0;
        if (sigwait(&senales, &senal) != 0)
            continue;
        if (senal != SIGINT && !gEnConversion.load()) {
            static const char aviso[] = "\nSe terminó el programa.\n";
            [[maybe_unused]] auto escrito = ::write(STDERR_FILENO, aviso, sizeof aviso - 1);
            ::_exit(2);
        }
        if (senal != SIGINT) {
            // A closed remote shell (SIGHUP) or a polite stop (SIGTERM) must
            // not cut a conversion in the middle of moving files: ask to cancel.
            int ninguna = 0;
            gPulsaciones.compare_exchange_strong(ninguna, 1);
            continue;
        }
        if (++gPulsaciones < 2)
            continue;
        // The main thread ends the gbak and the program at its next event
        // check (at least every 100 ms while a tool runs). If it is busy
        // elsewhere (attaching to a database), end the program from here.
        std::this_thread::sleep_for(std::chrono::seconds(3));
        static const char aviso[] = "\nSe interrumpió el programa.\n";
        [[maybe_unused]] auto escrito = ::write(STDERR_FILENO, aviso, sizeof aviso - 1);
        ::_exit(2);
    }
}

} // namespace

void Interrupcion::Instalar()
{
    sigset_t senales;
    sigemptyset(&senales);
    sigaddset(&senales, SIGINT);
    sigaddset(&senales, SIGHUP);
    sigaddset(&senales, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &senales, nullptr);
    // Output to a terminal or pipe that went away must not end the run either.
    std::signal(SIGPIPE, SIG_IGN);
    std::thread(Vigilar, senales).detach();
}

int Interrupcion::Pulsaciones() { return gPulsaciones.load(); }

void Interrupcion::EnConversion(bool AEnConversion) { gEnConversion.store(AEnConversion); }

} // namespace qm::cli
