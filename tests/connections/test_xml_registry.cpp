/*
 * Tests the XML-file settings store TxmlRegistry against fresh folders from SettingsFolders. Each
 * test writes keys and values through the store, then checks the store's answers and the bytes or
 * DOM of the file on disk. The tests expect writes to reach the file only at flush points:
 * CloseKey or destruction after a key was opened with create, and at once for deletes. Fresh
 * instances are used to read back what was really stored. The last tests run the external writer
 * program in two processes, or against a lock held here, to check that concurrent flushes lose
 * nothing.
 */
#include "SettingsTestSupport.h"
#include "TxmlRegistry.h"
#include "XmlSettingsDocument.h"

#include "Exception.h"
#include "Platform.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QDomElement>
#include <QFileInfo>
#include <QProcess>

using namespace qm;
using testsupport::readAll;
using testsupport::SettingsFolders;
using testsupport::writeAll;

namespace {

// Key path relative to the root key, in the store's backslash style; each segment becomes one
// nested element in the file.
const QString kSoftware = QStringLiteral("\\Software\\Velantix");

// Element names below the document element, or an empty string when the path is missing.
QString elementText(const QDomDocument& doc, const QStringList& path, bool* found = nullptr)
{
    // Once a step misses, e stays null through the remaining names, so a deeper element elsewhere
    // is never matched by mistake.
    QDomElement e = doc.documentElement();
    for (const QString& name : path)
        e = e.isNull() ? e : e.firstChildElement(name);
    // A missing path and a present but empty element both return an empty string; found is the
    // only way to tell them apart.
    if (found)
        *found = !e.isNull();
    return e.isNull() ? QString() : e.text();
}

// Read as the suite's programs read it: element names may hold ':' anywhere
// (srv:3050), which a namespace-aware reader refuses.
QDomDocument parsedFile(const QString& path)
{
    // A failed parse is recorded as a test failure, but the DOM is still returned, so later
    // lookups in it simply find nothing.
    XmlSettingsDocument doc(QStringLiteral("ProgramData"));
    EXPECT_EQ(doc.parse(readAll(path)), XmlSettingsDocument::ParseResult::Ok) << qPrintable(path);
    return doc.dom();
}

// Each call uses its own instance, and CloseKey after a create open is the flush point. An ASSERT
// failure here returns only from this helper, so the caller goes on.
void writeOne(const QString& key, const QString& name, const QString& value, HKEY root = HKEY_LOCAL_MACHINE)
{
    TxmlRegistry store;
    store.SetRootKey(root);
    ASSERT_TRUE(store.OpenKey(key, true));
    store.WriteString(name, value);
    store.CloseKey();
}

// What the machine-wide folder holds after flushes: the file, its two
// history copies and, on POSIX, the lock file every user's programs share
// (Windows locks with a named mutex, no file).
QStringList machineFolderFiles()
{
#ifdef _WIN32
    // Listed in the order the callers get from QDir::entryList with QDir::Name, because they
    // compare the whole list at once.
    return {"ProgramData.xml", "ProgramData.~001~", "ProgramData.~002~"};
#else
    return {"ProgramData.xml", "ProgramData.xml.lock", "ProgramData.~001~", "ProgramData.~002~"};
#endif
}

} // namespace

// SettingsFolders redirects the machine-wide and per-user files to test folders, and the store
// must report both paths with native separators.
TEST(XmlRegistryFiles, BothFilesFollowTheEnvironmentOverride)
{
    SettingsFolders folders;
    TxmlRegistry store;
    // The store names its files the system's way ('\\' on Windows).
    EXPECT_EQ(store.CommonAppData(), QDir::toNativeSeparators(folders.machineFile()));
    EXPECT_EQ(store.LocalAppData(), QDir::toNativeSeparators(folders.userFile()));
    EXPECT_TRUE(QDir::fromNativeSeparators(store.CommonAppData()).endsWith(QStringLiteral("/common/Velantix/ProgramData.xml")));
    // Constructing a store creates no file; only a flush does.
    EXPECT_FALSE(store.Exists());
    // Given only a file name, the store keeps the per-user folder and changes just the file name.
    EXPECT_EQ(TxmlRegistry(QStringLiteral("Ventanas.xml")).LocalAppData(),
              QDir::toNativeSeparators(qm::settingsFilePath(folders.local(), QStringLiteral("Ventanas.xml"))));

    // Missing folders are created on the first write.
    writeOne(kSoftware, QStringLiteral("A"), QStringLiteral("1"));
    // The root key decides the file: HKEY_LOCAL_MACHINE (writeOne's default) goes to the machine
    // file, HKEY_CURRENT_USER to the user file.
    writeOne(kSoftware, QStringLiteral("B"), QStringLiteral("2"), HKEY_CURRENT_USER);
    EXPECT_TRUE(QFileInfo::exists(folders.machineFile()));
    EXPECT_TRUE(QFileInfo::exists(folders.userFile()));
}

// The fixture fixes the exact bytes: element order, indentation, escaping of markup characters and
// the UTF-8 form of non-ASCII text.
TEST(XmlRegistryFiles, WrittenFileMatchesTheSharedLayoutByteForByte)
{
    SettingsFolders folders;
    {
        // Scoped so the instance is destroyed before the file is compared.
        TxmlRegistry store;
        store.SetRootKey(HKEY_LOCAL_MACHINE);
        ASSERT_TRUE(store.OpenKey(QStringLiteral("\\Software\\Velantix\\Conexiones\\Local"), true));
        store.WriteInteger(QStringLiteral("Tipo de acceso"), 1);
        // An empty string still produces an element in the fixture's layout.
        store.WriteString(QStringLiteral("Nombre del servidor"), QString());
        store.WriteInteger(QStringLiteral("Protocolo"), 0);
        store.WriteString(QStringLiteral("Directorio de datos"), QStringLiteral("C:\\Velantix datos\\"));
        store.CloseKey();
        ASSERT_TRUE(store.OpenKey(QStringLiteral("\\Software\\Velantix\\Ostravelin2019\\2019"), true));
        // Markup characters must be escaped in the file and come back unchanged when read.
        store.WriteString(QStringLiteral("Nota"), QStringLiteral("a<b & \"c\">d"));
        store.WriteString(QStringLiteral("Usuario"), QStringLiteral("José"));
        store.WriteBool(QStringLiteral("Activo"), true);
        store.CloseKey();
    }
    // An empty read would mean the fixture is missing, so the test stops with a clear failure
    // instead of comparing against nothing.
    const QByteArray expected = readAll(QStringLiteral(QUILLMAST_FIXTURES_DIR "/settings_layout.xml"));
    ASSERT_FALSE(expected.isEmpty());
    EXPECT_EQ(readAll(folders.machineFile()), expected);

    // The fixture, as another program of the suite would leave it, reads back.
    writeAll(folders.machineFile(), expected);
    TxmlRegistry store;
    // No SetRootKey call: a fresh instance reads the machine file, as the bytes just written there
    // show.
    ASSERT_TRUE(store.OpenKey(QStringLiteral("\\Software\\Velantix\\Ostravelin2019\\2019"), false));
    EXPECT_EQ(store.ReadString(QStringLiteral("Nota")), QStringLiteral("a<b & \"c\">d"));
    EXPECT_EQ(store.ReadString(QStringLiteral("Usuario")), QStringLiteral("José"));
    EXPECT_TRUE(store.ReadBool(QStringLiteral("Activo")));
}

// A loaded file with a plain declaration is written back with a BOM, standalone="no" and CRLF line
// ends, while the attributes it already held survive.
TEST(XmlRegistryFiles, LoadedFileKeepsItsEncodingLabelAndValuesKeepTheirLineBreaks)
{
    SettingsFolders folders;
    writeAll(folders.machineFile(),
             "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ProgramData><LocalMachine><K><V tipo=\"a&amp;b\">x</V></K></LocalMachine></ProgramData>");
    // The value holds CR LF, a tab and trailing blanks, and all of them must survive a flush and a
    // reload.
    writeOne(QStringLiteral("\\K"), QStringLiteral("Texto"), QStringLiteral("uno\r\ndos\tfin  "));
    const QByteArray bytes = readAll(folders.machineFile());
    // EF BB BF is the UTF-8 byte order mark.
    EXPECT_TRUE(bytes.startsWith("\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>\r\n<ProgramData>\r\n"))
        << bytes.constData();
    // Six spaces: ProgramData at 0, LocalMachine at 2, K at 4, V at 6, so each nesting level adds
    // two. The attribute's '&' is written escaped again.
    EXPECT_TRUE(bytes.contains("\r\n      <V tipo=\"a&amp;b\">x</V>\r\n")) << bytes.constData();

    TxmlRegistry store;
    ASSERT_TRUE(store.OpenKey(QStringLiteral("\\K"), false));
    // The attribute is not part of the value; only the element text is read.
    EXPECT_EQ(store.ReadString(QStringLiteral("V")), QStringLiteral("x"));
    EXPECT_EQ(store.ReadString(QStringLiteral("Texto")), QStringLiteral("uno\r\ndos\tfin  "));
}

// One table row: the key segment as passed to OpenKey, the element name expected in the file, the
// name GetKeyNames returns, and whether that returned name opens the same key.
struct ElementNameCase {
    const char* segment;
    const char* element;
    const char* listedBack;
    bool listedNameFindsTheKey;  // trimming and symbols can make the listed name another one
};

// Lets gtest show the expected element name in parameter descriptions instead of raw bytes.
void PrintTo(const ElementNameCase& c, std::ostream* os) { *os << c.element; }

class XmlRegistryElementNames : public ::testing::TestWithParam<ElementNameCase> {};

TEST_P(XmlRegistryElementNames, KeySegmentIsStoredAsValidElementAndListedBack)
{
    const ElementNameCase c = GetParam();
    const QString segment = QString::fromUtf8(c.segment);
    SettingsFolders folders;
    // The segment sits one level below kSoftware, so it is the only child key listed under
    // kSoftware.
    writeOne(kSoftware + QLatin1Char('\\') + segment, QStringLiteral("Valor"), QStringLiteral("v"));

    bool found = false;
    const QDomDocument doc = parsedFile(folders.machineFile());
    // Checks the element path in the parsed file; the value name Valor is a plain element below
    // the encoded segment.
    EXPECT_EQ(elementText(doc, {"LocalMachine", "Software", "Velantix", QString::fromUtf8(c.element), "Valor"}, &found),
              QStringLiteral("v"));
    EXPECT_TRUE(found);

    TxmlRegistry store;
    ASSERT_TRUE(store.OpenKey(kSoftware, false));
    QStringList names;
    store.GetKeyNames(names);
    // Exactly one name, since this test writes a single key under kSoftware.
    EXPECT_EQ(names, QStringList{QString::fromUtf8(c.listedBack)});
    // The name as written and the name as listed both find the key again.
    EXPECT_TRUE(store.OpenKey(kSoftware + QLatin1Char('\\') + segment, false));
    EXPECT_EQ(store.ReadString(QStringLiteral("Valor")), QStringLiteral("v"));
    // The listed name maps back to the same element only when encoding it again gives that
    // element. Example: "Conexi n local" encodes to Conexi_n_local, the stored element, so this is
    // true. " tab\there " lists as "tab here", which encodes to tab_here, not _tab_here_, so this
    // is false.
    EXPECT_EQ(store.OpenKey(kSoftware + QLatin1Char('\\') + names.value(0), false), c.listedNameFindsTheKey);
}

// Leading digits, '.' and '-' are wrapped in underscores and listed back without them. Blanks,
// tabs and non-ASCII letters become '_' in the file and ' ' when listed. ':', '-' and '.' inside a
// name are kept, so the file needs a colon-tolerant parser.
INSTANTIATE_TEST_SUITE_P(
    Table, XmlRegistryElementNames,
    ::testing::Values(ElementNameCase{"Local", "Local", "Local", true}, ElementNameCase{"2019", "_2019_", "2019", true},
                      ElementNameCase{"1abc", "_1abc_", "1abc", true},
                      ElementNameCase{"Conexión local", "Conexi_n_local", "Conexi n local", true},
                      ElementNameCase{" tab\there ", "_tab_here_", "tab here", false},
                      ElementNameCase{"a&b<c>/\"d'", "a_b_c___d_", "a b c   d", false},
                      ElementNameCase{"srv-1.dom", "srv-1.dom", "srv-1.dom", true},
                      ElementNameCase{"srv:3050", "srv:3050", "srv:3050", true},
                      ElementNameCase{"a:b c", "a:b_c", "a:b c", true}, ElementNameCase{":x:1", ":x:1", ":x:1", true},
                      // Would not be a valid element name start: wrapped like a digit.
                      ElementNameCase{".NET", "_.NET_", ".NET", true},
                      ElementNameCase{"-prueba", "_-prueba_", "-prueba", true}),
    [](const auto& info) { return std::to_string(info.index); });

// StoragePath collapses repeated separators, drops the trailing one, adds a leading one and wraps
// digit-led segments. Example: "LocalMachine\\2019\\x\\\\\\\\y" gives
// "\\LocalMachine\\_2019_\\x\\y".
TEST(XmlRegistryStoragePath, CollapsesDropsEmptySegmentsWrapsAndIsStable)
{
    const std::pair<const char*, const char*> cases[] = {
        {"\\LocalMachine\\\\Software\\Velantix\\", "\\LocalMachine\\Software\\Velantix"},
        {"LocalMachine\\2019\\x\\\\\\\\y", "\\LocalMachine\\_2019_\\x\\y"},
        {"\\CurrentUser\\ana\\\\Software", "\\CurrentUser\\ana\\Software"},
        {"", ""},
    };
    for (const auto& [in, out] : cases) {
        EXPECT_EQ(TxmlRegistry::StoragePath(QString::fromUtf8(in)), QString::fromUtf8(out)) << in;
        // Applying StoragePath to its own output changes nothing: _2019_ is not wrapped a second
        // time.
        EXPECT_EQ(TxmlRegistry::StoragePath(QString::fromUtf8(out)), QString::fromUtf8(out)) << out;
    }
}

TEST(XmlRegistryValues, MissingValuesReadTheirDefaultsAndWrittenOnesReadBack)
{
    SettingsFolders folders;
    {
        TxmlRegistry store;
        ASSERT_TRUE(store.OpenKey(kSoftware, true));
        store.WriteString(QStringLiteral("Texto"), QStringLiteral("hola"));
        // INT_MIN is written as -2147483647 - 1 because the literal 2147483648 does not fit an int
        // before negation.
        store.WriteInteger(QStringLiteral("Negativo"), -2147483647 - 1);
        store.WriteBool(QStringLiteral("Falso"), false);
        store.WriteBool(QStringLiteral("Cierto"), true);
        store.CloseKey();
    }
    TxmlRegistry store;
    ASSERT_TRUE(store.OpenKey(kSoftware, false));
    // Defaults for a missing name: an empty string, 0, and true for a bool. A caller that needs
    // false must have written it.
    EXPECT_EQ(store.ReadString(QStringLiteral("Nunca")), QString());
    EXPECT_EQ(store.ReadInteger(QStringLiteral("Nunca")), 0);
    EXPECT_TRUE(store.ReadBool(QStringLiteral("Nunca")));
    EXPECT_FALSE(store.ValueExists(QStringLiteral("Nunca")));

    EXPECT_EQ(store.ReadString(QStringLiteral("Texto")), QStringLiteral("hola"));
    EXPECT_EQ(store.ReadInteger(QStringLiteral("Negativo")), -2147483647 - 1);
    EXPECT_FALSE(store.ReadBool(QStringLiteral("Falso")));
    EXPECT_TRUE(store.ReadBool(QStringLiteral("Cierto")));
    EXPECT_TRUE(store.ValueExists(QStringLiteral("Texto")));
    // A stored text that is not a number is an error, not the default.
    EXPECT_THROW(store.ReadInteger(QStringLiteral("Texto")), qm::Exception);
    EXPECT_THROW(store.ReadBool(QStringLiteral("Texto")), qm::Exception);
    const QDomDocument doc = parsedFile(folders.machineFile());
    // A false bool is stored as the text "0".
    EXPECT_EQ(elementText(doc, {"LocalMachine", "Software", "Velantix", "Falso"}), QStringLiteral("0"));
}

TEST(XmlRegistryValues, EnumerationSeparatesKeysFromValuesAndReplacesUnderscores)
{
    SettingsFolders folders;
    {
        TxmlRegistry store;
        ASSERT_TRUE(store.OpenKey(kSoftware, true));
        // A value name with surrounding blanks is listed back exactly, blanks included.
        store.WriteString(QStringLiteral(" Con blancos "), QStringLiteral("1"));
        store.WriteString(QStringLiteral("Otro"), QStringLiteral("2"));
        store.CloseKey();
        ASSERT_TRUE(store.OpenKey(kSoftware + QStringLiteral("\\Sub clave"), true));
        store.WriteString(QStringLiteral("x"), QStringLiteral("3"));
        store.CloseKey();
    }
    TxmlRegistry store;
    ASSERT_TRUE(store.OpenKey(kSoftware, false));
    // Pre-filled with "stale" to show that GetValueNames replaces the list rather than appending
    // to it.
    QStringList names{QStringLiteral("stale")};
    store.GetValueNames(names);
    EXPECT_EQ(names, (QStringList{QStringLiteral(" Con blancos "), QStringLiteral("Otro")}));
    store.GetKeyNames(names);
    // Only the child key is listed, with its blank restored; the two values are not included.
    EXPECT_EQ(names, QStringList{QStringLiteral("Sub clave")});
    EXPECT_TRUE(store.HasSubKeys());

    // A key holding only values has "sub-keys" too: its values are child elements.
    ASSERT_TRUE(store.OpenKey(kSoftware + QStringLiteral("\\Sub clave"), false));
    EXPECT_TRUE(store.HasSubKeys());
    // A failed OpenKey leaves no current key: HasSubKeys answers false and GetKeyNames empties the
    // list.
    EXPECT_FALSE(store.OpenKey(kSoftware + QStringLiteral("\\Falta"), false));
    EXPECT_FALSE(store.HasSubKeys());
    store.GetKeyNames(names);
    EXPECT_TRUE(names.isEmpty());

    // KeyExists takes the path with its root level.
    EXPECT_TRUE(store.KeyExists(QStringLiteral("\\LocalMachine\\Software\\Velantix")));
    // Without the LocalMachine level, the same path is not found.
    EXPECT_FALSE(store.KeyExists(kSoftware));
}

TEST(XmlRegistryOpenKey, WithoutCreateAnswersExistenceAndWithCreateWritesNothingUntilAValueIs)
{
    SettingsFolders folders;
    writeOne(kSoftware, QStringLiteral("Ya"), QStringLiteral("1"));
    const QByteArray before = readAll(folders.machineFile());
    {
        TxmlRegistry store;
        // Without create, OpenKey only answers whether the key already exists.
        EXPECT_FALSE(store.OpenKey(kSoftware + QStringLiteral("\\Nueva"), false));
        // With create it succeeds, and CurrentPath gains the root level. The key still does not
        // exist until a value is written under it.
        EXPECT_TRUE(store.OpenKey(kSoftware + QStringLiteral("\\Nueva"), true));
        EXPECT_EQ(store.CurrentPath(), QStringLiteral("\\LocalMachine\\Software\\Velantix\\Nueva"));
        EXPECT_FALSE(store.KeyExists(store.CurrentPath()));
        store.CloseKey();
    }
    // The file is byte-for-byte unchanged: creating a key and closing it without a value writes
    // nothing.
    EXPECT_EQ(readAll(folders.machineFile()), before);
    {
        TxmlRegistry store;
        EXPECT_TRUE(store.OpenKey(kSoftware, false));
        // A create open after a plain open makes the flush pending again.
        EXPECT_TRUE(store.OpenKey(kSoftware + QStringLiteral("\\Nueva"), true));
        store.WriteInteger(QStringLiteral("N"), 5);
        // Freed without CloseKey: the pending flush still happens.
    }
    TxmlRegistry store;
    EXPECT_TRUE(store.OpenKey(kSoftware + QStringLiteral("\\Nueva"), false));
    EXPECT_EQ(store.ReadInteger(QStringLiteral("N")), 5);
}

TEST(XmlRegistryFlushPoints, WritesWithoutAPendingFlushAreLostButDeletesFlushAtOnce)
{
    SettingsFolders folders;
    writeOne(kSoftware, QStringLiteral("A"), QStringLiteral("1"));
    // Two separate flushes, so the file holds A and B before the deletes.
    writeOne(kSoftware, QStringLiteral("B"), QStringLiteral("2"));
    {
        TxmlRegistry store;
        ASSERT_TRUE(store.OpenKey(kSoftware, false));
        // The key is opened without create, so this write stays in memory and CloseKey does not
        // flush it.
        store.WriteString(QStringLiteral("Perdido"), QStringLiteral("x"));
        store.CloseKey();
    }
    {
        TxmlRegistry store;
        ASSERT_TRUE(store.OpenKey(kSoftware, false));
        EXPECT_FALSE(store.ValueExists(QStringLiteral("Perdido")));
        // Deleting a name or key that does not exist still returns true.
        EXPECT_TRUE(store.DeleteValue(QStringLiteral("A")));
        EXPECT_TRUE(store.DeleteValue(QStringLiteral("NoExiste")));
        EXPECT_TRUE(store.DeleteKey(QStringLiteral("\\No\\Existe")));
        // Written already, before the instance is freed.
        const QDomDocument doc = parsedFile(folders.machineFile());
        bool found = true;
        elementText(doc, {"LocalMachine", "Software", "Velantix", "A"}, &found);
        EXPECT_FALSE(found);
        // B is untouched by the flushed deletion of A.
        EXPECT_EQ(elementText(doc, {"LocalMachine", "Software", "Velantix", "B"}), QStringLiteral("2"));
        // Deleting \Software removes its whole subtree, so a fresh instance can no longer open it.
        EXPECT_TRUE(store.DeleteKey(QStringLiteral("\\Software")));
    }
    TxmlRegistry store;
    EXPECT_FALSE(store.OpenKey(QStringLiteral("\\Software"), false));
}

TEST(XmlRegistryReadOnly, StoreOpenedForReadingNeverRewritesTheFile)
{
    SettingsFolders folders;
    writeOne(kSoftware, QStringLiteral("A"), QStringLiteral("1"));
    // History copy 1 is removed first, so any flush during this test would show up as a new copy
    // at the end.
    QFile::remove(TvnxAppXMLFileStorage::historyName(folders.machineFile(), 1));
    const QByteArray before = readAll(folders.machineFile());
    // The time stamp is kept too, so a rewrite with identical bytes would still be caught.
    const QDateTime modified = QFileInfo(folders.machineFile()).lastModified();
    {
        TxmlRegistry store;
        // With KEY_READ the calls below return their usual answers, but a write is not even kept
        // in memory and deletes change nothing.
        store.SetAccess(KEY_READ);
        store.SetRootKey(HKEY_LOCAL_MACHINE);
        EXPECT_TRUE(store.OpenKey(kSoftware + QStringLiteral("\\Nueva"), true));
        store.WriteString(QStringLiteral("B"), QStringLiteral("2"));
        EXPECT_FALSE(store.ValueExists(QStringLiteral("B")));
        store.CloseKey();
        ASSERT_TRUE(store.OpenKey(kSoftware, false));
        EXPECT_TRUE(store.DeleteValue(QStringLiteral("A")));
        EXPECT_TRUE(store.DeleteKey(QStringLiteral("\\Software")));
        // The ignored DeleteValue left A readable in memory as well.
        EXPECT_EQ(store.ReadString(QStringLiteral("A")), QStringLiteral("1"));
    }
    EXPECT_EQ(readAll(folders.machineFile()), before);
    // The unchanged time stamp shows the file was not rewritten at all.
    EXPECT_EQ(QFileInfo(folders.machineFile()).lastModified(), modified);
    EXPECT_FALSE(QFileInfo::exists(TvnxAppXMLFileStorage::historyName(folders.machineFile(), 1)));
}

TEST(XmlRegistryFlush, TwoFlushesLeaveBothHistoryCopiesAndNoTemporaryFiles)
{
    SettingsFolders folders;
    writeOne(kSoftware, QStringLiteral("A"), QStringLiteral("primero"));
    // Each writeOne is its own flush, so the history copies rotate once between the two reads.
    const QByteArray first = readAll(folders.machineFile());
    writeOne(kSoftware, QStringLiteral("A"), QStringLiteral("segundo"));
    const QByteArray second = readAll(folders.machineFile());

    const QString base = QFileInfo(folders.machineFile()).absolutePath() + QStringLiteral("/ProgramData");
    EXPECT_NE(first, second);
    // The test expects copy ~001~ to equal the current content and ~002~ to hold the content
    // before it.
    EXPECT_EQ(readAll(base + QStringLiteral(".~001~")), second);
    EXPECT_EQ(readAll(base + QStringLiteral(".~002~")), first);
    // Exactly these files and no others, so no temporary file from a flush is left behind.
    QDir dir(QFileInfo(folders.machineFile()).absolutePath());
    EXPECT_EQ(dir.entryList(QDir::Files, QDir::Name),
              machineFolderFiles());
}

TEST(XmlRegistryFlush, FolderThatCannotBeCreatedIsNotReported)
{
    SettingsFolders folders;
    // A plain file named "file" sits where a folder is needed, so the folder for file/sub cannot
    // be created.
    writeAll(folders.root() + QStringLiteral("/file"), "x");
    TxmlRegistry store(folders.root() + QStringLiteral("/file/sub/ProgramData.xml"), QStringLiteral("ProgramData"));
    ASSERT_TRUE(store.OpenKey(kSoftware, true));
    store.WriteString(QStringLiteral("A"), QStringLiteral("1"));
    // The failed flush is not reported: CloseKey does not throw and no file appears.
    EXPECT_NO_THROW(store.CloseKey());
    EXPECT_FALSE(store.Exists());
}

// A damaged main-file content, named so that each case gets its own test name.
struct DamageCase {
    const char* name;
    QByteArray content;
};

void PrintTo(const DamageCase& c, std::ostream* os) { *os << c.name; }

class XmlRegistryDamagedProlog : public ::testing::TestWithParam<DamageCase> {};

// Content another program may have put there is never replaced: the values
// come from the history copy while the file stays as it is, and a write is
// refused with words instead of dropping what could not be read.
TEST_P(XmlRegistryDamagedProlog, IsReadFromTheHistoryCopyAndNeverRewritten)
{
    SettingsFolders folders;
    const QString file = folders.machineFile();
    // A good flush first, which leaves history copy ~001~ holding A.
    writeOne(kSoftware, QStringLiteral("A"), QStringLiteral("guardado"));
    // Then the main file is overwritten directly with the damaged content.
    writeAll(file, GetParam().content);
    {
        TxmlRegistry store;
        ASSERT_TRUE(store.OpenKey(kSoftware, false));
        EXPECT_EQ(store.ReadString(QStringLiteral("A")), QStringLiteral("guardado"));
    }
    // Reading took the values from the copy and left the damaged file exactly as it was.
    EXPECT_EQ(readAll(file), GetParam().content);
    {
        TxmlRegistry store;
        ASSERT_TRUE(store.OpenKey(kSoftware, true));
        store.WriteString(QStringLiteral("B"), QStringLiteral("nuevo"));
        // The flush must throw; reaching ADD_FAILURE means the write went through unrefused.
        try {
            store.CloseKey();
            ADD_FAILURE() << "the write was not refused";
        } catch (const Exception& e) {
            // The message must match refusedWriteMessage, built from the native path and the
            // parser's reason text.
            EXPECT_EQ(QString::fromStdString(e.message()),
                      TvnxAppXMLFileStorage::refusedWriteMessage(QDir::toNativeSeparators(file),
                                                                 QStringLiteral("no es un documento XML")));
        }
    }
    EXPECT_EQ(readAll(file), GetParam().content);

    // Without a copy nothing can be read, and still nothing is written.
    ASSERT_TRUE(QFile::remove(TvnxAppXMLFileStorage::historyName(file, 1)));
    {
        TxmlRegistry store;
        // With neither a readable file nor a copy, the key is not found.
        EXPECT_FALSE(store.OpenKey(kSoftware, false));
    }
    EXPECT_EQ(readAll(file), GetParam().content);
}

// Three damaged forms: text before the declaration, one byte followed by 64 NULs, and a BOM
// followed by JSON.
INSTANTIATE_TEST_SUITE_P(Table, XmlRegistryDamagedProlog,
                         ::testing::Values(DamageCase{"TextBeforeDeclaration", "basura<?xml version=\"1.0\"?><ProgramData/>"},
                                           DamageCase{"NulBytesAfterText", "x" + QByteArray(64, '\0')},
                                           DamageCase{"NotXml", "\xEF\xBB\xBF{\"json\": true}"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(XmlRegistryLoading, HistoryCopyIsFoundWhateverTheFolderNamesAndExtensionCase)
{
    SettingsFolders folders;
    // The folder name contains ".xml" and the file's extension is upper case. The history copy is
    // expected beside the file as Ajustes.~001~, named from the file's own base name.
    const QString file = folders.root() + QStringLiteral("/datos.xml.d/Ajustes.XML");
    for (const char* value : {"viejo", "nuevo"}) {
        TxmlRegistry store(file, QStringLiteral("ProgramData"));
        ASSERT_TRUE(store.OpenKey(kSoftware, true));
        store.WriteString(QStringLiteral("A"), QString::fromUtf8(value));
        store.CloseKey();
    }
    EXPECT_TRUE(QFileInfo::exists(folders.root() + QStringLiteral("/datos.xml.d/Ajustes.~001~")));
    // Sixteen NUL bytes make the main file unreadable.
    writeAll(file, QByteArray(16, '\0'));
    TxmlRegistry store(file, QStringLiteral("ProgramData"));
    ASSERT_TRUE(store.OpenKey(kSoftware, false));
    // The value comes from ~001~, which holds the last flushed value, "nuevo".
    EXPECT_EQ(store.ReadString(QStringLiteral("A")), QStringLiteral("nuevo"));
}

TEST(XmlRegistryLoading, BrokenBodyKeepsWhatWasReadWithoutTouchingTheFile)
{
    SettingsFolders folders;
    // The content ends in the middle of an element: K and its value A are complete, L is cut
    // short.
    const QByteArray truncated =
        "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"no\"?>\r\n<ProgramData>\r\n  <LocalMachine>\r\n"
        "    <K>\r\n      <A>1</A>\r\n    </K>\r\n    <L>\r\n      <B>2</B";
    writeAll(folders.machineFile(), truncated);
    TxmlRegistry store;
    ASSERT_TRUE(store.OpenKey(QStringLiteral("\\K"), false));
    // What was parsed before the break is usable, and the text "1" reads as the integer 1.
    EXPECT_EQ(store.ReadInteger(QStringLiteral("A")), 1);
    EXPECT_EQ(readAll(folders.machineFile()), truncated);
}

TEST(XmlRegistryRootKeys, CurrentUserValuesLiveInTheUserFileAndAreInvisibleThroughTheMachineRoot)
{
    SettingsFolders folders;
    writeOne(QStringLiteral("\\Software\\Velantix\\Ostravelin2019"), QStringLiteral("Usuario"), QStringLiteral("SYSDBA"),
             HKEY_CURRENT_USER);
    // HKEY_USERS values land in the machine file under an element named Unknown.
    writeOne(QStringLiteral("\\Software\\Otra"), QStringLiteral("Raiz"), QStringLiteral("x"), HKEY_USERS);

    // CurrentUser values are nested under an element for the trimmed user name, encoded by
    // elementName.
    const QString user = QString::fromStdString(platform::userName()).trimmed();
    ASSERT_FALSE(user.isEmpty());
    const QDomDocument userDoc = parsedFile(folders.userFile());
    EXPECT_EQ(elementText(userDoc, {"CurrentUser", TvnxAppXMLFileStorage::elementName(user), "Software", "Velantix",
                                    "Ostravelin2019", "Usuario"}),
              QStringLiteral("SYSDBA"));
    const QDomDocument machineDoc = parsedFile(folders.machineFile());
    EXPECT_EQ(elementText(machineDoc, {"Unknown", "Software", "Otra", "Raiz"}), QStringLiteral("x"));

    TxmlRegistry store;
    store.SetRootKey(HKEY_LOCAL_MACHINE);
    // Through the machine root, neither the user file's keys nor the Unknown branch can be opened.
    EXPECT_FALSE(store.OpenKey(QStringLiteral("\\Software\\Velantix\\Ostravelin2019"), false));
    EXPECT_FALSE(store.OpenKey(QStringLiteral("\\Software\\Otra"), false));
    store.SetRootKey(HKEY_CURRENT_USER);
    EXPECT_EQ(store.RootKey(), HKEY_CURRENT_USER);
    // SetRootKey also resets CurrentKey to the new root.
    EXPECT_EQ(store.CurrentKey(), HKEY_CURRENT_USER);
    ASSERT_TRUE(store.OpenKey(QStringLiteral("\\Software\\Velantix\\Ostravelin2019"), false));
    EXPECT_EQ(store.ReadString(QStringLiteral("Usuario")), QStringLiteral("SYSDBA"));
}

TEST(XmlRegistryRootKeys, SwitchingFilesDropsChangesNotFlushed)
{
    SettingsFolders folders;
    {
        TxmlRegistry store;
        ASSERT_TRUE(store.OpenKey(kSoftware, true));
        store.WriteString(QStringLiteral("SinGuardar"), QStringLiteral("x"));
        ASSERT_TRUE(store.ValueExists(QStringLiteral("SinGuardar")));
        // Switching the root key switches files, and the machine file's pending write is dropped
        // even though its key was opened with create.
        store.SetRootKey(HKEY_CURRENT_USER);
        ASSERT_TRUE(store.OpenKey(kSoftware, true));
        store.WriteString(QStringLiteral("Guardado"), QStringLiteral("y"));
        ASSERT_TRUE(store.ValueExists(QStringLiteral("Guardado")));
        store.SetRootKey(HKEY_LOCAL_MACHINE);
        store.OpenKey(kSoftware, false);
        // Back on the machine root, the earlier write is gone from memory as well.
        EXPECT_FALSE(store.ValueExists(QStringLiteral("SinGuardar")));
        store.SetRootKey(HKEY_CURRENT_USER);
        store.OpenKey(kSoftware, false);
        EXPECT_FALSE(store.ValueExists(QStringLiteral("Guardado")));
    }
    // The file may not exist at all; the test only requires that the dropped name never reached
    // it.
    EXPECT_FALSE(QFileInfo::exists(folders.machineFile()) &&
                 readAll(folders.machineFile()).contains("SinGuardar"));
    EXPECT_FALSE(QFileInfo::exists(folders.userFile()) && readAll(folders.userFile()).contains("Guardado"));
}

// ---- Several programs sharing one file ----------------------------------------

TEST(XmlRegistrySharedFile, InstancesThatOverlapKeepEachOthersWrites)
{
    // Both instances load the same empty state before either one flushes.
    SettingsFolders folders;
    TxmlRegistry first;
    TxmlRegistry second;
    ASSERT_TRUE(first.OpenKey(kSoftware, true));
    ASSERT_TRUE(second.OpenKey(kSoftware, true));
    first.WriteString(QStringLiteral("DePrimero"), QStringLiteral("1"));
    second.WriteString(QStringLiteral("DeSegundo"), QStringLiteral("2"));
    // The first flush writes DePrimero. The second must merge with it rather than replace the file
    // with its own older view.
    first.CloseKey();
    second.CloseKey();
    // After its own flush, the second instance also sees the first one's value.
    EXPECT_EQ(second.ReadString(QStringLiteral("DePrimero")), QStringLiteral("1"));

    TxmlRegistry reader;
    ASSERT_TRUE(reader.OpenKey(kSoftware, false));
    EXPECT_EQ(reader.ReadString(QStringLiteral("DePrimero")), QStringLiteral("1"));
    EXPECT_EQ(reader.ReadString(QStringLiteral("DeSegundo")), QStringLiteral("2"));
}

#ifndef _WIN32
// Whether Linux lists the process among those blocked on a file lock: a line
// "N: -> FLOCK  ADVISORY  WRITE <pid> ..." in /proc/locks.
bool waitsForAFileLock(qint64 pid)
{
    // In /proc/locks, after simplified() and split, a waiter line gives fields like "1:", "->",
    // "FLOCK", "ADVISORY", "WRITE", "4242". fields[1] marks a blocked waiter and fields[5] is its
    // pid.
    QFile locks(QStringLiteral("/proc/locks"));
    // processId() is 0 when the process is not running, so such a pid never counts as waiting.
    if (pid <= 0 || !locks.open(QIODevice::ReadOnly))
        return false;
    for (const QByteArray& line : locks.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        // The size check makes sure fields[5] exists before it is read.
        if (fields.size() > 5 && fields[1] == "->" && fields[5].toLongLong() == pid)
            return true;
    }
    return false;
}
#endif

// The parameter is passed to the writer program as its mode argument.
class XmlRegistryTwoProcesses : public ::testing::TestWithParam<const char*> {};

TEST_P(XmlRegistryTwoProcesses, WritingTheSameFileUnderTheLockLoseNoWrite)
{
    SettingsFolders folders;
    const QString file = folders.machineFile();
    // Each process writes this many values; prefix A gives A_0 through A_149, each holding its own
    // index.
    const int count = 150;
    QProcess a, b;
    a.start(QStringLiteral(QUILLMAST_SETTINGS_WRITER), {file, QStringLiteral("A"), QString::number(count), GetParam()});
    b.start(QStringLiteral(QUILLMAST_SETTINGS_WRITER), {file, QStringLiteral("B"), QString::number(count), GetParam()});
    // Allows two minutes, since each of the 300 writes flushes under the shared lock.
    ASSERT_TRUE(a.waitForFinished(120000));
    ASSERT_TRUE(b.waitForFinished(120000));
    EXPECT_EQ(a.exitCode(), 0) << a.readAllStandardError().constData();
    EXPECT_EQ(b.exitCode(), 0) << b.readAllStandardError().constData();

    TxmlRegistry store(file, QStringLiteral("ProgramData"));
    ASSERT_TRUE(store.OpenKey(QStringLiteral("\\Software\\Test"), false));
    QStringList names;
    store.GetValueNames(names);
    // 2 * 150 = 300 names: every write from both processes must have survived.
    EXPECT_EQ(names.size(), 2 * count);
    QStringList lost;
    for (int i = 0; i < count; ++i)
        for (const QString& prefix : {QStringLiteral("A_"), QStringLiteral("B_")})
            if (!store.ValueExists(prefix + QString::number(i)) || store.ReadInteger(prefix + QString::number(i)) != i)
                lost << prefix + QString::number(i);
    // Only the first five lost names are printed, to keep the failure message short.
    EXPECT_TRUE(lost.isEmpty()) << lost.size() << " lost, first " << qPrintable(lost.mid(0, 5).join(' '));
    QDir dir(QFileInfo(file).absolutePath());
    // Concurrent flushes must leave the same file set as a single writer: no temporary files.
    EXPECT_EQ(dir.entryList(QDir::Files, QDir::Name),
              machineFolderFiles());
}

INSTANTIATE_TEST_SUITE_P(Modes, XmlRegistryTwoProcesses, ::testing::Values("fresh", "shared"),
                         [](const auto& info) { return std::string(info.param); });

TEST(XmlRegistrySharedFile, FlushWaitsForTheLockNamedAsTheOtherProgramsNameIt)
{
    SettingsFolders folders;
    const QString file = folders.machineFile();
    // Only the folder is created; the file must not exist while the writer is blocked.
    ASSERT_TRUE(QDir().mkpath(QFileInfo(file).absolutePath()));
    // The name every program sharing the file computes: Base64 of the prefix
    // and the full path as the system spells it ("C:\\..." on Windows).
    const QByteArray name =
        QByteArray("TJvCustomAppStorage.Synchronize:").append(QDir::toNativeSeparators(file).toUtf8()).toBase64();
    // lockName must yield the same name the test computes, so that every program sharing the file
    // meets on one lock.
    EXPECT_EQ(TvnxAppXMLFileStorage::lockName(file), name.toStdString());
    // On POSIX the machine-wide file's lock is a file beside it, so that every user's programs meet there.
    EXPECT_EQ(TvnxAppXMLFileStorage::sharedLockFile(file), file + QStringLiteral(".lock"));
    // The test process holds the lock under that name and lock file, so the writer's flush must
    // block.
    platform::NamedLock held(name.toStdString(), TvnxAppXMLFileStorage::sharedLockFile(file).toStdString());
    ASSERT_TRUE(held.lock());

    QProcess writer;
    // With count 1 and no mode, the writer writes a single value, W_0 = 0.
    writer.start(QStringLiteral(QUILLMAST_SETTINGS_WRITER), {file, QStringLiteral("W"), QStringLiteral("1")});
    ASSERT_TRUE(writer.waitForStarted());
#ifdef _WIN32
    // Windows lists no waiters of a mutex: the writer has said it begins and
    // is still running two seconds later; the file written below shows
    // whether it waited.
    ASSERT_TRUE(writer.waitForReadyRead(30000)) << "the writer did not begin";
    // Used as a two-second sleep that ends early if the writer exits.
    writer.waitForFinished(2000);
    ASSERT_EQ(writer.state(), QProcess::Running) << "the writer does not wait for the lock";
#else
    // The system lists the writer among the processes waiting for a file lock.
    QElapsedTimer clock;
    clock.start();
    // Polls every 10 ms for up to 30 seconds, stopping early once the writer appears as a waiter
    // or exits.
    while (!waitsForAFileLock(writer.processId()) && writer.state() == QProcess::Running && clock.elapsed() < 30000)
        writer.waitForFinished(10); // also notices a writer that ended without waiting
    ASSERT_TRUE(waitsForAFileLock(writer.processId())) << "the writer does not wait for the lock";
#endif
    // Written while the lock is held here: a flush that did not wait for the
    // lock would be overwritten by it, one that waited keeps it.
    EXPECT_FALSE(QFileInfo::exists(file));
    {
        // Written by the test while it holds the lock, standing for another program's flush.
        QFile other(file);
        ASSERT_TRUE(other.open(QIODevice::WriteOnly));
        other.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                    "<ProgramData><Software><Test><Otro>7</Otro></Test></Software></ProgramData>\n");
    }
    // Still running means the writer is still blocked on the lock.
    EXPECT_EQ(writer.state(), QProcess::Running) << "the writer did not wait for the lock";
    // Releasing the lock lets the writer's flush go ahead.
    held.unlock();
    ASSERT_TRUE(writer.waitForFinished(30000));
    EXPECT_EQ(writer.exitCode(), 0);
    const QByteArray written = readAll(file);
    // The writer's value was added and Otro was kept, so the writer read the file only after it
    // got the lock.
    EXPECT_TRUE(written.contains("<W_0>0</W_0>")) << written.constData();
    EXPECT_TRUE(written.contains("<Otro>7</Otro>")) << written.constData();
}
