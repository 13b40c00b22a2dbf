#pragma once
// Registry-like access to the suite's XML settings files: root keys, key
// paths and named values as with the Windows registry, kept as nested
// elements of the machine-wide file (HKEY_LOCAL_MACHINE and any other root)
// or the per-user file (HKEY_CURRENT_USER). Create one instance per load or
// save: create, set RootKey, optionally Access, OpenKey, read/write, CloseKey.
//
// The root-key and access constants carry the Windows registry's names and
// values; the platform layer keeps <windows.h> out of every header, so they
// never meet its macros.
#include "TvnxAppXMLFileStorage.h"

#include <QString>
#include <QStringList>
#include <cstdint>

namespace qm {

using HKEY = std::uint32_t;
inline constexpr HKEY HKEY_CLASSES_ROOT = 0x80000000u;
inline constexpr HKEY HKEY_CURRENT_USER = 0x80000001u;
inline constexpr HKEY HKEY_LOCAL_MACHINE = 0x80000002u;
inline constexpr HKEY HKEY_USERS = 0x80000003u;
inline constexpr std::uint32_t KEY_READ = 0x20019u;
inline constexpr std::uint32_t KEY_ALL_ACCESS = 0xF003Fu;

class TxmlRegistry {
public:
    // Machine-wide and per-user files: the two settings folders +
    // "Velantix/ProgramData.xml"; loads the machine-wide file.
    TxmlRegistry();
    // Like the default, with aFileName instead of "ProgramData.xml".
    explicit TxmlRegistry(const QString& aFileName);
    // One explicit file for both roots (values of HKEY_CURRENT_USER still go
    // below CurrentUser / user name); document element aRootNodeName.
    TxmlRegistry(const QString& aFileName, const QString& aRootNodeName);
    // Flushes when a flush is pending; never throws.
    ~TxmlRegistry();
    TxmlRegistry(const TxmlRegistry&) = delete;
    TxmlRegistry& operator=(const TxmlRegistry&) = delete;

    HKEY CurrentKey() const { return FCurrentKey; }
    QString CurrentPath() const { return FCurrentPath; }
    HKEY RootKey() const { return FRootKey; }
    // Selects the file and the root prefix.
    void SetRootKey(HKEY value);
    std::uint32_t Access() const { return FAccess; }
    // Every mask except KEY_ALL_ACCESS makes the store read-only.
    void SetAccess(std::uint32_t value);
    TvnxAppXMLFileStorage& XmlStorage() { return FXmlStorage; }
    QString CommonAppData() const { return FCommonAppData; }
    QString LocalAppData() const { return FLocalAppData; }

    // Makes Key (relative to the root key) the current key. With CanCreate a
    // flush is armed and the result is true; the key's elements appear with
    // the first value written. Without it: whether the key exists.
    bool OpenKey(const QString& Key, bool CanCreate);
    // Flushes when a flush is pending.
    void CloseKey();

    void WriteString(const QString& Name, const QString& Value);
    QString ReadString(const QString& Name) const;                  // missing: ""
    void WriteInteger(const QString& Name, std::int32_t Value);
    std::int32_t ReadInteger(const QString& Name) const;            // missing: 0; not a number: Exception
    void WriteBool(const QString& Name, bool Value);                // "1" / "0"
    bool ReadBool(const QString& Name) const;                       // missing: true; not a boolean: Exception
    bool ValueExists(const QString& Name) const;
    // Key includes the root level: "\LocalMachine\Software\...".
    bool KeyExists(const QString& Key) const;
    // Sub-keys of the current key, "_" read back as blank, trimmed.
    void GetKeyNames(QStringList& Strings) const;
    // Values of the current key, "_" read back as blank, not trimmed.
    void GetValueNames(QStringList& Strings) const;
    // The current key has any child element (values count).
    bool HasSubKeys() const;
    // Delete (silently when missing), then flush; always true.
    bool DeleteKey(const QString& Key);
    bool DeleteValue(const QString& Name);
    bool Exists() const;

    // Registry path -> path of element names: "\\" collapsed, empty segments
    // dropped, a segment that would not make a valid element name start
    // (a digit, "-" or ".") wrapped in "_" (2019 -> _2019_).
    static QString StoragePath(const QString& path);

private:
    QString valuePath(const QString& Name) const;

    QString FsCurrentKey;
    TvnxAppXMLFileStorage FXmlStorage;
    HKEY FCurrentKey = HKEY_LOCAL_MACHINE;
    QString FCurrentPath;
    HKEY FRootKey = HKEY_LOCAL_MACHINE;
    std::uint32_t FAccess = KEY_ALL_ACCESS;
    bool FFlush = false;
    QString FCommonAppData;
    QString FLocalAppData;
};

} // namespace qm
