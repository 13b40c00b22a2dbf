/*
 * Takes the password from the named environment variable whenever it is set, otherwise from a
 * terminal prompt.
 */
#include "Contrasena.h"

#include "Platform.h"

#include <cstdlib>

namespace qm::cli {

std::optional<std::string> ObtenerContrasena(const char* AVariable, const std::string& APregunta)
{
    if (const char* valor = std::getenv(AVariable))
        return std::string(valor);
    return qm::platform::readSecretFromTerminal(APregunta, 2);
}

} // namespace qm::cli
