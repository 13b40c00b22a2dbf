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

private:
    enum class Kind { Utf8, Latin1, Local8Bit, Named };
    Kind FKind = Kind::Local8Bit;
    QByteArray FName;
};

} // namespace qm::da
