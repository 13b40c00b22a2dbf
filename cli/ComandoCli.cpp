/*
 * Picks the command object for the parsed options and prints usage mistakes with the help hint.
 * Any mode other than version, listing or checking gets the conversion command.
 */
#include "ComandoCli.h"

#include "ComandoConvertir.h"
#include "ComandoListar.h"
#include "ComandoVerificar.h"
#include "ComandoVersion.h"
#include "Platform.h"

#include <cstdio>

namespace qm::cli {

int ComandoCli::ErrorDeUso(const QString& AMensaje)
{
    std::fputs(qm::platform::utf8ToConsole("quillmast-cli: " + AMensaje.toStdString() +
                                           "\nUse --ayuda para ver las opciones.\n").c_str(),
               stderr);
    return CodigoSalida::ErrorUso;
}

std::unique_ptr<ComandoCli> ComandoCli::Crear(const OpcionesCli& AOpciones)
{
    switch (AOpciones.modo) {
    case Modo::Version:
        return std::make_unique<ComandoVersion>();
    case Modo::Listar:
        return std::make_unique<ComandoListar>(AOpciones);
    case Modo::Verificar:
        return std::make_unique<ComandoVerificar>(AOpciones);
    // Every other mode, convert included, lands here, so a mode added to Modo without its own case
    // runs a conversion.
    default:
        return std::make_unique<ComandoConvertir>(AOpciones);
    }
}

} // namespace qm::cli
