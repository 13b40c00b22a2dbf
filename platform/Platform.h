#pragma once
// Everything that differs between Windows and POSIX, behind one small
// interface in plain C++ (no Qt), so the core can be built and tested for
// both. Text is UTF-8 in std::string on both systems; the Windows
// implementation converts to and from UTF-16 at the system boundary.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace qm::platform {

// ---- Processes -----------------------------------------------------------

struct ProcessSpec {
    std::string program;              // path of the executable (not looked up in PATH when it has a separator)
    std::vector<std::string> args;    // arguments, passed intact (no shell)
    std::string workingDirectory;     // empty: the current directory
    std::string outputFile;           // standard output and error together, truncated first; empty: discarded
    std::vector<std::pair<std::string, std::string>> extraEnvironment; // added to (or replacing in) the inherited environment
};

// A program started hidden, with standard input from the null device.
class Process {
public:
    Process();
    ~Process();                       // does not end the program; releases the handle
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    // False when the program could not be started (missing, not executable,
    // output file not writable); exitCode() is then non-zero.
    bool start(const ProcessSpec& spec);

    // Waits until the program ends, calling tick at least every `interval`
    // while it runs and returning as soon as it ends. Returns the exit code
    // (a program killed by a signal gives 128 + signal on POSIX).
    int wait(const std::function<void()>& tick = {},
             std::chrono::milliseconds interval = std::chrono::milliseconds(100));

    // Ends the running program (exit code 0 on Windows, SIGKILL on POSIX).
    void terminate();
    bool running() const;
    std::uint32_t id() const;         // 0 when none runs
    int exitCode() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

// Convenience: start and wait; returns the exit code (non-zero when it could not start).
int runHidden(const ProcessSpec& spec, const std::function<void()>& tick = {},
              std::chrono::milliseconds interval = std::chrono::milliseconds(100));

// Starts a program normally shown, in its own folder, without waiting.
bool startDetached(const std::string& program, const std::vector<std::string>& args = {});

// Looks a program up in the system's search path; empty when not found.
std::string findInPath(const std::string& program);

// ".exe" on Windows, "" elsewhere.
std::string executableSuffix();

// ---- Firebird installation -------------------------------------------------

// Folder of the server's default Firebird instance with a trailing separator,
// or empty. Windows: HKLM "SOFTWARE\Firebird Project\Firebird Server\Instances"
// value "DefaultInstance", 64-bit view first, then 32-bit view. POSIX: the
// FIREBIRD environment variable, else the distribution's Firebird 3.0 folder.
std::string firebirdInstanceFolder();

// Maps a client library's Windows name to this system's file name
// ("fbclient.dll" -> "libfbclient.so.2" on Linux; unchanged on Windows).
std::string sharedLibraryFileName(const std::string& windowsName);

// ---- Folders, user, machine --------------------------------------------------

enum class KnownFolder { CommonAppData, LocalAppData };
// Empty when the folder cannot be obtained.
std::string knownFolder(KnownFolder which);
std::string userName();
// This computer's name: Windows GetComputerNameW (NetBIOS name, at most 15
// characters); POSIX gethostname. Empty when it cannot be obtained.
std::string computerName();
char pathSeparator();                 // '\\' on Windows, '/' elsewhere

// ---- Cross-process lock ----------------------------------------------------

// A system-wide lock known by name to every process (Windows: a named mutex
// of exactly that name; POSIX: an exclusive lock on a file derived from it).
// Lock and unlock from the same thread: a Windows mutex belongs to the thread
// that took it. A holder that ends without unlocking releases it.
class NamedLock {
public:
    explicit NamedLock(const std::string& name);
    ~NamedLock();                     // releases if held
    NamedLock(const NamedLock&) = delete;
    NamedLock& operator=(const NamedLock&) = delete;
    // Waits without limit; false only when the lock cannot be created at all.
    bool lock();
    void unlock();

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

// ---- Files that must survive a crash -------------------------------------------

// Bytes the calling user may still write on the file system that holds the
// existing file or folder `path`. POSIX: statvfs, f_bavail * f_frsize (the
// blocks reserved for root are not counted). Windows: GetDiskFreeSpaceExW,
// the free bytes available to the caller (disk quotas included). Empty when
// the file system cannot be asked.
std::optional<std::uint64_t> freeSpace(const std::string& path);

// Writes what the system still holds in memory for the file or folder `path`
// to the disk and waits for it; for a folder that is its entries (a rename
// inside it, a new or removed file). POSIX: fsync on the file or folder.
// Windows: FlushFileBuffers on a handle opened for writing (a folder through
// backup semantics; a failure on a folder counts as success there, because
// NTFS journals its folder entries itself). False when it fails.
bool flushToDisk(const std::string& path);

// Renames `from` to `to` inside one file system, never replacing an existing
// `to` and never copying. POSIX: renameat2 with RENAME_NOREPLACE on Linux
// (link and unlink where that is not supported), link and unlink elsewhere.
// Windows: MoveFileExW with MOVEFILE_WRITE_THROUGH and neither
// MOVEFILE_REPLACE_EXISTING nor MOVEFILE_COPY_ALLOWED. False when the rename
// did not happen; `error` then holds the system's reason.
bool renameNoReplace(const std::string& from, const std::string& to, std::string* error = nullptr);

// True when the existing paths `a` and `b` lie on one file system, so that a
// rename between them needs no copy. POSIX: st_dev of both. Windows: the
// volume GUID path of both (GetVolumePathNameW and
// GetVolumeNameForVolumeMountPointW). False when either cannot be read.
bool sameFileSystem(const std::string& a, const std::string& b);

// An exclusive lock on a file held by one process at a time, taken without
// waiting, released when the object goes or the process ends in any way.
// The holder writes a text of its own into the file (who holds it), which a
// refused process can read. POSIX: flock on the file (opened without
// following a symbolic link, mode 0600). Windows: LockFileEx on a byte range
// far beyond the text, so that the text stays readable.
class FileLock {
public:
    explicit FileLock(std::string path);
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;
    // Tries once; on success replaces the file's text by `holderText`.
    bool tryLock(const std::string& holderText);
    void unlock();
    bool held() const;
    // The text the current (or last) holder wrote; empty when unreadable.
    std::string holderText() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

// Identifier of the calling process.
std::uint32_t currentProcessId();

// ---- Text in the system's ANSI code page -------------------------------------

// Windows: the active ANSI code page (CP_ACP). POSIX: UTF-8, whatever the locale.
std::string utf8ToAnsi(const std::string& utf8);
std::string ansiToUtf8(const std::string& ansi);

// ---- Network -----------------------------------------------------------------

// One resource of the Windows network enumeration (eight fields).
struct NetResource {
    std::uint32_t scope = 0, type = 0, displayType = 0, usage = 0;
    std::string localName, remoteName, comment, provider;
};
// The resources directly below `container` (the network root when empty).
// Windows: WNetOpenEnum over the whole network (RESOURCE_GLOBALNET, every type
// and usage), batch after batch until the enumeration ends; a failure to open
// or to read ends it quietly with what was found so far. POSIX: there is no
// Windows network to enumerate, so the answer is always empty.
std::vector<NetResource> enumerateNetwork(const std::optional<NetResource>& container);

} // namespace qm::platform
