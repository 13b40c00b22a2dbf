#pragma once
// --listar: the databases already converted, the companies pending and the
// security database's state. Changes nothing.
#include "ComandoCarpetaDatos.h"

namespace qm::cli {

class ComandoListar : public ComandoCarpetaDatos {
public:
    explicit ComandoListar(const OpcionesCli& AOpciones);
    int Ejecutar() override;

protected:
    // The listing collects names instead of the prose of loading them.
    bool MuestraCarga() const override { return false; }
};

} // namespace qm::cli
