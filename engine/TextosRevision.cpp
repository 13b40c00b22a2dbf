/*
 * Builds the Spanish texts of the checks made before a conversion: labels naming each check, and
 * reasons that begin in lower case and end with a period. Every path goes through Nativa first, so
 * it is shown with the platform's own separators. The functions keep no state; NoComprobado stands
 * in for a check that was skipped because an earlier one needs correcting.
 */
#include "TextosRevision.h"

#include <QDir>

namespace {

// QDir::toNativeSeparators turns '/' into '\' on Windows and leaves the path as it is elsewhere,
// so "C:/datos" is shown as "C:\datos".
QString Nativa(const QString& ARuta) { return QDir::toNativeSeparators(ARuta); }

} // namespace

QString TvnxTextosRevision::ConversionEnCurso(const QString& ARutaDirDatos)
{
    return QStringLiteral("Ninguna otra conversión en curso en %1").arg(Nativa(ARutaDirDatos));
}

QString TvnxTextosRevision::Herramientas(int AVersionMayor, const QString& ACarpeta)
{
    // The first arg fills %1 with the version number; the second then takes the lowest marker
    // left, %2, for the folder. For example (5, "C:/fb5") on Windows gives "Herramientas de
    // Firebird 5.0 (gbak, gstat, isql) en C:\fb5".
    return QStringLiteral("Herramientas de Firebird %1.0 (gbak, gstat, isql) en %2").arg(AVersionMayor).arg(Nativa(ACarpeta));
}

QString TvnxTextosRevision::TrabajadoresRestauracion(const QString& ARutaConfiguracion)
{
    return QStringLiteral("Procesos por restauración de Firebird 5.0 (MaxParallelWorkers en %1)")
        .arg(Nativa(ARutaConfiguracion));
}

QString TvnxTextosRevision::BdSeguridad(const QString& ARuta)
{
    return QStringLiteral("Base de datos de seguridad %1").arg(Nativa(ARuta));
}

QString TvnxTextosRevision::EscrituraDatos(const QString& ARutaDirDatos)
{
    return QStringLiteral("Escritura en la carpeta de datos %1").arg(Nativa(ARutaDirDatos));
}

QString TvnxTextosRevision::EscrituraBitacoras(const QString& ACarpetaLog)
{
    return QStringLiteral("Escritura en la carpeta de bitácoras %1").arg(Nativa(ACarpetaLog));
}

QString TvnxTextosRevision::Espacio(const QString& ARutaDirDatos)
{
    return QStringLiteral("Espacio libre en la carpeta de datos %1").arg(Nativa(ARutaDirDatos));
}

QString TvnxTextosRevision::EscrituraServidor(const QString& ACarpetaRespaldos)
{
    return QStringLiteral("Escritura del servidor de Firebird en la carpeta de respaldos %1").arg(Nativa(ACarpetaRespaldos));
}

QString TvnxTextosRevision::UsuariosConectados(bool AConSeguridad)
{
    // The label names the security database as well only when AConSeguridad asks for it to be
    // checked along with the attachments.
    return AConSeguridad ? QStringLiteral("Usuarios conectados y base de datos de seguridad")
                         : QStringLiteral("Usuarios conectados");
}

QString TvnxTextosRevision::CarpetaNoExiste(const QString& ACarpeta)
{
    return QStringLiteral("no existe la carpeta %1.").arg(Nativa(ACarpeta));
}

QString TvnxTextosRevision::FaltaHerramienta(const QString& ARuta)
{
    return QStringLiteral("falta la herramienta %1.").arg(Nativa(ARuta));
}

QString TvnxTextosRevision::HerramientaSinVersion(const QString& ARuta)
{
    return QStringLiteral("la herramienta %1 no indicó su versión de Firebird.").arg(Nativa(ARuta));
}

QString TvnxTextosRevision::HerramientaDeOtraVersion(const QString& ARuta, const QString& AVersion, int AVersionMayor)
{
    // The first pass fills %1 with the path and %2 with the reported version; the integer then
    // fills %3. For example ("/opt/fb/bin/gbak", "3.0.10", 5) ends "es de Firebird 3.0.10; se
    // esperaba Firebird 5.".
    return QStringLiteral("la herramienta %1 es de Firebird %2; se esperaba Firebird %3.")
        .arg(Nativa(ARuta), AVersion)
        .arg(AVersionMayor);
}

QString TvnxTextosRevision::NoEsCarpeta(const QString& ACarpeta)
{
    return QStringLiteral("%1 no es una carpeta.").arg(Nativa(ACarpeta));
}

QString TvnxTextosRevision::SinPermisoEscritura(const QString& ACarpeta)
{
    return QStringLiteral("no se pueden crear archivos en %1.").arg(Nativa(ACarpeta));
}

QString TvnxTextosRevision::EspacioNoConsultado(const QString& ARutaDirDatos)
{
    return QStringLiteral("no se pudo consultar el espacio libre de %1.").arg(Nativa(ARutaDirDatos));
}

QString TvnxTextosRevision::EspacioInsuficiente(const QString& ALibre, const QString& ANecesario,
                                                const QString& ARutaMayor)
{
    // Both sizes arrive as already formatted text. ARutaMayor is the largest database, the one the
    // needed space is reckoned for.
    return QStringLiteral("hay %1 libres y se necesitan %2 (para %3, la base de datos más "
                          "grande).")
        .arg(ALibre, ANecesario, Nativa(ARutaMayor));
}

QString TvnxTextosRevision::SinBaseParaRespaldar()
{
    return QStringLiteral("no hay una base de datos que el servidor pueda respaldar para comprobarlo.");
}

QString TvnxTextosRevision::CarpetaRespaldosNoPreparable(const QString& ACarpeta)
{
    return QStringLiteral("%1 no se puede preparar para el servidor: debe ser una carpeta (no un enlace) "
                          "de la cuenta del servidor o de este programa.")
        .arg(Nativa(ACarpeta));
}

QString TvnxTextosRevision::ServidorNoEscribe(const QString& ACarpeta, const QString& ARutaConfig)
{
    // Two paths are named here: the backup folder the server failed to write in, and the
    // configuration path whose owner must be the server's account.
    return QStringLiteral("el servidor de Firebird no pudo escribir un respaldo en %1. El servidor escribe "
                          "los respaldos con su propia cuenta, que debe ser la dueña de %2.")
        .arg(Nativa(ACarpeta), Nativa(ARutaConfig));
}

QString TvnxTextosRevision::NoComprobado()
{
    return QStringLiteral("no se comprobó: antes corrija lo indicado arriba.");
}
