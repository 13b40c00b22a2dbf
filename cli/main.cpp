// quillmast-cli: the conversion of a data folder from a script or a remote
// shell, on the same run as the conversion window, after the same login
// checks as the login window. Each mode is a command of its own (ComandoCli).
#include "CarpetaTrabajo.h"
#include "ComandoCli.h"
#include "OpcionesCli.h"
#include "Platform.h"

#include <QDir>
#include <QFileInfo>
#include <cstdio>

namespace {

using namespace qm::cli;

QString Desde(const std::string& ATexto) { return QString::fromUtf8(ATexto.c_str()); }

// The folder of this program: argv[0]'s, looked up in PATH when it has no folder.
QString CarpetaDelPrograma(const char* AArgv0)
{
    QString programa = QString::fromLocal8Bit(AArgv0);
    if (!programa.contains(QLatin1Char('/')) && !programa.contains(QLatin1Char('\\')))
        programa = QString::fromStdString(qm::platform::findInPath(programa.toStdString()));
    return QFileInfo(programa).absolutePath();
}

} // namespace

int main(int argc, char** argv)
{
    // Paths and company names with "ñ" or accents arrive and show as UTF-8.
    qm::platform::useUtf8Console();
    OpcionesCli opciones;
    try {
        opciones = AnalizarArgumentos(qm::platform::programArguments(argc, argv));
    } catch (const ErrorUso& error) {
        return ComandoCli::ErrorDeUso(QString::fromUtf8(error.what()));
    }
    if (opciones.modo == qm::cli::Modo::Ayuda) {
        std::fputs(qm::platform::utf8ToConsole(TextoUso()).c_str(), stdout);
        return CodigoSalida::Correcta;
    }
    // The working folder before any engine exists: each takes the current folder as its own.
    const QString trabajo = TvnxCarpetaTrabajo::Elegir(Desde(opciones.carpetaTrabajo), QDir::currentPath(),
                                                       CarpetaDelPrograma(argc > 0 ? argv[0] : ""));
    if (!TvnxCarpetaTrabajo::Establecer(trabajo))
        return ComandoCli::ErrorDeUso(QStringLiteral("La carpeta de trabajo '%1' no existe.").arg(trabajo));
    return ComandoCli::Crear(opciones)->Ejecutar();
}
