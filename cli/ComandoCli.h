#pragma once
// One command of quillmast-cli: what the options ask for (list, check,
// convert, show the tools' versions), each in a class of its own over the run
// model that the window shares (the plan, the checks, the run and its report
// live in the engine). main() parses the options, finds the working folder
// and runs the command they name.
#include "OpcionesCli.h"

#include <QString>
#include <memory>

namespace qm::cli {

class ComandoCli {
public:
    virtual ~ComandoCli() = default;
    // Does the command's work; the program's exit code (CodigoSalida).
    virtual int Ejecutar() = 0;

    // The command AOpciones name (not the help, which needs no command).
    static std::unique_ptr<ComandoCli> Crear(const OpcionesCli& AOpciones);

    // A mistake in what the operator asked for, on standard error with the
    // hint to the help; CodigoSalida::ErrorUso.
    static int ErrorDeUso(const QString& AMensaje);
};

} // namespace qm::cli
