/*
 * Maps a server character-set name to one of four ways of converting bytes, chosen once in the
 * constructor. decode and encode switch on that kind, and only Named builds a Qt converter by name
 * on each call. decodeUntagged tries UTF-8 first and then falls back on the connection's kind.
 */
#include "TextCodec.h"

#include <QStringDecoder>
#include <QStringEncoder>

namespace qm::da {

TextCodec::TextCodec(const QString& charset)
{
    // For example "win1252" becomes "windows-1252" and "ISO8859_2" becomes "ISO-8859-2";
    // "ISO8859_1" is caught earlier as Latin1.
    const QString name = charset.trimmed().toUpper();
    if (name.isEmpty() || name == QLatin1String("NONE") || name == QLatin1String("OCTETS"))
        FKind = Kind::Local8Bit;
    else if (name == QLatin1String("UTF8") || name == QLatin1String("UNICODE_FSS"))
        FKind = Kind::Utf8;
    else if (name == QLatin1String("ISO8859_1"))
        FKind = Kind::Latin1;
    else if (name.startsWith(QLatin1String("WIN")))
        FKind = Kind::Named, FName = "windows-" + name.mid(3).toLatin1();
    else if (name.startsWith(QLatin1String("ISO8859_")))
        FKind = Kind::Named, FName = "ISO-8859-" + name.mid(8).toLatin1();
    else
        FKind = Kind::Named, FName = name.toLatin1();
    // A name Qt cannot decode falls back to the system 8-bit code page rather than failing on
    // later calls.
    if (FKind == Kind::Named && !QStringDecoder(FName.constData()).isValid())
        FKind = Kind::Local8Bit;
}

QString TextCodec::decode(const char* data, qsizetype length) const
{
    switch (FKind) {
    case Kind::Utf8: return QString::fromUtf8(data, length);
    case Kind::Latin1: return QString::fromLatin1(data, length);
    case Kind::Local8Bit: return QString::fromLocal8Bit(data, length);
    case Kind::Named: break;
    }
    QStringDecoder decoder(FName.constData());
    return decoder.decode(QByteArrayView(data, length));
}

QString TextCodec::decodeUntagged(const char* data, qsizetype length) const
{
    // Stateless so that hasError reflects only these bytes.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(QByteArrayView(data, length));
    if (!utf8.hasError())
        return text;
    if (FKind != Kind::Utf8)
        return decode(data, length);
    QStringDecoder windows("windows-1252");
    return windows.decode(QByteArrayView(data, length));
}

QByteArray TextCodec::encode(const QString& text) const
{
    switch (FKind) {
    case Kind::Utf8: return text.toUtf8();
    case Kind::Latin1: return text.toLatin1();
    case Kind::Local8Bit: return text.toLocal8Bit();
    case Kind::Named: break;
    }
    QStringEncoder encoder(FName.constData());
    return encoder.encode(text);
}

} // namespace qm::da
