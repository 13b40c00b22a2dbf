#include "TextosArchivo.h"

#include <QDir>

namespace {

QString Ods(unsigned AMayor, unsigned AMenor) { return QStringLiteral("ODS %1.%2").arg(AMayor).arg(AMenor); }

} // namespace

QString TvnxTextosArchivo::NoSePuedeLeer(const QString& AError)
{
    return QStringLiteral("no se puede leer (%1)").arg(AError);
}

QString TvnxTextosArchivo::FormatoDesconocido(unsigned AMayor, unsigned AMenor)
{
    return QStringLiteral("tiene un formato desconocido (%1), no es una base de datos de Firebird 3.0")
        .arg(Ods(AMayor, AMenor));
}

QString TvnxTextosArchivo::FormatoDeOtraVersion(const QString& AVersion, unsigned AMayor, unsigned AMenor)
{
    return QStringLiteral("tiene el formato de %1 (%2); solo se convierten bases de datos de Firebird 3.0 (ODS 12): "
                          "conviértala antes a Firebird 3.0")
        .arg(AVersion, Ods(AMayor, AMenor));
}

QString TvnxTextosArchivo::NoAbre(const QString& AErrorServidor)
{
    return QStringLiteral("parece de Firebird 3.0, pero el servidor de Firebird no puede abrirlo: puede estar dañado o "
                          "incompleto (el servidor respondió: %1)")
        .arg(AErrorServidor.simplified());
}

QString TvnxTextosArchivo::NoConvertible(const QString& ANombre, const QString& ARuta, const QString& AMotivo)
{
    return QStringLiteral("La base de datos %1 no se puede convertir: el archivo '%2' %3. No se modificó.")
        .arg(ANombre, QDir::toNativeSeparators(ARuta), AMotivo);
}
