#include "XmlSettingsDocument.h"

#include <QRegularExpression>
#include <QStringDecoder>
#include <QXmlStreamReader>

namespace qm {

namespace {

const QString kDefaultEncoding = QStringLiteral("utf-8");
const char* const kLineBreak = "\r\n";

bool hasChildElement(const QDomElement& e) { return !e.firstChildElement().isNull(); }

int elementsBelow(const QDomElement& e)
{
    int n = 0;
    for (QDomElement c = e.firstChildElement(); !c.isNull(); c = c.nextSiblingElement())
        n += 1 + elementsBelow(c);
    return n;
}

// The element's own text, without that of nested elements.
QString ownText(const QDomElement& e)
{
    QString text;
    for (QDomNode n = e.firstChild(); !n.isNull(); n = n.nextSibling())
        if (n.isText())
            text += n.nodeValue();
    return text;
}

bool isXmlChar(char32_t c)
{
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
           (c >= 0x10000 && c <= 0x10FFFF);
}

// Characters XML cannot carry at all are dropped; a CR is written as a
// character reference so that it survives the parser's line-end handling.
QString escaped(const QString& text, bool attribute)
{
    QString out;
    out.reserve(text.size());
    for (char32_t c : text.toUcs4()) {
        switch (c) {
        case '&': out += QLatin1String("&amp;"); break;
        case '<': out += QLatin1String("&lt;"); break;
        case '>': out += QLatin1String("&gt;"); break;
        case '\r': out += QLatin1String("&#13;"); break;
        case '"': out += attribute ? QLatin1String("&quot;") : QLatin1String("\""); break;
        case '\n': out += attribute ? QLatin1String("&#10;") : QLatin1String("\n"); break;
        case '\t': out += attribute ? QLatin1String("&#9;") : QLatin1String("\t"); break;
        default:
            if (isXmlChar(c))
                out += QString::fromUcs4(&c, 1);
        }
    }
    return out;
}

void writeElement(QByteArray& out, const QDomElement& e, int depth)
{
    const QByteArray indent(2 * depth, ' ');
    QString start = QLatin1Char('<') + e.tagName();
    const QDomNamedNodeMap attributes = e.attributes();
    for (int i = 0; i < attributes.count(); ++i) {
        const QDomAttr a = attributes.item(i).toAttr();
        start += QLatin1Char(' ') + a.name() + QLatin1String("=\"") + escaped(a.value(), true) + QLatin1Char('"');
    }
    out += indent;
    if (hasChildElement(e)) {
        out += start.toUtf8() + '>' + kLineBreak;
        for (QDomElement c = e.firstChildElement(); !c.isNull(); c = c.nextSiblingElement())
            writeElement(out, c, depth + 1);
        out += indent + "</" + e.tagName().toUtf8() + '>' + kLineBreak;
        return;
    }
    const QString text = ownText(e);
    if (text.isEmpty())
        out += start.toUtf8() + "/>" + kLineBreak;
    else
        out += (start + QLatin1Char('>') + escaped(text, false) + QLatin1String("</") + e.tagName() + QLatin1Char('>'))
                   .toUtf8() +
               kLineBreak;
}

// Spacing between child elements is layout, not content.
void dropSpacing(QDomElement& e)
{
    if (!hasChildElement(e))
        return;
    QDomNode n = e.firstChild();
    while (!n.isNull()) {
        const QDomNode next = n.nextSibling();
        if (n.isText() && n.nodeValue().trimmed().isEmpty())
            e.removeChild(n);
        n = next;
    }
}

// Element names may hold ':' anywhere (srv:3050), as the suite's programs
// write them. Qt's reader checks every name as a namespace-qualified one even
// with namespace processing off, so before reading, each ':' of an element
// name stands in for a letter it accepts, and the name is restored when the
// element is created. Names in these files hold only - . 0-9 : A-Z _ a-z, so
// the stand-in never meets a letter of its own.
const QChar kColonStandIn(0x4E00);
const QByteArray kColonStandInUtf8 = QString(kColonStandIn).toUtf8();

QByteArray withReadableNames(const QByteArray& content)
{
    QByteArray out;
    out.reserve(content.size());
    qsizetype i = 0;
    const auto skipTo = [&](const char* end) {
        const qsizetype at = content.indexOf(end, i);
        const qsizetype stop = at < 0 ? content.size() : at + qsizetype(qstrlen(end));
        out += content.mid(i, stop - i);
        i = stop;
    };
    while (i < content.size()) {
        const char c = content[i];
        if (c != '<') {
            out += c;
            ++i;
            continue;
        }
        const QByteArray rest = content.mid(i, 9);
        if (rest.startsWith("<!--"))
            skipTo("-->");
        else if (rest.startsWith("<![CDATA["))
            skipTo("]]>");
        else if (rest.startsWith("<?"))
            skipTo("?>");
        else if (rest.startsWith("<!"))
            skipTo(">");
        else {
            // A start or end tag: its name runs to white space, '/' or '>'.
            out += c;
            ++i;
            if (i < content.size() && content[i] == '/')
                out += content[i++];
            for (; i < content.size(); ++i) {
                const char n = content[i];
                if (n == ' ' || n == '\t' || n == '\r' || n == '\n' || n == '/' || n == '>' || n == '<')
                    break;
                if (n == ':')
                    out += kColonStandInUtf8;
                else
                    out += n;
            }
        }
    }
    return out;
}

// The declaration names UTF-8 or no encoding at all (XML's default).
bool labelledUtf8(const QByteArray& content)
{
    if (!content.startsWith("<?xml"))
        return true;
    static const QRegularExpression label(QStringLiteral("encoding\\s*=\\s*[\"']([^\"']*)[\"']"));
    const QRegularExpressionMatch m = label.match(QString::fromLatin1(content.left(content.indexOf("?>"))));
    return !m.hasMatch() || m.captured(1).compare(QLatin1String("utf-8"), Qt::CaseInsensitive) == 0;
}

QString elementNameRead(QStringView name)
{
    QString restored = name.toString();
    restored.replace(kColonStandIn, QLatin1Char(':'));
    return restored;
}

} // namespace

XmlSettingsDocument::XmlSettingsDocument(QString rootName) : m_rootName(std::move(rootName)), m_encoding(kDefaultEncoding) {}

void XmlSettingsDocument::clear()
{
    m_dom = QDomDocument();
    m_encoding = kDefaultEncoding;
}

XmlSettingsDocument::ParseResult XmlSettingsDocument::parse(const QByteArray& bytes)
{
    clear();
    QByteArray content = bytes;
    if (content.startsWith("\xEF\xBB\xBF"))
        content.remove(0, 3);
    if (content.trimmed().isEmpty())
        return ParseResult::Ok;
    // A file labelled UTF-8 (or not labelled) with a few bytes that are not:
    // the reader would stop at the first of them and lose the rest, so each
    // is read as U+FFFD and everything else is kept.
    bool invalidBytes = false;
    if (labelledUtf8(content)) {
        QStringDecoder decoder(QStringDecoder::Utf8);
        const QString text = decoder.decode(content);
        if (decoder.hasError()) {
            invalidBytes = true;
            content = text.toUtf8();
        }
    }
    const ParseResult result = parseContent(content);
    return result == ParseResult::Ok && invalidBytes ? ParseResult::InvalidBytes : result;
}

XmlSettingsDocument::ParseResult XmlSettingsDocument::parseContent(const QByteArray& content)
{
    QXmlStreamReader reader(withReadableNames(content));
    reader.setNamespaceProcessing(false);
    QDomElement current;  // null outside the document element
    bool rootStarted = false;
    int depth = 0;
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartDocument:
            // Only a UTF-8 label is kept: the file is always written as UTF-8,
            // and any other label would make the next reader decode it wrongly.
            if (reader.documentEncoding().compare(QLatin1String("utf-8"), Qt::CaseInsensitive) == 0)
                m_encoding = reader.documentEncoding().toString();
            break;
        case QXmlStreamReader::StartElement: {
            if (++depth > kMaxDepth) {
                clear();
                return ParseResult::TooDeep;
            }
            QDomElement e = m_dom.createElement(elementNameRead(reader.qualifiedName()));
            for (const QXmlStreamAttribute& a : reader.attributes())
                e.setAttribute(a.qualifiedName().toString(), a.value().toString());
            if (current.isNull())
                m_dom.appendChild(e);
            else
                current.appendChild(e);
            current = e;
            rootStarted = true;
            break;
        }
        case QXmlStreamReader::EndElement:
            --depth;
            dropSpacing(current);
            current = current.parentNode().toElement();
            break;
        case QXmlStreamReader::Characters:
            if (!current.isNull())
                current.appendChild(m_dom.createTextNode(reader.text().toString()));
            break;
        default:
            break;
        }
    }
    if (!reader.hasError())
        return ParseResult::Ok;
    // Elements left open by the error still need their spacing dropped.
    for (; !current.isNull(); current = current.parentNode().toElement())
        dropSpacing(current);
    return rootStarted ? ParseResult::DamagedBody : ParseResult::DamagedProlog;
}

QByteArray XmlSettingsDocument::serialize() const
{
    QByteArray out("\xEF\xBB\xBF");
    out += "<?xml version=\"1.0\" encoding=\"" + m_encoding.toUtf8() + "\" standalone=\"no\"?>" + kLineBreak;
    const QDomElement r = m_dom.documentElement();
    if (r.isNull())
        out += '<' + m_rootName.toUtf8() + "/>" + kLineBreak;
    else
        writeElement(out, r, 0);
    return out;
}

QDomElement XmlSettingsDocument::find(const QStringList& path) const
{
    QDomElement e = m_dom.documentElement();
    for (const QString& name : path) {
        if (e.isNull())
            break;
        e = e.firstChildElement(name);
    }
    return e;
}

QDomElement XmlSettingsDocument::root()
{
    QDomElement r = m_dom.documentElement();
    if (r.isNull()) {
        r = m_dom.createElement(m_rootName);
        m_dom.appendChild(r);
    }
    return r;
}

bool XmlSettingsDocument::exists(const QStringList& path) const { return !find(path).isNull(); }

std::optional<QString> XmlSettingsDocument::value(const QStringList& path) const
{
    const QDomElement e = find(path);
    if (e.isNull())
        return std::nullopt;
    return ownText(e);
}

void XmlSettingsDocument::setValue(const QStringList& path, const QString& text)
{
    QDomElement e = root();
    for (const QString& name : path) {
        QDomElement child = e.firstChildElement(name);
        if (child.isNull()) {
            child = m_dom.createElement(name);
            e.appendChild(child);
        }
        e = child;
    }
    QDomNode n = e.firstChild();
    while (!n.isNull()) {
        const QDomNode next = n.nextSibling();
        if (n.isText())
            e.removeChild(n);
        n = next;
    }
    if (!text.isEmpty())
        e.insertBefore(m_dom.createTextNode(text), e.firstChild());
}

int XmlSettingsDocument::removeTree(const QStringList& path)
{
    QDomElement e = find(path);
    if (e.isNull() || path.isEmpty())
        return 0;
    const int removed = 1 + elementsBelow(e);
    e.parentNode().removeChild(e);
    return removed;
}

int XmlSettingsDocument::removeValue(const QStringList& path)
{
    // A key of the same name is not a value and stays.
    QDomElement e = find(path);
    if (e.isNull() || path.isEmpty() || hasChildElement(e))
        return 0;
    e.parentNode().removeChild(e);
    return 1;
}

int XmlSettingsDocument::elementCount() const
{
    const QDomElement r = m_dom.documentElement();
    return r.isNull() ? 0 : elementsBelow(r);
}

QStringList XmlSettingsDocument::childNames(const QStringList& path, bool keys) const
{
    QStringList names;
    const QDomElement e = find(path);
    if (e.isNull())
        return names;
    for (QDomElement c = e.firstChildElement(); !c.isNull(); c = c.nextSiblingElement())
        if (hasChildElement(c) == keys)
            names << c.tagName();
    return names;
}

bool XmlSettingsDocument::hasChildElements(const QStringList& path) const
{
    const QDomElement e = find(path);
    return !e.isNull() && hasChildElement(e);
}

} // namespace qm
