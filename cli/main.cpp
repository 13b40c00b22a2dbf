// quillmast-cli: the conversion of a data folder from a script or a remote
// shell, on the same run as the conversion window.
#include "ConversionRun.h"
#include "Contrasena.h"
#include "Interrupcion.h"
#include "OpcionesCli.h"
#include "PasswordSeguridad.h"
#include "RutasDatos.h"
#include "SalidaConsola.h"

#include "MemTable.h"

#include <QDir>
#include <QFileInfo>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace {

// Exit codes.
constexpr int kTerminadaSinErrores = 0;
constexpr int kTerminadaConErrores = 1;
constexpr int kInterrumpida = 2;
constexpr int kErrorUso = 64;

int ErrorDeUso(const std::string& AMensaje)
{
    std::fprintf(stderr, "quillmast-cli: %s\nUse --ayuda para ver las opciones.\n", AMensaje.c_str());
    return kErrorUso;
}

QString Desde(const std::string& ATexto) { return QString::fromUtf8(ATexto.c_str()); }

} // namespace

int main(int argc, char** argv)
{
    using namespace qm::cli;

    OpcionesCli opciones;
    try {
        opciones = AnalizarArgumentos(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const ErrorUso& error) {
        return ErrorDeUso(error.what());
    }
    if (opciones.modo == Modo::Ayuda) {
        std::fputs(TextoUso().c_str(), stdout);
        return kTerminadaSinErrores;
    }

    const QFileInfo carpetaDatos(Desde(opciones.carpetaDatos));
    if (!carpetaDatos.isDir())
        return ErrorDeUso("La carpeta de datos '" + opciones.carpetaDatos + "' no existe.");

    TvnxDatosConversion datos;
    datos.RutaDirDatos = TvnxRutasDatos::CarpetaDatos(carpetaDatos.absoluteFilePath());
    datos.Server = Desde(opciones.servidor);
    datos.UserFBActual = QStringLiteral("SYSDBA");
    if (!opciones.rutaSeguridad.empty()) {
        datos.ConvertirBdSeguridad = true;
        datos.RutaBdSeguridad = QDir::toNativeSeparators(QFileInfo(Desde(opciones.rutaSeguridad)).absoluteFilePath());
    }

    // Only the security database: nothing attaches through the server, so the
    // login password is not needed (its backup uses PasswordBDSeguridad).
    datos.SoloBdSeguridad = opciones.soloSeguridad;
    if (!datos.SoloBdSeguridad) {
        const auto contrasena = ObtenerContrasena("QUILLMAST_PASSWORD", "Contraseña de SYSDBA: ");
        if (!contrasena)
            return ErrorDeUso("Falta la contraseña de SYSDBA: defina la variable de entorno QUILLMAST_PASSWORD o "
                              "ejecute el programa en una terminal.");
        datos.PassFBActual = Desde(*contrasena);
    }

    Interrupcion::Instalar();

    TvnxFirebirdProcMigracion proc;
    proc.SetPasswordBDSeguridad(PasswordBDSeguridadConfigurado(proc.PasswordBDSeguridad()));

    SalidaConsola consola(stdout, stderr, ::isatty(STDERR_FILENO) == 1);
    TvnxMemTable tabla;
    DefinirTablaEmpresas(tabla);
    TvnxConversionRun corrida(proc, consola, tabla, datos);

    consola.AlCancelar = [&] {
        // Outside a run Ctrl+C ends the program, as Cancel closes the idle window.
        if (!corrida.Cancelar())
            std::exit(kInterrumpida);
    };
    consola.AlInterrumpir = [&] {
        proc.TerminarEjecuciónGbak();
        consola.Log(QStringLiteral("Se interrumpió el proceso de conversión."));
        std::exit(kInterrumpida);
    };

    // A conversion an earlier run left in the middle is finished or undone
    // first: until then the list could miss a database.
    corrida.RecuperarConversionesInterrumpidas();
    // The company list reads Config through the server; a run of only the
    // security database neither needs it nor may depend on the server.
    if (!datos.SoloBdSeguridad && !corrida.CargarEmpresas())
        return kInterrumpida;

    if (opciones.modo == Modo::Listar) {
        for (tabla.First(); !tabla.Eof(); tabla.Next())
            consola.Linea(tabla.FieldByName(QStringLiteral("NOMBRE_CORTO"))->AsString());
        return kTerminadaSinErrores;
    }

    if (opciones.empresasIndicadas) {
        QStringList pedidas;
        for (const std::string& nombre : opciones.empresas)
            pedidas << Desde(nombre);
        const QStringList faltantes = SeleccionarEmpresas(tabla, pedidas);
        if (!faltantes.isEmpty())
            return ErrorDeUso("La empresa '" + faltantes.first().toStdString() +
                              "' no está en la lista de empresas por convertir (use --listar).");
    }

    if (opciones.modo == Modo::Verificar) {
        if (corrida.EjecutarVerificacion() != TvnxResultadoConversion::Terminada)
            return kInterrumpida;
        // A selected company without its file could not be converted.
        return corrida.Faltantes() == 0 ? kTerminadaSinErrores : kTerminadaConErrores;
    }

    Interrupcion::EnConversion(true);
    const TvnxResultadoConversion resultado = corrida.EjecutarConversion();
    Interrupcion::EnConversion(false);
    if (resultado != TvnxResultadoConversion::Terminada)
        return kInterrumpida;
    return corrida.Fallidas() == 0 ? kTerminadaSinErrores : kTerminadaConErrores;
}
