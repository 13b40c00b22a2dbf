// What POSIX does its own way: the Firebird folder from the environment,
// library names, UTF-8 as the "ANSI" text, the lock files, the processors of
// the affinity mask.
#include "Platform.h"
#include "PlatformTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <stdexcept>
#include <thread>
#include <vector>
#include <cstdio>
#include <fcntl.h>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace qm::platform;
using namespace platformtest;

// firebirdInstanceFolder takes FIREBIRD as given and adds a trailing slash only when one is
// missing. Both "/opt/fb3" and "/opt/fb3/" give "/opt/fb3/", so callers can append file names
// directly.
TEST(PosixPlatform, FirebirdInstanceFolderFollowsTheEnvironment)
{
    ::setenv("FIREBIRD", "/opt/fb3", 1);
    EXPECT_EQ(firebirdInstanceFolder(), "/opt/fb3/");
    ::setenv("FIREBIRD", "/opt/fb3/", 1);
    EXPECT_EQ(firebirdInstanceFolder(), "/opt/fb3/");
    // Unset or empty: the distribution's Firebird 3.0 folder, which the test
    // machines have (the server's package), with its configuration inside.
    for (const bool empty : {false, true}) {
        // Both an unset and an empty FIREBIRD are tried. Each must lead to an installed folder
        // that holds firebird.conf, so an empty value counts as no value.
        if (empty)
            ::setenv("FIREBIRD", "", 1);
        else
            ::unsetenv("FIREBIRD");
        const std::string fallback = firebirdInstanceFolder();
        // ASSERT rather than EXPECT: with an empty result, back() on the next line would be
        // undefined, so the whole test stops here.
        ASSERT_FALSE(fallback.empty()) << "no Firebird 3.0 installation found (package firebird3.0-server)";
        EXPECT_EQ(fallback.back(), '/');
        EXPECT_TRUE(std::filesystem::is_regular_file(fallback + "firebird.conf")) << fallback;
    }
    ::unsetenv("FIREBIRD");
}

// Windows library names map to the POSIX shared object regardless of case, so "fbclient.dll" and
// "FBCLIENT.DLL" give the same name. A name already in that form passes through unchanged.
TEST(PosixPlatform, Conventions)
{
    EXPECT_EQ(executableSuffix(), "");
    EXPECT_EQ(pathSeparator(), '/');
    EXPECT_EQ(sharedLibraryFileName("fbclient.dll"), "libfbclient.so.2");
    EXPECT_EQ(sharedLibraryFileName("FBCLIENT.DLL"), "libfbclient.so.2");
    EXPECT_EQ(sharedLibraryFileName("libfbclient.so.2"), "libfbclient.so.2");
}

// On POSIX the "ANSI" and console encodings are UTF-8, so each of the three conversions must
// return its input byte for byte.
TEST(PosixPlatform, AnsiTextIsUtf8)
{
    // Multi-byte UTF-8 sequences, so any conversion that rewrote non-ASCII bytes would change the
    // string.
    const std::string text = "\xC3\xA1 \xC3\xB1 \xC2\xBF";
    EXPECT_EQ(utf8ToAnsi(text), text);
    EXPECT_EQ(ansiToUtf8(text), text);
    EXPECT_EQ(utf8ToConsole(text), text);
}

// The named lock must be an advisory file lock on a predictable path. Its "qm/" prefix becomes
// "qm_" inside the private lock folder. An outside flock -n probe must fail (exit 1) while the
// lock is held and succeed (exit 0) after unlock.
TEST(PosixPlatform, NamedLockIsAFileLockOtherToolsSee)
{
    TempDir dir;
    const std::string token = uniqueName("qm-test-lock");
    NamedLock lock("qm/" + token);
    // problem() is streamed so that a failed lock reports its reason.
    ASSERT_TRUE(lock.lock()) << lock.problem();
    // flock(1) tries the same file without waiting: it must find it taken.
    const std::string file = privateLockFolder() + "/qm_" + token;
    EXPECT_EQ(lock.lockFile(), file);
    // The probe commands write their output to this file inside the temporary folder.
    const std::string out = utf8(dir.path / "probe.txt");
    EXPECT_EQ(runHidden(command("/usr/bin/flock", {"-n", file, "true"}, out)), 1);
    lock.unlock();
    EXPECT_EQ(runHidden(command("/usr/bin/flock", {"-n", file, "true"}, out)), 0);
    // The test deletes the lock file itself, so repeated runs leave nothing behind in the private
    // lock folder.
    fs::remove(file);
}

namespace {

// Counts this process's open descriptors by listing /proc/self/fd. The iterator's own descriptor
// is included in every call alike, so comparing two counts is exact.
std::size_t openDescriptors()
{
    std::size_t n = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator("/proc/self/fd"))
        ++n;
    return n;
}

} // namespace

// Every wait must release each descriptor it used, whether it ends normally or is left by a
// throwing callback. The count taken before five normal runs and one interrupted run must equal
// the count afterwards.
TEST(PosixPlatform, WaitLeavesNoDescriptorOpen)
{
    const std::size_t before = openDescriptors();
    for (int i = 0; i < 5; ++i) {
        Process p;
        ASSERT_TRUE(p.start(command(utf8(childProgram()), {"sleep", "20", "exit", "2"})));
        // Odd iterations pass a no-op callback and even ones an empty std::function, so both forms
        // are exercised. The child's "exit 2" must come back as the result of wait.
        EXPECT_EQ(p.wait(i % 2 ? std::function<void()>([] {}) : std::function<void()>()), 2);
    }
    Process p;
    ASSERT_TRUE(p.start(command(utf8(childProgram()), {"sleep", "5000"})));
    // The child sleeps far longer than the 10 ms passed here, so wait is still running when the
    // callback throws. The exception must come out of wait.
    EXPECT_THROW(p.wait([] { throw std::runtime_error("callback failed"); }, std::chrono::milliseconds(10)),
                 std::runtime_error);
    // The child outlives the interrupted wait, so it is ended here before the descriptors are
    // counted.
    p.terminate();
    EXPECT_EQ(openDescriptors(), before);
}

// renameNoReplace must refuse a move between file systems instead of copying. The source keeps its
// content and no target appears.
TEST(PosixPlatform, RenameAcrossFileSystemsIsRefusedWithoutCopying)
{
    TempDir dir;
    // /dev/shm is a memory file system of its own on Linux.
    const fs::path other = fs::path("/dev/shm") / uniqueName("qm-rename");
    std::ofstream(other) << "X";
    ASSERT_TRUE(fs::exists(other));
    // A file in /dev/shm and the temporary folder differ, while a folder and its "." entry must
    // count as one file system.
    EXPECT_FALSE(sameFileSystem(utf8(other), utf8(dir.path)));
    EXPECT_TRUE(sameFileSystem(utf8(dir.path), utf8(dir.path / ".")));
    std::string error;
    // The error text is collected but not checked; only the refusal and the untouched files are.
    EXPECT_FALSE(renameNoReplace(utf8(other), utf8(dir.path / "x.fdb"), &error));
    EXPECT_FALSE(fs::exists(dir.path / "x.fdb"));
    EXPECT_EQ(readAll(other), "X");
    fs::remove(other);
}

// A symbolic link at the lock's name must make tryLock fail, and the file it points to must keep
// its content. This shows the lock neither opened nor truncated through the link.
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

namespace {

// Returns permission bits plus setuid, setgid and sticky. It uses lstat, so a link reports its own
// mode and not its target's.
mode_t modeOf(const fs::path& p)
{
    struct stat st {};
    if (::lstat(p.c_str(), &st) != 0)
        throw std::runtime_error("cannot stat " + p.string());
    return st.st_mode & 07777;
}

// Points XDG_RUNTIME_DIR at a folder of the test while it lives.
class RuntimeFolder {
public:
    // Saves the previous value first so the destructor can restore it. The folder gets owner-only
    // permissions, the mode a user's runtime folder has.
    explicit RuntimeFolder(const fs::path& folder)
    {
        if (const char* old = std::getenv("XDG_RUNTIME_DIR"))
            old_ = old;
        fs::create_directories(folder);
        fs::permissions(folder, fs::perms::owner_all);
        ::setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);
    }
    // An empty previous value and an unset one are both restored as unset, since old_ is empty in
    // either case.
    ~RuntimeFolder()
    {
        if (old_.empty())
            ::unsetenv("XDG_RUNTIME_DIR");
        else
            ::setenv("XDG_RUNTIME_DIR", old_.c_str(), 1);
    }

private:
    // XDG_RUNTIME_DIR as it was at construction; empty when it was unset.
    std::string old_;
};

} // namespace

// With a usable runtime folder, locks go in a subfolder made 0700 holding lock files made 0600.
// When the runtime folder is a link, a per-user folder under /tmp named by the effective uid is
// used instead.
TEST(PosixPlatform, PrivateLockFolderIsTheUsersRuntimeFolder)
{
    TempDir dir;
    {
        // Scoped, so XDG_RUNTIME_DIR is restored before the link case below sets its own value.
        const RuntimeFolder runtime(dir.path / "run");
        EXPECT_EQ(privateLockFolder(), utf8(dir.path / "run" / "quillmast-locks"));
        NamedLock lock(uniqueName("qm"));
        ASSERT_TRUE(lock.lock()) << lock.problem();
        EXPECT_EQ(modeOf(dir.path / "run" / "quillmast-locks"), 0700u);
        EXPECT_EQ(modeOf(lock.lockFile()), 0600u);
    }
    // A runtime folder that is a link (or someone else's) is not used.
    fs::create_directory_symlink(dir.path / "run", dir.path / "run-link");
    ::setenv("XDG_RUNTIME_DIR", (dir.path / "run-link").c_str(), 1);
    // Example: an effective uid of 1000 gives "/tmp/quillmast-locks-1000".
    EXPECT_EQ(privateLockFolder(), "/tmp/quillmast-locks-" + std::to_string(::geteuid()));
    ::unsetenv("XDG_RUNTIME_DIR");
}

// What a local user can plant before an administrator runs the program: a
// link, a FIFO, or a folder others may enter. The program refuses or works
// around it; the administrator's own file and folder keep mode and content,
// and nothing outside the program's own files appears.
TEST(PosixPlatform, PlantedLinksNeverReachTheAdministratorsFiles)
{
    TempDir dir;
    const RuntimeFolder runtime(dir.path / "run");
    // The folder where NamedLock puts its files while the RuntimeFolder below is active, as the
    // previous test showed.
    const fs::path lockFolder = dir.path / "run" / "quillmast-locks";
    const fs::path secretFolder = dir.path / "secret";
    const fs::path secretFile = secretFolder / "security3_MIGRACION.fbk";
    const std::string lockName = uniqueName("qm/attack");
    // lockName is "qm/" plus a unique suffix. substr(3) drops "qm/", so the file is "qm_" plus the
    // suffix, the same mapping the NamedLock test checks.
    const fs::path lockFile = lockFolder / ("qm_" + lockName.substr(3));
    const fs::path shared = dir.path / "shared";
    fs::create_directories(shared);

    // One planted entry and the call it is aimed at. goesAhead is the expected result of act:
    // false where the call must refuse, and true where it must succeed without touching what the
    // link points to.
    struct Attack {
        const char* what;
        std::function<void()> plant;
        std::function<bool()> act; // true when the program went ahead
        bool goesAhead;
    } attacks[] = {
        {"lock folder is a link to a private folder",
         [&] { fs::create_directory_symlink(secretFolder, lockFolder); },
         [&] { return NamedLock(lockName).lock(); }, false},
        {"lock folder open to every user",
         [&] {
             fs::create_directory(lockFolder);
             fs::permissions(lockFolder, fs::perms::all);
         },
         [&] { return NamedLock(lockName).lock(); }, false},
        {"lock folder owned by another user",
         [&] {
             fs::create_directory(lockFolder);
             fs::permissions(lockFolder, fs::perms::owner_all);
             // Giving the folder to another account needs root; otherwise the plant throws and the
             // case fails with this message.
             if (::chown(lockFolder.c_str(), 65534, 65534) != 0)
                 throw std::runtime_error("this test runs as root (scripts/test.sh): cannot chown");
         },
         [&] { return NamedLock(lockName).lock(); }, false},
        {"lock file is a link to a private file",
         [&] {
             fs::create_directory(lockFolder);
             fs::permissions(lockFolder, fs::perms::owner_all);
             fs::create_symlink(secretFile, lockFile);
         },
         [&] { return NamedLock(lockName).lock(); }, false},
        {"lock file is a FIFO", 
         [&] {
             // A FIFO under the lock file's name; this case's act passes lock a 200 ms limit.
             fs::create_directory(lockFolder);
             fs::permissions(lockFolder, fs::perms::owner_all);
             ::mkfifo(lockFile.c_str(), 0666);
         },
         [&] { return NamedLock(lockName).lock(std::chrono::milliseconds(200)); }, false},
        {"shared lock file is a link to a private file",
         [&] { fs::create_symlink(secretFile, shared / "ProgramData.xml.lock"); },
         [&] { return NamedLock("x", utf8(shared / "ProgramData.xml.lock")).lock(); }, false},
        {"new file's name is a link to a private file",
         [&] { fs::create_symlink(secretFile, shared / "ProgramData.xml.tmp"); },
         [&] { return writeNewFile(utf8(shared / "ProgramData.xml.tmp"), "planted?", false); }, false},
        {"private folder's name is a link to a private folder",
         [&] { fs::create_directory_symlink(secretFolder, shared / "Respaldos"); },
         [&] { return createPrivateFolder(utf8(shared / "Respaldos")); }, false},
        {"file made private is a link to a private file",
         [&] { fs::create_symlink(secretFile, shared / "a.fbk"); },
         [&] { return makeFilePrivate(utf8(shared / "a.fbk")); }, false},
        {"removed folder holds a link to a private folder",
         [&] {
             // removeTree is expected to succeed here. It removes the folder and the link inside
             // it, while the secret folder keeps its single file.
             fs::create_directory(shared / "VnxTemporal");
             fs::create_directory_symlink(secretFolder, shared / "VnxTemporal" / "link");
         },
         [&] { return removeTree(utf8(shared / "VnxTemporal")); }, true},
        {"removed folder is itself a link to a private folder",
         [&] { fs::create_directory_symlink(secretFolder, shared / "VnxTemporal"); },
         [&] { return removeTree(utf8(shared / "VnxTemporal")); }, true},
    };
    // Every case rebuilds the run, shared and secret folders from scratch, so one plant never
    // carries into the next. The run folder is recreated owner-only, so only the planted entry
    // differs from a normal runtime folder.
    for (const Attack& attack : attacks) {
        SCOPED_TRACE(attack.what);
        fs::remove_all(dir.path / "run");
        fs::create_directories(dir.path / "run");
        fs::permissions(dir.path / "run", fs::perms::owner_all);
        fs::remove_all(shared);
        fs::create_directories(shared);
        fs::remove_all(secretFolder);
        fs::create_directories(secretFolder);
        fs::permissions(secretFolder, fs::perms::owner_all);
        std::ofstream(secretFile) << "password verifiers";
        fs::permissions(secretFile, fs::perms::owner_read | fs::perms::owner_write);
        // Another mode than the program would give its own files, so any change shows.
        ASSERT_EQ(::chmod(secretFile.c_str(), 0640), 0);
        ASSERT_EQ(::chmod(secretFolder.c_str(), 0750), 0);

        attack.plant();
        EXPECT_EQ(attack.act(), attack.goesAhead);

        EXPECT_EQ(modeOf(secretFolder), 0750u);
        EXPECT_EQ(modeOf(secretFile), 0640u);
        EXPECT_EQ(readAll(secretFile), "password verifiers");
        std::size_t entries = 0;
        for ([[maybe_unused]] const auto& e : fs::directory_iterator(secretFolder))
            ++entries;
        // The secret folder must still hold exactly secretFile, so nothing was created inside it
        // through a link.
        EXPECT_EQ(entries, 1u) << "something appeared in the administrator's folder";
    }
}

// isTerminal must report true for each standard stream when its descriptor refers to a
// pseudo-terminal.
TEST(PosixPlatform, AStandardStreamOnAPseudoTerminalIsATerminal)
{
    // posix_openpt, grantpt and unlockpt must run in this order before the slave named by ptsname
    // can be opened. O_NOCTTY keeps it from becoming the controlling terminal.
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(::grantpt(master), 0);
    ASSERT_EQ(::unlockpt(master), 0);
    const int terminal = ::open(::ptsname(master), O_RDWR | O_NOCTTY);
    ASSERT_GE(terminal, 0);
    const struct {
        StandardStream stream;
        int fd;
    } cases[] = {{StandardStream::Input, STDIN_FILENO}, {StandardStream::Output, STDOUT_FILENO},
                 {StandardStream::Error, STDERR_FILENO}};
    for (const auto& c : cases) {
        // Buffered C output is flushed before the descriptor is swapped, so nothing pending is
        // written to the pseudo-terminal.
        std::fflush(nullptr);
        const int saved = ::dup(c.fd);
        ASSERT_GE(saved, 0);
        ::dup2(terminal, c.fd);
        // The result is stored and only checked after the original descriptor is back, so a
        // failure message goes to the real stream.
        const bool onTerminal = isTerminal(c.stream);
        ::dup2(saved, c.fd);
        ::close(saved);
        EXPECT_TRUE(onTerminal) << c.fd;
    }
    ::close(terminal);
    ::close(master);
}

namespace {

// Room for every processor a Linux kernel can be built for.
constexpr int kMaxProcessors = 8192;

using ProcessorSet = std::unique_ptr<cpu_set_t, void (*)(cpu_set_t*)>;

// Allocates a CPU set sized for kMaxProcessors, clears it, then marks each given processor. Every
// _S macro must receive the same CPU_ALLOC_SIZE as the allocation. The deleter releases the set
// with CPU_FREE.
ProcessorSet processorSet(const std::vector<int>& processors = {})
{
    ProcessorSet set(CPU_ALLOC(kMaxProcessors), [](cpu_set_t* s) { CPU_FREE(s); });
    CPU_ZERO_S(CPU_ALLOC_SIZE(kMaxProcessors), set.get());
    for (const int p : processors)
        CPU_SET_S(p, CPU_ALLOC_SIZE(kMaxProcessors), set.get());
    return set;
}

// The processors of the calling thread's affinity mask.
std::vector<int> allowedProcessors()
{
    const ProcessorSet set = processorSet();
    if (::sched_getaffinity(0, CPU_ALLOC_SIZE(kMaxProcessors), set.get()) != 0)
        throw std::runtime_error("sched_getaffinity failed");
    std::vector<int> processors;
    // All positions are scanned because the mask can have gaps, for example allowed {0, 2, 5}
    // gives three processors.
    for (int p = 0; p < kMaxProcessors; ++p) {
        if (CPU_ISSET_S(p, CPU_ALLOC_SIZE(kMaxProcessors), set.get()))
            processors.push_back(p);
    }
    return processors;
}

// Runs `check` on a thread of its own narrowed to `processors`, the way a
// program started under taskset begins; -1 when the mask cannot be set.
int onThreadNarrowedTo(const std::vector<int>& processors, const std::function<int()>& check)
{
    // Stays -1 when sched_setaffinity fails, since check then never runs.
    int result = -1;
    // sched_setaffinity with pid 0 changes only the calling thread, so the narrowing happens on a
    // new thread that is joined before returning. The test thread's own mask is left alone.
    std::thread([&] {
        if (::sched_setaffinity(0, CPU_ALLOC_SIZE(kMaxProcessors), processorSet(processors).get()) == 0)
            result = check();
    }).join();
    return result;
}

} // namespace

TEST(PosixPlatform, UsableProcessorsAreThoseOfTheAffinityMask)
{
    const std::vector<int> allowed = allowedProcessors();
    ASSERT_FALSE(allowed.empty());
    // The count must equal the processors in the affinity mask, not the machine's total.
    EXPECT_EQ(usableProcessorCount(), static_cast<int>(allowed.size()));

    // Narrowed to the first processor, the last (a high number counts like
    // processor 0) and, where the mask has them, to two; on a one-processor
    // mask the narrowed cases equal the whole mask.
    std::vector<std::vector<int>> cases = {{allowed.front()}, {allowed.back()}};
    if (allowed.size() >= 2)
        cases.push_back({allowed[0], allowed.back()});
    TempDir dir;
    for (const std::vector<int>& narrowed : cases) {
        SCOPED_TRACE(::testing::PrintToString(narrowed));
        // usableProcessorCount itself is the check, so it runs on the narrowed thread.
        EXPECT_EQ(onThreadNarrowedTo(narrowed, usableProcessorCount), static_cast<int>(narrowed.size()));
        // A program started from there inherits the mask: it counts the same.
        const fs::path out = dir.path / "processors.txt";
        // The child is started from the narrowed thread and inherits its mask. Its "processors"
        // mode writes its count to out and must exit with 0.
        EXPECT_EQ(onThreadNarrowedTo(narrowed, [&] { return runHidden(command(utf8(childProgram()), {"processors"},
                                                                              utf8(out))); }),
                  0);
        // Example: narrowed to {0, 3}, the child writes "processors 2\n".
        EXPECT_EQ(readAll(out), "processors " + std::to_string(narrowed.size()) + "\n");
    }
    // The narrowing stayed on those threads.
    EXPECT_EQ(usableProcessorCount(), static_cast<int>(allowed.size()));
}

namespace {

// Owner, group and permission bits of one entry, compared as a whole with the defaulted equality.
struct Ownership {
    uid_t uid;
    gid_t gid;
    mode_t mode;
    bool operator==(const Ownership&) const = default;
};

// Uses lstat, so for a link it gives the link's own owner, group and mode.
Ownership ownershipOf(const fs::path& path)
{
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0)
        throw std::runtime_error("cannot stat " + path.string());
    return {st.st_uid, st.st_gid, st.st_mode & 07777};
}

// Sets owner and group with lchown, then the mode. Either failing throws, since handing entries to
// other accounts needs root.
void giveTo(const fs::path& path, uid_t uid, gid_t gid, mode_t mode)
{
    if (::lchown(path.c_str(), uid, gid) != 0 || ::chmod(path.c_str(), mode) != 0)
        throw std::runtime_error("this test runs as root (scripts/test.sh): cannot chown " + path.string());
}

// Accounts that are neither this test's nor each other's.
constexpr uid_t kServer = 64001, kStranger = 64002;
constexpr gid_t kServerGroup = 64011;

} // namespace

// The server's files keep the server's account: the new database gets the
// original's owner, group and mode; the backup folder belongs to the
// account that owns the databases, and to nobody else.
TEST(PosixPlatform, OwnershipGoesToTheServersAccountAndNeverThroughALink)
{
    // Each case checks the return of act and then the ownership of one path. For refused cases
    // that path is the link's target or the untouched entry, which must keep what setup gave it.
    TempDir dir;
    const fs::path original = dir.path / "Alfa.fdb", nueva = dir.path / "nueva.fdb", secret = dir.path / "secret";
    const fs::path folder = dir.path / "Respaldos";
    const struct {
        const char* what;
        std::function<void()> plant;
        std::function<bool()> act;
        bool done;
        // The entry whose owner, group and mode are compared once act has run; for refused cases
        // it is what a link pointed to or what must stay untouched.
        fs::path checked;       // after the act
        Ownership expected;     // of `checked`
    } cases[] = {
        {"new file gets the original's owner, group and mode", [] {},
         [&] { return copyOwnerAndMode(utf8(original), utf8(nueva)); }, true, nueva, {kServer, kServerGroup, 0660}},
        {"new file that is a link to a private file", [&] { fs::remove(nueva); fs::create_symlink(secret, nueva); },
         [&] { return copyOwnerAndMode(utf8(original), utf8(nueva)); }, false, secret, {0, 0, 0600}},
        {"original that is a link names no owner", [&] { fs::remove(original); fs::create_symlink(secret, original); },
         [&] { return copyOwnerAndMode(utf8(original), utf8(nueva)); }, false, nueva, {0, 0, 0644}},
        {"new backup folder", [] {}, [&] { return createFolderForOwnerOf(utf8(folder), utf8(original)); }, true,
         folder, {kServer, kServerGroup, 0700}},
        {"backup folder of this program left open", [&] { fs::create_directory(folder); giveTo(folder, 0, 0, 0755); },
         [&] { return createFolderForOwnerOf(utf8(folder), utf8(original)); }, true, folder,
         {kServer, kServerGroup, 0700}},
        {"backup folder of the server's account, open to all",
         [&] { fs::create_directory(folder); giveTo(folder, kServer, 0, 0777); },
         [&] { return createFolderForOwnerOf(utf8(folder), utf8(original)); }, true, folder,
         {kServer, kServerGroup, 0700}},
        {"backup folder planted by a third account",
         [&] { fs::create_directory(folder); giveTo(folder, kStranger, kStranger, 0777); },
         [&] { return createFolderForOwnerOf(utf8(folder), utf8(original)); }, false, folder,
         {kStranger, kStranger, 0777}},
        {"backup folder's name is a link to a private folder",
         [&] { fs::create_directory_symlink(dir.path / "private", folder); },
         [&] { return createFolderForOwnerOf(utf8(folder), utf8(original)); }, false, dir.path / "private",
         {0, 0, 0700}},
        {"database that is a link names no owner", [&] { fs::remove(original); fs::create_symlink(secret, original); },
         [&] { return createFolderForOwnerOf(utf8(folder), utf8(original)); }, false, secret, {0, 0, 0600}},
    };
    // Reset for every case: original is owned by the server account with mode 0660, nueva by root
    // 0644, secret by root 0600, and private by root 0700.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (const fs::path& p : {original, nueva, secret, folder, dir.path / "private"})
            fs::remove_all(p);
        std::ofstream(original) << "database";
        giveTo(original, kServer, kServerGroup, 0660);
        std::ofstream(nueva) << "restored";
        giveTo(nueva, 0, 0, 0644);
        std::ofstream(secret) << "secret";
        giveTo(secret, 0, 0, 0600);
        fs::create_directory(dir.path / "private");
        giveTo(dir.path / "private", 0, 0, 0700);
        c.plant();
        EXPECT_EQ(c.act(), c.done);
        const Ownership got = ownershipOf(c.checked);
        EXPECT_EQ(got.uid, c.expected.uid);
        EXPECT_EQ(got.gid, c.expected.gid);
        EXPECT_EQ(got.mode, c.expected.mode);
        // Only cases that went ahead also confirm that the original kept its own owner, group and
        // mode.
        if (c.done) {
            EXPECT_EQ(ownershipOf(original), (Ownership{kServer, kServerGroup, 0660})) << "the original keeps its own";
        }
    }
}

// The staging folder of a conversion run as root is trusted only when no
// other account could have put anything in it.
TEST(PosixPlatform, OnlyAFolderNoOtherAccountCanChangeIsTrusted)
{
    TempDir dir;
    const std::string own = utf8(dir.path / "propia");
    // createTrustedFolder makes a new folder with mode 0700 and fails on a name that already
    // exists.
    ASSERT_TRUE(createTrustedFolder(own));
    struct stat st {};
    ASSERT_EQ(::lstat(own.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0700u);
    EXPECT_FALSE(createTrustedFolder(own)) << "a name that is taken is never adopted";

    // chmod runs after creation because chmod is not reduced by the umask, so modes such as 01777
    // or 0770 are set exactly.
    const auto folderWithMode = [&](const std::string& name, mode_t mode) {
        const std::string path = utf8(dir.path / name);
        fs::create_directory(path);
        ::chmod(path.c_str(), mode);
        return path;
    };
    const std::string file = utf8(dir.path / "archivo");
    std::ofstream(file) << "x";
    const std::string link = utf8(dir.path / "enlace");
    fs::create_directory_symlink(own, link);
    const std::string foreign = folderWithMode("ajena", 0700);
    ASSERT_EQ(::chown(foreign.c_str(), 65534, 65534), 0) << "needs root, as the conversion tests do";
    const std::string lookedAt = folderWithMode("legible", 0755);
    // An empty reason means trusted. Any group or other write bit makes the folder untrusted
    // (0770, 0703, 01777), while 0755 only lets others read.
    const struct {
        std::string path, reason;
    } cases[] = {
        {own, ""},
        {lookedAt, ""}, // others may look, not change
        {folderWithMode("grupo", 0770), "otras cuentas pueden escribir en ella"},
        {folderWithMode("otros", 0703), "otras cuentas pueden escribir en ella"},
        {folderWithMode("pegajosa", 01777), "otras cuentas pueden escribir en ella"},
        {foreign, "pertenece a otra cuenta"},
        {link, "es un enlace"},
        {file, "no es una carpeta"},
        {utf8(dir.path / "falta"), "no existe"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(untrustedFolderReason(c.path), c.reason) << c.path;
}

// readOwnFile's limit is inclusive: the 6-byte "diario" is read with limit 6 and refused with
// limit 5. Links, even ones that point to own files, other owners' files, FIFOs and missing names
// give nullopt.
TEST(PosixPlatform, OwnFilesAreReadWithoutFollowingLinksAndEntriesAreSeenAsTheyAre)
{
    TempDir dir;
    const std::string own = utf8(dir.path / "propio.txt");
    std::ofstream(own) << "diario";
    const std::string outside = utf8(dir.path / "fuera.txt");
    std::ofstream(outside) << "de otro";
    const std::string link = utf8(dir.path / "enlace.txt");
    fs::create_symlink(own, link);
    const std::string dangling = utf8(dir.path / "colgante.txt");
    fs::create_symlink(utf8(dir.path / "nada"), dangling);
    const std::string foreign = utf8(dir.path / "ajeno.txt");
    std::ofstream(foreign) << "ajeno";
    ASSERT_EQ(::chown(foreign.c_str(), 65534, 65534), 0);
    const std::string fifo = utf8(dir.path / "fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);

    EXPECT_EQ(readOwnFile(own, 100), std::optional<std::string>("diario"));
    EXPECT_EQ(readOwnFile(own, 6), std::optional<std::string>("diario"));
    EXPECT_EQ(readOwnFile(own, 5), std::nullopt) << "larger than allowed";
    for (const std::string& refused : {link, dangling, foreign, fifo, utf8(dir.path / "falta")})
        EXPECT_EQ(readOwnFile(refused, 100), std::nullopt) << refused;

    const struct {
        std::string path;
        EntryKind kind;
        bool ownedByMe;
    } entries[] = {
        {own, EntryKind::File, true},
        {link, EntryKind::Link, true},
        {dangling, EntryKind::Link, true},
        {foreign, EntryKind::File, false},
        {utf8(dir.path), EntryKind::Folder, true},
        {fifo, EntryKind::Other, true},
        {utf8(dir.path / "falta"), EntryKind::Missing, false},
        {own + "/debajo", EntryKind::Missing, false},
    };
    // inspectEntry reports entries as they are: a link is Link even when dangling, a FIFO is
    // Other, and a path below a regular file is Missing. Missing entries are never ownedByMe.
    for (const auto& e : entries) {
        const EntryInfo info = inspectEntry(e.path);
        EXPECT_EQ(info.kind, e.kind) << e.path;
        EXPECT_EQ(info.ownedByMe, e.ownedByMe) << e.path;
    }
    // The unrelated file keeps its content after all the reads and inspections above.
    EXPECT_EQ(readAll(outside), "de otro");
}
