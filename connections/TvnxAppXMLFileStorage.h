#pragma once
// The XML document of one settings file: path access with the element-name
// rules, the safe replacement of the file with history copies, recovery of a
// file whose prolog is damaged, and the system-wide lock that every program
// sharing the file takes around flushing and loading it.
#include "XmlSettingsDocument.h"

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace qm {

class TvnxAppXMLFileStorage {
public:
    explicit TvnxAppXMLFileStorage(const QString& rootNodeName);

    QString fileName() const { return m_fileName; }
    // Binding to another file loads it, dropping changes not yet flushed;
    // binding to the same name does nothing.
    void setFileName(const QString& fileName);

    bool readOnly() const { return m_readOnly; }
    void setReadOnly(bool readOnly) { m_readOnly = readOnly; }

    // Paths are storage paths ("\LocalMachine\Software\..."): split at "\",
    // each segment turned into an element name. Writes and deletes change
    // only the document in memory and are ignored on a read-only store.
    bool pathExists(const QString& path) const;
    std::optional<QString> readValue(const QString& path) const;  // nothing when missing
    void writeValue(const QString& path, const QString& text);
    void deleteSubTree(const QString& path);
    void deleteValue(const QString& path);
    QStringList keyNames(const QString& path) const;
    QStringList valueNames(const QString& path) const;
    bool hasChildren(const QString& path) const;

    // Writes the document to the file; silent on failure (the changes stay in
    // memory for a later flush). Nothing is written when read-only or unbound.
    void flush();
    // Loads the file again, replacing the document.
    void reload();
    bool fileExists() const;

    const QDomDocument& document() const { return m_document.dom(); }

    // White-space characters and every character outside - . 0-9 : A-Z _ a-z
    // become "_".
    static QString elementName(const QString& segment);
    // Name of the system-wide lock of a settings file: Base64 of the ANSI text
    // "TJvCustomAppStorage.Synchronize:" + the file's full path.
    static std::string lockName(const QString& fullPath);
    // The file name with "~" after the dot of its extension (".xml" -> ".~xml"),
    // and the history copy number n (".~001~").
    static QString movedAsideName(const QString& fileName);
    static QString historyName(const QString& fileName, int n);

private:
    // A change made since the last load or flush. A flush applies the pending
    // changes to the file as it is on disk at that moment, so that what another
    // program wrote meanwhile is kept.
    struct Change {
        enum Kind { Write, RemoveTree, RemoveValue } kind;
        QStringList path;
        QString text;
    };

    static QStringList elementPath(const QString& path);
    void apply(XmlSettingsDocument& document, const Change& change) const;
    void record(Change change);
    void loadLocked();
    bool writeFileLocked(const QByteArray& bytes) const;
    QString fullPath() const;

    QString m_rootNodeName;
    QString m_fileName;
    bool m_readOnly = false;
    XmlSettingsDocument m_document;
    std::vector<Change> m_pending;
};

} // namespace qm
