#include "TvnxAppXMLFileStorage.h"

#include "Exception.h"
#include "Platform.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace qm {

namespace {

const QString kLockPrefix = QStringLiteral("TJvCustomAppStorage.Synchronize:");

// Holds the settings file's system-wide lock for one flush or load.
class FileLock {
public:
    explicit FileLock(const QString& fullPath) : m_lock(TvnxAppXMLFileStorage::lockName(fullPath))
    {
        if (!m_lock.lock())
            throw Exception((kLockPrefix + fullPath + QStringLiteral(": Mutex Timeout")).toStdString());
    }

private:
    platform::NamedLock m_lock;
};

std::optional<QByteArray> readFile(const QString& name)
{
    QFile f(name);
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    return f.readAll();
}

bool writeFile(const QString& name, const QByteArray& bytes)
{
    QFile f(name);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    const bool written = f.write(bytes) == bytes.size();
    f.close();
    return written && f.error() == QFileDevice::NoError;
}

QByteArray utf8WithMark(const QString& text) { return QByteArray("\xEF\xBB\xBF") + text.toUtf8(); }

QString utf8Text(QByteArray bytes)
{
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    return QString::fromUtf8(bytes);
}

} // namespace

TvnxAppXMLFileStorage::TvnxAppXMLFileStorage(const QString& rootNodeName)
    : m_rootNodeName(rootNodeName), m_document(rootNodeName)
{
}

QString TvnxAppXMLFileStorage::elementName(const QString& segment)
{
    QString name = segment;
    for (QChar& c : name) {
        const char16_t u = c.unicode();
        // ':' is kept, as the suite's other programs keep it (srv:3050): the
        // reader takes element names whole, without namespace prefixes.
        const bool allowed = u == '-' || u == '.' || u == ':' || u == '_' || (u >= '0' && u <= '9') ||
                             (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z');
        if (!allowed)  // white space included
            c = QLatin1Char('_');
    }
    return name;
}

std::string TvnxAppXMLFileStorage::lockName(const QString& fullPath)
{
    const std::string ansi = platform::utf8ToAnsi((kLockPrefix + fullPath).toStdString());
    return QByteArray::fromStdString(ansi).toBase64().toStdString();
}

QString TvnxAppXMLFileStorage::movedAsideName(const QString& fileName)
{
    const QFileInfo info(fileName);
    const QString suffix = info.suffix();
    if (suffix.isEmpty())
        return fileName + QLatin1Char('~');
    return fileName.left(fileName.size() - suffix.size()) + QLatin1Char('~') + suffix;
}

QString TvnxAppXMLFileStorage::historyName(const QString& fileName, int n)
{
    const QFileInfo info(fileName);
    const QString suffix = info.suffix();
    const QString stem = suffix.isEmpty() ? fileName : fileName.left(fileName.size() - suffix.size() - 1);
    return stem + QStringLiteral(".~%1~").arg(n, 3, 10, QLatin1Char('0'));
}

QStringList TvnxAppXMLFileStorage::elementPath(const QString& path)
{
    QStringList names = path.split(QLatin1Char('\\'), Qt::SkipEmptyParts);
    for (QString& n : names)
        n = elementName(n);
    return names;
}

QString TvnxAppXMLFileStorage::fullPath() const
{
    return QDir::toNativeSeparators(QFileInfo(m_fileName).absoluteFilePath());
}

void TvnxAppXMLFileStorage::setFileName(const QString& fileName)
{
    if (fileName == m_fileName)
        return;
    m_fileName = fileName;
    m_pending.clear();
    reload();
}

bool TvnxAppXMLFileStorage::fileExists() const { return !m_fileName.isEmpty() && QFileInfo::exists(m_fileName); }

bool TvnxAppXMLFileStorage::pathExists(const QString& path) const { return m_document.exists(elementPath(path)); }

std::optional<QString> TvnxAppXMLFileStorage::readValue(const QString& path) const
{
    return m_document.value(elementPath(path));
}

QStringList TvnxAppXMLFileStorage::keyNames(const QString& path) const
{
    return m_document.childNames(elementPath(path), true);
}

QStringList TvnxAppXMLFileStorage::valueNames(const QString& path) const
{
    return m_document.childNames(elementPath(path), false);
}

bool TvnxAppXMLFileStorage::hasChildren(const QString& path) const
{
    return m_document.hasChildElements(elementPath(path));
}

void TvnxAppXMLFileStorage::writeValue(const QString& path, const QString& text)
{
    record({Change::Write, elementPath(path), text});
}

void TvnxAppXMLFileStorage::deleteSubTree(const QString& path) { record({Change::RemoveTree, elementPath(path), {}}); }

void TvnxAppXMLFileStorage::deleteValue(const QString& path) { record({Change::RemoveValue, elementPath(path), {}}); }

void TvnxAppXMLFileStorage::record(Change change)
{
    if (m_readOnly)
        return;
    apply(m_document, change);
    m_pending.push_back(std::move(change));
}

void TvnxAppXMLFileStorage::apply(XmlSettingsDocument& document, const Change& change) const
{
    switch (change.kind) {
    case Change::Write: document.setValue(change.path, change.text); break;
    case Change::RemoveTree: document.removeTree(change.path); break;
    case Change::RemoveValue: document.removeValue(change.path); break;
    }
}

void TvnxAppXMLFileStorage::reload()
{
    if (m_fileName.isEmpty()) {
        m_document.clear();
        return;
    }
    const FileLock lock(fullPath());
    loadLocked();
}

void TvnxAppXMLFileStorage::loadLocked()
{
    const std::optional<QByteArray> bytes = readFile(m_fileName);
    if (!bytes) {  // a missing file is an empty document
        m_document.clear();
        return;
    }
    if (m_document.parse(*bytes) != XmlSettingsDocument::ParseResult::DamagedProlog)
        return;  // a broken body keeps what was read

    // The file is not XML at all (typically cut short or overwritten): put back
    // the history copy, or empty the file when there is none.
    // The copy is looked up under the very name the flush gives it, whatever
    // the folder names or the extension's letter case.
    QString recovered;
    if (const std::optional<QByteArray> copy = readFile(historyName(m_fileName, 1)))
        recovered = utf8Text(*copy);
    writeFile(m_fileName, utf8WithMark(recovered));
    if (m_document.parse(utf8WithMark(recovered)) != XmlSettingsDocument::ParseResult::Ok)
        writeFile(m_fileName, utf8WithMark(QString()));
}

void TvnxAppXMLFileStorage::flush()
{
    if (m_readOnly || m_fileName.isEmpty())
        return;
    const FileLock lock(fullPath());

    // Start from the file as it is now, so that what another program flushed
    // since this document was loaded is not overwritten. A file that exists
    // but cannot be read now (held open by another program) is not replaced.
    if (QFileInfo::exists(m_fileName)) {
        const std::optional<QByteArray> onDisk = readFile(m_fileName);
        if (!onDisk)
            return;
        XmlSettingsDocument current(m_rootNodeName);
        if (current.parse(*onDisk) == XmlSettingsDocument::ParseResult::Ok) {
            for (const Change& change : m_pending)
                apply(current, change);
            m_document = current;
        }
    }
    if (writeFileLocked(m_document.serialize()))
        m_pending.clear();
}

bool TvnxAppXMLFileStorage::writeFileLocked(const QByteArray& bytes) const
{
    const QFileInfo info(m_fileName);
    if (!QDir().mkpath(info.absolutePath()))
        return false;
    const QString temporary = m_fileName + QStringLiteral(".tmp");
    if (!writeFile(temporary, bytes)) {
        QFile::remove(temporary);
        return false;
    }
    const QString aside = movedAsideName(m_fileName);
    const bool hadFile = QFileInfo::exists(m_fileName);
    if (hadFile) {
        QFile::remove(aside);
        if (!QFile::rename(m_fileName, aside)) {
            QFile::remove(temporary);
            return false;
        }
    }
    if (!QFile::rename(temporary, m_fileName)) {
        // Never leave the settings without their file.
        if (hadFile)
            QFile::rename(aside, m_fileName);
        QFile::remove(temporary);
        return false;
    }
    if (hadFile)
        QFile::remove(aside);

    const QString newest = historyName(m_fileName, 1);
    const QString older = historyName(m_fileName, 2);
    QFile::remove(older);
    QFile::rename(newest, older);
    QFile::remove(newest);
    QFile::copy(m_fileName, newest);
    return true;
}

} // namespace qm
