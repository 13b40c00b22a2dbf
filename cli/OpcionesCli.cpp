#include "OpcionesCli.h"

#include <set>

namespace qm::cli {

namespace {

std::vector<std::string> DividirLista(const std::string& texto)
{
    std::vector<std::string> partes;
    std::string actual;
    for (char c : texto) {
        if (c == ',') {
            partes.push_back(actual);
            actual.clear();
        } else {
            actual += c;
        }
    }
    partes.push_back(actual);
    for (const auto& parte : partes)
        if (parte.empty())
            throw ErrorUso("La lista de --empresas contiene un nombre vacío.");
    return partes;
}

} // namespace

OpcionesCli AnalizarArgumentos(const std::vector<std::string>& argumentos)
{
    OpcionesCli opciones;
    std::set<std::string> vistas;
    bool listar = false, verificar = false, datos = false;

    for (std::size_t i = 0; i < argumentos.size(); ++i) {
        std::string nombre = argumentos[i];
        std::string valor;
        bool valorEnLinea = false;
        if (const auto igual = nombre.find('='); nombre.rfind("--", 0) == 0 && igual != std::string::npos) {
            valor = nombre.substr(igual + 1);
            nombre = nombre.substr(0, igual);
            valorEnLinea = true;
        }
        const bool conValor = nombre == "--datos" || nombre == "--servidor" || nombre == "--empresas" ||
                              nombre == "--seguridad";
        const bool sinValor = nombre == "--listar" || nombre == "--verificar" || nombre == "--ayuda" ||
                              nombre == "--solo-seguridad";
        if (!conValor && !sinValor)
            throw ErrorUso("Opción desconocida: " + argumentos[i]);
        if (!vistas.insert(nombre).second)
            throw ErrorUso("La opción " + nombre + " se indicó más de una vez.");
        if (sinValor && valorEnLinea)
            throw ErrorUso("La opción " + nombre + " no lleva valor.");
        if (conValor && !valorEnLinea) {
            if (i + 1 >= argumentos.size())
                throw ErrorUso("Falta el valor de la opción " + nombre + ".");
            valor = argumentos[++i];
        }

        if (nombre == "--ayuda") {
            opciones.modo = Modo::Ayuda;
            return opciones;
        }
        if (nombre == "--listar")
            listar = true;
        else if (nombre == "--verificar")
            verificar = true;
        else if (nombre == "--solo-seguridad")
            opciones.soloSeguridad = true;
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
            datos = true;
        } else if (nombre == "--servidor")
            opciones.servidor = valor;
        else if (nombre == "--empresas") {
            opciones.empresas = DividirLista(valor);
            opciones.empresasIndicadas = true;
        } else if (nombre == "--seguridad")
            opciones.rutaSeguridad = valor;
    }

    if (!datos)
        throw ErrorUso("Falta la opción --datos con la carpeta de datos.");
    if (listar && verificar)
        throw ErrorUso("Las opciones --listar y --verificar no se pueden usar juntas.");
    if (listar && (opciones.empresasIndicadas || !opciones.rutaSeguridad.empty()))
        throw ErrorUso("La opción --listar no admite --empresas ni --seguridad.");
    if (opciones.soloSeguridad && opciones.rutaSeguridad.empty())
        throw ErrorUso("La opción --solo-seguridad necesita --seguridad con la ruta de la base de datos de "
                       "seguridad.");
    if (opciones.soloSeguridad && (listar || opciones.empresasIndicadas))
        throw ErrorUso("La opción --solo-seguridad no admite --empresas ni --listar.");
    if (listar)
        opciones.modo = Modo::Listar;
    else if (verificar)
        opciones.modo = Modo::Verificar;
    return opciones;
}

std::string TextoUso()
{
    return "Uso: quillmast-cli --datos CARPETA [--servidor NOMBRE] [--empresas A,B,...] [--seguridad RUTA]\n"
           "                  [--listar | --verificar]\n"
           "       quillmast-cli --datos CARPETA --seguridad RUTA --solo-seguridad [--verificar]\n"
           "       quillmast-cli --ayuda\n"
           "\n"
           "Convierte las bases de datos de Firebird 3.0 de la carpeta de datos al formato de Firebird 5.0\n"
           "(ODS 13.1): primero Config (si no está convertida), luego la base de datos de seguridad (si se\n"
           "indica --seguridad) y después las empresas.\n"
           "La carpeta actual es la carpeta de trabajo: debe contener las carpetas Firebird3 y Firebird5 con\n"
           "las herramientas de cada versión; los archivos de bitácora se escriben en su carpeta log.\n"
           "\n"
           "  --datos CARPETA     carpeta de datos (contiene System/Config.fdb y una base de datos por empresa)\n"
           "  --servidor NOMBRE   servidor con el que se conecta a las bases de datos (vacío: ruta local)\n"
           "  --empresas A,B,...  convierte solo estas empresas (por omisión, todas las pendientes)\n"
           "  --seguridad RUTA    convierte también la base de datos de seguridad security3.fdb indicada\n"
           "  --solo-seguridad    convierte solo la base de datos de --seguridad: no toca Config ni las empresas\n"
           "                      y no necesita el servidor de Firebird 3.0\n"
           "  --listar            muestra las bases de datos ya convertidas y las empresas pendientes; no cambia nada\n"
           "  --verificar         solo revisa que no haya usuarios conectados y que la base de datos de\n"
           "                      seguridad se pueda abrir; no cambia nada\n"
           "  --ayuda             muestra este texto\n"
           "\n"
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
           "Ctrl+C pide cancelar: la conversión se detiene en la siguiente revisión. Un segundo Ctrl+C termina\n"
           "el gbak en curso y el programa. Las señales SIGHUP (se cerró la sesión remota) y SIGTERM también\n"
           "piden cancelar durante una conversión; fuera de ella terminan el programa de inmediato.\n"
           "\n"
           "Códigos de salida: 0 terminó sin errores; 1 terminó con bases de datos que no se pudieron convertir;\n"
           "2 terminó antes de tiempo (usuarios conectados, cancelación, error de archivos o error inesperado);\n"
           "64 error en la línea de comandos.\n";
}

} // namespace qm::cli
