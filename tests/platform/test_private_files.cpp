// Locks that give up, children's environments trimmed, and the files and
// folders that must stay private: the same on every system.
#include "Platform.h"
#include "PlatformTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <set>
#include <thread>

using namespace qm::platform;
using namespace platformtest;
using Clock = std::chrono::steady_clock;

namespace {

// Builds the spec for one run of the helper child program, turning the optional output path into
// the UTF-8 text that command expects.
ProcessSpec child(std::vector<std::string> args, const fs::path& outputFile = {})
{
    return command(utf8(childProgram()), std::move(args), utf8(outputFile));
}

// Polls the file every 20 ms until it has content or 60 seconds pass, and returns the last read,
// so an empty result means the deadline passed with nothing written.
std::string awaitContent(const fs::path& file)
{
    const auto deadline = Clock::now() + std::chrono::seconds(60);
    std::string content;
    while ((content = readAll(file)).empty() && Clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return content;
}

} // namespace

TEST(NamedLock, WaitGivesUpAfterItsLimit)
{
    TempDir dir;
    const std::string name = uniqueName("qm/lock+limit=");
    const std::string sharedName = uniqueName("qm/shared+limit=");
    const std::string besideFile = utf8(dir.path / "settings.lock");
    // Each case pairs the child arguments that make it take one kind of lock with a factory for
    // the matching NamedLock here, so both constructors go through the same timing checks.
    struct Case {
        const char* what;
        std::vector<std::string> holderArgs;
        std::function<std::unique_ptr<NamedLock>()> make;
    } cases[] = {
        {"lock of this user", {"lock", name}, [&] { return std::make_unique<NamedLock>(name); }},
        {"lock beside a shared file", {"lock-beside", sharedName, besideFile},
         [&] { return std::make_unique<NamedLock>(sharedName, besideFile); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path out = dir.path / (std::string(c.what) + ".txt");
        std::vector<std::string> args = c.holderArgs;
        // The child takes the lock, writes "locked" to the output file, then holds it for 20
        // seconds. Waiting for that line first makes sure the lock is really held before this
        // process tries it.
        args.insert(args.end(), {"out", "locked", "sleep", "20000"});
        Process holder;
        ASSERT_TRUE(holder.start(child(args, out)));
        ASSERT_EQ(awaitContent(out), "locked\n");
        auto lock = c.make();
        const auto before = Clock::now();
        // The 300 ms attempt must fail, report timedOut, last at least its limit and end well
        // before the holder's 20 seconds. Together these show that the limit ended the wait, not a
        // release by the holder.
        EXPECT_FALSE(lock->lock(std::chrono::milliseconds(300)));
        const auto waited = Clock::now() - before;
        EXPECT_TRUE(lock->timedOut());
        EXPECT_GE(waited, std::chrono::milliseconds(300));
        EXPECT_LT(waited, std::chrono::seconds(15)); // the holder would take 20
        // Ending the holder must free the lock, so a fresh attempt with a 10 s limit succeeds and
        // clears timedOut; problem() is printed if it does not.
        holder.terminate();
        EXPECT_TRUE(lock->lock(std::chrono::seconds(10))) << lock->problem();
        EXPECT_FALSE(lock->timedOut());
    }
}

TEST(Process, RemovedVariablesNeverReachTheChild)
{
    setEnvironment("QM_SECRET_PASSWORD", "s3cret");
    setEnvironment("QM_SECRET_USER", "admin");
    setEnvironment("QM_EXACT", "gone");
    setEnvironment("QM_KEPT", "kept");
    TempDir dir;
    const fs::path out = dir.path / "env.txt";
    ProcessSpec spec = child({"env", "QM_SECRET_PASSWORD", "env", "QM_SECRET_USER", "env", "QM_EXACT", "env",
                              "QM_KEPT", "env", "QM_ADDED"},
                             out);
    // "QM_SECRET_*" is a pattern that drops both secret variables, and QM_EXACT goes by its exact
    // name. QM_KEPT matches neither, so it is inherited. QM_ADDED is both removed and given, and
    // the given value wins.
    spec.removedEnvironment = {"QM_SECRET_*", "QM_EXACT", "QM_ADDED"};
    // A variable removed from the inherited ones can still be given on purpose.
    spec.extraEnvironment = {{"QM_ADDED", "given"}};
    ASSERT_EQ(runHidden(spec), 0);
    EXPECT_EQ(readAll(out), "QM_SECRET_PASSWORD unset\nQM_SECRET_USER unset\nQM_EXACT unset\nQM_KEPT=kept\n"
                            "QM_ADDED=given\n");
}

TEST(PrivateFiles, TemporaryFoldersAreNewEachTime)
{
    std::set<std::string> seen;
    // Three calls with the same prefix must yield three distinct folders, each existing and empty;
    // a failed set insert would mean a name came back twice.
    for (int i = 0; i < 3; ++i) {
        const std::string folder = createPrivateTempFolder("qm-prueba-");
        ASSERT_FALSE(folder.empty());
        EXPECT_TRUE(seen.insert(folder).second) << folder;
        EXPECT_TRUE(fs::is_directory(pathFromUtf8(folder)));
        EXPECT_TRUE(fs::is_empty(pathFromUtf8(folder)));
    }
    // A file and a nested subfolder are put in each folder, so removeTree has to delete contents
    // recursively before the folder itself.
    for (const std::string& folder : seen) {
        std::ofstream(pathFromUtf8(folder) / "f.txt") << "x";
        fs::create_directories(pathFromUtf8(folder) / "sub" / "deeper");
        EXPECT_TRUE(removeTree(folder));
        EXPECT_FALSE(fs::exists(pathFromUtf8(folder)));
    }
    // The first folder was already removed in the loop above, so this checks that removing a tree
    // that no longer exists still reports success.
    EXPECT_TRUE(removeTree(*seen.begin())) << "nothing left is success";
}

TEST(PrivateFiles, NewFileIsWrittenOnceAndReplacesInOneStep)
{
    TempDir dir;
    const std::string target = utf8(dir.path / "ProgramData.xml");
    const std::string next = target + ".tmp";
    // writeNewFile refuses a name that already exists, and the first content survives the refused
    // second write.
    ASSERT_TRUE(writeNewFile(next, "first", true));
    EXPECT_FALSE(writeNewFile(next, "second", true)) << "an existing name is never written through";
    EXPECT_EQ(readAll(pathFromUtf8(next)), "first");
    // replaceFile must work both when the target is absent and when it exists, and it consumes the
    // source. That is why next can be created again afterwards; with no source it fails and leaves
    // the target as it was.
    ASSERT_TRUE(replaceFile(next, target)); // no file yet
    EXPECT_EQ(readAll(pathFromUtf8(target)), "first");
    ASSERT_TRUE(writeNewFile(next, "second", false));
    ASSERT_TRUE(replaceFile(next, target)); // over the existing file
    EXPECT_EQ(readAll(pathFromUtf8(target)), "second");
    EXPECT_FALSE(fs::exists(pathFromUtf8(next)));
    EXPECT_FALSE(replaceFile(next, target)) << "a missing source";
    EXPECT_EQ(readAll(pathFromUtf8(target)), "second");
}

TEST(PrivateFiles, PrivateFolderIsCreatedOrKept)
{
    TempDir dir;
    const std::string folder = utf8(dir.path / "Respaldos");
    // createPrivateFolder accepts a folder that already exists without touching its contents. It
    // fails when the name is a file or the parent is missing, so it creates one level only.
    // makeFilePrivate accepts only an existing regular file.
    ASSERT_TRUE(createPrivateFolder(folder));
    std::ofstream(pathFromUtf8(folder) / "a.fbk") << "backup";
    EXPECT_TRUE(createPrivateFolder(folder)) << "an existing folder is kept";
    EXPECT_EQ(readAll(pathFromUtf8(folder) / "a.fbk"), "backup");
    EXPECT_TRUE(makeFilePrivate(utf8(pathFromUtf8(folder) / "a.fbk")));
    EXPECT_FALSE(createPrivateFolder(utf8(pathFromUtf8(folder) / "a.fbk"))) << "a file of that name";
    EXPECT_FALSE(createPrivateFolder(utf8(dir.path / "missing" / "child"))) << "one level only";
    EXPECT_FALSE(makeFilePrivate(utf8(dir.path / "missing.fbk")));
    EXPECT_FALSE(makeFilePrivate(folder)) << "a folder is not a file";
}

// A database put in another's place gets what the server's account needs
// to open the original; the backup folder is made for that account. The
// owners themselves are checked in the POSIX tests (they need root).
TEST(PrivateFiles, OwnershipIsCopiedFromARegularFileOnly)
{
    TempDir dir;
    const std::string original = utf8(dir.path / "Alfa.fdb"), nueva = utf8(dir.path / "nueva.fdb");
    const std::string missing = utf8(dir.path / "missing.fdb"), folder = utf8(dir.path / "Respaldos");
    std::ofstream(pathFromUtf8(original)) << "database";
    std::ofstream(pathFromUtf8(nueva)) << "restored";
    // copyOwnerAndMode needs both paths to exist and the source to be a regular file. It changes
    // only rights, never the target's content.
    EXPECT_TRUE(copyOwnerAndMode(original, nueva));
    EXPECT_EQ(readAll(pathFromUtf8(nueva)), "restored") << "only the rights change";
    EXPECT_FALSE(copyOwnerAndMode(missing, nueva)) << "no original";
    EXPECT_FALSE(copyOwnerAndMode(original, missing)) << "no new file";
    EXPECT_FALSE(copyOwnerAndMode(utf8(dir.path), nueva)) << "a folder is not a database";

    // The account comes from the database file, so with no database the call fails and no folder
    // is left behind. Otherwise it keeps an existing folder and refuses a file name, like
    // createPrivateFolder.
    EXPECT_FALSE(createFolderForOwnerOf(folder, missing)) << "no database names the account";
    EXPECT_FALSE(fs::exists(pathFromUtf8(folder)));
    ASSERT_TRUE(createFolderForOwnerOf(folder, original));
    std::ofstream(pathFromUtf8(folder) / "a.fbk") << "backup";
    EXPECT_TRUE(createFolderForOwnerOf(folder, original)) << "an existing folder is kept";
    EXPECT_EQ(readAll(pathFromUtf8(folder) / "a.fbk"), "backup");
    EXPECT_FALSE(createFolderForOwnerOf(utf8(pathFromUtf8(folder) / "a.fbk"), original)) << "a file of that name";
}
