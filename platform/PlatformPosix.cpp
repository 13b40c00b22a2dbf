// POSIX implementation of the platform layer.
#include "Platform.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <langinfo.h>
#include <clocale>
#include <pwd.h>
#include <sched.h>
#include <spawn.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/syscall.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <termios.h>
#include <ctime>
#include <memory>
#include <pthread.h>
#include <mutex>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace qm::platform {

namespace {

// A pattern ending in '*' matches every key that starts with the text before the star; any other
// pattern must equal the key exactly. For example, "LC_*" matches "LC_ALL" and "LC_", while "LANG"
// matches only "LANG". An empty pattern matches only an empty key.
bool removedName(const std::string& key, const std::vector<std::string>& removed)
{
    for (const std::string& r : removed) {
        if (!r.empty() && r.back() == '*' ? key.compare(0, r.size() - 1, r, 0, r.size() - 1) == 0 : key == r)
            return true;
    }
    return false;
}

// Builds the child's NAME=value list from this process's environment. An inherited entry is
// dropped when its name is removed or when extra gives the same name. The extra pairs are then
// appended in their given order, so each name in extra ends with the value from extra.
std::vector<std::string> mergedEnvironment(const std::vector<std::pair<std::string, std::string>>& extra,
                                           const std::vector<std::string>& removed)
{
    std::vector<std::string> env;
    for (char** e = environ; e && *e; ++e) {
        std::string entry(*e);
        const auto eq = entry.find('=');
        // An entry without '=' makes find return npos, so the whole entry is used as its key.
        const std::string key = entry.substr(0, eq);
        bool replaced = removedName(key, removed);
        for (const auto& [k, v] : extra)
            replaced = replaced || k == key;
        if (!replaced)
            env.push_back(std::move(entry));
    }
    // The extras are appended whether or not they match a removed pattern, so a name that is both
    // removed and given in extra still reaches the child.
    for (const auto& [k, v] : extra)
        env.push_back(k + "=" + v);
    return env;
}

} // namespace

// ---- Processes -----------------------------------------------------------

struct Process::Impl {
    // 0 means no child was started; every method checks this before calling waitpid or kill.
    pid_t pid = 0;
    bool finished = false;
    // Stays 1 when nothing was started, when waitpid fails, or while the child still runs.
    int exitCode = 1;
    // terminate() may come from another thread than the one that waits: the
    // child is reaped (and its pid freed for reuse) by one of them only, and
    // never signalled after that.
    std::mutex lock;

    bool reap(bool block)
    {
        const std::lock_guard<std::mutex> guard(lock);
        return reapLocked(block);
    }

    // The caller must hold the lock. This returns true when there is no child, when the child was
    // already collected, or when it is collected now. It returns false only for a non-blocking
    // call while the child still runs.
    bool reapLocked(bool block)
    {
        if (pid == 0 || finished)
            return true;
        int status = 0;
        pid_t r;
        do {
            // The call is retried when a signal interrupts it, so a blocking reap does not end
            // early.
            r = ::waitpid(pid, &status, block ? 0 : WNOHANG);
        } while (r < 0 && errno == EINTR);
        if (r == 0)
            return false;
        finished = true;
        // A waitpid failure still marks the child finished, with code 1. A child ended by a signal
        // gets 128 plus the signal number: SIGKILL (9) gives 137, which abnormalEnd turns back
        // into 9.
        if (r < 0)
            exitCode = 1;
        else if (WIFEXITED(status))
            exitCode = WEXITSTATUS(status);
        else if (WIFSIGNALED(status))
            exitCode = 128 + WTERMSIG(status);
        return true;
    }
};

Process::Process() : d(std::make_unique<Impl>()) {}

// The reap here never blocks, so a child that still runs is left running.
Process::~Process()
{
    // Reap a child that already ended so it does not linger as a zombie.
    if (d->pid != 0 && !d->finished)
        d->reap(false);
}

bool Process::start(const ProcessSpec& spec)
{
    // Any earlier state is replaced, so a failed start leaves pid 0 and exitCode 1, the value that
    // runHidden then returns.
    d = std::make_unique<Impl>();
    int outputFd = -1;
    // The file is truncated, and it receives both standard output and standard error.
    if (!spec.outputFile.empty()) {
        // Opened here so that an output file that cannot be written is a start failure.
        outputFd = ::open(spec.outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (outputFd < 0)
            return false;
    }

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child's standard input is always /dev/null, so it can never wait for keyboard input.
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    if (outputFd < 0) {
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    } else {
        // In the child, dup2 gives descriptors 1 and 2 without close-on-exec, so the output
        // reaches the program even though outputFd itself is opened with O_CLOEXEC.
        posix_spawn_file_actions_adddup2(&actions, outputFd, STDOUT_FILENO);
        posix_spawn_file_actions_adddup2(&actions, outputFd, STDERR_FILENO);
    }
    // If this chdir fails in the child, posix_spawn reports an error and start returns false.
    if (!spec.workingDirectory.empty())
        posix_spawn_file_actions_addchdir_np(&actions, spec.workingDirectory.c_str());

    // argv[0] is the program exactly as given. argStore must stay alive until the spawn call,
    // because argv points into its strings.
    std::vector<std::string> argStore{spec.program};
    argStore.insert(argStore.end(), spec.args.begin(), spec.args.end());
    std::vector<char*> argv;
    for (auto& a : argStore)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    auto envStore = mergedEnvironment(spec.extraEnvironment, spec.removedEnvironment);
    std::vector<char*> envp;
    for (auto& e : envStore)
        envp.push_back(e.data());
    envp.push_back(nullptr);

    pid_t pid = 0;
    // A name without '/' is searched for along PATH. A name with '/' is used as a path.
    const int rc = spec.program.find('/') == std::string::npos
                       ? ::posix_spawnp(&pid, spec.program.c_str(), &actions, nullptr, argv.data(), envp.data())
                       : ::posix_spawn(&pid, spec.program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // The parent's copy is closed on both success and failure; the child keeps its own duplicates.
    if (outputFd >= 0)
        ::close(outputFd);
    // posix_spawn returns the error number instead of setting errno.
    if (rc != 0)
        return false;
    d->pid = pid;
    return true;
}

// Returns the exit code once the child is collected. While the child runs, tick is called about
// once every interval.
int Process::wait(const std::function<void()>& tick, std::chrono::milliseconds interval)
{
    if (d->pid == 0)
        return d->exitCode;
    // Block on a process descriptor so the program's end is seen the moment it
    // comes; a timeout only means it is time for the callback.
    struct Descriptor {
        // The destructor closes the process descriptor on every way out of wait.
        int fd;
        ~Descriptor()
        {
            if (fd >= 0)
                ::close(fd); // also when the callback throws
        }
    } pidfd{d->finished ? -1 : static_cast<int>(::syscall(SYS_pidfd_open, d->pid, 0))};
    // The descriptor is -1 when the child already finished or when pidfd_open fails; both cases
    // take the sleeping loop below.
    if (pidfd.fd >= 0) {
        // With a tick, the poll timeout is the interval but at least 1 ms, so an interval of 0
        // waits 1 ms. Without a tick, poll blocks until the descriptor becomes readable.
        const int timeout = tick ? static_cast<int>(std::max<std::int64_t>(interval.count(), 1)) : -1;
        pollfd pfd{pidfd.fd, POLLIN, 0};
        // Each pass tries a non-blocking reap. poll returns 1 when the child ends, so the next
        // pass collects it. A result of -1, for example when a signal interrupts poll, only
        // repeats the loop without a tick.
        while (!d->reap(false)) {
            if (::poll(&pfd, 1, timeout) == 0 && tick)
                tick();
        }
        return d->exitCode;
    }
    // Kernels without process descriptors: poll in short slices.
    const auto slice = std::min(interval, std::chrono::milliseconds(10));
    // Each sleep lasts at most 10 ms, so the end of the child is noticed within about 10 ms. With
    // an interval of 250 ms, tick runs about every 250 ms, after 25 sleeps.
    auto nextTick = std::chrono::steady_clock::now() + interval;
    while (!d->reap(false)) {
        std::this_thread::sleep_for(slice);
        if (tick && std::chrono::steady_clock::now() >= nextTick) {
            tick();
            nextTick = std::chrono::steady_clock::now() + interval;
        }
    }
    return d->exitCode;
}

void Process::terminate()
{
    const std::lock_guard<std::mutex> guard(d->lock);
    // The lock stays held through the check, the kill and the blocking reap. A wait on another
    // thread therefore cannot collect the child, and free its pid for reuse, between the check and
    // the kill.
    if (d->pid != 0 && !d->reapLocked(false)) {
        ::kill(d->pid, SIGKILL);
        // A blocking reap after SIGKILL records exit code 137.
        d->reapLocked(true);
    }
}

// As a side effect, this collects the child if it has ended.
bool Process::running() const { return d->pid != 0 && !d->reap(false); }

// Returns 0 unless the child is still running.
std::uint32_t Process::id() const { return running() ? static_cast<std::uint32_t>(d->pid) : 0; }

int Process::exitCode() const
{
    // This reap never blocks, so while the child runs the result is the initial 1 and not a final
    // status.
    d->reap(false);
    return d->exitCode;
}

// The program is resolved through findInPath and started in the folder that holds it. The result
// is true when the first fork child exits with 0, which it does right after forking the
// grandchild. A later chdir or execv failure in the grandchild ends with 127, which nobody
// collects.
bool startDetached(const std::string& program, const std::vector<std::string>& args)
{
    const std::string found = findInPath(program);
    if (found.empty())
        return false;
    // For "/usr/bin/tool" the folder is "/usr/bin". For "/tool" it is empty, and the chdir is
    // skipped.
    const std::string folder = found.substr(0, found.rfind('/'));
    // argv is built before fork, so the child processes only call setsid, fork, chdir, execv and
    // _exit.
    std::vector<std::string> argStore{found};
    argStore.insert(argStore.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : argStore)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    // Double fork so the program is not our child and never becomes a zombie.
    const pid_t first = ::fork();
    // If fork fails, nothing is started.
    if (first < 0)
        return false;
    if (first == 0) {
        ::setsid();
        // setsid, on the line above, put the first child in a new session without a controlling
        // terminal. The grandchild forked here inherits that session and is given to init once its
        // parent exits.
        if (::fork() == 0) {
            if (!folder.empty() && ::chdir(folder.c_str()) != 0)
                _exit(127);
            ::execv(argv[0], argv.data());
            _exit(127);
        }
        _exit(0);
    }
    int status = 0;
    ::waitpid(first, &status, 0);
    // This collects only the first fork child, which exits with 0 as soon as the second fork has
    // returned.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// A name with '/' is checked as it stands. Otherwise each PATH entry is tried in order, and an
// empty entry means the current folder. For example, with PATH "/a::/b" the tries are "/a/prog",
// "./prog" and "/b/prog". When PATH is unset, the fallback is "/usr/bin:/bin". Returns an empty
// string when no match is found.
std::string findInPath(const std::string& program)
{
    auto executable = [](const std::string& p) {
        struct stat st {};
        // The candidate must be a regular file that access reports as executable, so folders and
        // files without the x bit are skipped.
        return ::stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(p.c_str(), X_OK) == 0;
    };
    if (program.find('/') != std::string::npos)
        return executable(program) ? program : std::string();
    const char* path = std::getenv("PATH");
    std::string paths = path ? path : "/usr/bin:/bin";
    std::size_t begin = 0;
    // The loop uses <= so that a trailing ':' yields one last empty entry. With "/a:", the pass
    // after "/a" has begin equal to the size and tries "./prog"; begin then passes the size and
    // the loop ends.
    while (begin <= paths.size()) {
        std::size_t end = paths.find(':', begin);
        if (end == std::string::npos)
            end = paths.size();
        std::string dir = paths.substr(begin, end - begin);
        if (dir.empty())
            dir = ".";
        const std::string candidate = dir + "/" + program;
        if (executable(candidate))
            return candidate;
        begin = end + 1;
    }
    return {};
}

// Program names on this system have no suffix.
std::string executableSuffix() { return {}; }

// ---- Firebird installation -------------------------------------------------

std::string firebirdInstanceFolder()
{
    // Adds a trailing '/' to a non-empty string; an empty string stays empty.
    auto withSlash = [](std::string s) {
        if (!s.empty() && s.back() != '/')
            s += '/';
        return s;
    };
    // A non-empty FIREBIRD variable wins without any check that the folder exists. Otherwise the
    // first candidate that is an existing folder is used, and an empty string means none was
    // found.
    if (const char* fb = std::getenv("FIREBIRD"); fb && *fb)
        return withSlash(fb);
    // Debian and its derivatives keep the 3.0 server here.
    for (const char* candidate : {"/usr/lib/x86_64-linux-gnu/firebird/3.0", "/usr/lib/firebird/3.0", "/opt/firebird"}) {
        struct stat st {};
        if (::stat(candidate, &st) == 0 && S_ISDIR(st.st_mode))
            return withSlash(candidate);
    }
    return {};
}

// Removes any folder part, with either kind of slash, and lowercases the rest. A name ending in
// ".dll" is mapped: fbclient and gds32 map to "libfbclient.so.2", and any other stem maps to "lib"
// + stem + ".so". For example, "C:\\X\\Foo.DLL" gives "libfoo.so". Any other name, including
// ".dll" alone, comes back unchanged with its folder part.
std::string sharedLibraryFileName(const std::string& windowsName)
{
    std::string base = windowsName;
    const auto slash = base.find_last_of("/\\");
    if (slash != std::string::npos)
        base = base.substr(slash + 1);
    std::string lower;
    for (char c : base)
        lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (lower.size() > 4 && lower.ends_with(".dll")) {
        const std::string stem = lower.substr(0, lower.size() - 4);
        if (stem == "fbclient" || stem == "gds32")
            return "libfbclient.so.2";
        return "lib" + stem + ".so";
    }
    return windowsName;
}

void useUtf8CharacterType()
{
    // nl_langinfo reports the codeset of the current LC_CTYPE. Only that category is changed, and
    // a failed setlocale leaves it as it was.
    const char* codeset = ::nl_langinfo(CODESET);
    if (codeset != nullptr && std::strcmp(codeset, "UTF-8") == 0)
        return;
    std::setlocale(LC_CTYPE, "C.UTF-8");
}

// A single LC_ALL entry, which takes precedence over LANG and every LC_ variable in the child.
std::vector<std::pair<std::string, std::string>> utf8ToolEnvironment() { return {{"LC_ALL", "C.UTF-8"}}; }

// ---- Folders, user, machine --------------------------------------------------

std::string knownFolder(KnownFolder which)
{
    // Every value other than CommonAppData maps to the per-user data folder: XDG_DATA_HOME when it
    // is set and non-empty, otherwise the home folder plus "/.local/share". The home folder comes
    // from HOME, or from the password entry when HOME is unset or empty. Returns an empty string
    // when neither gives a home folder.
    if (which == KnownFolder::CommonAppData)
        return "/var/lib";
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg)
        return xdg;
    const char* home = std::getenv("HOME");
    if (home == nullptr || *home == '\0') {
        if (const passwd* pw = ::getpwuid(::getuid()))
            home = pw->pw_dir;
    }
    return home ? std::string(home) + "/.local/share" : std::string();
}

std::string userName()
{
    // The account of the effective user is tried first; USER is read only when that lookup fails.
    if (const passwd* pw = ::getpwuid(::geteuid()))
        return pw->pw_name;
    const char* user = std::getenv("USER");
    return user ? user : "";
}

std::string computerName()
{
    char buf[256] = {};
    // The buffer starts zeroed and one byte is held back, so a truncated name still ends in a NUL.
    if (::gethostname(buf, sizeof buf - 1) != 0)
        return {};
    return buf;
}

char pathSeparator() { return '/'; }

// Prefers the number of processors in this thread's affinity set. Then it tries the number of
// processors online, and then hardware_concurrency, with a floor of 1. The set size doubles from
// CPU_SETSIZE (1024) up to 4194304 (1 << 22).
int usableProcessorCount()
{
#ifdef __linux__
    // A fixed cpu_set_t holds 1024 processors; the kernel refuses a set
    // smaller than its own (EINVAL), so the set grows until it fits.
    for (int size = CPU_SETSIZE; size <= (1 << 22); size *= 2) {
        // The set is freed with CPU_FREE on every exit from the loop body.
        const std::unique_ptr<cpu_set_t, void (*)(cpu_set_t*)> set(CPU_ALLOC(size), [](cpu_set_t* s) { CPU_FREE(s); });
        if (!set)
            break;
        // The byte size, not the processor count, is what the _S macros and sched_getaffinity
        // expect.
        const std::size_t bytes = CPU_ALLOC_SIZE(size);
        CPU_ZERO_S(bytes, set.get());
        if (::sched_getaffinity(0, bytes, set.get()) == 0) {
            const int count = CPU_COUNT_S(bytes, set.get());
            if (count > 0)
                return count;
            break;
        }
        // Any error other than a too-small set stops the search and falls back to sysconf.
        if (errno != EINVAL)
            break;
    }
#endif
    const long online = ::sysconf(_SC_NPROCESSORS_ONLN);
    if (online > 0)
        return static_cast<int>(online);
    return std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
}

// AT_EACCESS checks write and search permission with the effective ids, the ids that file creation
// uses.
bool canCreateFilesIn(const std::string& path)
{
    struct stat info{};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode) &&
           ::faccessat(AT_FDCWD, path.c_str(), W_OK | X_OK, AT_EACCESS) == 0;
}

// ---- Cross-process lock ----------------------------------------------------

namespace {

std::string systemError(int error) { return std::strerror(error); }

// A descriptor of `folder` when it is a real folder owned by this user that
// nobody else may enter; -1 otherwise, with the reason in `problem`.
int openPrivateFolder(const std::string& folder, std::string& problem)
{
    // A folder that already exists is accepted here and checked below.
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        problem = folder + ": " + systemError(errno);
        return -1;
    }
    // O_NOFOLLOW makes the open fail when the last part of the path is a link.
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        problem = folder + ": " + systemError(errno);
        return -1;
    }
    struct stat st {};
    // The owner must be the effective user, and no group or other permission bit may be set.
    if (::fstat(fd, &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid() || (st.st_mode & 077) != 0) {
        ::close(fd);
        problem = folder + ": no es una carpeta privada del usuario";
        return -1;
    }
    return fd;
}

// Opens (creating when missing) a lock file without following a link and
// checks that it is a regular file; -1 with the reason in `problem`.
int openLockFile(int folderFd, const std::string& name, const std::string& shownPath, bool shared,
                 std::string& problem)
{
    // O_NONBLOCK: a FIFO planted under the name must not block the open.
    const int flags = O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
    // The file is created with O_EXCL first, so only a new file gets this mode. A shared lock file
    // is opened read-only, which is enough for flock.
    int fd = ::openat(folderFd, name.c_str(), (shared ? O_RDONLY : O_RDWR) | O_CREAT | O_EXCL | flags,
                      shared ? 0644 : 0600);
    // The umask may have removed read bits from 0644.
    if (fd >= 0 && shared)
        ::fchmod(fd, 0644); // readable by every user who shares it, whatever the umask
    // When the file already exists, it is opened again without creating it.
    if (fd < 0 && errno == EEXIST)
        fd = ::openat(folderFd, name.c_str(), (shared ? O_RDONLY : O_RDWR) | flags);
    if (fd < 0) {
        problem = shownPath + ": " + systemError(errno);
        return -1;
    }
    struct stat st {};
    // Anything other than a regular file, such as a FIFO or a device, is refused.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        problem = shownPath + ": no es un archivo normal";
        return -1;
    }
    return fd;
}

// Every '/' becomes '_'. A result longer than 200 characters is cut to 180 characters, followed by
// '-' and 16 hex digits of a hash of the unchanged name. For example, a 250-character name becomes
// 180 + 1 + 16 = 197 characters.
std::string lockFileName(const std::string& name)
{
    // A name may hold '/' (Base64) and be long: long names are replaced by a
    // hash of the whole name.
    std::string file;
    for (char c : name)
        file += (c == '/') ? '_' : c;
    if (file.size() > 200) {
        std::uint64_t h = 1469598103934665603ull; // FNV-1a
        // Each byte is XORed in and then multiplied by the 64-bit FNV prime.
        for (unsigned char c : name) {
            h ^= c;
            h *= 1099511628211ull;
        }
        char hex[17];
        // %016llx pads with zeros, so the hash always takes exactly 16 digits.
        std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(h));
        file = file.substr(0, 180) + "-" + hex;
    }
    return file;
}

bool ownedRealFolder(const char* path)
{
    struct stat st {};
    // A null pointer, a relative path, a link (lstat does not follow it), anything that is not a
    // folder, or a folder of another owner is refused.
    return path && *path == '/' && ::lstat(path, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid();
}

} // namespace

// The XDG runtime folder is used only when ownedRealFolder accepts it; otherwise the fallback is a
// folder under /tmp named after the effective uid. Neither folder is created here;
// openPrivateFolder creates and checks it when the lock is opened.
std::string privateLockFolder()
{
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (ownedRealFolder(runtime))
        return std::string(runtime) + "/quillmast-locks";
    return "/tmp/quillmast-locks-" + std::to_string(::geteuid());
}

// The descriptor is opened on the first lock and stays open across unlock until destruction. held
// records whether flock is held, and timedOut records how the last lock call ended.
struct NamedLock::Impl {
    std::string folder;   // the folder the lock file lives in
    std::string fileName; // its name there
    bool shared = false;
    int fd = -1;
    bool held = false;
    bool timedOut = false;
    std::string problem;

    // A private lock creates and checks its folder through openPrivateFolder. A shared lock opens
    // a folder that must already exist, without an ownership check. The folder descriptor serves
    // only for openat and is closed once the lock file is open.
    bool open()
    {
        if (fd >= 0)
            return true;
        const int folderFd = shared ? ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)
                                    : openPrivateFolder(folder, problem);
        if (folderFd < 0) {
            // openPrivateFolder has already set problem, so only the shared path builds a message
            // here, from errno.
            if (shared)
                problem = folder + ": " + systemError(errno);
            return false;
        }
        fd = openLockFile(folderFd, fileName, folder + "/" + fileName, shared, problem);
        ::close(folderFd);
        return fd >= 0;
    }
};

NamedLock::NamedLock(const std::string& name) : d(std::make_unique<Impl>())
{
    d->folder = privateLockFolder();
    d->fileName = lockFileName(name);
}

// The first argument is ignored. The path is split at the last '/': "lock" gives ".", "/x" gives
// "/", and "/a/b/c" gives "/a/b" and "c".
NamedLock::NamedLock(const std::string&, const std::string& lockFile) : d(std::make_unique<Impl>())
{
    const auto slash = lockFile.rfind('/');
    d->folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : lockFile.substr(0, slash));
    d->fileName = slash == std::string::npos ? lockFile : lockFile.substr(slash + 1);
    d->shared = true;
}

// unlock runs before close, though closing the descriptor would also release the flock.
NamedLock::~NamedLock()
{
    unlock();
    if (d->fd >= 0)
        ::close(d->fd);
}

// Returns true once the lock is held. A deadline sets timedOut, and any other failure sets
// problem. Calling lock while the lock is held returns true at once without nesting, so one unlock
// releases it.
bool NamedLock::lock(std::chrono::milliseconds limit)
{
    d->timedOut = false;
    if (d->held)
        return true;
    if (!d->open())
        return false;
    d->problem.clear();
    // flock() has no timed wait: block in the kernel (so the wait is visible
    // as a waiter there) and let a one-shot timer signal this thread at the
    // deadline, which interrupts the wait with EINTR.
    static const int timerSignal = [] {
        struct sigaction action {};
        // A handler that does nothing keeps the signal from ending the process, which is the
        // default action of a real-time signal. The handler is installed once per process.
        action.sa_handler = [](int) {};
        sigemptyset(&action.sa_mask);
        action.sa_flags = 0; // no SA_RESTART: the signal must end the wait
        ::sigaction(SIGRTMIN + 3, &action, nullptr);
        return SIGRTMIN + 3;
    }();
    // When the lock is free, it is taken without creating a timer.
    if (::flock(d->fd, LOCK_EX | LOCK_NB) == 0) {
        d->held = true;
        return true;
    }
    sigevent event {};
    // SIGEV_THREAD_ID delivers the signal to this thread only, through the Linux-specific _tid
    // field.
    event.sigev_notify = SIGEV_THREAD_ID;
    event.sigev_signo = timerSignal;
    event._sigev_un._tid = static_cast<pid_t>(::syscall(SYS_gettid));
    timer_t timer {};
    if (::timer_create(CLOCK_MONOTONIC, &event, &timer) != 0) {
        d->problem = "timer_create: " + systemError(errno);
        return false;
    }
    // The signal is unblocked only for the wait, so that it can interrupt flock; the previous mask
    // is restored afterwards.
    sigset_t unblock, previous;
    sigemptyset(&unblock);
    sigaddset(&unblock, timerSignal);
    ::pthread_sigmask(SIG_UNBLOCK, &unblock, &previous);
    // A zero it_value would disarm the timer, hence the 1 ms floor. For a limit of 1500 ms, the
    // timer gets 1 s and 500000000 ns.
    const auto ms = std::max<std::int64_t>(limit.count(), 1);
    itimerspec when {};
    when.it_value.tv_sec = ms / 1000;
    when.it_value.tv_nsec = (ms % 1000) * 1000000;
    ::timer_settime(timer, 0, &when, nullptr);
    // Some other signal that interrupts flock before the deadline only restarts the wait, and the
    // one-shot timer stays armed.
    const auto deadline = std::chrono::steady_clock::now() + limit;
    int rc;
    do {
        rc = ::flock(d->fd, LOCK_EX);
    } while (rc != 0 && errno == EINTR && std::chrono::steady_clock::now() < deadline);
    // errno is saved before timer_delete and pthread_sigmask can change it.
    const int error = errno;
    ::timer_delete(timer);
    ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    if (rc == 0) {
        d->held = true;
        return true;
    }
    // Once the loop ends, EINTR can only mean that the deadline passed.
    if (error == EINTR) {
        d->timedOut = true;
        return false;
    }
    d->problem = d->folder + "/" + d->fileName + ": " + systemError(error);
    return false;
}

// The descriptor stays open, so the next lock skips the opening step.
void NamedLock::unlock()
{
    if (d->held) {
        ::flock(d->fd, LOCK_UN);
        d->held = false;
    }
}

// ---- Files that must survive a crash -------------------------------------------

std::optional<std::uint64_t> freeSpace(const std::string& path)
{
    // f_bavail counts the blocks free for an unprivileged user, and multiplying by f_frsize turns
    // that into bytes. For example, 1000 blocks of 4096 bytes give 4096000 bytes.
    struct statvfs info {};
    if (::statvfs(path.c_str(), &info) != 0)
        return std::nullopt;
    return static_cast<std::uint64_t>(info.f_bavail) * static_cast<std::uint64_t>(info.f_frsize);
}

bool flushToDiskOnThisSystem(const std::string& path)
{
    // A read-only open also works for a folder, which replaceFile flushes this way.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    int rc;
    do {
        rc = ::fsync(fd);
    } while (rc != 0 && errno == EINTR);
    ::close(fd);
    return rc == 0;
}

// renameat2 with the no-replace flag fails when the target exists. When the kernel or the file
// system does not support it (EINVAL or ENOSYS), or SYS_renameat2 is not defined, the code falls
// back to link and unlink. error receives the text when it is not null.
bool renameNoReplace(const std::string& from, const std::string& to, std::string* error)
{
    int rc = -1;
#if defined(__linux__) && defined(SYS_renameat2)
    rc = static_cast<int>(::syscall(SYS_renameat2, AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), 1 /* RENAME_NOREPLACE */));
    if (rc != 0 && errno != EINVAL && errno != ENOSYS) {
        if (error)
            *error = std::strerror(errno);
        return false;
    }
#endif
    // link fails with EEXIST when the target name exists. If unlink fails after a successful link,
    // both names remain and the result is false.
    if (rc != 0) {
        // A hard link never replaces an existing name; removing the old name
        // afterwards completes the rename.
        if (::link(from.c_str(), to.c_str()) != 0 || ::unlink(from.c_str()) != 0) {
            if (error)
                *error = std::strerror(errno);
            return false;
        }
    }
    return true;
}

bool sameFileSystem(const std::string& a, const std::string& b)
{
    struct stat sa {}, sb {};
    // The two paths are on one file system when their device ids match; a failure of either stat
    // gives false.
    return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev;
}

struct FileLock::Impl {
    std::string path;
    int fd = -1;
};

FileLock::FileLock(std::string path) : d(std::make_unique<Impl>()) { d->path = std::move(path); }

FileLock::~FileLock() { unlock(); }

// Takes an exclusive flock without waiting and keeps the descriptor open, because closing it would
// drop the lock. The file is truncated only after the lock is taken, so a refused process never
// erases the holder's text.
bool FileLock::tryLock(const std::string& holderText)
{
    if (d->fd >= 0)
        return true;
    const int fd = ::open(d->path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return false;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return false;
    }
    d->fd = fd;
    // If truncation fails, the text is not written, but the lock is still held and true is
    // returned.
    if (::ftruncate(fd, 0) == 0) {
        const ssize_t written = ::pwrite(fd, holderText.data(), holderText.size(), 0);
        (void)written; // the text only informs a refused process
    }
    return true;
}

void FileLock::unlock()
{
    // The file and its holder text stay on disk after unlock.
    if (d->fd >= 0) {
        ::flock(d->fd, LOCK_UN);
        ::close(d->fd);
        d->fd = -1;
    }
}

bool FileLock::held() const { return d->fd >= 0; }

std::string FileLock::holderText() const
{
    // Reads at most 4096 bytes without locking; returns an empty string when the file cannot be
    // opened or read.
    const int fd = ::open(d->path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return {};
    std::string text(4096, '\0');
    const ssize_t n = ::pread(fd, text.data(), text.size(), 0);
    ::close(fd);
    text.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
    return text;
}

bool FileLock::heldByAnother(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return false;
    // The shared lock fails with EWOULDBLOCK only while some open descriptor holds the exclusive
    // lock, even one in this process. A missing file gives false.
    const bool held = ::flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd); // also drops the shared lock, if it was taken
    return held;
}

std::uint32_t currentProcessId() { return static_cast<std::uint32_t>(::getpid()); }
// Refers to the most recent lock call only.
bool NamedLock::timedOut() const { return d->timedOut; }

std::string NamedLock::problem() const { return d->problem; }

std::string NamedLock::lockFile() const { return d->folder + "/" + d->fileName; }

// ---- Files and folders that must stay private ------------------------------

std::string createPrivateTempFolder(const std::string& prefix)
{
    // mkdtemp replaces the six X characters and creates the folder with mode 0700. TMPDIR is used
    // when it is set and non-empty; an empty string means failure.
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/" + prefix + "XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr)
        return {};
    return pattern;
}

bool createPrivateFolder(const std::string& path)
{
    // A new folder gets mode 0700. An existing one must be a real folder, not a link, to be
    // accepted.
    if (::mkdir(path.c_str(), 0700) == 0)
        return true;
    if (errno != EEXIST)
        return false;
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st {};
    bool ok = ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode);
    // A folder of this user left by an earlier run is narrowed; one of another
    // user (the installation's) is used as it is.
    if (ok && st.st_uid == ::geteuid() && (st.st_mode & 077) != 0)
        ok = ::fchmod(fd, 0700) == 0;
    ::close(fd);
    return ok;
}

namespace {

// The status of a regular file, read without following a link.
bool regularFileStatus(const std::string& path, struct stat& st)
{
    // lstat is used, so a link to a regular file gives false.
    return ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Sets owner, group and then mode on an open descriptor: a change of owner
// clears the set-id bits, so the mode comes last. Unchanged ids are not set
// again, so a user who is not root can still fix the mode of its own files.
bool setOwnerAndMode(int fd, const struct stat& current, uid_t uid, gid_t gid, mode_t mode)
{
    // fchown is skipped when owner and group already match.
    if ((current.st_uid != uid || current.st_gid != gid) && ::fchown(fd, uid, gid) != 0)
        return false;
    return ::fchmod(fd, mode) == 0;
}

} // namespace

// The owner and group of the reference file are given to the folder, with mode 0700. The reference
// must be a regular file, not a link.
bool createFolderForOwnerOf(const std::string& path, const std::string& reference)
{
    struct stat owner {};
    if (!regularFileStatus(reference, owner))
        return false;
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
        return false;
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st {};
    // A folder of a third account may have been planted there by anyone who
    // can write in the data folder: it is not given to the server.
    const bool ok = ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode) &&
                    (st.st_uid == ::geteuid() || st.st_uid == owner.st_uid) &&
                    setOwnerAndMode(fd, st, owner.st_uid, owner.st_gid, 0700);
    ::close(fd);
    return ok;
}

bool copyOwnerAndMode(const std::string& reference, const std::string& target)
{
    struct stat from {};
    if (!regularFileStatus(reference, from))
        return false;
    // O_NONBLOCK keeps the open from waiting when the target is a FIFO; the fstat check then
    // refuses it.
    const int fd = ::open(target.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st {};
    // Only the permission bits 0777 are copied, so set-id and sticky bits are never carried over.
    const bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
                    setOwnerAndMode(fd, st, from.st_uid, from.st_gid, from.st_mode & 0777);
    ::close(fd);
    return ok;
}

bool makeFilePrivate(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st {};
    // Only a regular file is narrowed to 0600; the open refuses a link.
    const bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::fchmod(fd, 0600) == 0;
    ::close(fd);
    return ok;
}

bool writeNewFile(const std::string& path, const std::string& bytes, bool ownerOnly)
{
    // O_EXCL makes an existing name fail at once, and then nothing is written or removed.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, ownerOnly ? 0600 : 0644);
    if (fd < 0)
        return false;
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        // A return of 0 counts as a failure; it leaves done short of the size, so the file is
        // removed below.
        if (n <= 0)
            break;
        done += static_cast<std::size_t>(n);
    }
    // Flushed through flushToDisk like every other step that must survive a
    // crash, so that one function says what was made durable.
    const bool ok = ::close(fd) == 0 && done == bytes.size() && flushToDisk(path);
    // A short write, a close error or a failed flush removes the new file, so no partial file
    // remains.
    if (!ok)
        ::unlink(path.c_str());
    return ok;
}

bool replaceFile(const std::string& source, const std::string& target)
{
    // rename replaces the target in one step. The content of the source is not flushed here.
    if (::rename(source.c_str(), target.c_str()) != 0)
        return false;
    // The rename itself is durable only once the folder is.
    const auto slash = target.rfind('/');
    // The folder is derived as in the NamedLock path split: "/data/x.db" gives "/data", "x.db"
    // gives ".", and "/x" gives "/". A failed flush does not change the result.
    flushToDisk(slash == std::string::npos ? "." : (slash == 0 ? "/" : target.substr(0, slash)));
    return true;
}

// ---- Folders and files only this program's account may change ---------------

EntryInfo inspectEntry(const std::string& path)
{
    // lstat reports a link as Link rather than as its target. ENOENT and ENOTDIR mean Missing; any
    // other error gives Other with ownedByMe false.
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0)
        return {errno == ENOENT || errno == ENOTDIR ? EntryKind::Missing : EntryKind::Other, false};
    EntryInfo info;
    info.kind = S_ISLNK(st.st_mode)   ? EntryKind::Link
                : S_ISDIR(st.st_mode) ? EntryKind::Folder
                : S_ISREG(st.st_mode) ? EntryKind::File
                                      : EntryKind::Other;
    info.ownedByMe = st.st_uid == ::geteuid();
    return info;
}

// An empty result means the folder passed every check. The checks run in order: exists, not a
// link, a folder, owned by the effective user, and not writable by group or others. The first
// failing check gives the reason text.
std::string untrustedFolderReason(const std::string& path)
{
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0)
        return errno == ENOENT ? "no existe" : "no se pudo examinar (" + systemError(errno) + ")";
    if (S_ISLNK(st.st_mode))
        return "es un enlace";
    if (!S_ISDIR(st.st_mode))
        return "no es una carpeta";
    if (st.st_uid != ::geteuid())
        return "pertenece a otra cuenta";
    if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0)
        return "otras cuentas pueden escribir en ella";
    return {};
}

// Fails when the name already exists.
bool createTrustedFolder(const std::string& path) { return ::mkdir(path.c_str(), 0700) == 0; }

// The result is nullopt unless the path names a regular file, not a link, owned by the effective
// user and no larger than maxBytes. An empty file gives an empty string.
std::optional<std::string> readOwnFile(const std::string& path, std::size_t maxBytes)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    struct stat st {};
    std::optional<std::string> bytes;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() &&
        static_cast<std::uint64_t>(st.st_size) <= maxBytes) {
        std::string text;
        char buffer[4096];
        for (;;) {
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR)
                continue;
            // The size is checked again while reading, so a file that grows during the read is
            // refused. With maxBytes 10, a file that reaches 12 bytes gives nullopt.
            if (n < 0 || text.size() + static_cast<std::size_t>(n) > maxBytes) {
                text.clear();
                break;
            }
            if (n == 0) {
                bytes = std::move(text);
                break;
            }
            text.append(buffer, static_cast<std::size_t>(n));
        }
    }
    ::close(fd);
    return bytes;
}

// ---- Text in the system's ANSI code page -------------------------------------

std::string utf8ToAnsi(const std::string& utf8) { return utf8; }
// On this system, text passes through unchanged in both directions.
std::string ansiToUtf8(const std::string& ansi) { return ansi; }

std::string utf8ToConsole(const std::string& utf8) { return utf8; }

// ---- Network -----------------------------------------------------------------

std::vector<NetResource> enumerateNetwork(const std::optional<NetResource>&) { return {}; }

// ---- Console -------------------------------------------------------------------

std::vector<std::string> programArguments(int argc, char** argv)
{
    // argv[0], the program name, is dropped.
    return argc > 1 ? std::vector<std::string>(argv + 1, argv + argc) : std::vector<std::string>{};
}

void useUtf8Console() {}

bool isTerminal(StandardStream stream)
{
    // Any value other than Input and Output selects standard error.
    const int fd = stream == StandardStream::Input ? STDIN_FILENO
                   : stream == StandardStream::Output ? STDOUT_FILENO
                                                      : STDERR_FILENO;
    return ::isatty(fd) == 1;
}

namespace {

// These globals are shared with the SIGINT handler, which cannot take arguments; they are set
// before the handler is installed.
int gSecretTerminal = -1;
termios gSecretOriginal{};
int gSecretExitCode = 2;

// Restores the saved terminal settings and writes the newline that was never echoed. It then ends
// with _exit, because only async-signal-safe calls may run in a handler.
void RestoreTerminalAndExit(int)
{
    ::tcsetattr(gSecretTerminal, TCSAFLUSH, &gSecretOriginal);
    static const char newLine[] = "\n";
    [[maybe_unused]] auto written = ::write(gSecretTerminal, newLine, 1);
    ::_exit(gSecretExitCode);
}

// The handler is copied out under this mutex and then called without it, so it can run a long time
// or install a new handler.
std::mutex gConsoleHandlerMutex;
std::function<void(ConsoleSignal)> gConsoleHandler;

// Waits forever on the blocked signals. SIGINT maps to Interrupt, SIGHUP to Hangup, and every
// other number to Terminate. A sigwait error only repeats the loop.
void WatchConsoleSignals(sigset_t signals)
{
    for (;;) {
        int number = 0;
        if (::sigwait(&signals, &number) != 0)
            continue;
        std::function<void(ConsoleSignal)> handler;
        {
            std::lock_guard<std::mutex> guard(gConsoleHandlerMutex);
            handler = gConsoleHandler;
        }
        if (handler)
            handler(number == SIGINT ? ConsoleSignal::Interrupt
                    : number == SIGHUP ? ConsoleSignal::Hangup
                                       : ConsoleSignal::Terminate);
    }
}

} // namespace

// Reads from /dev/tty, so it works when standard input is redirected; the result is nullopt
// without a controlling terminal. SIGINT is redirected for the duration, so an interrupt restores
// echo and exits with interruptExitCode. Reading stops at a newline, a carriage return, end of
// file or an error, and the text read so far is returned.
std::optional<std::string> readSecretFromTerminal(const std::string& prompt, int interruptExitCode)
{
    const int terminal = ::open("/dev/tty", O_RDWR | O_CLOEXEC);
    if (terminal < 0)
        return std::nullopt;
    if (::tcgetattr(terminal, &gSecretOriginal) != 0) {
        ::close(terminal);
        return std::nullopt;
    }
    gSecretTerminal = terminal;
    gSecretExitCode = interruptExitCode;
    struct sigaction action{}, previous{};
    action.sa_handler = RestoreTerminalAndExit;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGINT, &action, &previous);

    termios noEcho = gSecretOriginal;
    noEcho.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    // ECHONL still echoes the newline, so the cursor moves on after Enter even though the secret
    // is hidden.
    noEcho.c_lflag |= ECHONL;
    // The prompt is written before echo is turned off.
    [[maybe_unused]] auto written = ::write(terminal, prompt.data(), prompt.size());
    ::tcsetattr(terminal, TCSAFLUSH, &noEcho);

    std::string secret;
    char c = 0;
    while (::read(terminal, &c, 1) == 1 && c != '\n' && c != '\r')
        secret += c;

    ::tcsetattr(terminal, TCSAFLUSH, &gSecretOriginal);
    ::sigaction(SIGINT, &previous, nullptr);
    ::close(terminal);
    gSecretTerminal = -1;
    return secret;
}

// The handler can be replaced at any time, but the watching thread starts only once. Threads
// created after this call inherit the blocked mask, so these signals reach only the sigwait of the
// watcher; threads started earlier keep their own mask.
void installConsoleSignalHandler(std::function<void(ConsoleSignal)> handler)
{
    {
        std::lock_guard<std::mutex> guard(gConsoleHandlerMutex);
        gConsoleHandler = std::move(handler);
    }
    static std::once_flag started;
    std::call_once(started, [] {
        sigset_t signals;
        sigemptyset(&signals);
        sigaddset(&signals, SIGINT);
        sigaddset(&signals, SIGHUP);
        sigaddset(&signals, SIGTERM);
        ::pthread_sigmask(SIG_BLOCK, &signals, nullptr);
        // With SIGPIPE ignored, a write to a closed pipe fails with EPIPE instead of ending the
        // process.
        std::signal(SIGPIPE, SIG_IGN);
        // The signal set is passed by value, and the detached thread runs for the rest of the
        // process.
        std::thread(WatchConsoleSignals, signals).detach();
    });
}

} // namespace qm::platform
