#include "Platform.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;
using namespace qm::platform;

namespace {

std::string readAll(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

struct TempDir {
    fs::path path;
    TempDir()
    {
        path = fs::temp_directory_path() / ("qm platform " + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                                            "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(path);
        fs::create_directories(path);
    }
    ~TempDir() { fs::remove_all(path); }
};

} // namespace

TEST(Process, OutputAndErrorGoToOneTruncatedFileAndArgumentsArriveIntact)
{
    TempDir dir;
    const fs::path out = dir.path / "out file.txt";
    { std::ofstream(out) << "old content that must disappear\n"; }
    ProcessSpec spec{"/bin/sh", {"-c", "printf '%s|' \"$@\"; echo err >&2; printf \"$QM_EXTRA\"", "sh", "a b", "\"q\"", "$HOME"},
                     dir.path.string(), out.string(), {{"QM_EXTRA", "extra"}}};
    EXPECT_EQ(runHidden(spec), 0);
    EXPECT_EQ(readAll(out), "a b|\"q\"|$HOME|err\nextra");
}

TEST(Process, ExitCodeAndStandardInputFromNullDevice)
{
    // `read` fails at once on the null device; a terminal or pipe would block.
    EXPECT_EQ(runHidden({"/bin/sh", {"-c", "read x; exit 7"}}), 7);
}

TEST(Process, ProgramThatCannotStartGivesNonZero)
{
    Process p;
    EXPECT_FALSE(p.start({"/nonexistent/tool", {}}));
    EXPECT_NE(p.exitCode(), 0);
    EXPECT_NE(runHidden({"/nonexistent/tool", {}}), 0);
    TempDir dir;
    EXPECT_NE(runHidden({"/bin/true", {}, {}, (dir.path / "missing" / "out.txt").string()}), 0);
}

TEST(Process, WaitCallsBackWhileRunningAndReturnsSoonAfterTheEnd)
{
    int ticks = 0;
    const auto begin = std::chrono::steady_clock::now();
    EXPECT_EQ(runHidden({"/bin/sh", {"-c", "sleep 0.35"}}, [&] { ++ticks; }), 0);
    const auto elapsed = std::chrono::steady_clock::now() - begin;
    EXPECT_GE(ticks, 2);
    EXPECT_LT(elapsed, std::chrono::milliseconds(1000));
}

TEST(Process, TerminateEndsTheProgram)
{
    Process p;
    ASSERT_TRUE(p.start({"/bin/sleep", {"30"}}));
    EXPECT_TRUE(p.running());
    EXPECT_NE(p.id(), 0u);
    p.terminate();
    EXPECT_FALSE(p.running());
    EXPECT_EQ(p.id(), 0u);
}

TEST(Process, WorkingDirectoryIsUsed)
{
    TempDir dir;
    const fs::path out = dir.path / "pwd.txt";
    EXPECT_EQ(runHidden({"/bin/pwd", {}, dir.path.string(), out.string()}), 0);
    EXPECT_EQ(readAll(out), fs::canonical(dir.path).string() + "\n");
}

TEST(Platform, FirebirdInstanceFolderFollowsTheEnvironment)
{
    ::setenv("FIREBIRD", "/opt/fb3", 1);
    EXPECT_EQ(firebirdInstanceFolder(), "/opt/fb3/");
    ::setenv("FIREBIRD", "/opt/fb3/", 1);
    EXPECT_EQ(firebirdInstanceFolder(), "/opt/fb3/");
    ::unsetenv("FIREBIRD");
    const std::string fallback = firebirdInstanceFolder();
    if (!fallback.empty())
        EXPECT_EQ(fallback.back(), '/');
}

TEST(Platform, SharedLibraryNames)
{
    EXPECT_EQ(sharedLibraryFileName("fbclient.dll"), "libfbclient.so.2");
    EXPECT_EQ(sharedLibraryFileName("FBCLIENT.DLL"), "libfbclient.so.2");
    EXPECT_EQ(sharedLibraryFileName("libfbclient.so.2"), "libfbclient.so.2");
}

TEST(Platform, AnsiRoundTripOfSpanishText)
{
    const std::string text = "\xC2\xBF" "A\xC3\xB1o cr\xC3\xADtico? \xC3\xA1";
    EXPECT_EQ(ansiToUtf8(utf8ToAnsi(text)), text);
}

TEST(Platform, UserAndComputerNameAreKnown)
{
    EXPECT_FALSE(userName().empty());
    EXPECT_FALSE(computerName().empty());
    EXPECT_FALSE(knownFolder(KnownFolder::CommonAppData).empty());
}

TEST(NamedLock, HeldByOneProcessIsAwaitedByAnother)
{
    TempDir dir;
    const std::string name = "qm-test-lock/" + dir.path.filename().string();
    NamedLock lock(name);
    ASSERT_TRUE(lock.lock());
    // A second process tries the same name without waiting: it must find it taken.
    const fs::path out = dir.path / "probe.txt";
    const std::string file = "/tmp/quillmast-locks/" + std::string("qm-test-lock_") + dir.path.filename().string();
    EXPECT_EQ(runHidden({"/usr/bin/flock", {"-n", file, "true"}, {}, out.string()}), 1);
    lock.unlock();
    EXPECT_EQ(runHidden({"/usr/bin/flock", {"-n", file, "true"}, {}, out.string()}), 0);
}
