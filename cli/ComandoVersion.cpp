/*
 * Prints the program's version, then one line each for the Firebird 3 and Firebird 5 tool folders:
 * the version gbak reports, or that the tools were not found.
 */
#include "ComandoVersion.h"

#include "FirebirdProc.h"
#include "Platform.h"
#include "ToolCommand.h"
#include "VerificacionPrevia.h"

#include <QFileInfo>
#include <cstdio>
#include <utility>

namespace qm::cli {

int ComandoVersion::Ejecutar()
{
    std::printf("quillmast-cli %s\n", QUILLMAST_VERSION);
    for (const auto& [carpeta, nombre] : {std::pair{TvnxFirebirdProc::CarpetaFirebird3(), "Firebird3"},
                                          std::pair{TvnxFirebirdProc::CarpetaFirebird5(), "Firebird5"}}) {
        const QString gbak = qm::engine::RutaHerramienta(carpeta, QStringLiteral("gbak"));
        // gbak is run only when its file exists; an empty version, for either reason, prints the
        // line saying the tools are missing.
        const QString version = QFileInfo(gbak).isFile() ? TvnxVerificacionPrevia::VersionHerramienta(gbak) : QString();
        const std::string linea = std::string(nombre) + ": " +
                                  (version.isEmpty() ? "no se encontraron las herramientas" : "Firebird " + version.toStdString());
        std::puts(qm::platform::utf8ToConsole(linea).c_str());
    }
    return CodigoSalida::Correcta;
}

} // namespace qm::cli
