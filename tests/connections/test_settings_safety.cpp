// The settings files against crashes, failures, hostile content and planted
// links: the file always holds every value written before, what cannot be
// used is refused quickly and recovered, and nothing outside the store's own
// files is touched.
#include "SettingsTestSupport.h"
#include "TvnxAppXMLFileStorage.h"
#include "TxmlRegistry.h"

#include "Exception.h"
#include "Platform.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>

#include <cerrno>
#include <cstring>
#include <future>
#include <thread>
#ifndef _WIN32
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#endif

using namespace qm;
using testsupport::readAll;
using testsupport::SettingsFolders;
using testsupport::writeAll;
using Step = TvnxAppXMLFileStorage::FlushStep;

namespace {

const QString kKey = QStringLiteral("\\Software\\Test");

void writeValue(const QString& name, int value, HKEY root = HKEY_LOCAL_MACHINE)
{
    TxmlRegistry store;
    store.SetRootKey(root);
    ASSERT_TRUE(store.OpenKey(kKey, true));
    store.WriteInteger(name, value);
    store.CloseKey();
}

// Names of the values under kKey of the machine-wide file, as loaded now.
QStringList storedValues()
{
    TxmlRegistry store;
    if (!store.OpenKey(kKey, false))
        return {};
    QStringList names;
    store.GetValueNames(names);
    return names;
}

#ifndef _WIN32
unsigned modeOf(const QString& path)
{
    struct stat st {};
    EXPECT_EQ(::lstat(QFile::encodeName(path).constData(), &st), 0) << qPrintable(path);
    return st.st_mode & 07777;
}
#endif

// Removes the flush hook whatever the test's outcome.
struct HookGuard {
    explicit HookGuard(std::function<bool(Step)> hook) { TvnxAppXMLFileStorage::setFlushStepHook(std::move(hook)); }
    ~HookGuard() { TvnxAppXMLFileStorage::setFlushStepHook({}); }
};

QByteArray nested(int levels)
{
    QByteArray open, close;
    open.reserve(levels * 4);
    close.reserve(levels * 5);
    for (int i = 0; i < levels; ++i) {
        open += "<a>";
        close += "</a>";
    }
    return "\xEF\xBB\xBF<?xml version=\"1.0\"?>\r\n<ProgramData>" + open + "x" + close + "</ProgramData>\r\n";
}

} // namespace

// A writer killed right before each step of a flush: whatever the step, the
// next program finds a whole file holding every value written before, and
// the new value once the step that puts the file in place has run.
TEST(SettingsCrash, WriterKilledBetweenAnyTwoFlushStepsLosesNoValue)
{
    SettingsFolders folders;
    const QString file = folders.machineFile();
    for (int i = 0; i < 3; ++i)
        writeValue(QStringLiteral("Antes%1").arg(i), i);
    QStringList expected = storedValues();
    ASSERT_EQ(expected.size(), 3);

    const Step steps[] = {Step::WriteTemporary, Step::ReplaceFile, Step::RemoveOlderHistory, Step::RotateHistory,
                          Step::WriteHistory};
    for (const Step step : steps) {
        const int k = static_cast<int>(step);
        SCOPED_TRACE(k);
        QProcess writer;
        writer.start(QStringLiteral(QUILLMAST_SETTINGS_WRITER),
                     {file, QStringLiteral("Paso%1").arg(k), QStringLiteral("1"), QStringLiteral("fresh"),
                      QString::number(k)});
        ASSERT_TRUE(writer.waitForFinished(30000));
        EXPECT_EQ(writer.exitStatus(), QProcess::CrashExit) << "the writer was not killed";

        if (step > Step::ReplaceFile)
            expected << QStringLiteral("Paso%1 0").arg(k); // listed with "_" as a blank
        EXPECT_EQ(storedValues(), expected);
        // And the next ordinary write keeps them all.
        writeValue(QStringLiteral("Despues%1").arg(k), k);
        expected << QStringLiteral("Despues%1").arg(k);
        EXPECT_EQ(storedValues(), expected);
    }
}

// A flush step the system refuses: the file keeps its previous content, no
// temporary file stays behind, and the change is written by the next flush.
TEST(SettingsFlushFailure, RefusedStepLeavesThePreviousFileAndTheChangeForLater)
{
    for (const Step failing : {Step::WriteTemporary, Step::ReplaceFile}) {
        SCOPED_TRACE(static_cast<int>(failing));
        SettingsFolders folders;
        writeValue(QStringLiteral("A"), 1);
        const QByteArray before = readAll(folders.machineFile());
        {
            TxmlRegistry store;
            ASSERT_TRUE(store.OpenKey(kKey, true));
            store.WriteInteger(QStringLiteral("A"), 2);
            {
                const HookGuard refuse([failing](Step step) { return step != failing; });
                EXPECT_NO_THROW(store.CloseKey());
            }
            EXPECT_EQ(readAll(folders.machineFile()), before);
            EXPECT_FALSE(QFileInfo::exists(folders.machineFile() + QStringLiteral(".tmp")));
            EXPECT_EQ(store.ReadInteger(QStringLiteral("A")), 2);
            EXPECT_TRUE(store.DeleteValue(QStringLiteral("Nada"))); // flushes again
        }
        TxmlRegistry store;
        ASSERT_TRUE(store.OpenKey(kKey, false));
        EXPECT_EQ(store.ReadInteger(QStringLiteral("A")), 2);
    }
}

struct UnreadableFileCase {
    const char* name;
    std::function<void(const QString&)> make;  // puts it under the file's name
    std::function<bool(const QString&)> stays; // what must still be there after the flush
};

bool isFolder(const QString& path) { return QFileInfo(path).isDir(); }

void PrintTo(const UnreadableFileCase& c, std::ostream* os) { *os << c.name; }

class SettingsUnreadableFile : public ::testing::TestWithParam<UnreadableFileCase> {};

// Something under the file's name that cannot be opened for reading is
// another program's: the flush leaves it and keeps the change for later.
TEST_P(SettingsUnreadableFile, IsNotReplaced)
{
    SettingsFolders folders;
    GetParam().make(folders.machineFile());
    TxmlRegistry store;
    ASSERT_TRUE(store.OpenKey(kKey, true));
    store.WriteInteger(QStringLiteral("A"), 1);
    EXPECT_NO_THROW(store.CloseKey());
    EXPECT_TRUE(GetParam().stays(folders.machineFile()));
    EXPECT_FALSE(QFileInfo::exists(folders.machineFile() + QStringLiteral(".tmp")));
}

const UnreadableFileCase kUnreadableFiles[] = {
        // A folder: no rename could put a file in its place anyway.
        UnreadableFileCase{"Folder",
                           [](const QString& path) {
                               ASSERT_TRUE(QDir().mkpath(path));
                               writeAll(path + QStringLiteral("/dentro.txt"), "ajeno");
                           },
                           isFolder},
#ifndef _WIN32
        // A local socket: it exists, no one (root included) can open it, and
        // a rename would replace it: only the flush's own check keeps it.
        UnreadableFileCase{"Socket",
                           [](const QString& path) {
                               ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
                               sockaddr_un address{};
                               address.sun_family = AF_UNIX;
                               const QByteArray name = QFile::encodeName(path);
                               ASSERT_LT(std::size_t(name.size()), sizeof(address.sun_path)) << name.constData();
                               std::memcpy(address.sun_path, name.constData(), std::size_t(name.size()));
                               const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
                               ASSERT_GE(fd, 0);
                               const int bound = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address));
                               ::close(fd);
                               ASSERT_EQ(bound, 0) << std::strerror(errno);
                           },
                           [](const QString& path) {
                               struct stat st {};
                               return ::lstat(QFile::encodeName(path).constData(), &st) == 0 &&
                                      (st.st_mode & S_IFMT) == S_IFSOCK;
                           }},
#endif
};

INSTANTIATE_TEST_SUITE_P(
    SettingsFlushFailure, SettingsUnreadableFile, ::testing::ValuesIn(kUnreadableFiles),
    [](const ::testing::TestParamInfo<UnreadableFileCase>& info) { return std::string(info.param.name); });

struct LostFileCase {
    const char* name;
    std::function<void(const QString&)> damage;
    int copyUsed = 1; // the history copy the values come from
};

void PrintTo(const LostFileCase& c, std::ostream* os) { *os << c.name; }

class SettingsLostFile : public ::testing::TestWithParam<LostFileCase> {};

// A file that a crash or a full disk left missing or blank holds nothing to
// lose: its values come from the newest usable history copy, reading leaves
// the file as it is, and the next write puts the copy's values back with the
// new one.
TEST_P(SettingsLostFile, IsReadFromTheNewestHistoryCopyAndWrittenBackByTheNextWrite)
{
    SettingsFolders folders;
    const QString file = folders.machineFile();
    writeValue(QStringLiteral("A"), 1);
    writeValue(QStringLiteral("B"), 2);
    GetParam().damage(file);
    const bool existed = QFileInfo::exists(file);
    const QByteArray damaged = readAll(file);
    EXPECT_EQ(storedValues(), (QStringList{"A", "B"}));
    EXPECT_EQ(QFileInfo::exists(file), existed);
    EXPECT_EQ(readAll(file), damaged);

    writeValue(QStringLiteral("C"), 3);
    EXPECT_EQ(storedValues(), (QStringList{"A", "B", "C"}));
    EXPECT_NE(readAll(file), damaged);
}

INSTANTIATE_TEST_SUITE_P(
    Table, SettingsLostFile,
    ::testing::Values(
        LostFileCase{"Missing", [](const QString& f) { ASSERT_TRUE(QFile::remove(f)); }},
        LostFileCase{"Empty", [](const QString& f) { writeAll(f, ""); }},
        LostFileCase{"OnlyByteOrderMark", [](const QString& f) { writeAll(f, "\xEF\xBB\xBF\r\n"); }},
        // What a power cut leaves of a file being written on some file systems.
        LostFileCase{"OnlyNulBytes", [](const QString& f) { writeAll(f, QByteArray(512, '\0')); }},
        LostFileCase{"NewestCopyDamagedToo",
                     [](const QString& f) {
                         // The older copy lacks B: change B so both copies hold it, then damage the newest.
                         writeValue(QStringLiteral("B"), 3);
                         writeAll(TvnxAppXMLFileStorage::historyName(f, 1), "basura");
                         writeAll(f, "");
                     },
                     2}),
    [](const auto& info) { return std::string(info.param.name); });

// A foreign value holding a Latin-1 letter ("Compañía" written by another
// program in its own code page), placed before the values this program reads.
QByteArray withForeignLatin1Value(const QByteArray& file)
{
    QByteArray bytes = file;
    const qsizetype at = bytes.indexOf("<LocalMachine>");
    EXPECT_GE(at, 0);
    bytes.insert(at, "<Otro>\r\n    <Empresa>Compa\xF1\xED" "a</Empresa>\r\n  </Otro>\r\n  ");
    return bytes;
}

struct UnusableFileCase {
    const char* name;
    std::function<QByteArray(const QByteArray&)> damage; // the file's new content, from its content
    QString reason;                                       // as refusedWriteMessage names it
    QStringList readable;                                 // the values still read under kKey
};

void PrintTo(const UnusableFileCase& c, std::ostream* os) { *os << c.name; }

class SettingsUnusableFile : public ::testing::TestWithParam<UnusableFileCase> {};

// A file this program cannot read whole belongs, in what it could not read,
// to someone else: reading it (as the login and a listing do, with the open
// for writing they use) leaves it byte for byte, the values are read where
// the file or its history copy allows it, and a write is refused with words
// instead of dropping what could not be read.
TEST_P(SettingsUnusableFile, IsReadWhereItAllowsAndNeverRewritten)
{
    SettingsFolders folders;
    const QString file = folders.machineFile();
    writeValue(QStringLiteral("A"), 1);
    writeValue(QStringLiteral("B"), 2);
    const QByteArray content = GetParam().damage(readAll(file));
    writeAll(file, content);

    EXPECT_EQ(storedValues(), GetParam().readable);
    {
        TxmlRegistry store;
        ASSERT_TRUE(store.OpenKey(kKey, true));
        EXPECT_EQ(store.ReadInteger(QStringLiteral("A")), GetParam().readable.isEmpty() ? 0 : 1);
        EXPECT_NO_THROW(store.CloseKey());
    }
    EXPECT_EQ(readAll(file), content);

    TxmlRegistry store;
    ASSERT_TRUE(store.OpenKey(kKey, true));
    store.WriteInteger(QStringLiteral("C"), 3);
    try {
        store.CloseKey();
        ADD_FAILURE() << "the write was not refused";
    } catch (const Exception& e) {
        EXPECT_EQ(QString::fromStdString(e.message()),
                  // The store names its file the system's way ('\\' on Windows).
                  TvnxAppXMLFileStorage::refusedWriteMessage(QDir::toNativeSeparators(file), GetParam().reason));
    }
    EXPECT_EQ(readAll(file), content);
    EXPECT_FALSE(QFileInfo::exists(file + QStringLiteral(".tmp")));
}

INSTANTIATE_TEST_SUITE_P(
    Table, SettingsUnusableFile,
    ::testing::Values(
        UnusableFileCase{"Latin1LetterInAForeignValue", withForeignLatin1Value,
                         QStringLiteral("tiene caracteres que no están en UTF-8"), {"A", "B"}},
        UnusableFileCase{"CutShort", [](const QByteArray& b) { return b.left(b.indexOf("<B>")); },
                         QStringLiteral("está incompleto o dañado"), {"A"}},
        UnusableFileCase{"NestedTwoHundredThousandLevels", [](const QByteArray&) { return nested(200000); },
                         QStringLiteral("anida elementos a más de 64 niveles"), {"A", "B"}},
        UnusableFileCase{"NestedOneLevelTooDeep",
                         [](const QByteArray&) { return nested(XmlSettingsDocument::kMaxDepth); },
                         QStringLiteral("anida elementos a más de 64 niveles"), {"A", "B"}},
        UnusableFileCase{"LargerThanTheLimit",
                         [](const QByteArray& b) {
                             QByteArray big = b;
                             big.insert(big.indexOf("</ProgramData>"),
                                        "<Relleno>" + QByteArray(TvnxAppXMLFileStorage::kMaxFileSize, 'x') +
                                            "</Relleno>\r\n");
                             return big;
                         },
                         QStringLiteral("mide más de 8 MB"), {"A", "B"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SettingsLimits, TwoHundredThousandLevelsAreRefusedAtOnce)
{
    // Parsing used to cost time proportional to the depth for every element,
    // minutes for this file, all under the lock every program waits for.
    const QByteArray hostile = nested(200000);
    XmlSettingsDocument document(QStringLiteral("ProgramData"));
    QElapsedTimer timer;
    timer.start();
    EXPECT_EQ(document.parse(hostile), XmlSettingsDocument::ParseResult::TooDeep);
    // Seconds even on a loaded machine; the quadratic parse took minutes.
    EXPECT_LT(timer.elapsed(), 30000);
    EXPECT_FALSE(document.exists({QStringLiteral("a")}));
}

TEST(SettingsLimits, DeepestAcceptedNestingStillLoads)
{
    SettingsFolders folders;
    // The document element is level 1, so this file's deepest element is at the limit.
    writeAll(folders.machineFile(), nested(XmlSettingsDocument::kMaxDepth - 1));
    TxmlRegistry store;
    QString path;
    for (int i = 0; i < XmlSettingsDocument::kMaxDepth - 1; ++i)
        path += QStringLiteral("\\a");
    EXPECT_EQ(store.XmlStorage().readValue(path), QStringLiteral("x"));
}

#ifndef _WIN32
// POSIX modes and symbolic links; on Windows the files' rights come from
// their folders, and QFile::link makes a shortcut, which no one follows.
TEST(SettingsFileModes, UserFileIsPrivateAndTheMachineWideFileStaysReadable)
{
    SettingsFolders folders;
    writeValue(QStringLiteral("A"), 1);
    writeValue(QStringLiteral("A"), 2);
    writeValue(QStringLiteral("B"), 1, HKEY_CURRENT_USER);
    writeValue(QStringLiteral("B"), 2, HKEY_CURRENT_USER);
    for (const QString& f : {folders.machineFile(), TvnxAppXMLFileStorage::historyName(folders.machineFile(), 1),
                             TvnxAppXMLFileStorage::historyName(folders.machineFile(), 2)})
        EXPECT_EQ(modeOf(f) & 0644u, 0644u) << qPrintable(f);
    for (const QString& f : {folders.userFile(), TvnxAppXMLFileStorage::historyName(folders.userFile(), 1),
                             TvnxAppXMLFileStorage::historyName(folders.userFile(), 2)})
        EXPECT_EQ(modeOf(f), 0600u) << qPrintable(f);
    EXPECT_EQ(modeOf(TvnxAppXMLFileStorage::sharedLockFile(folders.machineFile())), 0644u);
}

// Links planted where the store writes its own files: the store writes its
// file and leaves the administrator's file as it was.
TEST(SettingsPlantedLinks, FlushNeverWritesThroughALink)
{
    const QString planted[] = {QStringLiteral(".tmp"), QStringLiteral("~001~"), QStringLiteral("~002~")};
    for (const QString& suffix : planted) {
        SCOPED_TRACE(qPrintable(suffix));
        SettingsFolders folders;
        const QString secret = folders.root() + QStringLiteral("/secreto.txt");
        writeAll(secret, "solo del administrador");
        ASSERT_EQ(::chmod(QFile::encodeName(secret).constData(), 0640), 0);
        writeValue(QStringLiteral("A"), 1);
        const QString file = folders.machineFile();
        const QString target = suffix == QLatin1String(".tmp")
                                   ? file + suffix
                                   : TvnxAppXMLFileStorage::historyName(file, suffix == QLatin1String("~001~") ? 1 : 2);
        QFile::remove(target);
        ASSERT_TRUE(QFile::link(secret, target));
        writeValue(QStringLiteral("B"), 2);
        writeValue(QStringLiteral("C"), 3);
        EXPECT_EQ(readAll(secret), "solo del administrador");
        EXPECT_EQ(modeOf(secret), 0640u);
        EXPECT_EQ(storedValues(), (QStringList{"A", "B", "C"}));
    }
}
#endif

TEST(SettingsLock, WaitGivesUpWithAnErrorThatNamesTheFile)
{
    SettingsFolders folders;
    writeValue(QStringLiteral("A"), 1);
    const QString file = folders.machineFile();
    const QString native = QDir::toNativeSeparators(file); // as the store names it
    platform::NamedLock held(TvnxAppXMLFileStorage::lockName(file),
                             TvnxAppXMLFileStorage::sharedLockFile(file).toStdString());
    // Held by another thread: a Windows mutex lets the thread that owns it
    // take it again, so a lock held by this thread would not make it wait.
    std::promise<void> taken, release;
    std::thread holder([&] {
        if (held.lock())
            taken.set_value();
        else
            taken.set_exception(std::make_exception_ptr(std::runtime_error("the lock was not taken")));
        release.get_future().wait();
        held.unlock();
    });
    struct Join {
        std::promise<void>& release;
        std::thread& holder;
        ~Join()
        {
            release.set_value();
            holder.join();
        }
    } join{release, holder};
    ASSERT_NO_THROW(taken.get_future().get());
    TvnxAppXMLFileStorage storage(QStringLiteral("ProgramData"));
    storage.setLockWait(std::chrono::milliseconds(300));
    QElapsedTimer timer;
    timer.start();
    try {
        storage.setFileName(file);
        ADD_FAILURE() << "the load did not give up";
    } catch (const Exception& e) {
        const QString message = QString::fromStdString(e.message());
        EXPECT_TRUE(message.startsWith(QStringLiteral("TJvCustomAppStorage.Synchronize:") + native +
                                       QStringLiteral(": Mutex Timeout")))
            << e.what();
        EXPECT_TRUE(message.contains(QStringLiteral("Otro programa tiene ocupado el archivo de configuración '") +
                                     native + QLatin1Char('\'')))
            << e.what();
    }
    EXPECT_GE(timer.elapsed(), 300);
    EXPECT_LT(timer.elapsed(), 30000); // gave up, with room for a loaded machine
}
