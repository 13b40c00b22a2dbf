#include "RutasDatos.h"

#include "FirebirdProc.h"
#include "Platform.h"

#include <QDir>

namespace {

QString Sep() { return QString(QChar(qm::platform::pathSeparator())); }

const QString System = QStringLiteral("System");
const QString Respaldos = QStringLiteral("Respaldos");
const QString Archivo = QStringLiteral("ArchivarBDAnterior");
const QString Trabajo = QStringLiteral("TrabajoConversion");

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
    r.CarpetaBD = AEsConfig ? FCarpeta + System : FCarpeta.chopped(1);
    r.RutaBD = carpetaBD + ANombreBD + QStringLiteral(".fdb");
    r.CarpetaTrabajo = AEsConfig ? CarpetaTrabajoConversion() + Sep() + System : CarpetaTrabajoConversion();
    r.RutaNueva = r.CarpetaTrabajo + Sep() + ANombreBD + QStringLiteral(".fdb");
    r.RutaDiario = r.CarpetaTrabajo + Sep() + ANombreBD + ExtensionDiario();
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
    // In the staging folder a company's new file is "<name>.fdb": this one
    // gets a name no company file has.
    r.RutaRestaurada = CarpetaTrabajoConversion() + Sep() + QStringLiteral("security5.fdb.nueva");
    return r;
}

QString TvnxRutasDatos::CarpetaTrabajoConversion() const { return FCarpeta + Trabajo; }

QString TvnxRutasDatos::BloqueoConversion() const
{
    return CarpetaTrabajoConversion() + Sep() + QStringLiteral("conversion.lck");
}

QString TvnxRutasDatos::BloqueoCarpetaTrabajo(const QString& ACarpetaTrabajo)
{
    return CarpetaDatos(ACarpetaTrabajo) + QStringLiteral("conversion.lck");
}

QString TvnxRutasDatos::CopiaAnterior(const QString& ARuta)
{
    const qsizetype corte = ARuta.lastIndexOf(Sep()) + 1;
    const QString nombre = ARuta.mid(corte);
    const qsizetype punto = nombre.lastIndexOf(QLatin1Char('.'));
    const QString base = punto > 0 ? nombre.left(punto) : nombre;
    const QString extension = punto > 0 ? nombre.mid(punto) : QString();
    return ARuta.left(corte) + base + QStringLiteral("_anterior_") + MarcaTiempoLog() + extension;
}

bool NombreChocaConArchivosDeConversion(const QString& ANombreBD)
{
    return ANombreBD.compare(QStringLiteral("security3"), Qt::CaseInsensitive) == 0;
}

QString MensajeNombreChocaConArchivosDeConversion(const QString& ANombreBD)
{
    return QStringLiteral("La empresa %1 no se puede convertir: su respaldo se llamaría igual que el de la base de "
                          "datos de seguridad ('Respaldos%2security3_MIGRACION.fbk') y lo reemplazaría. Cambie el "
                          "nombre corto de la empresa antes de convertirla.")
        .arg(ANombreBD, Sep());
}
