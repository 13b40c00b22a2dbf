/*
 * Reads and writes text as raw byte lines with no decoding at all. toAnsi and fromAnsi convert
 * separately, through the platform's code-page functions.
 */
#include "TextFiles.h"

#include "Platform.h"

#include <QFile>
#include <QFileInfo>

namespace qm::engine {

std::optional<std::vector<std::string>> readRawLines(const QString& path)
{
    // A folder or a missing path gives nothing, not an empty list, so callers can tell it from an
    // empty file.
    if (!QFileInfo(path).isFile())
        return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray all = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    std::vector<std::string> lines;
    qsizetype begin = 0;
    // "a\r\nb\n" gives "a" and "b", because the last break ends the loop without an empty line;
    // "a\n\n" gives "a" and "". A '\r' is dropped only right before '\n' or at the end of the
    // file.
    while (begin < all.size()) {
        qsizetype end = all.indexOf('\n', begin);
        if (end < 0)
            end = all.size();
        qsizetype stop = end;
        if (stop > begin && all[stop - 1] == '\r')
            --stop;
        lines.emplace_back(all.constData() + begin, static_cast<std::size_t>(stop - begin));
        begin = end + 1;
    }
    return lines;
}

bool writeRawLines(const QString& path, const std::vector<std::string>& lines, const std::string& lineBreak)
{
    QFile file(path);
    // Truncate discards the old content, so a shorter write leaves no old tail; every line, the
    // last one included, is followed by lineBreak.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    for (const std::string& line : lines) {
        if (file.write(line.data(), static_cast<qint64>(line.size())) != static_cast<qint64>(line.size()) ||
            file.write(lineBreak.data(), static_cast<qint64>(lineBreak.size())) != static_cast<qint64>(lineBreak.size()))
            return false;
    }
    return file.flush();
}

std::string systemLineBreak()
{
#ifdef _WIN32
    return "\r\n";
#else
    return "\n";
#endif
}

std::string toAnsi(const QString& text) { return platform::utf8ToAnsi(text.toStdString()); }

QString fromAnsi(const std::string& bytes) { return QString::fromStdString(platform::ansiToUtf8(bytes)); }

} // namespace qm::engine
