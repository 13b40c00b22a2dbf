/*
 * Implements the migration file helpers on std::filesystem, with paths built by RutaNativa.
 * GetTamanoBD folds every failure into a return value, CrearLeame serialises its check-and-write
 * behind one process-wide mutex, and AsegurarCarpetaRespaldos only chooses between two
 * qm::platform folder calls.
 */
#include "ArchivosMigracion.h"

#include "Exception.h"
#include "Platform.h"

#include <filesystem>
#include <fstream>
#include <mutex>

namespace {

// On Windows the wide form keeps non-ASCII characters of the path; elsewhere the path is built
// from UTF-8 bytes.
std::filesystem::path RutaNativa(const QString& ARuta)
{
#ifdef _WIN32
    return std::filesystem::path(ARuta.toStdWString());
#else
    return std::filesystem::path(ARuta.toStdString());
#endif
}

} // namespace

std::int64_t GetTamanoBD(const QString& ARutaBD)
{
    try {
        std::error_code error;
        const auto ruta = RutaNativa(ARutaBD);
        const auto estado = std::filesystem::status(ruta, error);
        // Checked before the error code so that a missing file gives -1 even if status also
        // reports an error; other errors give 0, as does any exception.
        if (estado.type() == std::filesystem::file_type::not_found)
            return -1;
        if (error)
            return 0;
        const auto tamano = std::filesystem::file_size(ruta, error);
        return error ? 0 : static_cast<std::int64_t>(tamano);
    } catch (...) {
        return 0;
    }
}

void CrearLeame(const QString& ARuta)
{
    // Companies converted at the same time write it once between them.
    static std::mutex mutex;
    const std::lock_guard<std::mutex> bloqueo(mutex);
    const auto ruta = RutaNativa(ARuta);
    std::error_code error;
    // symlink_status does not follow links, so a link of that name, even a dangling one, also
    // counts as existing and nothing is written.
    if (std::filesystem::exists(std::filesystem::symlink_status(ruta, error)))
        return;
    static const char* const lineas[] = {
        "Las bases de datos contenidas en esta carpeta son una copia de las bases de datos",
        "que se tenían originalmente en su directorio de datos antes de ejecutar el proceso",
        "de migración a Firebird 5.0.",
        "En caso de que se desee revertir el proceso de conversión se pueden tomar estas bases",
        "de datos y copiarlas al directorio de datos (Ejemplo: c:\\Velantix datos). Al hacer esto se",
        "podrá volver a usar su versión previa de Velantix.",
    };
    std::string texto;
    for (const char* linea : lineas)
        texto += qm::platform::utf8ToAnsi(linea) + "\r\n";
    std::ofstream archivo(ruta, std::ios::binary | std::ios::trunc);
    archivo.write(texto.data(), static_cast<std::streamsize>(texto.size()));
    archivo.close();
    // Checked after close so that an open, write or close failure all raise.
    if (!archivo)
        throw qm::Exception("No se pudo escribir el archivo " + ARuta.toStdString() + ".");
}

bool AsegurarCarpetaRespaldos(const QString& ACarpeta, const QString& ARutaConfig)
{
    std::error_code error;
    // symlink_status is not followed, so a symbolic link named like Config does not count as the
    // Config database.
    if (!std::filesystem::is_regular_file(std::filesystem::symlink_status(RutaNativa(ARutaConfig), error)))
        return qm::platform::createPrivateFolder(ACarpeta.toStdString());
    return qm::platform::createFolderForOwnerOf(ACarpeta.toStdString(), ARutaConfig.toStdString());
}
