#include "FormatoArchivoBD.h"

#include "TextosArchivo.h"

#include <QFile>
#include <QFileInfo>

namespace {

// The database header page: its page type, the on-disk structure's major
// version (with Firebird's flag bit) and its minor version, which ODS 11
// kept two bytes earlier than ODS 12 and 13 do.
constexpr int kLongitudCabecera = 66;
constexpr unsigned char kPaginaCabecera = 1;
constexpr int kPosicionVersion = 18;
constexpr unsigned kMarcaFirebird = 0x8000u;
constexpr int kPosicionMenorODS11 = 62;
constexpr int kPosicionMenor = 64;

unsigned Palabra(const QByteArray& ABytes, int APosicion)
{
    return static_cast<unsigned char>(ABytes[APosicion]) | (static_cast<unsigned char>(ABytes[APosicion + 1]) << 8);
}

// The Firebird version that writes ODS AMayor.AMenor, empty when none does.
QString VersionFirebird(unsigned AMayor, unsigned AMenor)
{
    if (AMayor == 10)
        return QStringLiteral("Firebird 1.x");
    if (AMayor == 11)
        return AMenor == 0 ? QStringLiteral("Firebird 2.0") : AMenor == 1 ? QStringLiteral("Firebird 2.1")
                                                                          : QStringLiteral("Firebird 2.5");
    if (AMayor == 13 && AMenor == 0)
        return QStringLiteral("Firebird 4.0");
    return {};
}

} // namespace

QString MotivoArchivoNoConvertible(const QString& ARuta)
{
    const QFileInfo info(ARuta);
    if (!info.exists() && !info.isSymLink())
        return {};
    if (info.isDir())
        return TvnxTextosArchivo::EsCarpeta();
    if (info.size() == 0)
        return TvnxTextosArchivo::Vacio();
    QFile archivo(ARuta);
    if (!archivo.open(QIODevice::ReadOnly))
        return TvnxTextosArchivo::NoSePuedeLeer(archivo.errorString());
    const QByteArray cabecera = archivo.read(kLongitudCabecera);
    if (cabecera.size() < kLongitudCabecera || static_cast<unsigned char>(cabecera[0]) != kPaginaCabecera ||
        !(Palabra(cabecera, kPosicionVersion) & kMarcaFirebird))
        return TvnxTextosArchivo::NoEsBaseDatos();
    const unsigned mayor = Palabra(cabecera, kPosicionVersion) & ~kMarcaFirebird;
    const unsigned menor = Palabra(cabecera, mayor == 11 ? kPosicionMenorODS11 : kPosicionMenor);
    if (mayor == 12 || (mayor == 13 && menor == 1))
        return {};
    const QString version = VersionFirebird(mayor, menor);
    if (version.isEmpty())
        return TvnxTextosArchivo::FormatoDesconocido(mayor, menor);
    return TvnxTextosArchivo::FormatoDeOtraVersion(version, mayor, menor);
}
