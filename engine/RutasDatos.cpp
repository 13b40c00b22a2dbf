#include "RutasDatos.h"

#include "Platform.h"

#include <QDir>

namespace {

QString Sep() { return QString(QChar(qm::platform::pathSeparator())); }

const QString System = QStringLiteral("System");
const QString Respaldos = QStringLiteral("Respaldos");
const QString Archivo = QStringLiteral("ArchivarBDAnterior");

} // namespace

TvnxRutasDatos::TvnxRutasDatos(QString ARutaDirDatos) : FCarpeta(std::move(ARutaDirDatos)) {}

QString TvnxRutasDatos::CarpetaDatos(const QString& ARuta)
{
    QString ruta = QDir::toNativeSeparators(ARuta);
    if (!ruta.endsWith(Sep()))
        ruta += Sep();
    return ruta;
}

QString TvnxRutasDatos::Config() const { return FCarpeta + System + Sep() + QStringLiteral("Config.fdb"); }

QString TvnxRutasDatos::ConfigArchivada() const
{
    return FCarpeta + Archivo + Sep() + System + Sep() + QStringLiteral("Config.fdb");
}

QString TvnxRutasDatos::Empresa(const QString& ANombre) const { return FCarpeta + ANombre + QStringLiteral(".fdb"); }

TvnxRutasDatos::Migracion TvnxRutasDatos::RutasMigracion(const QString& ANombreBD, bool AEsConfig) const
{
    const QString carpetaBD = AEsConfig ? FCarpeta + System + Sep() : FCarpeta;
    Migracion r;
    r.RutaBD = carpetaBD + ANombreBD + QStringLiteral(".fdb");
    r.RutaNueva = carpetaBD + ANombreBD + QStringLiteral("_ODSNuevo.fdb");
    r.CarpetaRespaldos = FCarpeta + Respaldos;
    r.CarpetaRespaldosBD = AEsConfig ? r.CarpetaRespaldos + Sep() + System : r.CarpetaRespaldos;
    r.RutaRespaldo = r.CarpetaRespaldosBD + Sep() + ANombreBD + QStringLiteral("_MIGRACION.fbk");
    r.CarpetaArchivo = FCarpeta + Archivo;
    r.CarpetaArchivoBD = AEsConfig ? r.CarpetaArchivo + Sep() + System : r.CarpetaArchivo;
    r.RutaArchivada = r.CarpetaArchivoBD + Sep() + ANombreBD + QStringLiteral(".fdb");
    r.RutaLeame = r.CarpetaArchivo + Sep() + QStringLiteral("leame.txt");
    return r;
}

TvnxRutasDatos::Seguridad TvnxRutasDatos::RutasBdSeguridad() const
{
    Seguridad r;
    r.CarpetaRespaldos = FCarpeta + Respaldos;
    r.RutaRespaldo = r.CarpetaRespaldos + Sep() + QStringLiteral("security3_MIGRACION.fbk");
    r.CarpetaSalida = FCarpeta + QStringLiteral("BdSeguridad5");
    r.RutaNueva = r.CarpetaSalida + Sep() + QStringLiteral("security5.fdb");
    return r;
}
