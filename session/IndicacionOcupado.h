#pragma once
// The session shows that it waits for the database server through this hook,
// so the core needs no widgets: the desktop program installs an indication
// that sets the busy mouse cursor; without one nothing is shown.
class IndicacionOcupado {
public:
    virtual ~IndicacionOcupado() = default;
    // Remembers what is shown now and shows the busy state.
    virtual void Iniciar() = 0;
    // Puts back what Iniciar() remembered. Calls nest: every Iniciar() gets one Terminar().
    virtual void Terminar() = 0;

    // The process-wide indication; nullptr removes it. The caller keeps ownership.
    static void Instalar(IndicacionOcupado* AIndicacion);
    static IndicacionOcupado* Instalada();
};

// Shows the installed indication for its own lifetime, so every way out of a
// scope, error or not, restores the previous state.
class AmbitoOcupado {
public:
    AmbitoOcupado();
    ~AmbitoOcupado();
    AmbitoOcupado(const AmbitoOcupado&) = delete;
    AmbitoOcupado& operator=(const AmbitoOcupado&) = delete;

private:
    IndicacionOcupado* FIndicacion;
};
