#pragma once
// What the commands that work on a data folder (list, check, convert) share:
// the console, the engine, the company table, the run's settings and the
// report, and the steps each takes before its own work: the data folder and
// the server from the options, the password, the login's checks, the company
// list and, for a check or a run, the checked plan. An early end leaves the
// JSON document a script expects (--formato json).
#include "ComandoCli.h"
#include "ConversionRun.h"
#include "FirebirdProcMigracion.h"
#include "InformeConversion.h"
#include "PlanConversion.h"
#include "SalidaConsola.h"
#include "ValidacionLogin.h"

#include "MemTable.h"

#include <optional>

namespace qm::cli {

class ComandoCarpetaDatos : public ComandoCli {
protected:
    // AModo names the command in the JSON document: "listar", "verificar",
    // "convertir" (a literal: a signal's thread may read it while the program ends).
    ComandoCarpetaDatos(const OpcionesCli& AOpciones, const char* AModo);
    // Once the command is done, a signal leaves the ending program alone.
    ~ComandoCarpetaDatos() override;

    // Everything before the plan: empty to go on, else the exit code of an
    // end already reported.
    std::optional<int> Abrir();
    // The selected companies' plan, checked before anything is done: empty to
    // go on with APlan, else the exit code of an end already reported
    // (nothing pending ends correctly).
    std::optional<int> Planear(TvnxPlanConversion& APlan);
    // Abrir, then Planear.
    std::optional<int> AbrirYPlanear(TvnxPlanConversion& APlan);

    // Ends with ACodigo, writing the JSON document when asked for.
    int Terminar(int ACodigo);
    // Reports AMensaje as the reason of an early end.
    int Fallo(int ACodigo, const QString& AMensaje);
    // Ends the program at once (Ctrl+C outside a run, a second Ctrl+C during
    // one), with the document a script expects.
    [[noreturn]] void Salir(int ACodigo, const QString& AMensaje);
    // Ctrl+C outside a run: nothing was being converted.
    static QString MensajeProgramaInterrumpido();
    // The report's lines for a person (on standard error beside a JSON document).
    void MostrarInforme();

    // A conversion an earlier run left in the middle is finished or undone
    // before the login when this is true.
    virtual bool RecuperaAntes() const { return false; }
    // The log of loading the company list is shown when this is true.
    virtual bool MuestraCarga() const { return true; }

    const OpcionesCli& FOpciones;
    const QString FModo;
    const bool FJson;
    SalidaConsola FConsola;
    TvnxFirebirdProcMigracion FProc;
    TvnxMemTable FTabla;
    TvnxDatosConversion FDatos;
    TvnxInformeConversion FInforme;

private:
    std::optional<int> ElegirDestino(TvnxDestinoLogin& ADestino);
    std::optional<int> PrepararDatos(const TvnxDestinoLogin& ADestino);
    std::optional<int> ValidarLogin(const TvnxDestinoLogin& ADestino);
    std::optional<int> SeleccionarEmpresas();
    // The JSON document when a signal ends the program on its own thread.
    static bool TerminarPorSenal(int ACodigo, const char* AMotivo);
};

} // namespace qm::cli
