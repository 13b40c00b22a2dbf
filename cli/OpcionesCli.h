#pragma once
// Command line of quillmast-cli. Everything the program accepts is parsed
// here, so a mistake is reported before anything touches a database.
#include <stdexcept>
#include <string>
#include <vector>

namespace qm::cli {

enum class Modo { Convertir, Listar, Verificar, Ayuda, Version };
enum class Formato { Texto, Json };

struct OpcionesCli {
    Modo modo = Modo::Convertir;
    Formato formato = Formato::Texto;
    std::string conexion;                // --conexion, empty: --datos and --servidor
    std::string carpetaDatos;            // --datos, as given
    std::string servidor;                // --servidor, empty: local path
    std::vector<std::string> empresas;   // --empresas, trimmed; empty: every listed company
    bool empresasIndicadas = false;
    std::string rutaSeguridad;           // --seguridad, empty: not converted
    bool convertirDanadas = false;       // --convertir-danadas: damaged databases are converted all the same
    bool soloSeguridad = false;          // --solo-seguridad: only the security database, no server needed
    int paralelo = 0;                    // --paralelo: companies converted at once; 0: the default
    int respaldosALaVez = 0;             // --respaldos-a-la-vez: backups at once; 0: paced by what they write
    std::string carpetaTrabajo;          // --trabajo, empty: found (TvnxCarpetaTrabajo::Elegir)
};

// A mistake on the command line; the program prints it with the usage and ends with 64.
class ErrorUso : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

OpcionesCli AnalizarArgumentos(const std::vector<std::string>& argumentos);

// Exit codes, documented in TextoUso and the README.
namespace CodigoSalida {
constexpr int Correcta = 0;            // done; nothing failed (also: nothing pending, a listing)
constexpr int ConErrores = 1;          // the run ended with databases that could not be converted
constexpr int Interrumpida = 2;        // the run ended early: attachments, cancel, file operation, unexpected error
constexpr int VerificacionFallida = 3; // a check before the run failed; nothing was changed
constexpr int ErrorUso = 64;           // command line, unknown connection, remote server
constexpr int ErrorValidacion = 65;    // the login failed for another reason (e.g. a structure the server rejects)
constexpr int SinConfig = 66;          // Config.fdb cannot be opened
constexpr int ServidorInaccesible = 69;
constexpr int ContrasenaInvalida = 77;
} // namespace CodigoSalida

// The text --ayuda prints.
std::string TextoUso();

} // namespace qm::cli
