#pragma once
// --version: the program's version and that of the Firebird tools in the
// working folder, or that they are missing. Attaches to nothing.
#include "ComandoCli.h"

namespace qm::cli {

class ComandoVersion : public ComandoCli {
public:
    int Ejecutar() override;
};

} // namespace qm::cli
