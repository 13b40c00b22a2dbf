#include "TextosRevision.h"

#include <QDir>

namespace {

QString Nativa(const QString& ARuta) { return QDir::toNativeSeparators(ARuta); }

} // namespace

QString TvnxTextosRevision::ConversionEnCurso(const QString& ARutaDirDatos)
{
    return QStringLiteral("Ninguna otra conversión en curso en %1").arg(Nativa(ARutaDirDatos));
}

QString TvnxTextosRevision::Herramientas(int AVersionMayor, const QString& ACarpeta)
{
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
    return AConSeguridad ? QStringLiteral("Usuarios conectados y base de datos de seguridad")
                         : QStringLiteral("Usuarios conectados");
}
