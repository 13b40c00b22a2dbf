#pragma once
// How many backups through the Firebird 3.0 server a run lets go side by side.
//
// Whether backups side by side add up depends on the server and on the
// databases, not on the core count alone: on databases without blobs two
// backups at a time wrote nearly twice as much per second as one, while on
// companies that keep a text blob in every row the same server wrote less
// with two at a time than with one, and four at a time took three and a half
// times as long as one after the other. So a measured pace starts with one
// backup, measures what the running backups write per second all together,
// and lets one more go beside them only while that made the sum faster: it
// tries n + 1 once n are measured, keeps n + 1 when they wrote more than n by
// a margin, and otherwise goes back to n for the rest of the run. A pace fixed
// by hand never changes.
//
// It has no clock and reads no file: the scheduler hands it, now and then,
// the time, the bytes every backup of the run has written so far and how many
// backup tools run (PlanificadorEmpresas.h).
#include <cstdint>

class TvnxRitmoRespaldos {
public:
    // AALaVez backups at a time, whatever they do (at least 1).
    static TvnxRitmoRespaldos Fijo(int AALaVez);
    // From one at a time up to AMaximo (at least 1), by what the backups write.
    static TvnxRitmoRespaldos Medido(int AMaximo);

    // How many backups may run side by side now.
    int ALaVez() const { return FALaVez; }
    // A sample: at ASegundos (any steady clock), the run's backups have
    // written ABytes in all, AEnCurso backup tools run and AIniciados were
    // started so far. The time between two samples counts for the pace
    // AEnCurso only when no backup started or ended in between.
    void Medir(double ASegundos, std::uint64_t ABytes, int AEnCurso, int AIniciados);

    // Seconds of backups running at one pace before that pace counts as measured.
    static constexpr double VentanaSegundos = 1.0;
    // How much faster n + 1 backups must write than n to be kept.
    static constexpr double GananciaMinima = 0.10;

private:
    TvnxRitmoRespaldos(int AALaVez, int AMaximo, bool AMedir);
    // What one pace wrote while exactly that many backups ran.
    struct TMedida {
        double Segundos = 0;
        double Bytes = 0;
        bool Completa() const { return Segundos >= VentanaSegundos; }
        double PorSegundo() const { return Segundos > 0 ? Bytes / Segundos : 0; }
    };
    static constexpr int MaximoMedido = 64;
    void Decidir();

    int FALaVez;
    int FMaximo;
    bool FMidiendo; // false once the pace is settled (or fixed)
    bool FHayMuestra = false;
    double FSegundos = 0;
    std::uint64_t FBytes = 0;
    int FEnCurso = 0;
    int FIniciados = 0;
    TMedida FMedidas[MaximoMedido + 1];
};
