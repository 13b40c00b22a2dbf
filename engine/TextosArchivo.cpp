/*
 * Builds the Spanish reasons a database file is refused, each worded to follow "el archivo
 * '<ruta>' ", and NoConvertible puts one into the whole line with the database's name and its
 * path. Both format messages write the on-disk structure version through Ods. The three shutdown
 * messages share one sentence through Apagada and differ only in the gfix mode they name.
 */
#include "TextosArchivo.h"

#include <QDir>

namespace {

// Ods(12, 0) gives "ODS 12.0".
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
    // simplified() turns each run of whitespace, line breaks included, into one space and trims
    // the ends, so a multi-line server answer fits inside the single line.
    return QStringLiteral("parece de Firebird 3.0, pero el servidor de Firebird no puede abrirlo: puede estar dañado o "
                          "incompleto (el servidor respondió: %1)")
        .arg(AErrorServidor.simplified());
}

QString TvnxTextosArchivo::NoSePudoRevisar(const QString& AErrorServidor)
{
    return QStringLiteral("no se pudo revisar antes de la conversión (el servidor de Firebird respondió: %1)")
        .arg(AErrorServidor.simplified());
}

QString TvnxTextosArchivo::NoConvertible(const QString& ANombre, const QString& ARuta, const QString& AMotivo)
{
    // Native separators make the path show with backslashes on Windows. Filling all three markers
    // in one arg call keeps a '%' inside the path from being read as a marker.
    return QStringLiteral("La base de datos %1 no se puede convertir: el archivo '%2' %3. No se modificó.")
        .arg(ANombre, QDir::toNativeSeparators(ARuta), AMotivo);
}

namespace {

// AEstado is the gfix command and mode, placed in parentheses after "está apagado".
QString Apagada(const QString& AEstado)
{
    return QStringLiteral("está apagado (%1): no admite conexiones, tampoco la de la conversión, y la conversión no "
                          "cambia ese estado por usted. Si ya nadie debe trabajar en la base de datos, póngala en línea con "
                          "gfix -online y conviértala de nuevo")
        .arg(AEstado);
}

} // namespace

QString TvnxTextosArchivo::ApagadaTotal() { return Apagada(QStringLiteral("gfix -shut full, apagado total")); }

QString TvnxTextosArchivo::ApagadaUnUsuario()
{
    return Apagada(QStringLiteral("gfix -shut single, reservado a un solo usuario"));
}

QString TvnxTextosArchivo::ApagadaMulti()
{
    return Apagada(QStringLiteral("gfix -shut multi, reservado al administrador"));
}

QString TvnxTextosArchivo::BloqueoNbackup()
{
    return QStringLiteral("está bloqueado por nbackup (ALTER DATABASE BEGIN BACKUP sin terminar): parte de sus datos "
                          "está solo en su archivo .delta, que se conserva tal cual. Termine el bloqueo con ALTER "
                          "DATABASE END BACKUP (o nbackup -N) y conviértala de nuevo");
}

QString TvnxTextosArchivo::FusionNbackup()
{
    return QStringLiteral("está integrando su archivo .delta de nbackup (ALTER DATABASE END BACKUP en curso o "
                          "interrumpido). Espere a que termine, o termínelo con nbackup -N, y conviértala de nuevo");
}
