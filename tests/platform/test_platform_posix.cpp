// What POSIX does its own way: the Firebird folder from the environment,
// library names, UTF-8 as the "ANSI" text, the lock files.
#include "Platform.h"
#include "PlatformTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <fstream>

using namespace qm::platform;
using namespace platformtest;

TEST(PosixPlatform, FirebirdInstanceFolderFollowsTheEnvironment)
{
    ::setenv("FIREBIRD", "/opt/fb3", 1);
    EXPECT_EQ(firebirdInstanceFolder(), "/opt/fb3/");
    ::setenv("FIREBIRD", "/opt/fb3/", 1);
    EXPECT_EQ(firebirdInstanceFolder(), "/opt/fb3/");
    // Unset or empty: the distribution's Firebird 3.0 folder, which the test
    // machines have (the server's package), with its configuration inside.
    for (const bool empty : {false, true}) {
        if (empty)
            ::setenv("FIREBIRD", "", 1);
        else
            ::unsetenv("FIREBIRD");
        const std::string fallback = firebirdInstanceFolder();
        ASSERT_FALSE(fallback.empty()) << "no Firebird 3.0 installation found (package firebird3.0-server)";
        EXPECT_EQ(fallback.back(), '/');
        EXPECT_TRUE(std::filesystem::is_regular_file(fallback + "firebird.conf")) << fallback;
    }
    ::unsetenv("FIREBIRD");
}

TEST(PosixPlatform, Conventions)
{
    EXPECT_EQ(executableSuffix(), "");
    EXPECT_EQ(pathSeparator(), '/');
    EXPECT_EQ(sharedLibraryFileName("fbclient.dll"), "libfbclient.so.2");
    EXPECT_EQ(sharedLibraryFileName("FBCLIENT.DLL"), "libfbclient.so.2");
    EXPECT_EQ(sharedLibraryFileName("libfbclient.so.2"), "libfbclient.so.2");
}

TEST(PosixPlatform, AnsiTextIsUtf8)
{
    const std::string text = "\xC3\xA1 \xC3\xB1 \xC2\xBF";
    EXPECT_EQ(utf8ToAnsi(text), text);
    EXPECT_EQ(ansiToUtf8(text), text);
}

TEST(PosixPlatform, NamedLockIsAFileLockOtherToolsSee)
{
    TempDir dir;
    const std::string token = uniqueName("qm-test-lock");
    NamedLock lock("qm/" + token);
    ASSERT_TRUE(lock.lock());
    // flock(1) tries the same file without waiting: it must find it taken.
    const std::string file = "/tmp/quillmast-locks/qm_" + token;
    const std::string out = utf8(dir.path / "probe.txt");
    EXPECT_EQ(runHidden(command("/usr/bin/flock", {"-n", file, "true"}, out)), 1);
    lock.unlock();
    EXPECT_EQ(runHidden(command("/usr/bin/flock", {"-n", file, "true"}, out)), 0);
    fs::remove(file);
}

namespace {

std::size_t openDescriptors()
{
    std::size_t n = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator("/proc/self/fd"))
        ++n;
    return n;
}

} // namespace

TEST(PosixPlatform, WaitLeavesNoDescriptorOpen)
{
    const std::size_t before = openDescriptors();
    for (int i = 0; i < 5; ++i) {
        Process p;
        ASSERT_TRUE(p.start(command(utf8(childProgram()), {"sleep", "20", "exit", "2"})));
        EXPECT_EQ(p.wait(i % 2 ? std::function<void()>([] {}) : std::function<void()>()), 2);
    }
    Process p;
    ASSERT_TRUE(p.start(command(utf8(childProgram()), {"sleep", "5000"})));
    EXPECT_THROW(p.wait([] { throw std::runtime_error("callback failed"); }, std::chrono::milliseconds(10)),
                 std::runtime_error);
    p.terminate();
    EXPECT_EQ(openDescriptors(), before);
}

TEST(PosixPlatform, RenameAcrossFileSystemsIsRefusedWithoutCopying)
{
    TempDir dir;
    // /dev/shm is a memory file system of its own on Linux.
    const fs::path other = fs::path("/dev/shm") / uniqueName("qm-rename");
    std::ofstream(other) << "X";
    ASSERT_TRUE(fs::exists(other));
    EXPECT_FALSE(sameFileSystem(utf8(other), utf8(dir.path)));
    EXPECT_TRUE(sameFileSystem(utf8(dir.path), utf8(dir.path / ".")));
    std::string error;
    EXPECT_FALSE(renameNoReplace(utf8(other), utf8(dir.path / "x.fdb"), &error));
    EXPECT_FALSE(fs::exists(dir.path / "x.fdb"));
    EXPECT_EQ(readAll(other), "X");
    fs::remove(other);
}

TEST(PosixPlatform, FileLockDoesNotFollowALinkPlantedInItsPlace)
{
    TempDir dir;
    const fs::path target = dir.path / "victim.txt";
    std::ofstream(target) << "intact";
    fs::create_symlink(target, dir.path / "conversion.lck");
    FileLock lock(utf8(dir.path / "conversion.lck"));
    EXPECT_FALSE(lock.tryLock("holder"));
    EXPECT_EQ(readAll(target), "intact");
}
