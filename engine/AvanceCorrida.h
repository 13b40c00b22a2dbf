#pragma once
// What a person follows while a run works: which databases are being
// converted, for how long each, and how long the run has taken. The window's
// status bar and the console's progress line show the same text. The times
// are passed in, so the text does not depend on when it is read.
#include "ConversionRun.h"

#include <QList>
#include <QString>
#include <chrono>

class TvnxAvanceCorrida {
public:
    using Reloj = std::chrono::steady_clock;

    // The run starts: nothing converted yet.
    void Iniciar(Reloj::time_point AAhora);
    // ANombre starts (AlIniciarBD); side by side, several are under way.
    void IniciarBD(const QString& ANombre, Reloj::time_point AAhora);
    // Those with a result ended: they are no longer shown.
    void Terminadas(const QList<TvnxResultadoBD>& AResultados);

    // The databases under way with their time, then the run's:
    // "Alfa 0:12, Beta 0:05 · total 1:02"; empty before the run starts.
    QString Texto(Reloj::time_point AAhora) const;
    // Only the names under way, in the order they started: "Alfa, Beta".
    QString Nombres() const;
    // "m:ss", or "h:mm:ss" from an hour on.
    static QString Duracion(std::chrono::seconds ATiempo);

private:
    struct EnCurso {
        QString Nombre;
        Reloj::time_point Inicio;
    };
    bool FIniciada = false;
    Reloj::time_point FInicio;
    QList<EnCurso> FEnCurso;
};
