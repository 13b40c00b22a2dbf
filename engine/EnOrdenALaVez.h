#pragma once
// Independent checks of many databases (headers, attachments), several at a
// time: an installation may hold hundreds of companies and each check costs a
// process start or a round trip to the server.
#include "IvnxFirebirdProcCaller.h"

#include <QList>
#include "Platform.h"

#include <algorithm>
#include <chrono>
#include <future>
#include <vector>

// How many tasks EnOrdenALaVez runs at once: as many as this process has
// processors, at most 8.
inline qsizetype TareasALaVez() { return std::clamp<qsizetype>(qm::platform::usableProcessorCount(), 1, 8); }

// Waits for AFuturo while the calling thread handles ACaller's events, as it
// does while a tool runs.
template <typename T> void EsperarAtendiendo(IvnxFirebirdProcCaller& ACaller, const std::future<T>& AFuturo)
{
    while (AFuturo.wait_for(std::chrono::milliseconds(20)) != std::future_status::ready)
        ACaller.ProcessMessages();
}

// ATarea(i, ranura) for every i below ACuantas, TareasALaVez() at a time;
// ranura (0 to TareasALaVez() - 1) is never shared by two tasks running at
// the same time, for per-task files. The results come back in i's order
// whichever ends first; the calling thread handles ACaller's events while it
// waits. ATarea must not call ACaller.
template <typename F>
auto EnOrdenALaVez(IvnxFirebirdProcCaller& ACaller, qsizetype ACuantas, F ATarea)
    -> QList<decltype(ATarea(qsizetype{}, qsizetype{}))>
{
    using T = decltype(ATarea(qsizetype{}, qsizetype{}));
    const qsizetype aLaVez = TareasALaVez();
    QList<T> resultados;
    for (qsizetype inicio = 0; inicio < ACuantas; inicio += aLaVez) {
        std::vector<std::future<T>> enCurso;
        for (qsizetype i = inicio; i < std::min(inicio + aLaVez, ACuantas); ++i)
            enCurso.push_back(std::async(std::launch::async, ATarea, i, i - inicio));
        for (std::future<T>& tarea : enCurso) {
            EsperarAtendiendo(ACaller, tarea);
            resultados << tarea.get();
        }
    }
    return resultados;
}
