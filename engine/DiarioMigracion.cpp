/*
 * Writes, reads, removes and sets aside a conversion journal: a text file of key=value lines that
 * names one database's original, archived, new and backup files and the phase its conversion
 * reached. Escribir stores the paths relative to the data folder and puts the text in place
 * through a temporary file. Leer accepts a journal only when it is complete, belongs to this
 * folder and names exactly the files the folder's layout gives that database. The paths it returns
 * are rebuilt from the layout, not taken from the file.
 */
#include "DiarioMigracion.h"

#include "Exception.h"
#include "FirebirdProc.h"
#include "NombreEmpresa.h"
#include "Platform.h"
#include "RutasDatos.h"
#include "ToolCommand.h"

#include <QFileInfo>
#include <QStringList>

namespace {

// Leer refuses any journal whose first line is neither this header nor the earlier one.
const char* const kCabecera = "diario de conversion 2";
// Written by earlier versions: absolute paths, no identifier.
const char* const kCabeceraAnterior = "diario de conversion 1";

// The folder holding a journal; it is flushed after a removal or rename so the change to its
// entries reaches the disk.
QString Carpeta(const QString& ARuta) { return QFileInfo(ARuta).absolutePath(); }

// These two spellings are the only phases Leer accepts. The same text also ends the names of the
// failure points Escribir passes.
QString TextoFase(TvnxDiarioMigracion::TFase AFase)
{
    return AFase == TvnxDiarioMigracion::TFase::Intercambio ? QStringLiteral("intercambio")
                                                            : QStringLiteral("preparacion");
}

// Removes a file entry without following it; true when nothing is left.
bool QuitarEntrada(const QString& ARuta) { return qm::platform::removeTree(ARuta.toStdString()); }

} // namespace

void TvnxDiarioMigracion::Escribir(const QString& ARuta, const TvnxRutasDatos& ARutas, const QString& AIdCarpeta) const
{
    // The order is fixed, but Leer looks lines up by key. Paths go through NombreRelativo and the
    // size is written in decimal, for example tamano=1048576.
    const QStringList lineas{QString::fromLatin1(kCabecera),
                             QStringLiteral("carpeta=") + AIdCarpeta,
                             QStringLiteral("nombre=") + Nombre,
                             QStringLiteral("config=") + (EsConfig ? QStringLiteral("S") : QStringLiteral("N")),
                             QStringLiteral("original=") + ARutas.NombreRelativo(Original),
                             QStringLiteral("tamano=") + QString::number(Tamano),
                             QStringLiteral("archivada=") + ARutas.NombreRelativo(Archivada),
                             QStringLiteral("nueva=") + ARutas.NombreRelativo(Nueva),
                             QStringLiteral("respaldo=") + ARutas.NombreRelativo(Respaldo),
                             QStringLiteral("fase=") + TextoFase(Fase)};
    // Every line, the last one included, ends with a newline, and the text is encoded as UTF-8.
    const std::string texto = (lineas.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8().toStdString();
    const QString temporal = Temporal(ARuta);
    const std::string punto = TextoFase(Fase).toStdString();
    // A version an interrupted write left is this run's own: the staging
    // folder is trusted.
    bool escrito = QuitarEntrada(temporal);
    // The full text is written only when clearing the old temporary succeeded. When this failure
    // point is armed, only the first half of the text goes into the temporary before the point is
    // reached, so a torn temporary can sit beside an untouched journal.
    if (const std::string aMedias = "journal-half:" + punto; escrito && qm::engine::EsPuntoDeFalla(aMedias.c_str())) {
        qm::platform::writeNewFile(temporal.toStdString(), texto.substr(0, texto.size() / 2), true);
        qm::engine::PuntoDeFalla(aMedias.c_str());
    }
    escrito = escrito && qm::platform::writeNewFile(temporal.toStdString(), texto, true);
    qm::engine::PuntoDeFalla(("journal-written:" + punto).c_str());
    // Only replaceFile turns the temporary into the journal. On either failure the temporary is
    // removed and an exception names the journal.
    if (!escrito || !qm::platform::replaceFile(temporal.toStdString(), ARuta.toStdString())) {
        QuitarEntrada(temporal);
        throw qm::Exception("No se pudo escribir el diario de conversión " + ARuta.toStdString() + ".");
    }
    qm::engine::PuntoDeFalla(("journal-committed:" + punto).c_str());
}

TvnxLecturaDiario TvnxDiarioMigracion::Leer(const QString& ARuta, const TvnxRutasDatos& ARutas,
                                                        const QString& AIdCarpeta)
{
    TvnxLecturaDiario lectura;
    const auto rechazar = [&lectura](const QString& AProblema) {
        lectura.Problema = AProblema;
        return lectura;
    };
    // At most 64 KiB is read. A file readOwnFile does not return is refused before its content is
    // looked at.
    const auto bytes = qm::platform::readOwnFile(ARuta.toStdString(), 64 * 1024);
    if (!bytes)
        return rechazar(QStringLiteral("no es un archivo propio de la conversión"));
    // SkipEmptyParts drops the final newline and any blank lines, so they never count as entries.
    const QStringList lineas = QString::fromUtf8(bytes->data(), static_cast<qsizetype>(bytes->size()))
                                   .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // The earlier format has absolute paths and no carpeta line, so the folder identifier is not
    // checked for it.
    const bool anterior = !lineas.isEmpty() && lineas.first() == QLatin1String(kCabeceraAnterior);
    if (lineas.isEmpty() || (!anterior && lineas.first() != QLatin1String(kCabecera)))
        return rechazar(QStringLiteral("no es un diario de conversión completo"));
    TvnxDiarioMigracion d;
    bool tamanoLeido = false;
    QString fase, carpeta, config, original, archivada, nueva, respaldo;
    // The key is the text before the first '=' and the value is everything after it, so
    // original=a=b gives the value a=b. Unknown keys are ignored, and a repeated key keeps its
    // last value.
    for (const QString& linea : lineas.mid(1)) {
        const QString clave = linea.section(QLatin1Char('='), 0, 0);
        const QString valor = linea.section(QLatin1Char('='), 1);
        if (clave == QLatin1String("carpeta"))
            carpeta = valor;
        else if (clave == QLatin1String("nombre"))
            d.Nombre = valor;
        else if (clave == QLatin1String("config"))
            config = valor;
        else if (clave == QLatin1String("original"))
            original = valor;
        else if (clave == QLatin1String("tamano"))
            d.Tamano = valor.toLongLong(&tamanoLeido);
        else if (clave == QLatin1String("archivada"))
            archivada = valor;
        else if (clave == QLatin1String("nueva"))
            nueva = valor;
        else if (clave == QLatin1String("respaldo"))
            respaldo = valor;
        else if (clave == QLatin1String("fase"))
            fase = valor;
    }
    // The name, the three main paths, a size that parsed as a number, S or N for config, and a
    // known phase are required. A journal that lacks any of them is reported as incomplete.
    if (d.Nombre.isEmpty() || original.isEmpty() || archivada.isEmpty() || nueva.isEmpty() || !tamanoLeido ||
        (config != QLatin1String("S") && config != QLatin1String("N")) ||
        (fase != QLatin1String("preparacion") && fase != QLatin1String("intercambio")))
        return rechazar(QStringLiteral("no es un diario de conversión completo"));
    if (!anterior && carpeta != AIdCarpeta)
        return rechazar(QStringLiteral("es de otra carpeta de datos: su identificador no es el de esta"));
    d.EsConfig = config == QLatin1String("S");
    d.Fase = fase == QLatin1String("intercambio") ? TFase::Intercambio : TFase::Preparacion;
    // A Config journal must be named exactly Config, and a company's journal must carry a valid
    // short name.
    if (d.EsConfig ? d.Nombre != QLatin1String("Config") : !EsNombreCortoValido(d.Nombre))
        return rechazar(QStringLiteral("nombra la base de datos '%1', que no es un nombre válido").arg(d.Nombre));

    // Every name must be the file the layout gives this database, and no other.
    const TvnxRutasDatos::Migracion esperadas = ARutas.RutasMigracion(d.Nombre, d.EsConfig);
    const std::pair<QString, QString> nombres[] = {{original, esperadas.RutaBD},
                                                   {archivada, esperadas.RutaArchivada},
                                                   {nueva, esperadas.RutaNueva},
                                                   {respaldo, esperadas.RutaRespaldo}};
    for (const auto& [nombre, esperada] : nombres) {
        QString motivo;
        // Paths in the earlier format are compared as written. Relative names are resolved first,
        // and an empty result comes with the reason it gives.
        const QString ruta = anterior ? nombre : ARutas.ResolverNombreRelativo(nombre, &motivo);
        if (ruta.isEmpty())
            return rechazar(QStringLiteral("nombra %1").arg(motivo));
        if (ruta != esperada)
            return rechazar(anterior ? QStringLiteral("nombra '%1', que no es un archivo de esta carpeta de datos para "
                                                      "la base de datos %2")
                                           .arg(nombre, d.Nombre)
                                     : QStringLiteral("nombra '%1', que no es el archivo de la base de datos %2")
                                           .arg(nombre, d.Nombre));
    }
    // The stored paths come from the layout, so they match what was checked even where the file
    // spelled them differently.
    d.Original = esperadas.RutaBD;
    d.Archivada = esperadas.RutaArchivada;
    d.Nueva = esperadas.RutaNueva;
    d.Respaldo = esperadas.RutaRespaldo;
    lectura.Diario = d;
    return lectura;
}

bool TvnxDiarioMigracion::Eliminar(const QString& ARuta)
{
    // The temporary is cleared whatever the outcome. The result is false only when the journal
    // entry itself is still there.
    QuitarEntrada(Temporal(ARuta));
    if (!QuitarEntrada(ARuta))
        return false;
    qm::platform::flushToDisk(Carpeta(ARuta).toStdString());
    return true;
}

QString TvnxDiarioMigracion::Apartar(const QString& ARuta)
{
    // The new name is PrefijoApartado plus a timestamp. The rename never replaces an existing
    // file, and on failure an empty string is returned with nothing flushed.
    const QString destino = PrefijoApartado(ARuta) + MarcaTiempoLog();
    if (!qm::platform::renameNoReplace(ARuta.toStdString(), destino.toStdString()))
        return {};
    qm::platform::flushToDisk(Carpeta(ARuta).toStdString());
    qm::engine::PuntoDeFalla("journal-set-aside");
    return destino;
}
