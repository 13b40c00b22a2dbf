#pragma once
// The XML document of one settings file: path access with the element-name
// rules, the safe replacement of the file with history copies, recovery of a
// file whose prolog is damaged, and the system-wide lock that every program
// sharing the file takes around flushing and loading it.
#include "XmlSettingsDocument.h"

#include <QString>
#include <QStringList>
#include <chrono>
#include <functional>
#include <optional>
#include <vector>

namespace qm {

class TvnxAppXMLFileStorage {
public:
    // A settings file larger than this is refused as damaged (the suite's
    // files hold a few kilobytes).
    static constexpr qint64 kMaxFileSize = 8 * 1024 * 1024;
    // How long a flush or a load waits for another program that holds the
    // file's lock before it gives up with an error.
    static constexpr std::chrono::milliseconds kLockWait{10000};

    // The steps of a flush, in order. The file's own name holds either the
    // previous or the new content at every moment.
    enum class FlushStep {
        WriteTemporary,      // the new content into "<file>.tmp", flushed to disk
        ReplaceFile,         // "<file>.tmp" renamed over the file in one step
        RemoveOlderHistory,  // ".~002~" deleted
        RotateHistory,       // ".~001~" renamed to ".~002~"
        WriteHistory,        // the new content written as ".~001~"
    };
    // For tests: called before each step; returning false makes that step
    // fail as if the system had refused it. Empty: no hook.
    static void setFlushStepHook(std::function<bool(FlushStep)> hook);

    explicit TvnxAppXMLFileStorage(const QString& rootNodeName);

    QString fileName() const { return m_fileName; }
    // Binding to another file loads it, dropping changes not yet flushed;
    // binding to the same name does nothing.
    void setFileName(const QString& fileName);

    // Tests shorten it; kLockWait otherwise.
    void setLockWait(std::chrono::milliseconds wait) { m_lockWait = wait; }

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

    // Applies the changes made since the last load or flush to the file as it
    // is on disk and writes it; silent when the system refuses a step (the
    // changes stay in memory for a later flush). Nothing is written when
    // read-only, unbound, with no change, or when the result is what the file
    // already holds. A file this program cannot read whole (bytes that are
    // not UTF-8, over kMaxFileSize, nested too deep, not XML, cut short) is
    // never rewritten: the flush throws refusedWriteMessage and keeps the
    // changes.
    void flush();
    // Loads the file again, replacing the document; never writes. Where the
    // file is missing or blank, not XML at all, nested deeper than
    // XmlSettingsDocument::kMaxDepth or larger than kMaxFileSize, the values
    // come from the newest usable history copy (none without one).
    void reload();
    // The error of a write refused because the file cannot be read whole.
    static QString refusedWriteMessage(const QString& fileName, const QString& reason);
    bool fileExists() const;

    const QDomDocument& document() const { return m_document.dom(); }

    // White-space characters and every character outside - . 0-9 : A-Z _ a-z
    // become "_".
    static QString elementName(const QString& segment);
    // Name of the system-wide lock of a settings file: Base64 of the ANSI text
    // "TJvCustomAppStorage.Synchronize:" + the file's full path.
    static std::string lockName(const QString& fullPath);
    // Where the lock of a file of the machine-wide settings folder lives on
    // POSIX, so that every user's programs meet there: "<file>.lock" beside
    // it. The files of other folders (the per-user one) are locked in the
    // user's private lock folder. Windows: the named mutex in both cases.
    static QString sharedLockFile(const QString& fullPath);
    // True for a file of the machine-wide settings folder: it stays readable
    // by every user and is locked beside itself; any other settings file is
    // the user's own (mode 0600 on POSIX).
    static bool isMachineWide(const QString& fileName);
    // The history copy number n of a file (".xml" -> ".~001~").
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

    // The settings file as this program finds it on disk.
    struct OnDisk {
        XmlSettingsDocument document; // what can be used of it
        enum State {
            Whole,      // read whole (or written by no one yet)
            Absent,     // missing or blank: nothing in it to lose
            Unreadable, // exists but cannot be opened (a folder, no rights)
            Partial,    // exists but cannot be read whole: never rewritten
        } state;
        QString problem;  // Partial: why, as a clause of refusedWriteMessage
        QByteArray bytes; // Whole or Partial: the file's content
    };

    static QStringList elementPath(const QString& path);
    // The number of elements it removed.
    int apply(XmlSettingsDocument& document, const Change& change) const;
    void record(Change change);
    OnDisk readOnDiskLocked() const;
    XmlSettingsDocument fromHistory() const;
    bool writeFileLocked(const QByteArray& bytes) const;
    void writeHistoryLocked(const QByteArray& bytes) const;
    QString fullPath() const;

    QString m_rootNodeName;
    QString m_fileName;
    bool m_readOnly = false;
    std::chrono::milliseconds m_lockWait = kLockWait;
    XmlSettingsDocument m_document;
    std::vector<Change> m_pending;
};

} // namespace qm
