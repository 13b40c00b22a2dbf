// Behaviour that is the same on every system, checked with the helper
// program platform_child so that these tests run unchanged on Windows too.
#include "Platform.h"
#include "PlatformTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

using namespace qm::platform;
using namespace platformtest;
using Clock = std::chrono::steady_clock;

namespace {

ProcessSpec child(std::vector<std::string> args, const fs::path& outputFile = {})
{
    return command(utf8(childProgram()), std::move(args), utf8(outputFile));
}

// Waits up to a minute for a file to receive content from another process.
std::string awaitContent(const fs::path& file)
{
    const auto deadline = Clock::now() + std::chrono::seconds(60);
    std::string content;
    while ((content = readAll(file)).empty() && Clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return content;
}

#ifndef _WIN32
// Waits up to a minute for Linux to list the process among those blocked on
// a file lock: a line "N: -> FLOCK  ADVISORY  WRITE <pid> ..." in /proc/locks.
bool waitsForAFileLock(std::uint32_t pid)
{
    const auto deadline = Clock::now() + std::chrono::seconds(60);
    do {
        std::istringstream locks(readAll("/proc/locks"));
        std::string number, arrow, type, mode, access, owner;
        std::string line;
        while (std::getline(locks, line)) {
            std::istringstream fields(line);
            if (fields >> number >> arrow >> type >> mode >> access >> owner && arrow == "->" &&
                owner == std::to_string(pid))
                return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    } while (Clock::now() < deadline);
    return false;
}
#endif

} // namespace

// Each argument reaches the child as given, and the child's own reading of
// its command line (programArguments) gives them in UTF-8 too: on Windows
// argv holds the ANSI code page, where "ñ" and accents are not UTF-8.
TEST(Process, ArgumentsArriveIntact)
{
    // Blanks, quotes, backslashes before quotes and at the end, empty
    // arguments, non-ASCII text and shell syntax that nothing may expand.
    const std::vector<std::string> args = {
        "plain", "a b", "", "\"quoted\"", "C:\\dir with blanks\\", "tail\\", "a\\\"b", "a\\\\b",
        "two  blanks", "tab\there", "\xC3\xB1" "and\xC3\xA1 \xC2\xBF", "$HOME", "%PATH%", "*", "a|b>c", "'single'",
        "C:\\Datos Contables\\A\xC3\xB1o 2026", "PE\xC3\x91" "A,CAF\xC3\x89 Y M\xC3\x81S"};
    std::string expected;
    for (const auto& arg : args)
        expected += "[" + arg + "]\n";
    for (const char* action : {"args", "program-args"}) {
        SCOPED_TRACE(action);
        TempDir dir;
        const fs::path out = dir.path / "args.txt";
        std::vector<std::string> actions{action};
        actions.insert(actions.end(), args.begin(), args.end());
        ASSERT_EQ(runHidden(child(actions, out)), 0);
        EXPECT_EQ(readAll(out), expected);
    }
}

TEST(Process, OutputAndErrorGoTogetherIntoOneTruncatedFile)
{
    TempDir dir;
    const fs::path out = dir.path / "salida con espacios.txt";
    { std::ofstream(out) << "old content, longer than what the program writes, that must disappear\n"; }
    ASSERT_EQ(runHidden(child({"out", "one", "err", "two", "out", "three"}, out)), 0);
    EXPECT_EQ(readAll(out), "one\ntwo\nthree\n");
}

TEST(Process, WithoutOutputFileTheOutputIsDiscarded)
{
    EXPECT_EQ(runHidden(child({"out", "nobody reads this", "err", "nor this", "exit", "3"})), 3);
}

TEST(Process, StandardInputIsTheNullDevice)
{
    // Our own standard input holds data: a child that inherited it would read it.
    StandardInputWithData ownInput;
    TempDir dir;
    const fs::path out = dir.path / "stdin.txt";
    ASSERT_EQ(runHidden(child({"stdin"}, out)), 0);
    EXPECT_EQ(readAll(out), "stdin 0 bytes\n");
}

TEST(Process, ExtraEnvironmentIsAddedToTheInheritedOne)
{
    setEnvironment("QM_INHERITED", "from the parent");
    setEnvironment("QM_REPLACED", "old");
    TempDir dir;
    const fs::path out = dir.path / "env.txt";
    ProcessSpec spec = child({"env", "QM_INHERITED", "env", "QM_REPLACED", "env", "QM_ADDED", "env", "QM_ABSENT"}, out);
    spec.extraEnvironment = {{"QM_REPLACED", "new"}, {"QM_ADDED", "a\xC3\xB1" "adido con espacios"}};
    ASSERT_EQ(runHidden(spec), 0);
    EXPECT_EQ(readAll(out), "QM_INHERITED=from the parent\nQM_REPLACED=new\nQM_ADDED=a\xC3\xB1"
                            "adido con espacios\nQM_ABSENT unset\n");
}

TEST(Process, ExitCodeIsReturned)
{
    for (const int code : {0, 1, 7, 255}) {
        SCOPED_TRACE(code);
        EXPECT_EQ(runHidden(child({"exit", std::to_string(code)})), code);
        Process p;
        ASSERT_TRUE(p.start(child({"exit", std::to_string(code)})));
        EXPECT_EQ(p.wait(), code);
        EXPECT_EQ(p.exitCode(), code);
        EXPECT_FALSE(p.running());
        EXPECT_EQ(p.id(), 0u);
    }
}

TEST(Process, ProgramThatCannotStartGivesNonZero)
{
    TempDir dir;
    const fs::path missingProgram = dir.path / ("missing" + executableSuffix());
    Process p;
    EXPECT_FALSE(p.start(command(utf8(missingProgram), {})));
    EXPECT_NE(p.exitCode(), 0);
    EXPECT_FALSE(p.running());
    EXPECT_NE(p.wait(), 0);
    EXPECT_NE(runHidden(command(utf8(missingProgram), {})), 0);
    EXPECT_NE(runHidden(command(utf8(dir.path), {})), 0) << "a folder is no program";
    // An output file that cannot be created is a start failure too.
    EXPECT_NE(runHidden(child({"exit", "0"}, dir.path / "missing folder" / "out.txt")), 0);
}

TEST(Process, ProgramWithoutFolderIsLookedUpInTheSearchPath)
{
    const fs::path program = childProgram();
    const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
    setEnvironment("PATH", utf8(program.parent_path()) + (pathSeparator() == '\\' ? ";" : ":") + path);
    TempDir dir;
    const fs::path out = dir.path / "found.txt";
    ProcessSpec spec = child({"out", "found"}, out);
    spec.program = utf8(program.filename());
    ASSERT_EQ(runHidden(spec), 0);
    EXPECT_EQ(readAll(out), "found\n");

    EXPECT_TRUE(fs::equivalent(pathFromUtf8(findInPath(utf8(program.filename()))), program));
    EXPECT_EQ(findInPath("qm-no-such-program" + executableSuffix()), "");
    EXPECT_TRUE(fs::equivalent(pathFromUtf8(findInPath(utf8(program))), program)) << "a path is taken as it is";
    EXPECT_EQ(findInPath(utf8(dir.path / "missing")), "");
}

TEST(Process, WaitCallsBackWhileRunningAndReturnsSoonAfterTheEnd)
{
    // The program ends once the callback has run three times: no clock
    // decides whether the callback came while it ran.
    TempDir dir;
    const fs::path third = dir.path / "third-callback";
    Process p;
    ASSERT_TRUE(p.start(child({"await", utf8(third), "exit", "5"})));
    int ticks = 0;
    Clock::time_point released{};
    EXPECT_EQ(p.wait([&] {
        if (++ticks == 3) {
            std::ofstream(third) << "";
            released = Clock::now();
        }
    }),
              5);
    ASSERT_GE(ticks, 3) << "the program ends only after the third callback";
    // Seconds, not the callback interval: room for a loaded machine, yet far
    // from the minute the program would have waited without the callbacks.
    EXPECT_LT(Clock::now() - released, std::chrono::seconds(20));
    EXPECT_EQ(p.wait(), 5) << "waiting again for an ended program";
}

TEST(Process, WaitReturnsAtTheEndNotAtTheNextCallback)
{
    Process p;
    int ticks = 0;
    ASSERT_TRUE(p.start(child({"sleep", "100", "exit", "3"})));
    const auto begin = Clock::now();
    EXPECT_EQ(p.wait([&] { ++ticks; }, std::chrono::seconds(120)), 3);
    // Well under the callback interval, with room for a loaded machine.
    EXPECT_LT(Clock::now() - begin, std::chrono::seconds(60));
    EXPECT_EQ(ticks, 0);
}

TEST(Process, TerminateEndsTheProgram)
{
    TempDir dir;
    const fs::path out = dir.path / "terminated.txt";
    Process p;
    ASSERT_TRUE(p.start(child({"sleep", "300000", "out", "not reached"}, out)));
    EXPECT_TRUE(p.running());
    EXPECT_NE(p.id(), 0u);
    const auto begin = Clock::now();
    p.terminate();
    EXPECT_LT(Clock::now() - begin, std::chrono::seconds(60));
    EXPECT_FALSE(p.running());
    EXPECT_EQ(p.id(), 0u);
#ifdef _WIN32
    EXPECT_EQ(p.exitCode(), 0);
#else
    EXPECT_EQ(p.exitCode(), 128 + 9);
#endif
    EXPECT_EQ(readAll(out), "");
    // Once it is gone its output file is free to be deleted.
    EXPECT_TRUE(fs::remove(out));
    p.terminate(); // nothing left to end
}

TEST(Process, WorkingDirectoryIsUsed)
{
    TempDir dir;
    const fs::path work = dir.path / "carpeta de trabajo \xC3\xA1";
    fs::create_directories(work);
    const fs::path out = dir.path / "cwd.txt";
    ProcessSpec spec = child({"cwd"}, out);
    spec.workingDirectory = utf8(work);
    ASSERT_EQ(runHidden(spec), 0);
    std::string printed = readAll(out);
    ASSERT_FALSE(printed.empty());
    printed.pop_back();
    EXPECT_TRUE(fs::equivalent(pathFromUtf8(printed), work)) << printed;
}

TEST(Process, StartDetachedRunsTheProgramInItsOwnFolder)
{
    TempDir dir;
    const fs::path out = dir.path / "detached.txt";
    ASSERT_TRUE(startDetached(utf8(childProgram()), {"cwd-to", utf8(out)}));
    const std::string folder = awaitContent(out);
    ASSERT_FALSE(folder.empty());
    EXPECT_TRUE(fs::equivalent(pathFromUtf8(folder), childProgram().parent_path())) << folder;
    EXPECT_FALSE(startDetached("qm-no-such-program" + executableSuffix()));
}

TEST(NamedLock, HeldByThisProcessIsAwaitedByAnother)
{
    // Names of the settings files' locks are Base64: they may hold '/', '+' and '='.
    const std::string name = uniqueName("qm/lock+test=");
    TempDir dir;
    const fs::path out = dir.path / "waiter.txt";
    const fs::path note = dir.path / "note.txt";
    NamedLock lock(name);
    ASSERT_TRUE(lock.lock());
    Process waiter;
    ASSERT_TRUE(waiter.start(child({"out", "trying", "lock", name, "cat", utf8(note)}, out)));
    ASSERT_EQ(awaitContent(out), "trying\n");
#ifndef _WIN32
    EXPECT_TRUE(waitsForAFileLock(waiter.id())) << "the other process does not wait for the lock";
#endif
    // Written while this process holds the lock: the other one reads it only
    // if it got the lock after the release below.
    std::ofstream(note) << "written while held";
    EXPECT_TRUE(waiter.running()) << "the other process did not wait for the lock";
    lock.unlock();
    EXPECT_EQ(waiter.wait(), 0);
    EXPECT_EQ(readAll(out), "trying\nwritten while held\n");
}

TEST(NamedLock, HeldByAnotherProcessIsAwaitedHereEvenWhenItEndsWithoutReleasing)
{
    const std::string name = uniqueName("qm/lock+test=");
    TempDir dir;
    const fs::path out = dir.path / "holder.txt";
    const fs::path go = dir.path / "go";
    Process holder;
    ASSERT_TRUE(
        holder.start(child({"lock", name, "out", "locked", "await", utf8(go), "out", "leaving", "exit", "0"}, out)));
    ASSERT_EQ(awaitContent(out), "locked\n");
    // The holder leaves (without releasing) only once told to; the lock here
    // can only be had after that.
    std::ofstream(go) << "go";
    NamedLock lock(name);
    ASSERT_TRUE(lock.lock());
    EXPECT_EQ(readAll(out), "locked\nleaving\n") << "the lock was taken while the other process held it";
    EXPECT_EQ(holder.wait(), 0);
    lock.unlock();
    EXPECT_TRUE(lock.lock()) << "the lock can be taken again";
}

TEST(FileLock, RefusedAtOnceWhileAnotherProcessHoldsItAndReadableByTheRefused)
{
    TempDir dir;
    const fs::path file = dir.path / "conversion.lck";
    const fs::path out = dir.path / "holder.txt";
    Process holder;
    ASSERT_TRUE(holder.start(child({"filelock", utf8(file), "proceso 42 en equipo X", "out", "locked", "sleep", "30000"}, out)));
    ASSERT_EQ(awaitContent(out), "locked\n");

    FileLock lock(utf8(file));
    const auto before = Clock::now();
    EXPECT_FALSE(lock.tryLock("otro"));
    EXPECT_LT(Clock::now() - before, std::chrono::seconds(20)) << "a refusal must not wait for the holder";
    EXPECT_FALSE(lock.held());
    EXPECT_EQ(lock.holderText(), "proceso 42 en equipo X");

    // A holder that ends in any way lets go.
    holder.terminate();
    holder.wait();
    ASSERT_TRUE(lock.tryLock("yo"));
    EXPECT_TRUE(lock.held());
    EXPECT_EQ(lock.holderText(), "yo");
    Process refused;
    ASSERT_TRUE(refused.start(child({"filelock", utf8(file), "tercero"})));
    EXPECT_EQ(refused.wait(), 97);
    EXPECT_EQ(lock.holderText(), "yo");
    lock.unlock();
    Process taker;
    ASSERT_TRUE(taker.start(child({"filelock", utf8(file), "tercero", "exit", "0"})));
    EXPECT_EQ(taker.wait(), 0);
}

TEST(DurableFiles, RenameNeverReplacesAndFlushFreeSpaceAndFileSystemAnswer)
{
    TempDir dir;
    const fs::path a = dir.path / "a.fdb", b = dir.path / "b.fdb", c = dir.path / "sub" / "c.fdb";
    fs::create_directories(dir.path / "sub");
    std::ofstream(a) << "A";
    std::ofstream(b) << "B";

    std::string error;
    EXPECT_FALSE(renameNoReplace(utf8(a), utf8(b), &error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(readAll(a), "A");
    EXPECT_EQ(readAll(b), "B");
    EXPECT_TRUE(renameNoReplace(utf8(a), utf8(c), &error)) << error;
    EXPECT_FALSE(fs::exists(a));
    EXPECT_EQ(readAll(c), "A");
    EXPECT_FALSE(renameNoReplace(utf8(a), utf8(dir.path / "d.fdb")));

    EXPECT_TRUE(flushToDisk(utf8(c)));
    EXPECT_TRUE(flushToDisk(utf8(dir.path / "sub")));
    EXPECT_FALSE(flushToDisk(utf8(dir.path / "missing")));

    const auto space = freeSpace(utf8(dir.path));
    ASSERT_TRUE(space.has_value());
    EXPECT_GT(*space, 0u);
    EXPECT_FALSE(freeSpace(utf8(dir.path / "missing" / "deeper")).has_value());

    EXPECT_TRUE(sameFileSystem(utf8(b), utf8(dir.path / "sub")));
    EXPECT_FALSE(sameFileSystem(utf8(b), utf8(dir.path / "missing")));
    EXPECT_NE(currentProcessId(), 0u);
}

TEST(Platform, AnsiTextRoundTrip)
{
    const std::string text = "\xC2\xBF" "A\xC3\xB1o cr\xC3\xADtico? \xC3\xA1 \xC3\xB1 \xC3\x91 \xC3\xBC plain";
    EXPECT_EQ(ansiToUtf8(utf8ToAnsi(text)), text);
    EXPECT_EQ(utf8ToAnsi(""), "");
    EXPECT_EQ(utf8ToAnsi("ASCII only"), "ASCII only");
}

TEST(Platform, UserComputerAndKnownFolders)
{
    EXPECT_FALSE(userName().empty());
    EXPECT_FALSE(computerName().empty());
    const std::string common = knownFolder(KnownFolder::CommonAppData);
    const std::string local = knownFolder(KnownFolder::LocalAppData);
    EXPECT_TRUE(pathFromUtf8(common).is_absolute()) << common;
    EXPECT_TRUE(pathFromUtf8(local).is_absolute()) << local;
    EXPECT_NE(common, local);
}

TEST(Platform, NetworkContainerThatDoesNotExistGivesNothing)
{
    NetResource container;
    container.scope = 2;       // RESOURCE_GLOBALNET
    container.usage = 2;       // RESOURCEUSAGE_CONTAINER
    container.displayType = 2; // RESOURCEDISPLAYTYPE_SERVER
    container.remoteName = "\\\\qm-no-such-server-" + uniqueName("x");
    EXPECT_TRUE(enumerateNetwork(container).empty());
}

TEST(Platform, CanCreateFilesInAnExistingFolderOnly)
{
    TempDir dir;
    const fs::path file = dir.path / "archivo.txt";
    std::ofstream(file) << "x";
    EXPECT_TRUE(canCreateFilesIn(utf8(dir.path)));
    EXPECT_FALSE(canCreateFilesIn(utf8(file)));
    EXPECT_FALSE(canCreateFilesIn(utf8(dir.path / "no-such-folder")));
    // Asking changed nothing.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path), fs::directory_iterator()), 1);
}

// ---- Console -------------------------------------------------------------------

TEST(Console, RedirectedStreamsAndTheNullDeviceAreNoTerminal)
{
    // Output and error go to a file, input comes from the null device (on
    // Windows a character device, but no console).
    TempDir dir;
    const fs::path out = dir.path / "terminal.txt";
    ASSERT_EQ(runHidden(child({"terminal"}, out)), 0);
    EXPECT_EQ(readAll(out), "input 0 output 0 error 0\n");
}

TEST(Console, WithoutATerminalNoSecretIsAskedFor)
{
    TempDir dir;
    const fs::path out = dir.path / "secret.txt";
    qm::platform::Process p;
    ASSERT_TRUE(p.start(child({"secret"}, out)));
    // A program that did find a terminal would wait for a line: give it a deadline.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    EXPECT_EQ(p.wait([&] {
        if (std::chrono::steady_clock::now() > deadline)
            p.terminate();
    }),
              0);
    EXPECT_EQ(readAll(out), "secret none\n");
}

TEST(Console, InterruptAndStopRequestsReachTheHandlerAndDoNotEndTheProgram)
{
    TempDir dir;
    const fs::path out = dir.path / "signals.txt";
    ASSERT_EQ(runHidden(child({"signals", "out", "still running"}, out)), 0) << readAll(out);
    EXPECT_EQ(readAll(out), "Interrupt\nTerminate\nstill running\n");
}
