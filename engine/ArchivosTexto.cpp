/*
 * Reads and writes text files as raw byte lines, converting to and from the system's ANSI code
 * page through qm::platform only at the QString boundary. LeerLineas does the splitting and
 * LeerTexto builds on it, while EscribirLineas writes the bytes as given.
 */
#include "ArchivosTexto.h"

#include "Platform.h"

#include <QFile>
#include <QFileInfo>

namespace qm::engine {

std::optional<std::vector<std::string>> LeerLineas(const QString& ARuta)
{
    if (!QFileInfo(ARuta).isFile())
        return std::nullopt;
    QFile archivo(ARuta);
    if (!archivo.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray todo = archivo.readAll();
    if (archivo.error() != QFileDevice::NoError)
        return std::nullopt;
    std::vector<std::string> lineas;
    qsizetype inicio = 0;
    // Splits on LF and drops one CR before it: "a\r\nb\n" gives "a" and "b"; a final LF adds no
    // empty line, and an empty file gives an empty list, not nullopt.
    while (inicio < todo.size()) {
        qsizetype fin = todo.indexOf('\n', inicio);
        if (fin < 0)
            fin = todo.size();
        qsizetype corte = fin;
        if (corte > inicio && todo[corte - 1] == '\r')
            --corte;
        lineas.emplace_back(todo.constData() + inicio, static_cast<std::size_t>(corte - inicio));
        inicio = fin + 1;
    }
    return lineas;
}

QString LeerTexto(const QString& ARuta)
{
    const auto lineas = LeerLineas(ARuta);
    // A missing or unreadable file and an empty one both give an empty string.
    if (!lineas)
        return QString();
    QString texto;
    for (const std::string& linea : *lineas)
        texto += TextoDesdeAnsi(linea) + QLatin1Char('\n');
    return texto;
}

bool EscribirLineas(const QString& ARuta, const std::vector<std::string>& ALineas, const std::string& AFinDeLinea)
{
    QFile archivo(ARuta);
    if (!archivo.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    const auto escribir = [&archivo](const std::string& ABytes) {
        return archivo.write(ABytes.data(), static_cast<qint64>(ABytes.size())) == static_cast<qint64>(ABytes.size());
    };
    // Each line, the last included, is followed by AFinDeLinea; the first short write returns
    // false.
    for (const std::string& linea : ALineas) {
        if (!escribir(linea) || !escribir(AFinDeLinea))
            return false;
    }
    return archivo.flush();
}

std::string FinDeLineaSistema()
{
#ifdef _WIN32
    return "\r\n";
#else
    return "\n";
#endif
}

std::string TextoAAnsi(const QString& ATexto) { return platform::utf8ToAnsi(ATexto.toStdString()); }

QString TextoDesdeAnsi(const std::string& ABytes) { return QString::fromStdString(platform::ansiToUtf8(ABytes)); }

} // namespace qm::engine
