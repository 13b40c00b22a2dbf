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
// The header's flags (ODS 12): the shutdown mode gfix -shut sets and the
// state nbackup's lock (ALTER DATABASE BEGIN BACKUP) leaves.
constexpr int kPosicionBanderas = 42;
constexpr unsigned kMascaraApagado = 0x1080u;
constexpr unsigned kApagadoMulti = 0x0080u;
constexpr unsigned kApagadoTotal = 0x1000u;
constexpr unsigned kApagadoUnico = 0x1080u;
constexpr unsigned kMascaraNbackup = 0x0C00u;
constexpr unsigned kNbackupBloqueada = 0x0400u;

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

// A Firebird 3.0 database an administrator left shut down or under nbackup's
// lock: the conversion would change what the administrator set (the
// shutdown) or archive a file without the rows its .delta holds (the lock).
QString MotivoEstado(unsigned ABanderas)
{
    switch (ABanderas & kMascaraApagado) {
    case kApagadoTotal:
        return TvnxTextosArchivo::ApagadaTotal();
    case kApagadoUnico:
        return TvnxTextosArchivo::ApagadaUnUsuario();
    case kApagadoMulti:
        return TvnxTextosArchivo::ApagadaMulti();
    default:
        break;
    }
    if ((ABanderas & kMascaraNbackup) == kNbackupBloqueada)
        return TvnxTextosArchivo::BloqueoNbackup();
    if (ABanderas & kMascaraNbackup)
        return TvnxTextosArchivo::FusionNbackup();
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

QString MotivoBDNoConvertible(const QString& ARuta)
{
    if (QString motivo = MotivoArchivoNoConvertible(ARuta); !motivo.isEmpty())
        return motivo;
    QFile archivo(ARuta);
    if (!archivo.open(QIODevice::ReadOnly))
        return {};
    const QByteArray cabecera = archivo.read(kLongitudCabecera);
    if (cabecera.size() < kLongitudCabecera || (Palabra(cabecera, kPosicionVersion) & ~kMarcaFirebird) != 12)
        return {};
    return MotivoEstado(Palabra(cabecera, kPosicionBanderas));
}
