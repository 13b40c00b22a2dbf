#pragma once
// Command line of quillmast-cli. Everything the program accepts is parsed
// here, so a mistake is reported before anything touches a database.
#include <stdexcept>
#include <string>
#include <vector>

namespace qm::cli {

enum class Modo { Convertir, Listar, Verificar, Ayuda };

struct OpcionesCli {
    Modo modo = Modo::Convertir;
    std::string carpetaDatos;            // --datos, as given
    std::string servidor;                // --servidor, empty: local path
    std::vector<std::string> empresas;   // --empresas, empty: every listed company
    bool empresasIndicadas = false;
    std::string rutaSeguridad;           // --seguridad, empty: not converted
    bool soloSeguridad = false;          // --solo-seguridad: only the security database, no server needed
};

// A mistake on the command line; the program prints it with the usage and ends with 64.
class ErrorUso : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

OpcionesCli AnalizarArgumentos(const std::vector<std::string>& argumentos);

// The text --ayuda prints.
std::string TextoUso();

} // namespace qm::cli
