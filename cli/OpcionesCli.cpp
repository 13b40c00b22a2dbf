/*
 * Turns the argument vector into an OpcionesCli and reports every mistake by throwing ErrorUso
 * before anything else runs. Each argument is split into a name and a value, either inline as
 * "--x=v" or taken from the next argument. The name is mapped to its canonical form, then checked
 * for being unknown, repeated or having the wrong kind of value, and stored. --ayuda and --version
 * end the parse at once. After the loop the rules that join several options are checked and the
 * mode is chosen. TextoUso returns the help text, with the space rule taken from
 * ReglaEspacioConversion.
 */
#include "OpcionesCli.h"

#include "EmpresasALaVez.h"
#include "EspacioConversion.h"

#include <set>

namespace qm::cli {

namespace {

// Trims only spaces and tabs. For "  Norte\t" the start is 2 and the last non-blank is 6, giving
// length 5 and "Norte". An all-blank text returns an empty string.
std::string SinBlancosExtremos(const std::string& texto)
{
    const auto inicio = texto.find_first_not_of(" \t");
    if (inicio == std::string::npos)
        return {};
    return texto.substr(inicio, texto.find_last_not_of(" \t") - inicio + 1);
}

// "Norte, Sur" names Norte and Sur: blanks around a name are not part of it.
std::vector<std::string> DividirLista(const std::string& texto)
{
    std::vector<std::string> partes;
    std::string::size_type inicio = 0;
    for (;;) {
        const auto coma = texto.find(',', inicio);
        // Without a comma, substr with npos takes the rest of the text. For "Norte, Sur" the comma
        // at 5 gives "Norte". The next start is 6, there is no further comma, and " Sur" trims to
        // "Sur".
        partes.push_back(SinBlancosExtremos(texto.substr(inicio, coma == std::string::npos ? coma : coma - inicio)));
        // A trailing or doubled comma ("A," or "A,,B") or a blank-only name produces an empty part
        // and is rejected.
        if (partes.back().empty())
            throw ErrorUso("La lista de --empresas contiene un nombre vacío.");
        if (coma == std::string::npos)
            return partes;
        inicio = coma + 1;
    }
}

// Synonyms share one name, so "--help --ayuda" counts as given twice.
std::string NombreCanonico(const std::string& nombre)
{
    // Only these two spellings are synonyms; every other name is compared exactly, so "-x" style
    // short options are unknown.
    if (nombre == "--help" || nombre == "-h")
        return "--ayuda";
    return nombre;
}

// A number of things at once, 1 to MaximoEmpresasALaVez, given with AOpcion.
int CuantasALaVez(const std::string& AOpcion, const std::string& texto)
{
    // Any non-digit, such as a sign or a space, resets the value to 0 and forces the error below.
    // Once the value is already above the maximum, the loop stops reading digits, so a long run of
    // digits cannot overflow int. Examples: "0" and "-3" both fail.
    int valor = 0;
    for (char c : texto) {
        if (c < '0' || c > '9' || valor > MaximoEmpresasALaVez) {
            valor = 0;
            break;
        }
        valor = valor * 10 + (c - '0');
    }
    if (valor < 1 || valor > MaximoEmpresasALaVez)
        throw ErrorUso("El valor de " + AOpcion + " debe ser un número entero de 1 a " +
                       std::to_string(MaximoEmpresasALaVez) + ": " + texto);
    return valor;
}

} // namespace

OpcionesCli AnalizarArgumentos(const std::vector<std::string>& argumentos)
{
    OpcionesCli opciones;
    // Holds canonical names, so a repeat is caught whether it was written inline or separately, or
    // under a synonym.
    std::set<std::string> vistas;
    bool listar = false, verificar = false;

    for (std::size_t i = 0; i < argumentos.size(); ++i) {
        std::string nombre = argumentos[i];
        std::string valor;
        bool valorEnLinea = false;
        // Only names starting with "--" are split, at the first '='; the value may itself contain
        // '='. "-h=x" stays whole and is then unknown.
        if (const auto igual = nombre.find('='); nombre.rfind("--", 0) == 0 && igual != std::string::npos) {
            valor = nombre.substr(igual + 1);
            nombre = nombre.substr(0, igual);
            valorEnLinea = true;
        }
        nombre = NombreCanonico(nombre);
        const bool conValor = nombre == "--datos" || nombre == "--servidor" || nombre == "--empresas" ||
                              nombre == "--seguridad" || nombre == "--conexion" || nombre == "--formato" ||
                              nombre == "--paralelo" || nombre == "--respaldos-a-la-vez" || nombre == "--trabajo";
        const bool sinValor = nombre == "--listar" || nombre == "--verificar" || nombre == "--ayuda" ||
                              nombre == "--version" || nombre == "--solo-seguridad" ||
                              nombre == "--convertir-danadas";
        if (!conValor && !sinValor)
            throw ErrorUso("Opción desconocida: " + argumentos[i]);
        // The repeat check comes before the value checks, so "--datos A --datos=B" fails as a
        // repeat.
        if (!vistas.insert(nombre).second)
            throw ErrorUso("La opción " + nombre + " se indicó más de una vez.");
        if (sinValor && valorEnLinea)
            throw ErrorUso("La opción " + nombre + " no lleva valor.");
        // The next argument is taken as the value even if it looks like an option: "--datos
        // --listar" makes "--listar" the data folder.
        if (conValor && !valorEnLinea) {
            if (i + 1 >= argumentos.size())
                throw ErrorUso("Falta el valor de la opción " + nombre + ".");
            valor = argumentos[++i];
        }

        // Returns at once. Later arguments are not examined and the rules after the loop (such as
        // the required --datos) are skipped; arguments before this one were still checked.
        if (nombre == "--ayuda" || nombre == "--version") {
            opciones.modo = nombre == "--ayuda" ? Modo::Ayuda : Modo::Version;
            return opciones;
        }
        // Flags are stored before the empty-value check. Any option that takes a value and got an
        // empty inline value, such as "--datos=", fails at the valor.empty() branch.
        if (nombre == "--listar")
            listar = true;
        else if (nombre == "--verificar")
            verificar = true;
        else if (nombre == "--solo-seguridad")
            opciones.soloSeguridad = true;
        else if (nombre == "--convertir-danadas")
            opciones.convertirDanadas = true;
        else if (valor.empty())
            throw ErrorUso("La opción " + nombre + " necesita un valor.");
        else if (nombre == "--datos") {
#ifndef _WIN32
            // Firebird reads what stands before a ':' as a server (or a
            // drive): such a path would never name this folder here.
            if (valor.find(':') != std::string::npos)
                throw ErrorUso("La carpeta de datos '" + valor +
                               "' contiene ':'; en este sistema se leería como un nombre de servidor. Indique una "
                               "ruta local sin ':'.");
#endif
            opciones.carpetaDatos = valor;
        } else if (nombre == "--servidor")
            opciones.servidor = valor;
        else if (nombre == "--conexion")
            opciones.conexion = valor;
        else if (nombre == "--trabajo")
            opciones.carpetaTrabajo = valor;
        else if (nombre == "--empresas") {
            // DividirLista never returns an empty list, so the flag is what the later rules test
            // for "--empresas was given".
            opciones.empresas = DividirLista(valor);
            opciones.empresasIndicadas = true;
        } else if (nombre == "--seguridad")
            opciones.rutaSeguridad = valor;
        else if (nombre == "--formato") {
            // Case-sensitive; "texto" keeps the default Texto and any other word is rejected.
            if (valor == "json")
                opciones.formato = Formato::Json;
            else if (valor != "texto")
                throw ErrorUso("El formato '" + valor + "' no existe: use texto o json.");
        }
        else if (nombre == "--paralelo")
            opciones.paralelo = CuantasALaVez(nombre, valor);
        else if (nombre == "--respaldos-a-la-vez")
            opciones.respaldosALaVez = CuantasALaVez(nombre, valor);
    }

    // Checks which options were seen rather than their values. A non-empty conexion can only come
    // from --conexion, because empty values were rejected above.
    if (!opciones.conexion.empty() && (vistas.count("--datos") || vistas.count("--servidor")))
        throw ErrorUso("La opción --conexion no admite --datos ni --servidor: la conexión ya los indica.");
    // Either --conexion or --datos must be present; --servidor alone is not enough.
    if (opciones.conexion.empty() && !vistas.count("--datos"))
        throw ErrorUso("Falta la opción --datos con la carpeta de datos (o --conexion con el nombre de una conexión).");
    if (listar && verificar)
        throw ErrorUso("Las opciones --listar y --verificar no se pueden usar juntas.");
    if (listar && opciones.empresasIndicadas)
        throw ErrorUso("La opción --listar no admite --empresas.");
    // Checked after the loop, so the order of --solo-seguridad and --seguridad on the line does
    // not matter.
    if (opciones.soloSeguridad && opciones.rutaSeguridad.empty())
        throw ErrorUso("La opción --solo-seguridad necesita --seguridad con la ruta de la base de datos de "
                       "seguridad.");
    if (opciones.soloSeguridad && (listar || opciones.empresasIndicadas))
        throw ErrorUso("La opción --solo-seguridad no admite --empresas ni --listar.");
    // With neither --listar nor --verificar the mode stays Convertir. --verificar may still
    // combine with --solo-seguridad, as the usage text shows.
    if (listar)
        opciones.modo = Modo::Listar;
    else if (verificar)
        opciones.modo = Modo::Verificar;
    return opciones;
}

std::string TextoUso()
{
    // A literal text except for the space rule, inserted from ReglaEspacioConversion at call time.
    // The exit codes listed correspond to the CodigoSalida constants.
    return "Uso: quillmast-cli (--datos CARPETA [--servidor NOMBRE] | --conexion NOMBRE)\n"
           "                  [--empresas A,B,...] [--seguridad RUTA] [--paralelo N]\n"
           "                  [--respaldos-a-la-vez N] [--listar | --verificar] [--convertir-danadas]\n"
           "                  [--formato texto|json] [--trabajo CARPETA]\n"
           "       quillmast-cli (--datos CARPETA | --conexion NOMBRE) --seguridad RUTA --solo-seguridad\n"
           "                  [--verificar] [--formato texto|json]\n"
           "       quillmast-cli --ayuda | --help | -h\n"
           "       quillmast-cli --version\n"
           "\n"
           "Convierte las bases de datos de Firebird 3.0 de la carpeta de datos al formato de Firebird 5.0\n"
           "(ODS 13.1): primero Config (si no está convertida), luego la base de datos de seguridad (si se\n"
           "indica --seguridad) y después las empresas.\n"
           "La carpeta de trabajo contiene las carpetas Firebird3 y Firebird5 con gbak, gstat e isql de cada\n"
           "versión; los archivos de bitácora se escriben en su carpeta log. Es la indicada con --trabajo; si no\n"
           "se indica, la carpeta actual si contiene Firebird3 y Firebird5, y si no, la carpeta del programa.\n"
           "\n"
           "  --datos CARPETA     carpeta de datos (contiene System/Config.fdb y una base de datos por empresa)\n"
           "  --servidor NOMBRE   servidor de esta computadora con el que se conecta a las bases de datos:\n"
           "                      localhost o 127.0.0.1, con puerto opcional (localhost/3050 o localhost:3050);\n"
           "                      vacío: ruta local. No se admiten servidores de otras computadoras.\n"
           "  --conexion NOMBRE   toma la carpeta de datos y el servidor de la conexión así llamada del catálogo\n"
           "                      de conexiones del equipo (en lugar de --datos y --servidor)\n"
           "  --empresas A,B,...  convierte solo estas empresas (por omisión, todas las pendientes); los nombres\n"
           "                      se comparan sin distinguir mayúsculas y sin los blancos de los extremos\n"
           "  --seguridad RUTA    convierte también la base de datos de seguridad security3.fdb indicada\n"
           "  --solo-seguridad    convierte solo la base de datos de --seguridad: no toca Config ni las empresas\n"
           "                      y no necesita el servidor de Firebird 3.0\n"
           "  --paralelo N        convierte hasta N empresas a la vez (por omisión, una por cada dos núcleos\n"
           "                      del equipo, de 2 a 8; 1: una restauración a la vez, mientras el servidor\n"
           "                      de Firebird 3.0 respalda la siguiente empresa). Config y la base de datos de\n"
           "                      seguridad se convierten antes, solas. El registro muestra cada empresa completa,\n"
           "                      en el orden de la lista\n"
           "  --respaldos-a-la-vez N\n"
           "                      respalda hasta N empresas a la vez con el servidor de Firebird 3.0. Por\n"
           "                      omisión empieza con un respaldo y mide lo que escriben por segundo los\n"
           "                      respaldos en curso entre todos: inicia otro al mismo tiempo solo mientras\n"
           "                      así escriben más rápido, hasta tantos como empresas a la vez y no más de uno\n"
           "                      por cada dos núcleos\n"
           "  --convertir-danadas convierte también las bases de datos en las que la validación de Firebird\n"
           "                      encuentra daños (por omisión no se convierten); su informe dice qué encontró\n"
           "  --listar            muestra las bases de datos ya convertidas, las empresas pendientes y el estado\n"
           "                      de la base de datos de seguridad; no cambia nada\n"
           "  --verificar         solo hace las revisiones previas; no cambia nada\n"
           "  --formato json      escribe en la salida estándar un solo documento JSON con el listado, las\n"
           "                      revisiones y el informe final (los mensajes van a la salida de errores)\n"
           "  --trabajo CARPETA   carpeta de trabajo (con Firebird3 y Firebird5); véase arriba\n"
           "  --ayuda, --help, -h muestra este texto\n"
           "  --version           muestra la versión del programa y la de las herramientas encontradas\n"
           "\n"
           "Antes de convertir (y con --verificar) se revisa, y cada revisión dice \"ok\" o su motivo:\n"
           "que ninguna otra conversión use la carpeta de datos ni la carpeta de trabajo;\n"
           "las carpetas Firebird3 y Firebird5 con gbak, gstat e isql de la versión 3 y 5 (se le pregunta a\n"
           "cada herramienta); la base de datos de seguridad indicada; que se pueda escribir en la carpeta de\n"
           "datos y en log; el espacio libre: " + ReglaEspacioConversion().toStdString() + "; y que no haya\n"
           "usuarios conectados. Si no queda nada por convertir se indica \"No hay bases de datos pendientes de\n"
           "convertir.\" y termina con 0.\n"
           "Con --verificar no se escribe nada en la carpeta de datos: una conversión que una ejecución\n"
           "anterior dejó a medias solo se indica; la termina o la deshace la siguiente conversión, antes de\n"
           "validar el inicio de sesión.\n"
           "\n"
           "Antes de todo se valida el inicio de sesión como en la ventana de inicio: la contraseña de SYSDBA\n"
           "se comprueba contra System/Config.fdb (o su copia archivada si Config ya está convertida).\n"
           "El usuario es SYSDBA. La contraseña se toma de la variable de entorno QUILLMAST_PASSWORD o, en una\n"
           "terminal, se pide sin mostrarla. La contraseña del SYSDBA para respaldar la base de datos de\n"
           "seguridad se toma de QUILLMAST_PASSWORD_SEGURIDAD o, si no está definida, del valor\n"
           "PasswordBDSeguridad de la clave \\Software\\Velantix\\ConversionFirebird5 de la configuración del\n"
           "equipo (por omisión, la predeterminada).\n"
           "\n"
           "La base de datos de seguridad se respalda abriendo el archivo directamente. El servidor de\n"
           "Firebird 3.0 en ejecución tiene abierta su propia security3.fdb y no permite respaldarla; la\n"
           "revisión previa lo detecta y no se escribe nada. Para convertirla: primero convierta Config y las\n"
           "empresas con el servidor en ejecución (sin --seguridad); luego detenga el servidor y ejecute\n"
           "quillmast-cli --datos CARPETA --seguridad RUTA --solo-seguridad. También puede indicar con\n"
           "--seguridad una copia de security3.fdb hecha con el servidor detenido.\n"
           "\n"
           "Al terminar una conversión se muestra un informe (cada base de datos: convertida, con error o no\n"
           "intentada; dónde quedan los originales, los respaldos y security5.fdb) y todo lo mostrado se\n"
           "guarda también en un archivo de la carpeta log, cuyo nombre se indica al final.\n"
           "\n"
           "Ctrl+C pide cancelar: la conversión se detiene en la siguiente revisión. Un segundo Ctrl+C termina\n"
           "el gbak en curso y el programa. Las señales SIGHUP (se cerró la sesión remota) y SIGTERM también\n"
           "piden cancelar durante una conversión; fuera de ella terminan el programa de inmediato. En\n"
           "Windows, Ctrl+Break equivale a Ctrl+C, y cerrar la consola, la sesión o el equipo, a SIGHUP y\n"
           "SIGTERM.\n"
           "\n"
           "Códigos de salida:\n"
           "   0  terminó sin errores (o no había nada pendiente de convertir)\n"
           "   1  terminó, pero algunas bases de datos no se pudieron convertir (con --verificar: falta el\n"
           "      archivo de alguna empresa seleccionada)\n"
           "   2  la conversión terminó antes de tiempo (usuarios conectados, cancelación, otra conversión en\n"
           "      curso, error de archivos o error inesperado)\n"
           "   3  una revisión previa falló (también: faltan las herramientas de Firebird o no son de su\n"
           "      versión); no se cambió nada\n"
           "  64  error en la línea de comandos, conexión desconocida o servidor de otra computadora\n"
           "  65  no se pudo validar el inicio de sesión por otro motivo\n"
           "  66  no se puede abrir System/Config.fdb de la carpeta de datos\n"
           "  69  no se puede hacer contacto con el servidor\n"
           "  77  la contraseña de SYSDBA no es válida\n";
}

} // namespace qm::cli
