#include "DiarioMigracion.h"

#include "Exception.h"
#include "Platform.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>

namespace {

const char* const kCabecera = "diario de conversion 1";

QString Carpeta(const QString& ARuta) { return QFileInfo(ARuta).absolutePath(); }

} // namespace

void TvnxDiarioMigracion::Escribir(const QString& ARuta) const
{
    QStringList lineas{QString::fromLatin1(kCabecera),
                       QStringLiteral("nombre=") + Nombre,
                       QStringLiteral("config=") + (EsConfig ? QStringLiteral("S") : QStringLiteral("N")),
                       QStringLiteral("original=") + Original,
                       QStringLiteral("tamano=") + QString::number(Tamano),
                       QStringLiteral("archivada=") + Archivada,
                       QStringLiteral("nueva=") + Nueva,
                       QStringLiteral("respaldo=") + Respaldo,
                       QStringLiteral("fase=") + (Fase == TFase::Intercambio ? QStringLiteral("intercambio")
                                                                             : QStringLiteral("preparacion"))};
    const QString temporal = ARuta + QStringLiteral(".tmp");
    QFile archivo(temporal);
    const QByteArray texto = (lineas.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8();
    const bool escrito = archivo.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
                         archivo.write(texto) == texto.size() && archivo.flush();
    archivo.close();
    // The journal replaces only an earlier journal of this same conversion.
    if (!escrito || !qm::platform::flushToDisk(temporal.toStdString()) ||
        (QFile::exists(ARuta) && !QFile::remove(ARuta)) || !QFile::rename(temporal, ARuta) ||
        !qm::platform::flushToDisk(Carpeta(ARuta).toStdString())) {
        QFile::remove(temporal);
        throw qm::Exception(("No se pudo escribir el diario de la conversión '" + ARuta + "'.").toStdString());
    }
}

std::optional<TvnxDiarioMigracion> TvnxDiarioMigracion::Leer(const QString& ARuta)
{
    QFile archivo(ARuta);
    if (!archivo.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QStringList lineas = QString::fromUtf8(archivo.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    if (lineas.isEmpty() || lineas.first() != QString::fromLatin1(kCabecera))
        return std::nullopt;
    TvnxDiarioMigracion d;
    bool tamanoLeido = false;
    QString fase;
    for (const QString& linea : lineas.mid(1)) {
        const QString clave = linea.section(QLatin1Char('='), 0, 0);
        const QString valor = linea.section(QLatin1Char('='), 1);
        if (clave == QLatin1String("nombre"))
            d.Nombre = valor;
        else if (clave == QLatin1String("config"))
            d.EsConfig = valor == QLatin1String("S");
        else if (clave == QLatin1String("original"))
            d.Original = valor;
        else if (clave == QLatin1String("tamano"))
            d.Tamano = valor.toLongLong(&tamanoLeido);
        else if (clave == QLatin1String("archivada"))
            d.Archivada = valor;
        else if (clave == QLatin1String("nueva"))
            d.Nueva = valor;
        else if (clave == QLatin1String("respaldo"))
            d.Respaldo = valor;
        else if (clave == QLatin1String("fase"))
            fase = valor;
    }
    if (d.Nombre.isEmpty() || d.Original.isEmpty() || d.Archivada.isEmpty() || d.Nueva.isEmpty() || !tamanoLeido ||
        (fase != QLatin1String("preparacion") && fase != QLatin1String("intercambio")))
        return std::nullopt;
    d.Fase = fase == QLatin1String("intercambio") ? TFase::Intercambio : TFase::Preparacion;
    return d;
}

bool TvnxDiarioMigracion::Eliminar(const QString& ARuta)
{
    if (QFile::exists(ARuta) && !QFile::remove(ARuta))
        return false;
    qm::platform::flushToDisk(Carpeta(ARuta).toStdString());
    return true;
}
