/*
 * Keeps each parameter as one "name=value" line in FLista, and every setter goes through setEntry,
 * which rewrites the first line whose name matches or appends a new one. A precedence is stored as
 * a separate entry named kPre plus the parameter's name, so it travels with the values in the text
 * and file forms. Values are escaped on the way in and unescaped by GetParamValue.
 */
#include "ParametrosCaptura.h"

#include "Exception.h"
#include "Platform.h"

#include <QFile>
#include <QStringDecoder>
#include <QStringEncoder>

namespace {

const QString kPre = QStringLiteral("@Pre:");

qm::Exception error(const QString& text) { return qm::Exception(text.toStdString()); }

// CRLF is replaced first so it becomes one marker, not two; lone CR and LF follow, so "a\nb" reads
// back from GetParamValue as "a\r\nb".
QString escapeValue(QString value)
{
    const QString marker = TvnxParametrosCaptura::Marcador();
    value.replace(QStringLiteral("\r\n"), marker);
    value.replace(QLatin1Char('\r'), marker);
    value.replace(QLatin1Char('\n'), marker);
    return value;
}

QString escapeName(QString name)
{
    name.replace(QStringLiteral("\r\n"), TvnxParametrosCaptura::Marcador());
    return name;
}

} // namespace

TvnxParametrosCaptura::TvnxParametrosCaptura() = default;

TvnxParametrosCaptura::~TvnxParametrosCaptura() { Clear(true); }

QString TvnxParametrosCaptura::Marcador()
{
    return QString(QChar(30)) + QStringLiteral("vnx") + QString(QChar(31));
}

// Splits at the first '=': "a=b=c" gives name "a" and value "b=c"; a line without '=' is all name,
// and valueOf gives it an empty value.
QString TvnxParametrosCaptura::nameOf(const QString& line)
{
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    return eq < 0 ? line : line.left(eq);
}

QString TvnxParametrosCaptura::valueOf(const QString& line)
{
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    return eq < 0 ? QString() : line.mid(eq + 1);
}

// Linear search in which the first match wins; it is case-insensitive unless
// SetCaseSensitive(true), so "Fecha" and "FECHA" reach the same entry by default.
int TvnxParametrosCaptura::indexOf(const QString& name) const
{
    const Qt::CaseSensitivity cs = FCaseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive;
    for (size_t i = 0; i < FLista.size(); ++i)
        if (nameOf(FLista[i].Texto).compare(name, cs) == 0)
            return static_cast<int>(i);
    return -1;
}

void TvnxParametrosCaptura::setEntry(const QString& name, const QString& value)
{
    const int index = indexOf(name);
    if (index < 0)
        FLista.push_back({name + QLatin1Char('=') + value, nullptr});
    else
        FLista[static_cast<size_t>(index)].Texto = name + QLatin1Char('=') + value;
}

void TvnxParametrosCaptura::checkIndex(int index) const
{
    if (index < 0 || index >= Count())
        throw error(QStringLiteral("Error en TvnxParametrosCaptura. Indice fuera de rango."));
}

void TvnxParametrosCaptura::SetParamValue(const QString& AParamName, const QString& AParamValue,
                                          const QString& APrecedencia)
{
    // The precedence is set after the value because SetParamPrecedencia throws when the parameter
    // does not exist yet.
    setEntry(escapeName(AParamName), escapeValue(AParamValue));
    if (!APrecedencia.isEmpty())
        SetParamPrecedencia(AParamName, APrecedencia);
}

void TvnxParametrosCaptura::SetParamPrecedencia(const QString& AParamName, const QString& APrecedencia)
{
    if (!ParamExists(escapeName(AParamName)))
        throw error(QStringLiteral("Error en TvnxParametrosCaptura.SetParamPrecedencia, el parámetro ") + AParamName
                    + QStringLiteral(" no existe."));
    // Only the first letter is checked, so any text starting with 'P' or 'U' is stored as given.
    if (APrecedencia.isEmpty() || (!APrecedencia.startsWith(QLatin1Char('P')) && !APrecedencia.startsWith(QLatin1Char('U'))))
        throw error(QStringLiteral("Error en TvnxParametrosCaptura.SetParamPrecedencia, la precedencia es incorrecta."));
    setEntry(kPre + AParamName, APrecedencia);
}

void TvnxParametrosCaptura::SetParamObject(const QString& AParamName, QObject* AObjeto)
{
    if (indexOf(AParamName) < 0)
        setEntry(AParamName, QString());
    // Looked up again since the entry may just have been appended.
    FLista[static_cast<size_t>(indexOf(AParamName))].Objeto = AObjeto;
}

QString TvnxParametrosCaptura::GetParamName(int Index) const
{
    checkIndex(Index);
    return nameOf(FLista[static_cast<size_t>(Index)].Texto);
}

QString TvnxParametrosCaptura::GetParamValue(const QString& AParamName) const
{
    const int index = indexOf(AParamName);
    if (index < 0)
        return {};
    QString value = valueOf(FLista[static_cast<size_t>(index)].Texto);
    // Every marker comes back as CRLF, whatever break the value had.
    value.replace(Marcador(), QStringLiteral("\r\n"));
    return value;
}

QString TvnxParametrosCaptura::GetParamValue(int Index) const { return GetParamValue(GetParamName(Index)); }

QString TvnxParametrosCaptura::GetParamPrecedencia(const QString& AParamName) const
{
    // A name that is already a precedence entry returns that entry's value, without the default.
    if (AParamName.startsWith(kPre))
        return GetParamValue(AParamName);
    const QString precedencia = GetParamValue(kPre + AParamName);
    // Without an entry of its own, FPrecedenciaDefault applies, "U" unless changed.
    return precedencia.isEmpty() ? FPrecedenciaDefault : precedencia;
}

QString TvnxParametrosCaptura::GetParamPrecedencia(int Index) const { return GetParamPrecedencia(GetParamName(Index)); }

QObject* TvnxParametrosCaptura::GetParamObject(const QString& AParamName) const
{
    const int index = indexOf(AParamName);
    return index < 0 ? nullptr : FLista[static_cast<size_t>(index)].Objeto;
}

QObject* TvnxParametrosCaptura::GetParamObject(int Index) const
{
    checkIndex(Index);
    return FLista[static_cast<size_t>(Index)].Objeto;
}

bool TvnxParametrosCaptura::ParamExists(const QString& AParamName) const { return indexOf(AParamName) >= 0; }

void TvnxParametrosCaptura::DeleteParam(const QString& AParamName)
{
    const int index = indexOf(AParamName);
    if (index >= 0)
        FLista.erase(FLista.begin() + index);
}

void TvnxParametrosCaptura::Clear(bool LiberarObjetos)
{
    // With false the objects stay alive and only the list empties; with true each attached object
    // is deleted, which the destructor also does.
    if (LiberarObjetos)
        for (Linea& linea : FLista) {
            delete linea.Objeto;
            linea.Objeto = nullptr;
        }
    FLista.clear();
}

QString TvnxParametrosCaptura::CalcParamDefault(const QString& AParamName, const QString& UltimoValorCapturado) const
{
    const QString value = GetParamValue(AParamName);
    // "@NULL" in any letter case forces an empty default.
    if (value.toUpper() == QLatin1String("@NULL"))
        return {};
    // With "P" the stored value wins: value "5" and last captured "7" give "5", and an empty value
    // gives "7". Any other precedence prefers the captured "7", falling back to "5" when nothing
    // was captured.
    if (GetParamPrecedencia(AParamName) == QLatin1String("P"))
        return value.isEmpty() ? UltimoValorCapturado : value;
    return UltimoValorCapturado.isEmpty() ? value : UltimoValorCapturado;
}

QString TvnxParametrosCaptura::GetParamsText() const
{
    QString text;
    // Every line, the last included, ends with CRLF.
    for (const Linea& linea : FLista)
        text += linea.Texto + QStringLiteral("\r\n");
    return text;
}

void TvnxParametrosCaptura::SetParamsText(const QString& Value)
{
    Clear(true);
    QString text = Value;
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    // Any break style splits: "a=1\r\nb=2\r\n" gives two lines, and an empty text gives an empty
    // list.
    QStringList lines = text.split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast(); // the break after the last line ends it, it starts no new one
    for (const QString& line : lines)
        FLista.push_back({line, nullptr});
}

bool TvnxParametrosCaptura::SaveToFile(const QString& AFileName, QString& AMsgError) const
{
    // An empty list is reported through false and AMsgError; write failures throw instead.
    if (FLista.empty()) {
        AMsgError = QStringLiteral(
            "No fue posible guardar el archivo, debido a que la lista de parámetros se encuentra vacía");
        return false;
    }
    const QString text = GetParamsText();
    QByteArray bytes;
    // A file loaded with a detected encoding is written back in it with a byte-order mark;
    // otherwise the text goes through qm::platform::utf8ToAnsi, matching how LoadFromFile reads
    // files without one.
    if (FEncoding) {
        QStringEncoder encoder(*FEncoding, QStringConverter::Flag::WriteBom);
        bytes = encoder.encode(text);
    } else {
        bytes = QByteArray::fromStdString(qm::platform::utf8ToAnsi(text.toStdString()));
    }
    QFile file(AFileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        throw qm::Exception(QStringLiteral("No se pudo escribir el archivo '%1': %2")
                                .arg(AFileName, file.errorString())
                                .toStdString());
    return true;
}

bool TvnxParametrosCaptura::LoadFromFile(const QString& AFileName)
{
    // Clearing comes before the open, so a failed open leaves the list empty; failures throw, so
    // the result is always true.
    FLista.clear(); // objects are not freed here
    QFile file(AFileName);
    if (!file.open(QIODevice::ReadOnly))
        throw qm::Exception(QStringLiteral("No se pudo leer el archivo '%1': %2")
                                .arg(AFileName, file.errorString())
                                .toStdString());
    const QByteArray bytes = file.readAll();
    QString text;
    // An encoding the data identifies, such as by a byte-order mark, is remembered for SaveToFile;
    // other bytes are taken as ANSI and FEncoding is reset.
    if (const auto encoding = QStringConverter::encodingForData(bytes)) {
        FEncoding = *encoding;
        QStringDecoder decoder(*encoding); // drops the byte-order mark
        text = decoder.decode(bytes);
    } else {
        FEncoding.reset();
        text = QString::fromStdString(qm::platform::ansiToUtf8(bytes.toStdString()));
    }
    QString normalized = text;
    normalized.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    normalized.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QStringList lines = normalized.split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    for (const QString& line : lines)
        FLista.push_back({line, nullptr});
    return true;
}
