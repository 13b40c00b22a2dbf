#pragma once
// --verificar: the checks before a run of the plan, then whether anyone is
// attached to its databases and whether every selected company has a Firebird
// 3.0 database. Changes nothing.
#include "ComandoCarpetaDatos.h"

namespace qm::cli {

class ComandoVerificar : public ComandoCarpetaDatos {
public:
    explicit ComandoVerificar(const OpcionesCli& AOpciones);
    int Ejecutar() override;

private:
    // Adds a failed check on the selected companies' files and shows it.
    void AnotarRevision(const QString& ADescripcion, const QString& AMotivo);
};

} // namespace qm::cli
