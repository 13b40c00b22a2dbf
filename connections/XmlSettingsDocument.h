#pragma once
// The in-memory tree of a settings file and its exact byte layout, shared with
// the suite's other programs: UTF-8 with byte-order mark, the declaration
// <?xml version="1.0" encoding="utf-8" standalone="no"?>, one element per
// line indented by two spaces per level, CR LF line breaks. An element with
// child elements is a key; one without is a value whose text is the value.
#include <QByteArray>
#include <QDomDocument>
#include <QString>
#include <QStringList>
#include <optional>

namespace qm {

class XmlSettingsDocument {
public:
    // Deepest element nesting accepted, the document element being level 1
    // (the suite's files have fewer than 10 levels).
    static constexpr int kMaxDepth = 64;

    enum class ParseResult {
        Ok,
        DamagedProlog,  // nothing usable: the content is not XML
        DamagedBody,    // broken after the document element started; what was read is kept
        // Nested deeper than kMaxDepth: refused whole, so that a hostile file
        // costs no more than its first levels.
        TooDeep,
        // Read whole, but bytes that are not UTF-8 were read as U+FFFD (a
        // Latin-1 letter another program wrote): written back, the values
        // holding them would change.
        InvalidBytes,
    };

    explicit XmlSettingsDocument(QString rootName);

    // Replaces the tree with the file's content. Empty or blank content gives
    // an empty document.
    ParseResult parse(const QByteArray& bytes);
    QByteArray serialize() const;
    void clear();

    // Paths are lists of element names below the document element.
    bool exists(const QStringList& path) const;
    std::optional<QString> value(const QStringList& path) const;
    // Creates any missing element on the way and sets the leaf's text.
    void setValue(const QStringList& path, const QString& text);
    // Both return how many elements they removed.
    int removeTree(const QStringList& path);
    int removeValue(const QStringList& path);
    // Every element below the document element.
    int elementCount() const;
    // Direct children of the element at path, in document order: keys (with
    // child elements) or values (without), by their own element names.
    QStringList childNames(const QStringList& path, bool keys) const;
    bool hasChildElements(const QStringList& path) const;

    const QDomDocument& dom() const { return m_dom; }

private:
    ParseResult parseContent(const QByteArray& content);
    QDomElement find(const QStringList& path) const;
    QDomElement root();

    QString m_rootName;
    QString m_encoding;  // the declaration's encoding label
    QDomDocument m_dom;
};

} // namespace qm
