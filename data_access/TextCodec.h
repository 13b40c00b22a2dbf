#pragma once
// Text as it travels to and from the server in the connection's character
// set (lc_ctype). Without a character set the bytes are taken in the
// system's 8-bit code page, as the client does.
#include <QByteArray>
#include <QString>

namespace qm::da {

class TextCodec {
public:
    explicit TextCodec(const QString& charset = {});
    QString decode(const char* data, qsizetype length) const;
    QByteArray encode(const QString& text) const;
    // Text of a column without a character set (NONE): the server passes its
    // bytes unchanged, in whatever encoding the program that wrote them used.
    // Valid UTF-8 is taken as UTF-8; anything else as this codec would, and
    // on a UTF-8 connection as Windows-1252 (the suite's programs write the
    // Windows code page, ISO 8859-1's letters included).
    QString decodeUntagged(const char* data, qsizetype length) const;

private:
    enum class Kind { Utf8, Latin1, Local8Bit, Named };
    Kind FKind = Kind::Local8Bit;
    QByteArray FName;
};

} // namespace qm::da
