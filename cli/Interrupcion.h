#pragma once
// Ctrl+C on the command line. The first press asks the run to cancel, like the
// window's Cancel button; the second ends the running gbak and the program.
// The platform's console hook takes the presses on a thread of its own (on
// POSIX the tools started meanwhile inherit the blocked signal, so the
// terminal's Ctrl+C does not kill them): the backup running at the first
// press completes and the run stops at its next check. During a conversion a
// hang-up (the remote shell or the console closed) and a stop request ask to
// cancel the same way, and a vanished output does not end the program, so no
// signal leaves a database half moved.
// Outside a conversion (loading settings, listing, checking) they end the
// program at once: there is nothing to protect, and the program may be
// waiting for something that does not come.
namespace qm::cli {

class Interrupcion {
public:
    // Call once, before any other thread starts.
    static void Instalar();
    // Presses seen so far.
    static int Pulsaciones();
    // Marks the time a conversion runs, during which SIGTERM and SIGHUP only
    // ask to cancel.
    static void EnConversion(bool AEnConversion);
    // Called on the signal's thread when a signal is about to end the program
    // (a stop or hang-up outside a conversion, a second Ctrl+C the main thread
    // does not take up), with the exit code and the reason, to leave the
    // document a script expects. It must touch nothing the main thread
    // changes. False when the program already wrote its own ending and is
    // finishing by itself: the signal then leaves it alone. Set it before
    // Instalar. A plain function: it may be called while the program ends
    // and its objects go away.
    using FinPorSenal = bool (*)(int ACodigo, const char* AMotivo);
    static void AlTerminar(FinPorSenal AFuncion);
};

} // namespace qm::cli
