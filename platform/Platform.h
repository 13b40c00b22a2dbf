#pragma once
// Everything that differs between Windows and POSIX, behind one small
// interface in plain C++ (no Qt), so the core can be built and tested for
// both. Text is UTF-8 in std::string on both systems; the Windows
// implementation converts to and from UTF-16 at the system boundary.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace qm::platform {

// ---- Threads -------------------------------------------------------------
//
// Any thread may use Qt's value classes and end. Windows (MinGW): while the
// program loads, before main, QT_ENABLE_REGEXP_JIT is set to 0 in its
// environment (and so in its children's): the runtime frees a thread's
// thread_local storage before it calls the destructors of its thread_local
// objects, and the JIT's thread_local stack in QtCore then crashed a thread
// that had matched a regular expression as it ended. POSIX: nothing.

// ---- Processes -----------------------------------------------------------

struct ProcessSpec {
    std::string program;              // path of the executable (not looked up in PATH when it has a separator)
    std::vector<std::string> args;    // arguments, passed intact (no shell)
    std::string workingDirectory;     // empty: the current directory
    std::string outputFile;           // standard output and error together, truncated first; empty: discarded
    std::vector<std::pair<std::string, std::string>> extraEnvironment; // added to (or replacing in) the inherited environment
    // Names dropped from the inherited environment before extraEnvironment is
    // added; a name ending in "*" drops every name that begins with the rest.
    // Windows compares names without regard to case, POSIX exactly.
    std::vector<std::string> removedEnvironment;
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
    // Another thread may call it while one waits: the wait then returns.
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

// What ended a process that did not end by itself, read from the exit code
// Process::exitCode and runHidden report; 0 when it ended by itself.
// POSIX: a process killed by signal N is reported as 128 + N, as a shell
// reports it, so 129..192 give N (a program that exits with such a code on
// its own reads the same). Windows: an unhandled exception is reported as its
// status, 0xC0000000 and above (0xC0000005: access violation), which is
// returned as it is.
std::uint32_t abnormalEnd(std::uint32_t exitCode);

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

// Names of files and folders are UTF-8 throughout the program, and the
// Firebird client and tools take a narrow-character name in the character set
// of the process's locale: under a locale without one (the "C" locale of a
// service or of an empty environment) a name with "ñ" or an accent cannot be
// converted and the attachment fails ("Cannot transliterate character between
// character sets"). POSIX: makes LC_CTYPE "C.UTF-8" when the current one is
// not UTF-8 (call it before the client library is first used: it reads the
// locale once). Windows: nothing; the client converts names through the
// wide-character API.
void useUtf8CharacterType();

// The same for a child tool: the environment entries that make its locale
// UTF-8. POSIX: LC_ALL=C.UTF-8 (which also keeps its messages in English,
// the text the program reads back). Windows: none; the tool receives its
// arguments through the wide-character API.
std::vector<std::pair<std::string, std::string>> utf8ToolEnvironment();

// ---- Folders, user, machine --------------------------------------------------

enum class KnownFolder { CommonAppData, LocalAppData };
// Empty when the folder cannot be obtained.
std::string knownFolder(KnownFolder which);
std::string userName();
// This computer's name: Windows GetComputerNameW (NetBIOS name, at most 15
// characters); POSIX gethostname. Empty when it cannot be obtained.
std::string computerName();
char pathSeparator();                 // '\\' on Windows, '/' elsewhere

// The processors this process may run on, at least 1: fewer than the
// machine has when it was started with a narrowed affinity (taskset, start
// /affinity, a container or job object limited to some processors), so work
// shared out by this number does not crowd the processors it may use.
// Linux: the calling thread's affinity mask (sched_getaffinity, in a set that
// grows until it holds every processor the system knows; the threads and
// programs it starts inherit that mask); other POSIX systems, or when the
// mask cannot be read: the processors online (sysconf). Windows: the
// processors of GetProcessAffinityMask; on a machine with more than one
// processor group, when the process is not narrowed within its group (or its
// threads span several groups, which the mask cannot show), the active
// processors of every group (GetActiveProcessorCount); when the mask cannot
// be read, GetSystemInfo's number of processors.
int usableProcessorCount();

// True when this process may create files in the existing folder `path`,
// judged from its rights without writing anything. POSIX: faccessat with the
// effective ids for write and search (a read-only mount answers no).
// Windows: the folder opened for adding files and subfolders
// (FILE_ADD_FILE | FILE_ADD_SUBDIRECTORY), which the system grants or refuses
// by the folder's access list.
bool canCreateFilesIn(const std::string& path);

// ---- Cross-process lock ----------------------------------------------------

// How long lock() waits unless told otherwise.
inline constexpr std::chrono::milliseconds kLockWait{10000};

// A lock known by name to the processes that share something.
// Windows: a named mutex of exactly that name (system-wide), with either
// constructor. POSIX: an exclusive flock() on a lock file:
//  - NamedLock(name): a file named after `name` in privateLockFolder(); it
//    serialises the processes of this user only.
//  - NamedLock(name, lockFile): the file `lockFile`, for something several
//    users share (it lives beside the shared file, in a folder the
//    installation owns); created 0644 when missing, opened read-only.
// Lock files are opened without following a link at their last component
// and must be regular files; nothing is ever chmod'ed through a path.
// Lock and unlock from the same thread: a Windows mutex belongs to the
// thread that took it. A holder that ends without unlocking releases it.
class NamedLock {
public:
    explicit NamedLock(const std::string& name);
    NamedLock(const std::string& name, const std::string& lockFile);
    ~NamedLock();                     // releases if held
    NamedLock(const NamedLock&) = delete;
    NamedLock& operator=(const NamedLock&) = delete;
    // Waits at most `limit`. False when it is still held by another after
    // that (timedOut() then says so) or when the lock cannot be created or
    // opened at all (problem() says why).
    bool lock(std::chrono::milliseconds limit = kLockWait);
    void unlock();
    bool timedOut() const;
    std::string problem() const;
    // POSIX: the lock file's path; Windows: empty.
    std::string lockFile() const;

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

// For tests, which must be able to see that a step was made durable: while
// set, `observer` is told the path of every flushToDisk that succeeded, right
// after it, one call at a time whatever the thread. An empty function ends it.
// writeNewFile and replaceFile flush through flushToDisk too.
void setFlushObserver(std::function<void(const std::string& path)> observer);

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
    // True when another holder (another process, or another FileLock object)
    // holds the lock of the existing file `path` now. Never creates or writes
    // the file: a missing file or one that cannot be opened is not held.
    // It asks by taking a shared lock for an instant, so a tryLock at that
    // same instant can be refused. POSIX: flock(LOCK_SH | LOCK_NB) on the file
    // opened read-only without following a link. Windows: a shared LockFileEx
    // on the holder's byte range, failing at once.
    static bool heldByAnother(const std::string& path);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

// Identifier of the calling process.
std::uint32_t currentProcessId();
// POSIX: the folder of this user's lock files: $XDG_RUNTIME_DIR/quillmast-locks
// when XDG_RUNTIME_DIR names a real folder this user owns, else
// /tmp/quillmast-locks-<uid>. It is created 0700 and used only while it is a
// real folder (not a link) owned by this user that no one else may enter;
// otherwise every NamedLock(name) fails with a problem() naming it.
// Windows: empty (named mutexes need no folder).
std::string privateLockFolder();

// ---- Files and folders that must stay private ------------------------------

// A new folder under the system's temporary folder, named prefix + a random
// part, that did not exist before (so nothing planted there is used).
// POSIX: mkdtemp in $TMPDIR (else /tmp), mode 0700. Windows: created new in
// GetTempPath (the user's own temporary folder), inheriting its rights.
// Empty on failure.
std::string createPrivateTempFolder(const std::string& prefix);

// Removes a file, a link or a folder with everything in it, never following
// a link: a link is removed itself, not what it points to. True when nothing
// is left (also when there was nothing).
bool removeTree(const std::string& path);

// Creates one folder level that only its owner may enter. POSIX: mode 0700;
// a real folder already there that this user owns is narrowed to 0700
// through a descriptor. Windows: created with the rights it inherits from
// its parent; an existing folder is kept as it is. False when the name is
// taken by a link or a file, or the folder cannot be created.
bool createPrivateFolder(const std::string& path);

// Creates one folder level that only the account owning the existing regular
// file `reference` may enter, for what that account writes there itself: the
// database server, which writes backups as its own account (the owner of the
// databases it keeps), not as this program's. A real folder already there is
// used when this user or that account owns it, and narrowed the same way.
// POSIX: mode 0700 with the owner and group of `reference` (read without
// following a link), set through a descriptor of the folder opened without
// following a link (fchown, then fchmod); giving a folder to another account
// takes root. Windows: as createPrivateFolder (the folder inherits the data
// folder's access list, through which the server's service account reaches
// the databases; owners are not handed over). False when the name is taken by
// a link, a file or another account's folder, `reference` is not a regular
// file, or the owner or mode cannot be set.
bool createFolderForOwnerOf(const std::string& path, const std::string& reference);

// Gives the existing regular file `target` the owner, group and permissions
// of the existing regular file `reference`, so that a file put in another's
// place is opened by the same accounts. Neither is followed through a link.
// POSIX: fchown to the owner and group, then fchmod to the permission bits
// (0777) of `reference`, on a descriptor of `target`; another owner takes
// root. Windows: the access list (DACL) of `reference` is set on `target`,
// protected or inheriting as it is on `reference`, with its owner and group
// when this process may set them (else the access list alone). False when
// either is a link or not a regular file, or the change is refused.
bool copyOwnerAndMode(const std::string& reference, const std::string& target);

// Makes an existing regular file readable and writable by its owner only.
// POSIX: fchmod 0600 on a descriptor opened without following a link.
// Windows: nothing to do (the file keeps the rights it inherited from its
// folder). False when the path is a link or not a regular file, or the mode
// cannot be changed.
bool makeFilePrivate(const std::string& path);

// Writes `bytes` into a new file that must not exist yet (a planted link or
// file makes it fail) and flushes it to disk (flushToDisk) before returning. POSIX: mode
// 0600 when ownerOnly, else 0644 (less the umask). Windows: the folder's
// inherited rights either way. A file that could not be written completely
// is removed.
bool writeNewFile(const std::string& path, const std::string& bytes, bool ownerOnly);

// Puts `source` in the place of `target` in one step, so that `target`
// names either the old or the new file at every moment, and makes that
// durable. POSIX: rename(). Windows: ReplaceFileW when target exists (it
// keeps target's rights), MoveFileExW with write-through otherwise. Then the
// folder is flushed (flushToDisk) on both.
bool replaceFile(const std::string& source, const std::string& target);

// ---- Folders and files only this program's account may change ---------------

// What lies at a path, looked at without following a link at its last
// component. POSIX: lstat; Link for a symbolic link; ownedByMe when its
// owner is the effective user. Windows: the entry opened with
// FILE_FLAG_OPEN_REPARSE_POINT; Link for any reparse point (symbolic link,
// junction, mount point); ownedByMe when its owner (GetSecurityInfo) is the
// process token's user or the token's default owner (the Administrators
// group for an elevated administrator). Missing when nothing is there;
// Other for anything else (a device, a FIFO, an entry that cannot be read).
enum class EntryKind { Missing, File, Folder, Link, Other };
struct EntryInfo {
    EntryKind kind = EntryKind::Missing;
    bool ownedByMe = false;
};
EntryInfo inspectEntry(const std::string& path);

// Empty when `path` is a folder this program may trust with what it acts
// on: a real folder (not a link), owned by the account the program runs as,
// that nobody else may change. Otherwise a short Spanish reason
// ("no existe", "es un enlace", "no es una carpeta", "pertenece a otra
// cuenta", "otras cuentas pueden escribir en ella", ...).
// POSIX: lstat: a folder whose owner is the effective user and whose mode
// has neither the group nor the others write bit. Windows: no reparse
// point; the owner as for EntryInfo::ownedByMe; a DACL (a missing one grants
// everybody everything) whose access-allowed entries that grant any right
// to change the folder or what is in it (write, append, write attributes
// or extended attributes, delete, delete child, WRITE_DAC, WRITE_OWNER,
// GENERIC_WRITE, GENERIC_ALL) name only the owner, the token's user,
// SYSTEM or the Administrators group; entries that are inherit-only do not
// apply to the folder itself and are skipped.
std::string untrustedFolderReason(const std::string& path);

// Creates one folder level that did not exist, so that it passes
// untrustedFolderReason. POSIX: mkdir with mode 0700. Windows:
// CreateDirectoryW with a protected access list (nothing inherited from the
// parent) granting full control to the token's user, SYSTEM and the
// Administrators group, inherited by what is created inside. False when
// the name is taken (by anything) or the folder cannot be created.
bool createTrustedFolder(const std::string& path);

// The whole content of a regular file owned by this account, opened without
// following a link at its last component; empty when the file is missing,
// a link, not a regular file, another account's, or larger than maxBytes.
// POSIX: open with O_NOFOLLOW | O_NONBLOCK, then fstat on the descriptor.
// Windows: CreateFileW with FILE_FLAG_OPEN_REPARSE_POINT, refused when the
// handle is a reparse point or not a plain file; owner as for inspectEntry.
std::optional<std::string> readOwnFile(const std::string& path, std::size_t maxBytes);

// ---- Text in the system's ANSI code page -------------------------------------

// Windows: the active ANSI code page (CP_ACP). POSIX: UTF-8, whatever the locale.
std::string utf8ToAnsi(const std::string& utf8);
std::string ansiToUtf8(const std::string& ansi);

// Text a console program writes for a person, from UTF-8. POSIX: unchanged
// (terminals take UTF-8). Windows: in the console's output code page
// (GetConsoleOutputCP; without a console, the OEM code page, which cmd.exe
// and a console started later use), whether the stream is the console, a
// file or a pipe, as cmd.exe's own programs write; a character the code page
// lacks becomes '?'.
std::string utf8ToConsole(const std::string& utf8);

// ---- Console -------------------------------------------------------------------

// The program's command-line arguments after its name, in UTF-8 (what every
// path and name in the program is). POSIX: argv as given. Windows: from the
// wide-character command line (GetCommandLineW, CommandLineToArgvW), argc and
// argv unused: those hold the ANSI code page, which is not UTF-8 and loses
// what it cannot hold.
std::vector<std::string> programArguments(int argc, char** argv);

// Makes the console show the UTF-8 the program writes. Windows: the console's
// output code page becomes UTF-8 (SetConsoleOutputCP) and the previous one is
// put back when the program ends. POSIX: nothing; the terminal's own setting
// decides.
void useUtf8Console();

enum class StandardStream { Input, Output, Error };

// True when the program's standard stream is an interactive terminal, not a
// file, a pipe or the null device. POSIX: isatty on descriptor 0, 1 or 2.
// Windows: the stream's handle (GetStdHandle) is a character device
// (GetFileType == FILE_TYPE_CHAR) that is a console (GetConsoleMode
// succeeds): NUL is a character device too, but no console.
bool isTerminal(StandardStream stream);

// Asks for a secret on the terminal: writes `prompt` there, reads one line
// without showing what is typed, then moves to a new line. Nothing when there
// is no terminal to ask on. Ctrl+C while typing puts the terminal back as it
// was and ends the program with `interruptExitCode`.
// POSIX: the controlling terminal /dev/tty (redirected standard streams do not
// matter), ECHO cleared and ECHONL set through termios for the read, SIGINT
// caught meanwhile. Windows: a console with a window (a console without one,
// as a program started hidden has, counts as none: nobody can type into it),
// through its CONIN$ and CONOUT$, the input mode
// without ENABLE_ECHO_INPUT (line input and Ctrl+C processing kept), read with
// ReadConsoleW and returned as UTF-8; a console control handler puts the mode
// back on Ctrl+C.
std::optional<std::string> readSecretFromTerminal(const std::string& prompt, int interruptExitCode);

// What the user or the system asks of a console program.
enum class ConsoleSignal {
    Interrupt, // Ctrl+C (Windows: also Ctrl+Break)
    Hangup,    // the terminal or the remote session went away, the console window was closed
    Terminate, // a polite stop: kill's default, logoff, shutdown
};

// Routes the console's interrupt and stop requests to `handler` instead of
// ending the program. The handler runs on a thread of its own, outside any
// signal context, so it may write, take locks or end the program itself.
// Installing again replaces the handler.
// POSIX: SIGINT, SIGHUP and SIGTERM are blocked in the calling thread and in
// every thread and child it starts afterwards (so call it first in main; a
// terminal's Ctrl+C then does not kill the tools the program runs) and taken
// by a watcher thread with sigwait; SIGPIPE is ignored, so a vanished output
// does not end the program either. A signal raised for one thread only
// (raise()) stays pending there; kill() reaches the watcher.
// Windows: SetConsoleCtrlHandler, answering CTRL_C_EVENT and CTRL_BREAK_EVENT
// (Interrupt), CTRL_CLOSE_EVENT (Hangup), CTRL_LOGOFF_EVENT and
// CTRL_SHUTDOWN_EVENT (Terminate) on the thread the system starts for each;
// after a close, logoff or shutdown event the system ends the program when
// the handler returns. The C runtime's SIGINT, SIGBREAK and SIGTERM (raise())
// reach the handler too, on the raising thread.
void installConsoleSignalHandler(std::function<void(ConsoleSignal)> handler);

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
