#pragma once
// The order in which a run converts several companies at a time, each on a
// thread of its own (EmpresaEnParalelo.h), while the host's thread writes
// their log lines one company after another in the list's order, so the log
// reads as with one at a time. The run says how to start a company and what
// to do with its outcome; this class decides when each one starts and when
// its restore may run.
//
// The two servers are paced apart. Backups through the Firebird 3.0 server
// take processor time from the restores and, on some databases, from each
// other, so only as many of them run at a time as the backups' pace allows
// (RitmoRespaldos.h: fixed, or measured from what the running backups write
// per second) and the next company starts as soon as one is written: the
// server is kept busy while companies remain. Restores with
// the Firebird 5.0 gbak run up to AALaVez side by side; a company whose
// backup is written while AALaVez of them run waits for its turn, and the
// turns go in the list's order. A company whose restore wrote the new file
// checks it and swaps it without holding a turn (the checks are short and
// light beside a restore), so even one restore at a time follows the previous
// one without waiting for its checks. At most AALaVez + the pace's backups
// companies are under way at once, whatever each does.
#include "EmpresaEnParalelo.h"
#include "RitmoRespaldos.h"

#include <QtGlobal>
#include <chrono>
#include <exception>
#include <functional>
#include <memory>

class TvnxPlanificadorEmpresas {
public:
    // What one company runs: an engine of its own and the step that converts it.
    struct TEmpresa {
        std::unique_ptr<TvnxFirebirdProcMigracion> Motor;
        TvnxEmpresaEnParalelo::TPaso Paso;
    };
    // The company at AIndice is about to start (the host's thread).
    using TIniciar = std::function<TEmpresa(qsizetype AIndice)>;
    // The company at AIndice ended, in the list's order, once every line it
    // logged is written: AError is the error that ends the run (then
    // AResultado is empty), else null.
    using TTerminada =
        std::function<void(qsizetype AIndice, const TvnxResultadoEmpresa& AResultado, std::exception_ptr AError)>;

    // Up to AALaVez restores and ARespaldosALaVez backups at a time (each at least 1).
    TvnxPlanificadorEmpresas(int AALaVez, int ARespaldosALaVez);
    // Up to AALaVez restores (at least 1); the backups at the pace ARitmo sets.
    TvnxPlanificadorEmpresas(int AALaVez, TvnxRitmoRespaldos ARitmo);

    // Seconds on a steady clock, for measuring the backups; a steady clock of
    // this machine unless set.
    std::function<double()> Reloj;
    // The longest the host's thread waits for news from the companies before
    // it goes round again: processes events, looks for a cancel, measures
    // the backups.
    std::chrono::milliseconds Vuelta{50};

    // Converts ACuantas companies. AHost gets their lines, reports and
    // progress texts, processes events while they run and is asked for a
    // cancel (GetCancelar), all on this thread. A cancel request, or an
    // error that ends the run, starts no further company and makes the
    // running ones stop at their next check; their lines are written all the
    // same. Returns once every started company ended; rethrows the first
    // error that ended the run, or the host's own.
    void Ejecutar(IvnxFirebirdProcCaller& AHost, qsizetype ACuantas, const TIniciar& AIniciar,
                  const TTerminada& ATerminada);

private:
    int FALaVez;
    TvnxRitmoRespaldos FRitmo;
};
