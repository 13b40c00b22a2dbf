#include "TvnxAppXMLFileStorage.h"

#include "Exception.h"
#include "Platform.h"
#include "SettingsLocations.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cctype>

namespace qm {

namespace {

const QString kLockPrefix = QStringLiteral("TJvCustomAppStorage.Synchronize:");

std::function<bool(TvnxAppXMLFileStorage::FlushStep)>& flushStepHook()
{
    static std::function<bool(TvnxAppXMLFileStorage::FlushStep)> hook;
    return hook;
}

bool stepAllowed(TvnxAppXMLFileStorage::FlushStep step)
{
    const auto& hook = flushStepHook();
    return !hook || hook(step);
}

std::string native(const QString& path) { return QDir::toNativeSeparators(path).toStdString(); }

// Holds the settings file's lock for one flush or load. Gives up after the
// store's wait with an error that names the file, so that a program holding
// the lock forever cannot hang every other program of the suite. A load may
// go on without a lock it cannot open at all (a user who may read the
// machine-wide folder but not create files there): the file is only ever
// replaced in one step, so a reader sees a whole file either way.
class FileLock {
public:
    enum Purpose { Reading, Writing };
    FileLock(const QString& fullPath, std::chrono::milliseconds wait, Purpose purpose)
        : m_lock(TvnxAppXMLFileStorage::isMachineWide(fullPath)
                     ? platform::NamedLock(TvnxAppXMLFileStorage::lockName(fullPath),
                                           native(TvnxAppXMLFileStorage::sharedLockFile(fullPath)))
                     : platform::NamedLock(TvnxAppXMLFileStorage::lockName(fullPath)))
    {
        if (m_lock.lock(wait) || (purpose == Reading && !m_lock.timedOut()))
            return;
        if (m_lock.timedOut())
            throw Exception((kLockPrefix + fullPath + QStringLiteral(": Mutex Timeout\r\n") +
                             QStringLiteral("Otro programa tiene ocupado el archivo de configuración '%1' desde hace "
                                            "más de %2 segundos. Inténtelo de nuevo más tarde.")
                                 .arg(fullPath)
                                 .arg(std::max<qint64>(wait.count() / 1000, 1)))
                                .toStdString());
        throw Exception(QStringLiteral("No se pudo bloquear el archivo de configuración '%1': %2")
                            .arg(fullPath, QString::fromStdString(m_lock.problem()))
                            .toStdString());
    }

private:
    platform::NamedLock m_lock;
};

// The file's bytes; nothing when it cannot be read (missing included).
// `tooLarge` reports a file over the size limit, which is not read at all.
std::optional<QByteArray> readFile(const QString& name, bool* tooLarge = nullptr)
{
    QFile f(name);
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    QByteArray bytes = f.read(TvnxAppXMLFileStorage::kMaxFileSize + 1);
    const bool over = bytes.size() > TvnxAppXMLFileStorage::kMaxFileSize;
    if (tooLarge)
        *tooLarge = over;
    if (over)
        bytes.clear();
    return bytes;
}

QByteArray utf8WithMark(const QString& text) { return QByteArray("\xEF\xBB\xBF") + text.toUtf8(); }

QString utf8Text(QByteArray bytes)
{
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    return QString::fromUtf8(bytes);
}

// Nothing but white space and NUL bytes, which is what a crash or a full
// disk leaves of a file being written.
bool blank(QByteArray bytes)
{
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    return std::all_of(bytes.cbegin(), bytes.cend(), [](char c) { return c == '\0' || std::isspace(uchar(c)); });
}

} // namespace

void TvnxAppXMLFileStorage::setFlushStepHook(std::function<bool(FlushStep)> hook)
{
    flushStepHook() = std::move(hook);
}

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
    // The suite's programs spell the path the system's way ("C:\...");
    // "C:/..." names the same file and must name the same lock.
    const std::string ansi = platform::utf8ToAnsi((kLockPrefix + QDir::toNativeSeparators(fullPath)).toStdString());
    return QByteArray::fromStdString(ansi).toBase64().toStdString();
}

QString TvnxAppXMLFileStorage::sharedLockFile(const QString& fullPath) { return fullPath + QStringLiteral(".lock"); }

bool TvnxAppXMLFileStorage::isMachineWide(const QString& fileName)
{
    const QString folder = QFileInfo(fileName).absolutePath();
    const QString machineWide = QFileInfo(settingsFilePath(commonAppDataFolder(), QStringLiteral("x"))).absolutePath();
    return QDir::cleanPath(folder) == QDir::cleanPath(machineWide);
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

int TvnxAppXMLFileStorage::apply(XmlSettingsDocument& document, const Change& change) const
{
    switch (change.kind) {
    case Change::Write: document.setValue(change.path, change.text); return 0;
    case Change::RemoveTree: return document.removeTree(change.path);
    case Change::RemoveValue: return document.removeValue(change.path);
    }
    return 0;
}

void TvnxAppXMLFileStorage::reload()
{
    if (m_fileName.isEmpty()) {
        m_document.clear();
        return;
    }
    const FileLock lock(fullPath(), m_lockWait, FileLock::Reading);
    m_document = readOnDiskLocked().document;
}

QString TvnxAppXMLFileStorage::refusedWriteMessage(const QString& fileName, const QString& reason)
{
    return QStringLiteral("No se guardaron los cambios en el archivo de configuración '%1': %2. Para no perder lo "
                          "que este programa no pudo leer, el archivo se dejó como estaba; corríjalo o restáurelo "
                          "desde su copia '%3' y vuelva a intentarlo.")
        .arg(fileName, reason, historyName(fileName, 1));
}

TvnxAppXMLFileStorage::OnDisk TvnxAppXMLFileStorage::readOnDiskLocked() const
{
    // Reading never writes: a file that cannot be used as it is lends its
    // values from the newest usable history copy, in memory only. The next
    // flush writes that copy back where nothing can be lost (a missing or
    // blank file) and refuses to write anywhere else.
    OnDisk disk{XmlSettingsDocument(m_rootNodeName), OnDisk::Whole, {}, {}};
    bool tooLarge = false;
    const std::optional<QByteArray> bytes = readFile(m_fileName, &tooLarge);
    if (!bytes) {
        // A name that exists but cannot be read (a folder, no rights) is left
        // to its owner.
        disk.state = QFileInfo::exists(m_fileName) ? OnDisk::Unreadable : OnDisk::Absent;
        if (disk.state == OnDisk::Absent)
            disk.document = fromHistory();
        return disk;
    }
    if (tooLarge) {
        disk.state = OnDisk::Partial;
        disk.problem = QStringLiteral("mide más de %1 MB").arg(kMaxFileSize / (1024 * 1024));
        disk.document = fromHistory();
        return disk;
    }
    if (blank(*bytes)) { // emptied by a crash or a full disk: nothing in it to lose
        disk.state = OnDisk::Absent;
        disk.document = fromHistory();
        return disk;
    }
    disk.bytes = *bytes;
    switch (disk.document.parse(*bytes)) {
    case XmlSettingsDocument::ParseResult::Ok: return disk;
    case XmlSettingsDocument::ParseResult::InvalidBytes:
        disk.problem = QStringLiteral("tiene caracteres que no están en UTF-8");
        break;
    case XmlSettingsDocument::ParseResult::DamagedBody:
        disk.problem = QStringLiteral("está incompleto o dañado");
        break;
    case XmlSettingsDocument::ParseResult::TooDeep:
        disk.problem = QStringLiteral("anida elementos a más de %1 niveles").arg(XmlSettingsDocument::kMaxDepth);
        disk.document = fromHistory();
        break;
    case XmlSettingsDocument::ParseResult::DamagedProlog:
        disk.problem = QStringLiteral("no es un documento XML");
        disk.document = fromHistory();
        break;
    }
    disk.state = OnDisk::Partial;
    return disk;
}

XmlSettingsDocument TvnxAppXMLFileStorage::fromHistory() const
{
    // The newest history copy that is usable XML. The copy is looked up under
    // the very name the flush gives it, whatever the folder names or the
    // extension's letter case.
    XmlSettingsDocument document(m_rootNodeName);
    for (int n = 1; n <= 2; ++n) {
        bool tooLarge = false;
        const std::optional<QByteArray> copy = readFile(historyName(m_fileName, n), &tooLarge);
        if (!copy || tooLarge || blank(*copy))
            continue;
        if (document.parse(utf8WithMark(utf8Text(*copy))) == XmlSettingsDocument::ParseResult::Ok)
            return document;
    }
    document.clear();
    return document;
}

void TvnxAppXMLFileStorage::flush()
{
    // Nothing changed: the file stays byte for byte as it is, whoever wrote it.
    if (m_readOnly || m_fileName.isEmpty() || m_pending.empty())
        return;
    // The folder first: the machine-wide file's lock lives in it.
    if (!QDir().mkpath(QFileInfo(m_fileName).absolutePath()))
        return;
    const FileLock lock(fullPath(), m_lockWait, FileLock::Writing);

    // Start from the file as it is now, so that what another program flushed
    // since this document was loaded is not overwritten.
    OnDisk disk = readOnDiskLocked();
    if (disk.state == OnDisk::Unreadable)
        return; // held open by another program, or not a file at all: kept for a later flush
    if (disk.state == OnDisk::Partial)
        throw Exception(refusedWriteMessage(m_fileName, disk.problem).toStdString());
    const int before = disk.document.elementCount();
    int removed = 0;
    for (const Change& change : m_pending)
        removed += apply(disk.document, change);
    // Only what was deliberately deleted may be missing from what is written.
    if (disk.document.elementCount() + removed < before)
        throw Exception(refusedWriteMessage(m_fileName, QStringLiteral("quedaría con menos datos de los que tiene"))
                            .toStdString());
    const QByteArray bytes = disk.document.serialize();
    m_document = disk.document;
    if (bytes == disk.bytes || writeFileLocked(bytes))
        m_pending.clear();
}

bool TvnxAppXMLFileStorage::writeFileLocked(const QByteArray& bytes) const
{
    // The new content goes to disk under another name and then takes the
    // file's name in one step: a crash at any point leaves either the old or
    // the new file, never none and never half of one.
    const bool ownerOnly = !isMachineWide(m_fileName);
    const std::string temporary = native(m_fileName + QStringLiteral(".tmp"));
    platform::removeTree(temporary); // a leftover, or a link someone planted
    if (!stepAllowed(FlushStep::WriteTemporary) || !platform::writeNewFile(temporary, bytes.toStdString(), ownerOnly))
        return false;
    if (!stepAllowed(FlushStep::ReplaceFile) || !platform::replaceFile(temporary, native(m_fileName))) {
        platform::removeTree(temporary);
        return false;
    }
    writeHistoryLocked(bytes);
    return true;
}

void TvnxAppXMLFileStorage::writeHistoryLocked(const QByteArray& bytes) const
{
    // Refreshed only once the file itself is in place; a failure here is not
    // reported (the file is already safe).
    const std::string newest = native(historyName(m_fileName, 1));
    const std::string older = native(historyName(m_fileName, 2));
    if (!stepAllowed(FlushStep::RemoveOlderHistory) || !platform::removeTree(older))
        return;
    if (!stepAllowed(FlushStep::RotateHistory))
        return;
    QFile::rename(QString::fromStdString(newest), QString::fromStdString(older));
    platform::removeTree(newest);
    if (!stepAllowed(FlushStep::WriteHistory))
        return;
    platform::writeNewFile(newest, bytes.toStdString(), !isMachineWide(m_fileName));
}

} // namespace qm
