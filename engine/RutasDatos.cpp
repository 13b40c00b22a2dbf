/*
 * Builds every path inside one data folder by appending fixed folder and file names to the stored
 * folder, which already ends with the platform's separator. RutasMigracion and RutasBdSeguridad
 * return all the paths of one migration at once. NombreRelativo and ResolverNombreRelativo convert
 * between those paths and the '/'-separated names a journal records. ParteNoSegura checks the disk
 * one part at a time for a link or a non-folder on the way. The free functions at the end guard
 * the one company name whose backup would take the security database's backup file.
 */
#include "RutasDatos.h"

#include "FirebirdProc.h"
#include "Platform.h"

#include <QDir>

namespace {

// Taken from the platform on each call, so it is '\\' on Windows and '/' elsewhere; every join
// below adds no separator after FCarpeta and relies on FCarpeta already ending with this one.
QString Sep() { return QString(QChar(qm::platform::pathSeparator())); }

const QString System = QStringLiteral("System");
const QString Respaldos = QStringLiteral("Respaldos");
const QString Archivo = QStringLiteral("ArchivarBDAnterior");
const QString Trabajo = QStringLiteral("TrabajoConversion");

} // namespace

// Stored as given: a folder without its trailing separator would glue it onto the first name, so
// callers pass it through CarpetaDatos first.
TvnxRutasDatos::TvnxRutasDatos(QString ARutaDirDatos) : FCarpeta(std::move(ARutaDirDatos)) {}

QString TvnxRutasDatos::CarpetaDatos(const QString& ARuta)
{
    // Converting before the check means "C:/Datos" on Windows becomes "C:\\Datos\\" with one
    // trailing separator, and a folder that already ends with one gets no second.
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
    // carpetaBD keeps the trailing separator to build RutaBD, while chopped(1) below drops
    // FCarpeta's last character, its separator, so CarpetaBD has none in either case.
    const QString carpetaBD = AEsConfig ? FCarpeta + System + Sep() : FCarpeta;
    Migracion r;
    r.CarpetaBD = AEsConfig ? FCarpeta + System : FCarpeta.chopped(1);
    r.RutaBD = carpetaBD + ANombreBD + QStringLiteral(".fdb");
    r.CarpetaTrabajo = AEsConfig ? CarpetaTrabajoConversionConfig() : CarpetaTrabajoConversion();
    // Config's copy goes into the System subfolder of the staging folder, so it can never share a
    // name with a company that is also called Config.
    r.RutaNueva = r.CarpetaTrabajo + Sep() + ANombreBD + QStringLiteral(".fdb");
    r.RutaDiario = r.CarpetaTrabajo + Sep() + ANombreBD + ExtensionDiario();
    r.CarpetaRespaldos = FCarpeta + Respaldos;
    r.CarpetaRespaldosBD = AEsConfig ? r.CarpetaRespaldos + Sep() + System : r.CarpetaRespaldos;
    // For company "ACME" this gives Respaldos/ACME_MIGRACION.fbk and for Config
    // Respaldos/System/Config_MIGRACION.fbk; a company named security3 would get exactly the
    // security database's backup path, which is what NombreChocaConArchivosDeConversion refuses.
    r.RutaRespaldo = r.CarpetaRespaldosBD + Sep() + ANombreBD + QStringLiteral("_MIGRACION.fbk");
    r.CarpetaArchivo = FCarpeta + Archivo;
    r.CarpetaArchivoBD = AEsConfig ? r.CarpetaArchivo + Sep() + System : r.CarpetaArchivo;
    r.RutaArchivada = r.CarpetaArchivoBD + Sep() + ANombreBD + QStringLiteral(".fdb");
    // The leame file sits in CarpetaArchivo itself, never in its System subfolder, so Config and
    // the companies share a single one.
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

QString TvnxRutasDatos::CarpetaTrabajoConversionConfig() const { return CarpetaTrabajoConversion() + Sep() + System; }

QString TvnxRutasDatos::IdentificadorCarpeta() const
{
    return CarpetaTrabajoConversion() + Sep() + QStringLiteral("carpeta.id");
}

QString TvnxRutasDatos::NombreRelativo(const QString& ARuta) const
{
    // The comparison is case-sensitive, and a path outside the folder only has its separators
    // changed; with FCarpeta "C:\\Datos\\", "C:\\Datos\\Respaldos\\ACME_MIGRACION.fbk" becomes
    // "Respaldos/ACME_MIGRACION.fbk".
    QString nombre = ARuta.startsWith(FCarpeta) ? ARuta.mid(FCarpeta.size()) : ARuta;
    return nombre.replace(Sep(), QStringLiteral("/"));
}

QString TvnxRutasDatos::ResolverNombreRelativo(const QString& ANombre, QString* AMotivo) const
{
    // Writes the reason only when the caller passed a pointer, and always returns an empty string,
    // so callers only need to test isEmpty.
    const auto rechazar = [&](const QString& AMotivoRechazo) {
        if (AMotivo)
            *AMotivo = AMotivoRechazo;
        return QString();
    };
    if (ANombre.isEmpty())
        return rechazar(QStringLiteral("un nombre vacío"));
    // A leading '/' is absolute on Unix, and any ':' catches Windows drive forms such as "C:x", so
    // an absolute name from either system is refused.
    if (ANombre.startsWith(QLatin1Char('/')) || ANombre.contains(QLatin1Char(':')))
        return rechazar(QStringLiteral("la ruta absoluta '%1'").arg(ANombre));
    // A backslash would act as a separator on Windows, letting ".." hide inside one part that the
    // check on '/' parts below never sees.
    if (ANombre.contains(QLatin1Char('\\')))
        return rechazar(QStringLiteral("el nombre '%1', con una barra invertida").arg(ANombre));
    const QStringList partes = ANombre.split(QLatin1Char('/'));
    // "a//b", "./x" and "x/../y" are all refused here; "Respaldos/ACME_MIGRACION.fbk" passes and
    // is joined onto FCarpeta with the native separator.
    for (const QString& parte : partes)
        if (parte.isEmpty() || parte == QLatin1String(".") || parte == QLatin1String(".."))
            return rechazar(QStringLiteral("el nombre '%1', que sale de la carpeta de datos").arg(ANombre));
    return FCarpeta + partes.join(Sep());
}

QString TvnxRutasDatos::ParteNoSegura(const QString& ARuta) const
{
    if (!ARuta.startsWith(FCarpeta))
        return ARuta;
    const QStringList partes = ARuta.mid(FCarpeta.size()).split(Sep());
    // The walk starts from the data folder without its separator, so that each step adds one
    // separator and one part; the data folder itself is never inspected.
    QString ruta = FCarpeta.chopped(1);
    for (qsizetype i = 0; i < partes.size(); ++i) {
        ruta += Sep() + partes[i];
        const auto tipo = qm::platform::inspectEntry(ruta.toStdString()).kind;
        // A missing part means nothing further down exists either, so there is nothing that could
        // be a link.
        if (tipo == qm::platform::EntryKind::Missing)
            return {};
        // With "Respaldos" a junction, "D\\Respaldos\\x.fbk" returns "D\\Respaldos"; a file in the
        // middle of the path is reported the same way, but a last part that is a plain file is
        // accepted.
        if (tipo == qm::platform::EntryKind::Link ||
            (i + 1 < partes.size() && tipo != qm::platform::EntryKind::Folder))
            return ruta;
    }
    return {};
}

QString TvnxRutasDatos::BloqueoConversion() const
{
    return CarpetaTrabajoConversion() + Sep() + QStringLiteral("conversion.lck");
}

QString TvnxRutasDatos::BloqueoCarpetaTrabajo(const QString& ACarpetaTrabajo)
{
    return CarpetaDatos(ACarpetaTrabajo) + QStringLiteral("conversion.lck");
}

QString TvnxRutasDatos::CopiaAnterior(const QString& ARuta, int AIntento)
{
    // When there is no separator, lastIndexOf gives -1, so corte is 0 and the whole of ARuta is
    // taken as the name.
    const qsizetype corte = ARuta.lastIndexOf(Sep()) + 1;
    const QString nombre = ARuta.mid(corte);
    // The test is punto > 0 rather than >= 0, so a name that starts with its only dot, such as
    // ".diario", keeps it in the base and gets no extension.
    const qsizetype punto = nombre.lastIndexOf(QLatin1Char('.'));
    const QString base = punto > 0 ? nombre.left(punto) : nombre;
    const QString extension = punto > 0 ? nombre.mid(punto) : QString();
    const QString intento = AIntento > 1 ? QStringLiteral("_%1").arg(AIntento) : QString();
    // "D\\Respaldos\\ACME_MIGRACION.fbk" with AIntento 2 becomes
    // "D\\Respaldos\\ACME_MIGRACION_anterior_" + the timestamp + "_2.fbk".
    return ARuta.left(corte) + base + QStringLiteral("_anterior_") + MarcaTiempoLog() + intento + extension;
}

bool NombreChocaConArchivosDeConversion(const QString& ANombreBD)
{
    // The comparison ignores case, because on a Windows file system "Security3" would name the
    // same backup file.
    return ANombreBD.compare(QStringLiteral("security3"), Qt::CaseInsensitive) == 0;
}

QString MensajeNombreChocaConArchivosDeConversion(const QString& ANombreBD)
{
    return QStringLiteral("La empresa %1 no se puede convertir: su respaldo se llamaría igual que el de la base de "
                          "datos de seguridad ('Respaldos%2security3_MIGRACION.fbk') y lo reemplazaría. Cambie el "
                          "nombre corto de la empresa antes de convertirla.")
        .arg(ANombreBD, Sep());
}
