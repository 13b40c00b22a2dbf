/*
 * Maps registry-style calls onto a TvnxAppXMLFileStorage. The root key picks the file and a text
 * prefix (FsCurrentKey), OpenKey joins that prefix with a key into FCurrentPath, and each value
 * call appends its name and passes the result through StoragePath before reaching the storage.
 * Integers and booleans are stored as text and parsed back on read. OpenKey with CanCreate arms
 * FFlush, which CloseKey or the destructor turns into a flush, while DeleteKey and DeleteValue
 * flush at once.
 */
#include "TxmlRegistry.h"

#include "Exception.h"
#include "Platform.h"
#include "SettingsLocations.h"

namespace qm {

namespace {

const QString kDefaultFileName = QStringLiteral("ProgramData.xml");
const QString kRootNodeName = QStringLiteral("ProgramData");

[[noreturn]] void conversionError(const QString& text, const char* kind)
{
    throw Exception(QStringLiteral("'%1' no es un valor %2 válido.").arg(text, QString::fromUtf8(kind)).toStdString());
}

} // namespace

TxmlRegistry::TxmlRegistry() : TxmlRegistry(kDefaultFileName) {}

// The delegated constructor points both files at the machine-wide path; FLocalAppData is only then
// moved to the per-user folder, so that SetRootKey(HKEY_CURRENT_USER) switches files.
TxmlRegistry::TxmlRegistry(const QString& aFileName)
    : TxmlRegistry(settingsFilePath(commonAppDataFolder(), aFileName), kRootNodeName)
{
    FLocalAppData = settingsFilePath(localAppDataFolder(), aFileName);
}

TxmlRegistry::TxmlRegistry(const QString& aFileName, const QString& aRootNodeName)
    : FsCurrentKey(QStringLiteral("\\LocalMachine\\")), FXmlStorage(aRootNodeName), FCommonAppData(aFileName),
      FLocalAppData(aFileName)
{
    FXmlStorage.setFileName(aFileName);
    // Full access by default, so the store starts out writable.
    SetAccess(KEY_ALL_ACCESS);
}

TxmlRegistry::~TxmlRegistry()
{
    try {
        // CloseKey clears FFlush after flushing, so a properly closed instance does not flush a
        // second time here.
        if (FFlush)
            FXmlStorage.flush();
    } catch (...) {
        // A destructor cannot report; the lock error reaches callers of CloseKey.
    }
}

void TxmlRegistry::SetRootKey(HKEY value)
{
    FRootKey = value;
    FCurrentKey = value;
    if (value == HKEY_CURRENT_USER) {
        FXmlStorage.setFileName(FLocalAppData);
        // Each user's values sit one level deeper, below the trimmed user name.
        FsCurrentKey = QStringLiteral("\\CurrentUser\\") + QString::fromStdString(platform::userName()).trimmed() +
                       QLatin1Char('\\');
        return;
    }
    FXmlStorage.setFileName(FCommonAppData);
    // Any other root, such as HKEY_USERS, uses the machine-wide file below "\Unknown\".
    FsCurrentKey = value == HKEY_LOCAL_MACHINE ? QStringLiteral("\\LocalMachine\\") : QStringLiteral("\\Unknown\\");
}

void TxmlRegistry::SetAccess(std::uint32_t value)
{
    FAccess = value;
    FXmlStorage.setReadOnly(value != KEY_ALL_ACCESS);
}

QString TxmlRegistry::StoragePath(const QString& path)
{
    QString collapsed = path;
    collapsed.replace(QStringLiteral("\\\\"), QStringLiteral("\\"));
    QString out;
    // Example: "\LocalMachine\\Software\2019" collapses to "\LocalMachine\Software\2019" and
    // becomes "\LocalMachine\Software\_2019_".
    for (const QString& segment : collapsed.split(QLatin1Char('\\'), Qt::SkipEmptyParts)) {
        // Empty parts are skipped, so every segment has a first character.
        const QChar first = segment.front();
        const bool badStart = (first >= QLatin1Char('0') && first <= QLatin1Char('9')) || first == QLatin1Char('-') ||
                              first == QLatin1Char('.');
        out += badStart ? QStringLiteral("\\_") + segment + QLatin1Char('_') : QLatin1Char('\\') + segment;
    }
    return out;
}

bool TxmlRegistry::OpenKey(const QString& Key, bool CanCreate)
{
    // FsCurrentKey ends in "\" and StoragePath collapses the doubled separator, so Key works with
    // or without a leading "\". FCurrentPath is set even when the key is missing.
    FCurrentPath = StoragePath(FsCurrentKey + Key);
    // Once armed, the flush stays armed through later opens without CanCreate.
    if (!FFlush)
        FFlush = CanCreate;
    // Running StoragePath again inside KeyExists leaves FCurrentPath unchanged, because wrapped
    // segments already start with "_".
    return CanCreate || KeyExists(FCurrentPath);
}

void TxmlRegistry::CloseKey()
{
    if (!FFlush)
        return;
    FXmlStorage.flush();
    FFlush = false;
}

QString TxmlRegistry::valuePath(const QString& Name) const
{
    return StoragePath(FCurrentPath + QLatin1Char('\\') + Name);
}

void TxmlRegistry::WriteString(const QString& Name, const QString& Value) { FXmlStorage.writeValue(valuePath(Name), Value); }

QString TxmlRegistry::ReadString(const QString& Name) const
{
    return FXmlStorage.readValue(valuePath(Name)).value_or(QString());
}

void TxmlRegistry::WriteInteger(const QString& Name, std::int32_t Value)
{
    FXmlStorage.writeValue(valuePath(Name), QString::number(Value));
}

std::int32_t TxmlRegistry::ReadInteger(const QString& Name) const
{
    const std::optional<QString> text = FXmlStorage.readValue(valuePath(Name));
    if (!text)
        return 0;
    bool ok = false;
    // "12 " is accepted after trimming, while "0x10" or "1.5" throws.
    const int value = text->trimmed().toInt(&ok, 10);
    if (!ok)
        conversionError(*text, "entero");
    return value;
}

void TxmlRegistry::WriteBool(const QString& Name, bool Value)
{
    FXmlStorage.writeValue(valuePath(Name), Value ? QStringLiteral("1") : QStringLiteral("0"));
}

bool TxmlRegistry::ReadBool(const QString& Name) const
{
    const std::optional<QString> text = FXmlStorage.readValue(valuePath(Name));
    if (!text)
        return true;
    const QString t = text->trimmed();
    // The text comparison ignores case, so "TRUE" and "False" are also read.
    if (t == QLatin1String("1") || t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
        return true;
    if (t == QLatin1String("0") || t.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
        return false;
    conversionError(*text, "booleano");
}

bool TxmlRegistry::ValueExists(const QString& Name) const { return FXmlStorage.pathExists(valuePath(Name)); }

bool TxmlRegistry::KeyExists(const QString& Key) const { return FXmlStorage.pathExists(StoragePath(Key)); }

void TxmlRegistry::GetKeyNames(QStringList& Strings) const
{
    Strings.clear();
    // This undoes the wrapping done by StoragePath: "_2019_" becomes " 2019 " and is then trimmed
    // to "2019". An underscore inside a name also turns into a blank.
    for (QString name : FXmlStorage.keyNames(FCurrentPath))
        Strings << name.replace(QLatin1Char('_'), QLatin1Char(' ')).trimmed();
}

void TxmlRegistry::GetValueNames(QStringList& Strings) const
{
    Strings.clear();
    for (QString name : FXmlStorage.valueNames(FCurrentPath))
        Strings << name.replace(QLatin1Char('_'), QLatin1Char(' '));
}

bool TxmlRegistry::HasSubKeys() const { return FXmlStorage.hasChildren(FCurrentPath); }

bool TxmlRegistry::DeleteKey(const QString& Key)
{
    // The key is relative to the root, not to the current key, and the flush happens whether or
    // not one is armed.
    FXmlStorage.deleteSubTree(StoragePath(FsCurrentKey + Key));
    FXmlStorage.flush();
    return true;
}

bool TxmlRegistry::DeleteValue(const QString& Name)
{
    // The name is relative to the current key opened by OpenKey.
    FXmlStorage.deleteValue(valuePath(Name));
    FXmlStorage.flush();
    return true;
}

bool TxmlRegistry::Exists() const { return FXmlStorage.fileExists(); }

} // namespace qm
