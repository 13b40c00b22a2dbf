// What only Windows has, or does its own way: the command interpreter, the
// registry's two views, known folders, names, the ANSI code page, the
// process's affinity mask.
#include "Platform.h"
#include "PlatformTestSupport.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <bit>
#include <fstream>
#include <optional>

using namespace qm::platform;
using namespace platformtest;

namespace {

std::string environmentValue(const std::string& name)
{
    const std::wstring key = pathFromUtf8(name).wstring();
    std::wstring value(::GetEnvironmentVariableW(key.c_str(), nullptr, 0), L'\0');
    value.resize(::GetEnvironmentVariableW(key.c_str(), value.data(), static_cast<DWORD>(value.size())));
    return utf8(fs::path(value));
}

const wchar_t* const instancesKey = L"SOFTWARE\\Firebird Project\\Firebird Server\\Instances";

// Writes or removes the Firebird instance key in one view of the registry,
// and removes it from both views again when the test ends.
class FirebirdRegistration {
public:
    FirebirdRegistration() { clear(); }
    ~FirebirdRegistration() { clear(); }

    static void write(REGSAM view, const std::optional<std::wstring>& folder)
    {
        HKEY key = nullptr;
        ASSERT_EQ(::RegCreateKeyExW(HKEY_LOCAL_MACHINE, instancesKey, 0, nullptr, 0, KEY_ALL_ACCESS | view, nullptr,
                                    &key, nullptr),
                  ERROR_SUCCESS);
        if (folder)
            ::RegSetValueExW(key, L"DefaultInstance", 0, REG_SZ, reinterpret_cast<const BYTE*>(folder->c_str()),
                             static_cast<DWORD>((folder->size() + 1) * sizeof(wchar_t)));
        ::RegCloseKey(key);
    }

    static void clear()
    {
        for (const REGSAM view : {KEY_WOW64_64KEY, KEY_WOW64_32KEY}) {
            HKEY software = nullptr;
            if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE", 0, KEY_ALL_ACCESS | view, &software) == ERROR_SUCCESS) {
                ::RegDeleteTreeW(software, L"Firebird Project");
                ::RegCloseKey(software);
            }
        }
    }
};

} // namespace

TEST(WindowsProcess, ExitCodeComesThroughTheCommandInterpreter)
{
    EXPECT_EQ(runHidden(command("cmd.exe", {"/c", "exit", "7"})), 7);
    EXPECT_EQ(runHidden(command(findInPath("cmd.exe"), {"/c", "exit", "0"})), 0);
    TempDir dir;
    const fs::path out = dir.path / "echo.txt";
    EXPECT_EQ(runHidden(command("cmd.exe", {"/c", "echo hola&& exit 3"}, utf8(out))), 3);
    EXPECT_EQ(readAll(out), "hola\r\n");
}

TEST(WindowsProcess, SearchPathAddsTheExecutableSuffixAndIgnoresCase)
{
    const std::string found = findInPath("CMD");
    ASSERT_FALSE(found.empty());
    EXPECT_TRUE(fs::equivalent(pathFromUtf8(found), pathFromUtf8(findInPath("cmd.exe"))));
    EXPECT_EQ(pathFromUtf8(found).extension().string().size(), 4u);
}

TEST(WindowsProcess, ExtraEnvironmentReplacesVariablesRegardlessOfCase)
{
    setEnvironment("QM_CASE", "old");
    TempDir dir;
    const fs::path out = dir.path / "env.txt";
    ProcessSpec spec = command(utf8(childProgram()), {"env-count", "QM_CASE", "env", "QM_CASE"}, utf8(out));
    spec.extraEnvironment = {{"qm_case", "new"}};
    ASSERT_EQ(runHidden(spec), 0);
    EXPECT_EQ(readAll(out), "QM_CASE 1\nQM_CASE=new\n");
}

TEST(WindowsPlatform, FirebirdInstanceFromEitherRegistryView)
{
    const std::wstring program32 = L"C:\\Program Files (x86)\\Firebird\\Firebird_3_0";
    const std::wstring program64 = L"D:\\Firebird\\Firebird_3_0\\";
    struct Case {
        const char* what;
        std::optional<std::optional<std::wstring>> view64, view32; // key absent / key without value / value
        std::string expected;
    };
    const Case cases[] = {
        {"no key", {}, {}, ""},
        {"32-bit view only", {}, std::optional<std::wstring>(program32),
         "C:\\Program Files (x86)\\Firebird\\Firebird_3_0\\"},
        {"64-bit view first, trailing backslash kept single", std::optional<std::wstring>(program64),
         std::optional<std::wstring>(program32), "D:\\Firebird\\Firebird_3_0\\"},
        {"64-bit key without the value", std::optional<std::wstring>(), std::optional<std::wstring>(program32),
         "C:\\Program Files (x86)\\Firebird\\Firebird_3_0\\"},
        {"key without the value in both views", std::optional<std::wstring>(), std::optional<std::wstring>(), ""},
        {"non-ASCII folder", {}, std::optional<std::wstring>(L"C:\\Programas\\A\u00f1o"),
         "C:\\Programas\\A\xC3\xB1o\\"},
    };
    FirebirdRegistration registration;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FirebirdRegistration::clear();
        if (c.view64)
            FirebirdRegistration::write(KEY_WOW64_64KEY, *c.view64);
        if (c.view32)
            FirebirdRegistration::write(KEY_WOW64_32KEY, *c.view32);
        EXPECT_EQ(firebirdInstanceFolder(), c.expected);
    }
}

TEST(WindowsPlatform, KnownFoldersUserAndComputerAgreeWithTheSystem)
{
    const std::string common = knownFolder(KnownFolder::CommonAppData);
    const std::string local = knownFolder(KnownFolder::LocalAppData);
    EXPECT_TRUE(fs::is_directory(pathFromUtf8(common))) << common;
    EXPECT_TRUE(fs::is_directory(pathFromUtf8(local))) << local;
    EXPECT_TRUE(fs::equivalent(pathFromUtf8(common), pathFromUtf8(environmentValue("ProgramData"))));
    EXPECT_TRUE(fs::equivalent(pathFromUtf8(local), pathFromUtf8(environmentValue("LOCALAPPDATA"))));
    EXPECT_EQ(userName(), environmentValue("USERNAME"));
    EXPECT_EQ(computerName(), environmentValue("COMPUTERNAME"));
}

TEST(WindowsPlatform, AnsiCodePageConversion)
{
    // The test machine's ANSI code page is Western European, as in the field.
    ASSERT_EQ(::GetACP(), 1252u);
    EXPECT_EQ(utf8ToAnsi("\xC3\xA1 \xC3\xB1 \xC2\xBF"), "\xE1 \xF1 \xBF");
    EXPECT_EQ(ansiToUtf8("\xE1 \xF1 \xBF"), "\xC3\xA1 \xC3\xB1 \xC2\xBF");
    EXPECT_EQ(ansiToUtf8("\x80"), "\xE2\x82\xAC") << "the euro sign of code page 1252";
}

TEST(WindowsPlatform, ConsoleTextIsInTheConsolesCodePage)
{
    // The console code pages of Western European Windows (850; 437 in Wine's
    // English), which hold the Spanish letters in the same places.
    ASSERT_TRUE(::GetOEMCP() == 437u || ::GetOEMCP() == 850u) << ::GetOEMCP();
    EXPECT_EQ(utf8ToConsole("C\xC3\xB3" "digos de salida"), "C\xA2" "digos de salida");
    EXPECT_EQ(utf8ToConsole("\xC3\xA1\xC3\xA9\xC3\xAD\xC3\xB3\xC3\xBA\xC3\xB1\xC2\xBF"), "\xA0\x82\xA1\xA2\xA3\xA4\xA8");
    EXPECT_EQ(utf8ToConsole(""), "");
}

TEST(WindowsPlatform, Conventions)
{
    EXPECT_EQ(executableSuffix(), ".exe");
    EXPECT_EQ(pathSeparator(), '\\');
    EXPECT_EQ(sharedLibraryFileName("fbclient.dll"), "fbclient.dll");
}

TEST(WindowsPlatform, UsableProcessorsFollowTheProcessAffinityMask)
{
    const HANDLE self = ::GetCurrentProcess();
    DWORD_PTR original = 0, system = 0;
    ASSERT_TRUE(::GetProcessAffinityMask(self, &original, &system));
    ASSERT_NE(original, 0u);
    // With several processor groups an unnarrowed process counts them all;
    // the test machines have one, where the mask is the whole answer.
    ASSERT_EQ(::GetActiveProcessorGroupCount(), 1);
    EXPECT_EQ(usableProcessorCount(), std::popcount(static_cast<std::uint64_t>(original)));

    // The mask belongs to the whole process: narrow it to its lowest
    // processor for the checks, and give it back whatever they find.
    struct Restore {
        HANDLE process;
        DWORD_PTR mask;
        ~Restore() { ::SetProcessAffinityMask(process, mask); }
    } restore{self, original};
    const DWORD_PTR lowest = original & (~original + 1);
    ASSERT_TRUE(::SetProcessAffinityMask(self, lowest));
    EXPECT_EQ(usableProcessorCount(), 1);
    // A program started meanwhile inherits the mask: it counts the same.
    TempDir dir;
    const fs::path out = dir.path / "processors.txt";
    ASSERT_EQ(runHidden(command(utf8(childProgram()), {"processors"}, utf8(out))), 0);
    EXPECT_EQ(readAll(out), "processors 1\n");
}

// The staging folder of a conversion is trusted only when no other account
// could have put anything in it.
TEST(WindowsPlatform, OnlyAFolderNoOtherAccountCanChangeIsTrusted)
{
    TempDir dir;
    const std::string own = utf8(dir.path / "propia");
    ASSERT_TRUE(createTrustedFolder(own));
    EXPECT_EQ(untrustedFolderReason(own), "");
    EXPECT_FALSE(createTrustedFolder(own)) << "a name that is taken is never adopted";

    // A folder whose access list lets every account add files is refused on
    // Windows; Wine keeps no access list of its own on this file system (it
    // derives one from the POSIX mode), so that case cannot be shown under
    // Wine.
    const std::string file = utf8(dir.path / "archivo");
    std::ofstream(pathFromUtf8(file)) << "x";
    EXPECT_EQ(untrustedFolderReason(file), "no es una carpeta");
    EXPECT_EQ(untrustedFolderReason(utf8(dir.path / "falta")), "no existe");

    const std::string inside = utf8(dir.path / "propia" / "diario.txt");
    ASSERT_TRUE(writeNewFile(inside, "diario", true));
    EXPECT_EQ(readOwnFile(inside, 100), std::optional<std::string>("diario"));
    EXPECT_EQ(readOwnFile(inside, 5), std::nullopt);
    EXPECT_EQ(readOwnFile(utf8(dir.path / "falta"), 100), std::nullopt);
    EXPECT_EQ(inspectEntry(inside).kind, EntryKind::File);
    EXPECT_TRUE(inspectEntry(inside).ownedByMe);
    EXPECT_EQ(inspectEntry(own).kind, EntryKind::Folder);
    EXPECT_EQ(inspectEntry(utf8(dir.path / "falta")).kind, EntryKind::Missing);
}
