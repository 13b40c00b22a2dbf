/*
 * Turns the migration's space estimate and the platform's free-space figure, both unsigned, into
 * signed 64-bit byte counts. It also gives the space rule in Spanish for the help texts.
 */
#include "EspacioConversion.h"

#include "FirebirdProcMigracion.h"
#include "Platform.h"

#include <QFileInfo>
#include <limits>

namespace {

std::int64_t Acotado(std::uint64_t AValor)
{
    constexpr auto maximo = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    // Values above the signed maximum become that maximum, so a huge unsigned figure never turns
    // negative.
    return static_cast<std::int64_t>(AValor > maximo ? maximo : AValor);
}

} // namespace

std::int64_t EspacioNecesarioConversion(std::int64_t ATamanoBD)
{
    return Acotado(TvnxFirebirdProcMigracion::EspacioNecesarioConversion(ATamanoBD));
}

std::optional<std::int64_t> EspacioLibre(const QString& ARuta)
{
    // The free-space query takes a folder; a file is asked through its own.
    const QFileInfo ruta(ARuta);
    const auto libre = qm::platform::freeSpace((ruta.isFile() ? ruta.absolutePath() : ARuta).toStdString());
    // A path that does not exist gives nothing, even when the free-space query answered.
    if (!libre || !ruta.exists())
        return std::nullopt;
    return Acotado(*libre);
}

QString ReglaEspacioConversion()
{
    return QStringLiteral("el espacio libre de la carpeta de datos debe ser al menos el doble del tamaño de la "
                          "base de datos seleccionada más grande más una décima parte y 16 MB (su respaldo más su "
                          "archivo nuevo)");
}
