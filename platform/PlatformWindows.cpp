// Windows implementation of the platform layer. Text is UTF-8 everywhere
// else in the program; it becomes UTF-16 only at the calls into Windows.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include "Platform.h"

#include <windows.h>
#include <aclapi.h>
#include <sddl.h>
#include <lmcons.h>
#include <shlobj.h>
#include <shellapi.h>
#include <winnetwk.h>

#include <algorithm>
#include <bit>
#include <csignal>
#include <cstdlib>
#include <cwchar>
#include <mutex>

namespace qm::platform {

namespace {

// Converts UTF-8, or the given code page, to UTF-16 in two passes. The first call passes no buffer
// and returns the needed length, and the second fills a string of exactly that size. Because the
// length is given explicitly, no terminating null is counted or stored. Empty input returns at
// once, since a zero-length conversion is reported as a failure.
std::wstring toWide(const std::string& text, UINT codePage = CP_UTF8)
{
    if (text.empty())
        return {};
    const int size = ::MultiByteToWideChar(codePage, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    // size is the character count from the first pass, so the second pass fills the string
    // exactly.
    std::wstring wide(static_cast<std::size_t>(size), L'\0');
    ::MultiByteToWideChar(codePage, 0, text.data(), static_cast<int>(text.size()), wide.data(), size);
    return wide;
}

// The reverse of toWide with the same two-pass sizing. codePage is the target encoding, so
// utf8ToAnsi and utf8ToConsole reuse it for the ANSI and console pages.
std::string fromWide(const std::wstring& wide, UINT codePage = CP_UTF8)
{
    if (wide.empty())
        return {};
    const int size = ::WideCharToMultiByte(codePage, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0,
                                           nullptr, nullptr);
    std::string text(static_cast<std::size_t>(size), '\0');
    ::WideCharToMultiByte(codePage, 0, wide.data(), static_cast<int>(wide.size()), text.data(), size, nullptr,
                          nullptr);
    return text;
}

// A null pointer gives an empty string. The optional text fields of NETRESOURCEW and some API
// results may be null.
std::string fromWide(const wchar_t* wide) { return wide ? fromWide(std::wstring(wide)) : std::string(); }

// Closes a kernel handle when it goes out of scope.
class Handle {
public:
    // CreateFileW reports failure as INVALID_HANDLE_VALUE, while other calls use null. Both are
    // stored as null, so the bool test catches either and the destructor never closes an invalid
    // value.
    explicit Handle(HANDLE h = nullptr) : h_(h == INVALID_HANDLE_VALUE ? nullptr : h) {}
    ~Handle()
    {
        if (h_)
            ::CloseHandle(h_);
    }
    // Copies are deleted so that each handle is closed exactly once.
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    HANDLE get() const { return h_; }
    explicit operator bool() const { return h_ != nullptr; }

private:
    HANDLE h_;
};

// Quotes one argument so that the child's runtime splits it back intact:
// backslashes are literal except before a quote, where they must be doubled.
std::wstring quoteArgument(const std::wstring& arg)
{
    // An argument with no whitespace or quote passes as it is. An empty argument falls through and
    // becomes "", so the child still sees it as an argument.
    if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring::npos)
        return arg;
    std::wstring quoted = L"\"";
    // The loop has no condition and ends only through the break at the end of the text. Each turn
    // counts a run of backslashes and then handles the character after it.
    for (auto it = arg.begin();; ++it) {
        std::size_t backslashes = 0;
        while (it != arg.end() && *it == L'\\') {
            ++it;
            ++backslashes;
        }
        if (it == arg.end()) {
            quoted.append(backslashes * 2, L'\\');
            break;
        }
        if (*it == L'"') {
            // Before a quote, n backslashes become 2n+1: each one is doubled and one more escapes
            // the quote. For example, a\"b becomes "a\\\"b".
            quoted.append(backslashes * 2 + 1, L'\\');
        } else {
            // Elsewhere the child's runtime reads backslashes literally, so they are copied once.
            // For example, C:\x y stays C:\x y inside the quotes.
            quoted.append(backslashes, L'\\');
        }
        // The character itself is copied; the loop's ++it then moves past it.
        quoted.push_back(*it);
    }
    quoted.push_back(L'"');
    return quoted;
}

// Builds the command line: the program is always quoted, and each argument goes through
// quoteArgument, joined by single spaces.
std::wstring commandLine(const std::string& program, const std::vector<std::string>& args)
{
    // The program name is split by quotes alone (no escapes); a path never holds a quote.
    std::wstring line = L"\"" + toWide(program) + L"\"";
    for (const auto& arg : args)
        line += L" " + quoteArgument(toWide(arg));
    return line;
}

// Compares ordinally and ignores case (the TRUE argument), with no locale rules. The explicit
// lengths mean no terminating null is needed.
bool sameName(const std::wstring& a, const std::wstring& b)
{
    return ::CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(), static_cast<int>(b.size()),
                                  TRUE) == CSTR_EQUAL;
}

// A removed entry that ends in '*' is a prefix. For example, "QM_*" matches "qm_home" because only
// the first three characters are compared, without case. Other entries must match the whole name.
bool removedName(const std::wstring& name, const std::vector<std::string>& removed)
{
    for (const std::string& r : removed) {
        const std::wstring w = toWide(r);
        if (!w.empty() && w.back() == L'*') {
            const std::size_t n = w.size() - 1;
            if (name.size() >= n && ::CompareStringOrdinal(name.c_str(), static_cast<int>(n), w.c_str(),
                                                           static_cast<int>(n), TRUE) == CSTR_EQUAL)
                return true;
        } else if (sameName(name, w)) {
            return true;
        }
    }
    return false;
}

// The inherited environment less `removed`, with `extra` added or replacing
// (names compare without regard to case), sorted by name as Windows expects,
// as one block.
std::vector<wchar_t> environmentBlock(const std::vector<std::pair<std::string, std::string>>& extra,
                                      const std::vector<std::string>& removed)
{
    // first holds the name, used for sorting; second holds the text copied into the block.
    std::vector<std::pair<std::wstring, std::wstring>> entries; // name, whole "name=value"
    if (wchar_t* inherited = ::GetEnvironmentStringsW()) {
        // The inherited block is a run of null-terminated strings closed by an empty one. Each
        // step skips a string and its terminator.
        for (const wchar_t* e = inherited; *e; e += std::wcslen(e) + 1) {
            const std::wstring entry(e);
            // Names may begin with '=' (the per-drive current folders).
            const std::wstring name = entry.substr(0, entry.find(L'=', 1));
            // An inherited variable is dropped when it is removed or when extra redefines it, so
            // an extra value replaces it rather than appearing twice.
            const bool replaced = removedName(name, removed) ||
                                  std::any_of(extra.begin(), extra.end(),
                                              [&](const auto& kv) { return sameName(toWide(kv.first), name); });
            if (!replaced)
                entries.emplace_back(name, entry);
        }
        ::FreeEnvironmentStringsW(inherited);
    }
    // The extra pairs are added after the filter, each as "name=value".
    for (const auto& [name, value] : extra)
        entries.emplace_back(toWide(name), toWide(name) + L"=" + toWide(value));
    // Windows expects the block sorted by name, ignoring case. The sort uses the same ordinal
    // comparison as sameName.
    std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
        return ::CompareStringOrdinal(a.first.c_str(), static_cast<int>(a.first.size()), b.first.c_str(),
                                      static_cast<int>(b.first.size()), TRUE) == CSTR_LESS_THAN;
    });
    std::vector<wchar_t> block;
    for (const auto& entry : entries) {
        block.insert(block.end(), entry.second.begin(), entry.second.end());
        block.push_back(L'\0');
    }
    // The second null closes the block after the last entry's own terminator.
    block.push_back(L'\0');
    return block;
}

// bInheritHandle is TRUE so that the handle can be handed to a child as its standard stream. The
// share flags let others read, write or delete the file while the child has it. Failure yields an
// empty Handle.
Handle openInheritable(const std::wstring& path, DWORD access, DWORD disposition)
{
    SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    return Handle(::CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                &inheritable, disposition, FILE_ATTRIBUTE_NORMAL, nullptr));
}

// Limits what a child inherits to the given handles, so that a file opened
// for one child is never held open by another started meanwhile.
class InheritList {
public:
    // Sized in two calls: the first, with no list, reports the bytes needed, and the buffer then
    // holds the list. The handle values are kept in handles_, since the attribute list refers to
    // that storage until it is deleted.
    explicit InheritList(std::vector<HANDLE> handles) : handles_(std::move(handles))
    {
        SIZE_T size = 0;
        ::InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
        buffer_.resize(size);
        list_ = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(buffer_.data());
        // ok_ is set only when both initialising and setting the handle list succeed. Otherwise
        // get() returns null, which Process::start treats as failure.
        ok_ = ::InitializeProcThreadAttributeList(list_, 1, 0, &size) &&
              ::UpdateProcThreadAttribute(list_, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, handles_.data(),
                                          handles_.size() * sizeof(HANDLE), nullptr, nullptr);
    }
    ~InheritList()
    {
        // Only a list that was initialised is deleted.
        if (ok_)
            ::DeleteProcThreadAttributeList(list_);
    }
    // Copying would leave two objects pointing into one buffer and deleting the list twice.
    InheritList(const InheritList&) = delete;
    InheritList& operator=(const InheritList&) = delete;
    // Null means the list could not be built, and callers must not start the child.
    LPPROC_THREAD_ATTRIBUTE_LIST get() const { return ok_ ? list_ : nullptr; }

private:
    std::vector<HANDLE> handles_;
    std::vector<char> buffer_;
    LPPROC_THREAD_ATTRIBUTE_LIST list_ = nullptr;
    bool ok_ = false;
};

// Any backslash, slash or colon means the name carries a folder or a drive. For example,
// "bin/tool" and "C:tool.exe" both count, and "tool" does not.
bool hasSeparator(const std::string& path) { return path.find_first_of("\\/:") != std::string::npos; }

// True for an existing entry that is not a folder.
bool isFile(const std::wstring& path)
{
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

} // namespace

// ---- Threads ---------------------------------------------------------------

namespace {

// Qt keeps the stack of its regular-expression JIT in a thread_local whose
// destructor, registered the first time a thread runs a JIT-compiled match,
// the MinGW runtime calls only after it has freed that thread's thread_local
// storage: every thread but the main one that matched an expression read
// freed memory as it ended, and the program died of a page fault in QtCore
// (the check of the tools asks for their versions on threads of its own).
// Without the JIT Qt never touches that thread_local. Qt reads the setting
// once, at the first expression it compiles: it is made while the program
// loads, before main. The matches stay the same, and the texts matched here
// are short.
[[maybe_unused]] const bool gExpresionesSinJit = [] { return ::_putenv("QT_ENABLE_REGEXP_JIT=0") == 0; }();

} // namespace

// ---- Processes -----------------------------------------------------------

struct Process::Impl {
    // This is the child's process handle, owned here and closed by the destructor. Null means
    // nothing was started.
    HANDLE process = nullptr;
    DWORD pid = 0;
    // Once finished is true, the exit code is never read again.
    bool finished = false;
    // Starts at 1, so a process that never started, or whose code could not be read, reports 1. A
    // process still running also reports 1.
    int exitCode = 1;
    // terminate() may come from another thread than the one that waits.
    std::mutex lock;

    // Closing the handle only releases it; the child keeps running.
    ~Impl()
    {
        if (process)
            ::CloseHandle(process);
    }

    // Takes the lock so that a wait and a terminate() on different threads see the same state.
    bool ended()
    {
        const std::lock_guard<std::mutex> guard(lock);
        return endedLocked();
    }

    // The caller must hold the lock. It polls with a zero timeout; on the first poll after the
    // exit it stores the code and sets finished.
    bool endedLocked()
    {
        if (process == nullptr || finished)
            return true;
        if (::WaitForSingleObject(process, 0) == WAIT_TIMEOUT)
            return false;
        DWORD code = 1;
        // If the code cannot be read, the previous value (1) stays.
        if (::GetExitCodeProcess(process, &code))
            exitCode = static_cast<int>(code);
        finished = true;
        return true;
    }
};

// Starts with an empty Impl, so wait() and exitCode() work before any start().
Process::Process() : d(std::make_unique<Impl>()) {}

Process::~Process() = default;

// A new Impl replaces the old one, so a child that was started before is no longer tracked, and
// its handle is closed.
bool Process::start(const ProcessSpec& spec)
{
    d = std::make_unique<Impl>();
    // Standard input from the null device: a tool that prompts must not wait for an answer.
    const Handle input = openInheritable(L"NUL", GENERIC_READ, OPEN_EXISTING);
    // With no output file, output goes to the null device. Otherwise CREATE_ALWAYS empties any
    // existing file.
    const Handle output = spec.outputFile.empty()
                              ? openInheritable(L"NUL", GENERIC_WRITE, OPEN_EXISTING)
                              : openInheritable(toWide(spec.outputFile), GENERIC_WRITE, CREATE_ALWAYS);
    // Either open can fail, for example when the output file's folder does not exist.
    if (!input || !output)
        return false;
    // Inheritance is turned on in CreateProcessW, but this list limits it to these two handles.
    const InheritList inherit({input.get(), output.get()});
    if (!inherit.get())
        return false;

    // cb is the size of the extended structure, which together with EXTENDED_STARTUPINFO_PRESENT
    // makes Windows read lpAttributeList.
    STARTUPINFOEXW startup{};
    startup.StartupInfo.cb = sizeof startup;
    // SW_HIDE together with CREATE_NO_WINDOW keeps console tools from showing a window.
    startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES | STARTF_USESHOWWINDOW;
    startup.StartupInfo.wShowWindow = SW_HIDE;
    startup.StartupInfo.hStdInput = input.get();
    startup.StartupInfo.hStdOutput = output.get();
    // Standard error joins standard output in the same file.
    startup.StartupInfo.hStdError = output.get();
    startup.lpAttributeList = inherit.get();

    // A program named with a folder is started from exactly there; a bare
    // name is searched for the way Windows does it.
    const std::wstring application = toWide(spec.program);
    // A mutable copy is used, since CreateProcessW may write into the command-line buffer.
    std::wstring line = commandLine(spec.program, spec.args);
    std::vector<wchar_t> environment;
    // The block is built only when something changes. An empty vector passes null, and the child
    // inherits the environment directly.
    if (!spec.extraEnvironment.empty() || !spec.removedEnvironment.empty())
        environment = environmentBlock(spec.extraEnvironment, spec.removedEnvironment);
    // An empty working folder passes null, so the child starts in this process's current folder.
    const std::wstring folder = toWide(spec.workingDirectory);

    PROCESS_INFORMATION info{};
    // The application name is given only for a path with a separator. Otherwise it is null, and
    // Windows takes the first token of the command line and searches for it.
    if (!::CreateProcessW(hasSeparator(spec.program) ? application.c_str() : nullptr, line.data(), nullptr,
                          nullptr, TRUE, CREATE_NO_WINDOW | CREATE_UNICODE_ENVIRONMENT | EXTENDED_STARTUPINFO_PRESENT,
                          environment.empty() ? nullptr : environment.data(), folder.empty() ? nullptr : folder.c_str(),
                          &startup.StartupInfo, &info))
        return false;
    ::CloseHandle(info.hThread);
    // The thread handle is closed at once, while the process handle is kept for waiting and
    // terminating.
    d->process = info.hProcess;
    d->pid = info.dwProcessId;
    return true;
}

// When nothing was started, it returns the stored code, 1 by default, without waiting.
int Process::wait(const std::function<void()>& tick, std::chrono::milliseconds interval)
{
    if (d->process == nullptr)
        return d->exitCode;
    // The wait returns the moment the program ends; a timeout only means it is time for the callback.
    const DWORD timeout = tick ? static_cast<DWORD>(std::max<std::int64_t>(interval.count(), 1)) : INFINITE;
    // Each turn asks ended(), under the lock, whether the program has ended and records its code.
    // For example, with a 250 ms interval and a program that runs one second, tick runs about four
    // times.
    while (!d->ended()) {
        if (::WaitForSingleObject(d->process, timeout) == WAIT_TIMEOUT)
            tick();
    }
    return d->exitCode;
}

// The lock is held across the kill and the wait, so ended() on another thread blocks until the
// outcome is recorded.
void Process::terminate()
{
    const std::lock_guard<std::mutex> guard(d->lock);
    // A program that already ended keeps its own exit code.
    if (!d->endedLocked()) {
        ::TerminateProcess(d->process, 0);
        // Only once it is gone are its files closed and free to be moved or deleted.
        ::WaitForSingleObject(d->process, INFINITE);
        // Records the exit. The code read here is 0, as passed to TerminateProcess, unless the
        // program ended by itself first.
        d->endedLocked();
    }
}

// Each call polls the handle through ended().
bool Process::running() const { return !d->ended(); }

// Returns 0 once the program has ended, though the pid stays stored.
std::uint32_t Process::id() const { return running() ? d->pid : 0; }

// Refreshes the state first, so a program that has just ended reports its real code instead of the
// initial 1.
int Process::exitCode() const
{
    d->ended();
    return d->exitCode;
}

// The program is first resolved through findInPath, so Windows gets an exact application path and
// the child starts in that file's folder.
bool startDetached(const std::string& program, const std::vector<std::string>& args)
{
    // An empty result, meaning not found, fails before any process is created.
    const std::string found = findInPath(program);
    if (found.empty())
        return false;
    const std::wstring application = toWide(found);
    // The folder is everything before the last separator. For example, C:\Tools\x.exe gives
    // C:\Tools.
    const std::wstring folder = application.substr(0, application.find_last_of(L"\\/"));
    std::wstring line = commandLine(found, args);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    // No handles are inherited (FALSE), and both returned handles are closed at once, so nothing
    // here waits on the child or keeps it tracked.
    if (!::CreateProcessW(application.c_str(), line.data(), nullptr, nullptr, FALSE, CREATE_UNICODE_ENVIRONMENT,
                          nullptr, folder.c_str(), &startup, &info))
        return false;
    ::CloseHandle(info.hThread);
    ::CloseHandle(info.hProcess);
    return true;
}

// A name with a separator is only checked to be an existing file. A bare name is searched along
// PATH, with .exe added when it has no extension.
std::string findInPath(const std::string& program)
{
    const std::wstring name = toWide(program);
    if (hasSeparator(program))
        return isFile(name) ? program : std::string();
    // The first call returns the size of PATH including its terminator. The second returns the
    // characters written without it, which trims the string.
    std::wstring searchPath(::GetEnvironmentVariableW(L"PATH", nullptr, 0), L'\0');
    searchPath.resize(::GetEnvironmentVariableW(L"PATH", searchPath.data(), static_cast<DWORD>(searchPath.size())));
    // The result buffer starts at MAX_PATH and grows if needed.
    std::wstring found(MAX_PATH, L'\0');
    for (;;) {
        // ".exe" is tried when the name has no extension of its own.
        const DWORD size = ::SearchPathW(searchPath.c_str(), name.c_str(), L".exe", static_cast<DWORD>(found.size()),
                                         found.data(), nullptr);
        // Zero means the name was not found on any PATH folder.
        if (size == 0)
            return {};
        // On success SearchPathW returns the length without the terminator. When the buffer is too
        // small it returns the size needed including the terminator, so a value below the buffer
        // size means success. For example, a 300-character result first reports 301 into 260, then
        // 300 into 301.
        if (size < found.size()) {
            found.resize(size);
            break;
        }
        // The buffer takes the reported size, and the search is run again.
        found.resize(size);
    }
    // A folder that matches the name is rejected.
    return isFile(found) ? fromWide(found) : std::string();
}

std::string executableSuffix() { return ".exe"; }

// ---- Firebird installation -------------------------------------------------

namespace {

// The first call gets the value's size in bytes. One extra wide character is allocated as a
// margin, and the result is cut at the first null because the byte count includes the terminator.
// Only REG_SZ values are accepted, and any failure gives an empty string.
std::wstring readRegistryString(HKEY key, const wchar_t* value)
{
    DWORD bytes = 0;
    if (::RegGetValueW(key, nullptr, value, RRF_RT_REG_SZ, nullptr, nullptr, &bytes) != ERROR_SUCCESS)
        return {};
    std::wstring text(bytes / sizeof(wchar_t) + 1, L'\0');
    bytes = static_cast<DWORD>(text.size() * sizeof(wchar_t));
    // If the value grew between the two calls, this call fails and the result is empty.
    if (::RegGetValueW(key, nullptr, value, RRF_RT_REG_SZ, nullptr, text.data(), &bytes) != ERROR_SUCCESS)
        return {};
    text.resize(std::wcslen(text.c_str()));
    return text;
}

} // namespace

// Tries the 64-bit registry view, then the 32-bit one. It returns the first non-empty
// DefaultInstance with a trailing backslash, or an empty string when neither view has one.
std::string firebirdInstanceFolder()
{
    // A 32-bit server on 64-bit Windows registers itself in the 32-bit view only.
    for (const REGSAM view : {KEY_WOW64_64KEY, KEY_WOW64_32KEY}) {
        HKEY key = nullptr;
        if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Firebird Project\\Firebird Server\\Instances", 0,
                            KEY_READ | view, &key) != ERROR_SUCCESS)
            continue;
        std::wstring folder = readRegistryString(key, L"DefaultInstance");
        ::RegCloseKey(key);
        // A key without a folder names no instance: a lone "\" would point at the drive's root.
        if (folder.empty())
            continue;
        // For example, C:\Fb becomes C:\Fb\, so callers can append file names directly.
        if (folder.back() != L'\\')
            folder += L'\\';
        return fromWide(folder);
    }
    return {};
}

// Windows file names are used unchanged.
std::string sharedLibraryFileName(const std::string& windowsName) { return windowsName; }

void useUtf8CharacterType() {}

std::vector<std::pair<std::string, std::string>> utf8ToolEnvironment() { return {}; }

// ---- Folders, user, machine --------------------------------------------------

std::string knownFolder(KnownFolder which)
{
    // SHGetFolderPathW writes at most MAX_PATH characters. Any value other than CommonAppData maps
    // to the user's local application data folder.
    wchar_t folder[MAX_PATH + 1] = {};
    const int csidl = which == KnownFolder::CommonAppData ? CSIDL_COMMON_APPDATA : CSIDL_LOCAL_APPDATA;
    // SHGFP_TYPE_CURRENT asks for the folder's present location. Failure gives an empty string.
    if (::SHGetFolderPathW(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, folder) != S_OK)
        return {};
    return fromWide(folder);
}

std::string userName()
{
    // The buffer holds the longest user name plus its terminator.
    wchar_t name[UNLEN + 1] = {};
    // size is counted in characters, not bytes.
    DWORD size = UNLEN + 1;
    return ::GetUserNameW(name, &size) ? fromWide(name) : std::string();
}

std::string computerName()
{
    // Sized for the longest NetBIOS computer name plus its terminator.
    wchar_t name[MAX_COMPUTERNAME_LENGTH + 1] = {};
    DWORD size = MAX_COMPUTERNAME_LENGTH + 1;
    return ::GetComputerNameW(name, &size) ? fromWide(name) : std::string();
}

char pathSeparator() { return '\\'; }

int usableProcessorCount()
{
    // Without a system mask on this platform, both masks stay zero when the call fails.
    DWORD_PTR process = 0, system = 0;
    if (::GetProcessAffinityMask(::GetCurrentProcess(), &process, &system)) {
        // The masks describe one processor group only, and are zero when the
        // process's threads span several. A process not narrowed within its
        // group may use the others too: Windows 11 spreads its threads over
        // all of them, and earlier versions give the programs it starts (the
        // restores) groups of their own.
        if (::GetActiveProcessorGroupCount() > 1 && (process == 0 || process == system)) {
            // Counts the active processors of every group.
            const DWORD all = ::GetActiveProcessorCount(ALL_PROCESSOR_GROUPS);
            if (all > 0)
                return static_cast<int>(all);
        }
        // Otherwise it counts the set bits of the process's own mask. For example, mask 1011 in
        // binary gives 3.
        if (process != 0)
            return std::popcount(static_cast<std::uint64_t>(process));
    }
    // This is reached when the affinity query fails, or when the mask is zero on a single group.
    // At least 1 is returned.
    SYSTEM_INFO info{};
    ::GetSystemInfo(&info);
    return std::max(1, static_cast<int>(info.dwNumberOfProcessors));
}

// ---- Cross-process lock ----------------------------------------------------

struct NamedLock::Impl {
    // The mutex name converted once for CreateMutexW.
    std::wstring name;
    // Created on the first lock() and kept until destruction.
    HANDLE mutex = nullptr;
    bool held = false;
    // Set only when the last lock() ran out of time, as opposed to failing.
    bool timedOut = false;
    // Holds the text of the last failure, which stays until another failure replaces it.
    std::string problem;
};

// Nothing is created here; the mutex is opened or created by the first lock().
NamedLock::NamedLock(const std::string& name) : d(std::make_unique<Impl>()) { d->name = toWide(name); }

// The suite's other programs know the settings files' locks by the mutex name alone.
NamedLock::NamedLock(const std::string& name, const std::string&) : NamedLock(name) {}

// A mutex is released only by the thread that acquired it, so destroying a held lock belongs on
// the thread that locked it.
NamedLock::~NamedLock()
{
    unlock();
    if (d->mutex)
        ::CloseHandle(d->mutex);
}

// A second lock() while held returns true without waiting again and adds no count, so one unlock()
// releases it.
bool NamedLock::lock(std::chrono::milliseconds limit)
{
    d->timedOut = false;
    if (d->held)
        return true;
    if (d->mutex == nullptr) {
        // Creating opens the existing mutex when another process made one with this name. FALSE
        // means it is not taken on creation.
        d->mutex = ::CreateMutexW(nullptr, FALSE, d->name.c_str());
        if (d->mutex == nullptr) {
            d->problem = "CreateMutexW: error " + std::to_string(::GetLastError());
            return false;
        }
    }
    // A holder that ended without releasing leaves the mutex abandoned: it is ours then.
    const DWORD result = ::WaitForSingleObject(d->mutex, static_cast<DWORD>(std::max<std::int64_t>(limit.count(), 0)));
    // A normal grant and an abandoned mutex both count as held.
    d->held = result == WAIT_OBJECT_0 || result == WAIT_ABANDONED;
    d->timedOut = result == WAIT_TIMEOUT;
    // Only WAIT_FAILED is recorded as a problem; a timeout is not.
    if (!d->held && !d->timedOut)
        d->problem = "WaitForSingleObject: error " + std::to_string(::GetLastError());
    return d->held;
}

// Safe to call when not held, which the destructor relies on.
void NamedLock::unlock()
{
    if (d->held) {
        ::ReleaseMutex(d->mutex);
        d->held = false;
    }
}

// ---- Files that must survive a crash -------------------------------------------

namespace {

// The error code is read first, before any other call can change it. FormatMessageW allocates the
// buffer, which is freed with LocalFree.
std::string lastErrorText()
{
    wchar_t* buffer = nullptr;
    const DWORD code = ::GetLastError();
    ::FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                     nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    // When Windows has no text for the code, it falls back to the number. For example, "error 5".
    std::string text = buffer ? fromWide(buffer) : "error " + std::to_string(code);
    if (buffer)
        ::LocalFree(buffer);
    // System messages end in CR LF. For example, "Access is denied.\r\n" becomes "Access is
    // denied.".
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' '))
        text.pop_back();
    return text;
}

// The volume GUID path ("\\?\Volume{...}\") of the volume holding `path`.
std::wstring volumeOf(const std::string& path)
{
    // The volume of a path that does not exist would be read from its prefix alone.
    if (::GetFileAttributesW(toWide(path).c_str()) == INVALID_FILE_ATTRIBUTES)
        return {};
    wchar_t mountPoint[MAX_PATH + 1] = {};
    if (!::GetVolumePathNameW(toWide(path).c_str(), mountPoint, MAX_PATH))
        return {};
    wchar_t volume[MAX_PATH + 1] = {};
    // The GUID name makes two paths on the same volume compare equal even when they reach it
    // through different mount points.
    if (!::GetVolumeNameForVolumeMountPointW(mountPoint, volume, MAX_PATH))
        return mountPoint; // a network share has no volume name: compare its root
    return volume;
}

} // namespace

// Reports the bytes available to this account, which a quota can reduce, for the volume holding
// the path.
std::optional<std::uint64_t> freeSpace(const std::string& path)
{
    ULARGE_INTEGER available {};
    if (!::GetDiskFreeSpaceExW(toWide(path).c_str(), &available, nullptr, nullptr))
        return std::nullopt;
    return static_cast<std::uint64_t>(available.QuadPart);
}

// Opening the folder with the add-file and add-folder rights performs the access check. The handle
// is closed at once.
bool canCreateFilesIn(const std::string& path)
{
    const std::wstring folder = toWide(path);
    const DWORD attributes = ::GetFileAttributesW(folder.c_str());
    // A missing entry or a file returns false without any open.
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY))
        return false;
    // Opening a folder needs FILE_FLAG_BACKUP_SEMANTICS; nothing is written.
    const HANDLE handle = ::CreateFileW(folder.c_str(), FILE_ADD_FILE | FILE_ADD_SUBDIRECTORY,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                        FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return false;
    ::CloseHandle(handle);
    return true;
}

// Opens the entry for writing and flushes its buffers. A missing path is false.
bool flushToDiskOnThisSystem(const std::string& path)
{
    const DWORD attributes = ::GetFileAttributesW(toWide(path).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return false;
    // Folders can be opened only with backup semantics.
    const bool folder = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    Handle h(::CreateFileW(toWide(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           nullptr, OPEN_EXISTING, folder ? FILE_FLAG_BACKUP_SEMANTICS : 0, nullptr));
    // For a folder, a failed open still counts as done. For a file, both the open and the flush
    // must succeed.
    if (!h)
        return folder;
    return ::FlushFileBuffers(h.get()) != 0 || folder;
}

// Without MOVEFILE_REPLACE_EXISTING the move fails when the target exists. MOVEFILE_WRITE_THROUGH
// returns only after the move is flushed. error may be null.
bool renameNoReplace(const std::string& from, const std::string& to, std::string* error)
{
    if (::MoveFileExW(toWide(from).c_str(), toWide(to).c_str(), MOVEFILE_WRITE_THROUGH))
        return true;
    if (error)
        *error = lastErrorText();
    return false;
}

// Two paths match when their volume names are equal, ignoring case. A missing path gives an empty
// name and so never matches.
bool sameFileSystem(const std::string& a, const std::string& b)
{
    const std::wstring va = volumeOf(a), vb = volumeOf(b);
    // Checking va for emptiness suffices: if vb is empty while va is not, the comparison fails
    // anyway.
    return !va.empty() && _wcsicmp(va.c_str(), vb.c_str()) == 0;
}

struct FileLock::Impl {
    // The lock file's path.
    std::string path;
    // The open handle that carries the byte-range lock. Non-null means held.
    HANDLE file = nullptr;
};

namespace {
// The locked range lies far beyond any holder text, which stays readable.
constexpr DWORD kLockOffsetHigh = 0x40000000;
} // namespace

// Nothing is opened until tryLock().
FileLock::FileLock(std::string path) : d(std::make_unique<Impl>()) { d->path = std::move(path); }

// Releases the lock if held, so it lasts exactly as long as the object.
FileLock::~FileLock() { unlock(); }

// If already held, it returns true and leaves the holder text as it was. Otherwise it opens or
// creates the file, locks one byte at the distant offset, and on success rewrites the holder text
// from the start.
bool FileLock::tryLock(const std::string& holderText)
{
    if (d->file)
        return true;
    // No delete sharing, so the file cannot be deleted while held. FILE_FLAG_OPEN_REPARSE_POINT
    // opens a link itself rather than what it points to.
    HANDLE file = ::CreateFileW(toWide(d->path).c_str(), GENERIC_READ | GENERIC_WRITE,
                                FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    OVERLAPPED range {};
    range.OffsetHigh = kLockOffsetHigh;
    // The lock is exclusive and fails at once rather than waiting when another handle holds it.
    if (!::LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &range)) {
        ::CloseHandle(file);
        return false;
    }
    // The handle is stored before writing, so a failed write still leaves the lock held.
    d->file = file;
    // The holder text is written after truncation; a short or failed write is not checked.
    DWORD written = 0;
    ::SetFilePointer(file, 0, nullptr, FILE_BEGIN);
    ::SetEndOfFile(file);
    ::WriteFile(file, holderText.data(), static_cast<DWORD>(holderText.size()), &written, nullptr);
    return true;
}

// Unlocks the same byte, then closes the handle.
void FileLock::unlock()
{
    if (d->file) {
        OVERLAPPED range {};
        range.OffsetHigh = kLockOffsetHigh;
        ::UnlockFileEx(d->file, 0, 1, 0, &range);
        ::CloseHandle(d->file);
        d->file = nullptr;
    }
}

// Reflects only this object's handle, not other processes.
bool FileLock::held() const { return d->file != nullptr; }

// Opened separately from the lock handle and read in one call of at most 4096 bytes, so longer
// text is cut. It reads while another process holds the lock, since the lock covers only the
// distant byte.
std::string FileLock::holderText() const
{
    Handle h(::CreateFileW(toWide(d->path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!h)
        return {};
    // Sized at 4096 bytes, so any holder text longer than that is cut off.
    std::string text(4096, '\0');
    DWORD read = 0;
    if (!::ReadFile(h.get(), text.data(), static_cast<DWORD>(text.size()), &read, nullptr))
        return {};
    text.resize(read);
    return text;
}

// Tries a shared lock on the same byte. It fails with ERROR_LOCK_VIOLATION only while some handle
// holds the exclusive lock, including one in this process. A missing file gives false.
bool FileLock::heldByAnother(const std::string& path)
{
    Handle h(::CreateFileW(toWide(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!h)
        return false;
    OVERLAPPED range {};
    range.OffsetHigh = kLockOffsetHigh;
    if (!::LockFileEx(h.get(), LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &range))
        return ::GetLastError() == ERROR_LOCK_VIOLATION;
    ::UnlockFileEx(h.get(), 0, 1, 0, &range);
    return false;
}

// The calling process's own id.
std::uint32_t currentProcessId() { return ::GetCurrentProcessId(); }

// Reports only the outcome of the last lock() call.
bool NamedLock::timedOut() const { return d->timedOut; }

// Holds the text of the last failure, even after a later success.
std::string NamedLock::problem() const { return d->problem; }

// The lock is a named mutex, so no file backs it here.
std::string NamedLock::lockFile() const { return {}; }

// Returns an empty string on this platform.
std::string privateLockFolder() { return {}; }

// ---- Files and folders that must stay private ------------------------------

std::string createPrivateTempFolder(const std::string& prefix)
{
    // GetTempPathW returns the length without the terminator, or a larger required size when it
    // does not fit. Anything above MAX_PATH is treated as failure. The path it returns ends in a
    // backslash.
    wchar_t temp[MAX_PATH + 1] = {};
    const DWORD size = ::GetTempPathW(MAX_PATH + 1, temp);
    if (size == 0 || size > MAX_PATH)
        return {};
    // Up to 100 names are tried before giving up.
    for (int attempt = 0; attempt < 100; ++attempt) {
        LARGE_INTEGER counter{};
        ::QueryPerformanceCounter(&counter);
        // Mixes the performance counter, the process id and the attempt number, so each attempt
        // yields a different name.
        const unsigned long long mix = static_cast<unsigned long long>(counter.QuadPart) * 6364136223846793005ull +
                                       ::GetCurrentProcessId() * 1442695040888963407ull + attempt;
        wchar_t suffix[17];
        // 16 hex digits plus the terminator fill the 17-character buffer.
        std::swprintf(suffix, 17, L"%016llx", mix);
        // For example, prefix "qm-" gives ...\Temp\qm- followed by 16 hex digits.
        const std::wstring folder = std::wstring(temp) + toWide(prefix) + suffix;
        // Fails when the name exists: nothing planted there is ever used.
        if (::CreateDirectoryW(folder.c_str(), nullptr))
            return fromWide(folder);
        // Any error other than the name being taken stops at once.
        if (::GetLastError() != ERROR_ALREADY_EXISTS)
            return {};
    }
    return {};
}

// The folder is created with default security, so it inherits from its parent. The parent must
// already exist.
bool createPrivateFolder(const std::string& path)
{
    const std::wstring folder = toWide(path);
    // A new folder succeeds here without the attribute check.
    if (::CreateDirectoryW(folder.c_str(), nullptr))
        return true;
    // An existing real folder is used as it is; a junction or a file is not.
    const DWORD attributes = ::GetFileAttributesW(folder.c_str());
    // The attribute check runs only after creation failed.
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) &&
           !(attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

namespace {

// An existing file that is neither a folder nor a link (a reparse point).
bool isPlainFile(const std::wstring& path)
{
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY) &&
           !(attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

} // namespace

// The reference must be an existing plain file. The folder is made by createPrivateFolder, and no
// ownership is copied.
bool createFolderForOwnerOf(const std::string& path, const std::string& reference)
{
    // The service account reaches the data folder through its access list,
    // which the new folder inherits.
    return isPlainFile(toWide(reference)) && createPrivateFolder(path);
}

// Copies the reference file's owner, group and access list onto the target. Both paths must be
// plain files.
bool copyOwnerAndMode(const std::string& reference, const std::string& target)
{
    const std::wstring from = toWide(reference);
    std::wstring to = toWide(target);
    if (!isPlainFile(from) || !isPlainFile(to))
        return false;
    PSID owner = nullptr, group = nullptr;
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    // owner, group and dacl point into descriptor, which is freed once at the end.
    if (::GetNamedSecurityInfoW(from.c_str(), SE_FILE_OBJECT,
                                OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION,
                                &owner, &group, &dacl, nullptr, &descriptor) != ERROR_SUCCESS)
        return false;
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    ::GetSecurityDescriptorControl(descriptor, &control, &revision);
    // A reference whose list blocks inheritance gives a target that blocks it too. Otherwise the
    // target may still inherit from its own folder.
    const SECURITY_INFORMATION access =
        DACL_SECURITY_INFORMATION |
        ((control & SE_DACL_PROTECTED) ? PROTECTED_DACL_SECURITY_INFORMATION : UNPROTECTED_DACL_SECURITY_INFORMATION);
    // Another account as owner takes the restore privilege; the access list
    // alone is what lets the service open the file.
    DWORD result = ::SetNamedSecurityInfoW(to.data(), SE_FILE_OBJECT,
                                           access | OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION, owner,
                                           group, dacl, nullptr);
    // The fallback sets the access list alone.
    if (result != ERROR_SUCCESS)
        result = ::SetNamedSecurityInfoW(to.data(), SE_FILE_OBJECT, access, nullptr, nullptr, dacl, nullptr);
    ::LocalFree(descriptor);
    return result == ERROR_SUCCESS;
}

// Only confirms that the path is an existing plain file, neither a folder nor a reparse point. The
// file's permissions are left as they are.
bool makeFilePrivate(const std::string& path)
{
    const DWORD attributes = ::GetFileAttributesW(toWide(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY) &&
           !(attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

// CREATE_NEW fails when the file exists, so an existing file is never overwritten. The third
// argument is not used.
bool writeNewFile(const std::string& path, const std::string& bytes, bool)
{
    const std::wstring name = toWide(path);
    bool ok = false;
    {
        // Sharing 0 keeps others from opening the file during the write.
        const Handle file(::CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                                        nullptr));
        if (!file)
            return false;
        DWORD written = 0;
        // A short write counts as failure.
        ok = ::WriteFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
             written == bytes.size();
    }
    // Flushed through flushToDisk like every other step that must survive a
    // crash, so that one function says what was made durable.
    ok = ok && flushToDisk(path);
    // After any failure the file is deleted, so no partial file remains. The handle was closed
    // when its block ended, so the deletion is not blocked by it.
    if (!ok)
        ::DeleteFileW(name.c_str());
    return ok;
}

// An existing target is replaced with ReplaceFileW, which gives the source the target's name and
// leaves no backup. Otherwise the source is moved into place with write-through.
bool replaceFile(const std::string& source, const std::string& target)
{
    const std::wstring from = toWide(source);
    const std::wstring to = toWide(target);
    const bool replaced =
        isFile(to) ? ::ReplaceFileW(to.c_str(), from.c_str(), nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr)
                   : ::MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_WRITE_THROUGH);
    if (!replaced)
        return false;
    // ReplaceFileW does not write through: the folder's entry is flushed as
    // after every other rename.
    const auto slash = target.find_last_of("/\\");
    // A bare file name has no folder part, so nothing is flushed.
    if (slash != std::string::npos)
        flushToDisk(target.substr(0, slash == 0 || (slash == 2 && target[1] == ':') ? slash + 1 : slash));
    return true;
}

// ---- Folders and files only this program's account may change ---------------

namespace {

// The token's user and its default owner for new objects (the
// Administrators group when an administrator runs elevated).
struct TokenSids {
    // The SIDs are copied into owned bytes so they outlive the token buffers. An empty vector
    // means the SID could not be read.
    std::vector<BYTE> user, owner;
};

// Reads the process token, not a thread's impersonation token, and fills user and default owner
// independently.
TokenSids currentTokenSids()
{
    TokenSids sids;
    HANDLE raw = nullptr;
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &raw))
        return sids;
    const Handle token(raw);
    // Each read is done in two calls: the first reports the buffer size, the second fills the
    // buffer.
    const auto read = [&](TOKEN_INFORMATION_CLASS which, std::vector<BYTE>& into) {
        DWORD size = 0;
        ::GetTokenInformation(token.get(), which, nullptr, 0, &size);
        std::vector<BYTE> buffer(size);
        // A zero size or a failed read leaves that vector empty.
        if (size == 0 || !::GetTokenInformation(token.get(), which, buffer.data(), size, &size))
            return;
        // TOKEN_USER and TOKEN_OWNER hold the SID in different places.
        const PSID sid = which == TokenUser ? reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid
                                            : reinterpret_cast<TOKEN_OWNER*>(buffer.data())->Owner;
        // Copies exactly GetLengthSid bytes.
        into.assign(static_cast<BYTE*>(sid), static_cast<BYTE*>(sid) + ::GetLengthSid(sid));
    };
    read(TokenUser, sids.user);
    read(TokenOwner, sids.owner);
    return sids;
}

// A null SID or an empty vector never matches. The const_cast is needed because EqualSid takes
// non-const pointers.
bool sameSid(PSID sid, const std::vector<BYTE>& other)
{
    return sid && !other.empty() && ::EqualSid(sid, const_cast<BYTE*>(other.data()));
}

// A null SID never matches a well-known type.
bool isWellKnown(PSID sid, WELL_KNOWN_SID_TYPE type) { return sid && ::IsWellKnownSid(sid, type); }

// Owner and access list of an open handle; freed with LocalFree.
struct SecurityOf {
    PSID owner = nullptr;
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    // On failure all three fields are null, so ownedByToken later returns false and
    // untrustedFolderReason reports the permissions as unreadable.
    explicit SecurityOf(HANDLE h)
    {
        if (::GetSecurityInfo(h, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, &owner,
                              nullptr, &dacl, nullptr, &descriptor) != ERROR_SUCCESS)
            descriptor = nullptr, owner = nullptr, dacl = nullptr;
    }
    ~SecurityOf()
    {
        if (descriptor)
            ::LocalFree(descriptor);
    }
    // Copying is deleted so that descriptor is freed exactly once.
    SecurityOf(const SecurityOf&) = delete;
    SecurityOf& operator=(const SecurityOf&) = delete;
};

// The default owner covers an elevated administrator, whose new objects belong to the
// Administrators group rather than the user.
bool ownedByToken(PSID owner, const TokenSids& sids) { return sameSid(owner, sids.user) || sameSid(owner, sids.owner); }

// The entry itself, never what a reparse point leads to.
Handle openEntry(const std::wstring& path, DWORD access)
{
    // FILE_FLAG_BACKUP_SEMANTICS lets folders open, and FILE_FLAG_OPEN_REPARSE_POINT keeps a link
    // from being followed.
    return Handle(::CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
}

// The rights that change a folder or what is in it.
constexpr DWORD kChangingRights = FILE_WRITE_DATA | FILE_APPEND_DATA | FILE_WRITE_EA | FILE_WRITE_ATTRIBUTES |
                                  FILE_DELETE_CHILD | DELETE | WRITE_DAC | WRITE_OWNER | GENERIC_WRITE | GENERIC_ALL;

} // namespace

// Classifies the entry and checks whether this process's token owns it. Only READ_CONTROL is asked
// for, which is enough to read the owner.
EntryInfo inspectEntry(const std::string& path)
{
    const std::wstring name = toWide(path);
    const DWORD attributes = ::GetFileAttributesW(name.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD error = ::GetLastError();
        // Only not-found errors mean Missing. Others, such as access denied, are Other.
        return {error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? EntryKind::Missing : EntryKind::Other,
                false};
    }
    EntryInfo info;
    // The reparse-point bit is tested first, so a junction to a folder counts as Link.
    info.kind = (attributes & FILE_ATTRIBUTE_REPARSE_POINT) ? EntryKind::Link
                : (attributes & FILE_ATTRIBUTE_DIRECTORY)   ? EntryKind::Folder
                                                            : EntryKind::File;
    const Handle h = openEntry(name, READ_CONTROL);
    // If the entry cannot be opened, ownedByMe keeps EntryInfo's default.
    if (h) {
        const SecurityOf security(h.get());
        info.ownedByMe = ownedByToken(security.owner, currentTokenSids());
    }
    return info;
}

// Returns an empty string when every check passes. Otherwise it returns a Spanish reason from the
// first check that fails, in this order: existence, link, folder, readable permissions, owner,
// access list.
std::string untrustedFolderReason(const std::string& path)
{
    const std::wstring name = toWide(path);
    const DWORD attributes = ::GetFileAttributesW(name.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return "no existe";
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT)
        return "es un enlace";
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY))
        return "no es una carpeta";
    const Handle h = openEntry(name, READ_CONTROL);
    if (!h)
        return "no se pudo examinar";
    const SecurityOf security(h.get());
    if (!security.descriptor)
        return "no se pudieron leer sus permisos";
    const TokenSids sids = currentTokenSids();
    if (!ownedByToken(security.owner, sids))
        return "pertenece a otra cuenta";
    // A null access list grants everyone every right.
    if (!security.dacl)
        return "otras cuentas pueden escribir en ella";
    // Only allow entries that carry a changing right are judged. Each must name the user, the
    // token's default owner, the folder's owner, SYSTEM or Administrators.
    for (DWORD i = 0; i < security.dacl->AceCount; ++i) {
        void* ace = nullptr;
        if (!::GetAce(security.dacl, i, &ace))
            return "no se pudieron leer sus permisos";
        const auto* header = static_cast<const ACE_HEADER*>(ace);
        // Entries that only pass to children do not govern the folder itself.
        if (header->AceFlags & INHERIT_ONLY_ACE)
            continue;
        // Deny entries only take rights away, so they cannot let another account write.
        if (header->AceType == ACCESS_DENIED_ACE_TYPE)
            continue;
        // Any other entry type, such as object or callback entries, is reported rather than
        // judged.
        if (header->AceType != ACCESS_ALLOWED_ACE_TYPE)
            return "tiene permisos que no se pueden comprobar";
        auto* allowed = static_cast<ACCESS_ALLOWED_ACE*>(ace);
        if ((allowed->Mask & kChangingRights) == 0)
            continue;
        // The SID is stored inline, starting at SidStart.
        const PSID sid = &allowed->SidStart;
        // For example, an entry that grants Users FILE_WRITE_DATA gives "otras cuentas pueden
        // escribir en ella".
        if (!sameSid(sid, sids.user) && !sameSid(sid, sids.owner) && !::EqualSid(sid, security.owner) &&
            !isWellKnown(sid, WinLocalSystemSid) && !isWellKnown(sid, WinBuiltinAdministratorsSid))
            return "otras cuentas pueden escribir en ella";
    }
    return {};
}

bool createTrustedFolder(const std::string& path)
{
    // Without the user's SID no list can name the user, so nothing is created.
    const TokenSids sids = currentTokenSids();
    if (sids.user.empty())
        return false;
    LPWSTR user = nullptr;
    // The SID is converted to text to be placed in the SDDL string, and freed right after.
    if (!::ConvertSidToStringSidW(const_cast<BYTE*>(sids.user.data()), &user))
        return false;
    // P: nothing inherited from the parent; OICI: files and folders created
    // inside get the same three entries.
    const std::wstring sddl =
        L"D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;FA;;;" + std::wstring(user) + L")";
    ::LocalFree(user);
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (!::ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1, &descriptor, nullptr))
        return false;
    // The descriptor is applied only at creation. An existing folder makes CreateDirectoryW fail,
    // so no existing folder is reused.
    SECURITY_ATTRIBUTES attributes{sizeof attributes, descriptor, FALSE};
    const bool created = ::CreateDirectoryW(toWide(path).c_str(), &attributes);
    ::LocalFree(descriptor);
    return created;
}

// Reads a whole file of at most maxBytes only when it is a plain disk file owned by this token.
// Any other case gives nullopt.
std::optional<std::string> readOwnFile(const std::string& path, std::size_t maxBytes)
{
    // Sharing only for reading keeps others from writing while the file is read. READ_CONTROL
    // allows reading the owner from the same handle.
    const Handle h(::CreateFileW(toWide(path).c_str(), GENERIC_READ | READ_CONTROL, FILE_SHARE_READ, nullptr,
                                 OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!h)
        return std::nullopt;
    BY_HANDLE_FILE_INFORMATION info{};
    // Links, folders, and non-disk handles such as pipes or devices are refused.
    if (!::GetFileInformationByHandle(h.get(), &info) ||
        (info.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)) ||
        ::GetFileType(h.get()) != FILE_TYPE_DISK)
        return std::nullopt;
    const std::uint64_t size = (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    // The size is checked before anything is allocated.
    if (size > maxBytes)
        return std::nullopt;
    {
        const SecurityOf security(h.get());
        if (!ownedByToken(security.owner, currentTokenSids()))
            return std::nullopt;
    }
    std::string text(static_cast<std::size_t>(size), '\0');
    DWORD read = 0;
    // An empty file skips the read and gives "". A short read gives nullopt.
    if (size > 0 && (!::ReadFile(h.get(), text.data(), static_cast<DWORD>(size), &read, nullptr) || read != size))
        return std::nullopt;
    return text;
}

// ---- Text in the system's ANSI code page -------------------------------------

std::string utf8ToAnsi(const std::string& utf8) { return fromWide(toWide(utf8), CP_ACP); }
// Both conversions go through UTF-16. CP_ACP is the system's ANSI code page.
std::string ansiToUtf8(const std::string& ansi) { return fromWide(toWide(ansi, CP_ACP)); }

std::string utf8ToConsole(const std::string& utf8)
{
    // GetConsoleOutputCP gives 0 when the process has no console, and the OEM page is used
    // instead.
    UINT codePage = ::GetConsoleOutputCP();
    if (codePage == 0)
        codePage = ::GetOEMCP();
    return fromWide(toWide(utf8), codePage);
}

// ---- Network -----------------------------------------------------------------

namespace {

// Copies the numeric fields as they are. Null strings become empty.
NetResource toNetResource(const NETRESOURCEW& r)
{
    NetResource resource;
    resource.scope = r.dwScope;
    resource.type = r.dwType;
    resource.displayType = r.dwDisplayType;
    resource.usage = r.dwUsage;
    resource.localName = fromWide(r.lpLocalName);
    resource.remoteName = fromWide(r.lpRemoteName);
    resource.comment = fromWide(r.lpComment);
    resource.provider = fromWide(r.lpProvider);
    return resource;
}

} // namespace

// With no container, the enumeration starts at the root of the network. The wide copies stay alive
// in these locals while WNetOpenEnumW reads the start structure.
std::vector<NetResource> enumerateNetwork(const std::optional<NetResource>& container)
{
    std::wstring local, remote, comment, provider;
    NETRESOURCEW start{};
    if (container) {
        local = toWide(container->localName);
        remote = toWide(container->remoteName);
        comment = toWide(container->comment);
        provider = toWide(container->provider);
        start.dwScope = container->scope;
        start.dwType = container->type;
        start.dwDisplayType = container->displayType;
        start.dwUsage = container->usage;
        // Empty text is passed as null.
        start.lpLocalName = local.empty() ? nullptr : local.data();
        start.lpRemoteName = remote.empty() ? nullptr : remote.data();
        start.lpComment = comment.empty() ? nullptr : comment.data();
        start.lpProvider = provider.empty() ? nullptr : provider.data();
    }
    HANDLE enumeration = nullptr;
    std::vector<NetResource> resources;
    // RESOURCE_GLOBALNET, any type and usage 0 list every resource. Failure gives an empty list.
    if (::WNetOpenEnumW(RESOURCE_GLOBALNET, RESOURCETYPE_ANY, 0, container ? &start : nullptr, &enumeration) !=
        NO_ERROR)
        return resources;
    for (;;) {
        // Ask how large the next batch is, then fetch it; any other answer ends the enumeration.
        DWORD count = static_cast<DWORD>(-1);
        DWORD bytes = 0;
        if (::WNetEnumResourceW(enumeration, &count, nullptr, &bytes) != ERROR_MORE_DATA || bytes == 0)
            break;
        // The buffer is counted in structures, plus one to round up, because the entries' strings
        // are stored in the same buffer after the structures.
        std::vector<NETRESOURCEW> batch(bytes / sizeof(NETRESOURCEW) + 1);
        // bytes is reset to the buffer's actual size in bytes.
        bytes = static_cast<DWORD>(batch.size() * sizeof(NETRESOURCEW));
        count = static_cast<DWORD>(-1);
        const DWORD result = ::WNetEnumResourceW(enumeration, &count, batch.data(), &bytes);
        // ERROR_NO_MORE_ITEMS, another error, or an empty batch ends the loop.
        if ((result != NO_ERROR && result != ERROR_MORE_DATA) || count == 0)
            break;
        for (DWORD i = 0; i < count; ++i)
            resources.push_back(toNetResource(batch[i]));
    }
    ::WNetCloseEnum(enumeration);
    return resources;
}

// ---- Console -------------------------------------------------------------------

std::vector<std::string> programArguments(int, char**)
{
    // argc and argv are ignored. The arguments are rebuilt from the UTF-16 command line, so
    // characters outside the ANSI page survive.
    int count = 0;
    LPWSTR* wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    std::vector<std::string> arguments;
    // Index 0, the program itself, is skipped.
    for (int i = 1; wide != nullptr && i < count; ++i)
        arguments.push_back(fromWide(wide[i]));
    ::LocalFree(wide);
    return arguments;
}

namespace {
// 0 means the code page was never changed. It also stops a second call from switching again.
UINT previousOutputCodePage = 0;
// Registered with atexit, so the console regains its page when the program ends.
void restoreOutputCodePage() { ::SetConsoleOutputCP(previousOutputCodePage); }
} // namespace

void useUtf8Console()
{
    const UINT current = ::GetConsoleOutputCP();
    // GetConsoleOutputCP returns 0 when there is no console.
    if (current == 0 || current == CP_UTF8 || previousOutputCodePage != 0)
        return; // no console, or already UTF-8
    previousOutputCodePage = current;
    // The restore is registered only when the switch succeeded. After a failed switch, later calls
    // still return early, because the page is already stored.
    if (::SetConsoleOutputCP(CP_UTF8))
        std::atexit(restoreOutputCodePage);
}

bool isTerminal(StandardStream stream)
{
    // Standard input, output or error.
    const HANDLE h = ::GetStdHandle(stream == StandardStream::Input    ? STD_INPUT_HANDLE
                                    : stream == StandardStream::Output ? STD_OUTPUT_HANDLE
                                                                       : STD_ERROR_HANDLE);
    DWORD mode = 0;
    // FILE_TYPE_CHAR also matches the null device. GetConsoleMode succeeds only for a real
    // console.
    return h != nullptr && h != INVALID_HANDLE_VALUE && ::GetFileType(h) == FILE_TYPE_CHAR &&
           ::GetConsoleMode(h, &mode) != 0;
}

namespace {

// Set by readSecretFromTerminal for RestoreConsoleAndExit, which runs on the console's handler
// thread.
HANDLE gSecretInput = nullptr;
DWORD gSecretMode = 0;
// The exit code used when Ctrl+C or Ctrl+Break cuts the secret prompt short.
int gSecretExitCode = 2;

// On Ctrl+C or Ctrl+Break it puts echo back and ends the process. Other events return FALSE and
// pass to the next handler.
BOOL WINAPI RestoreConsoleAndExit(DWORD event)
{
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT)
        return FALSE;
    ::SetConsoleMode(gSecretInput, gSecretMode);
    ::ExitProcess(static_cast<UINT>(gSecretExitCode));
}

// Guards gConsoleHandler, which can be replaced while handler threads call it.
std::mutex gConsoleHandlerMutex;
std::function<void(ConsoleSignal)> gConsoleHandler;

void CallConsoleHandler(ConsoleSignal signal)
{
    // The handler is copied under the lock and called outside it, so it may call
    // installConsoleSignalHandler itself without a deadlock.
    std::function<void(ConsoleSignal)> handler;
    {
        std::lock_guard<std::mutex> guard(gConsoleHandlerMutex);
        handler = gConsoleHandler;
    }
    if (handler)
        handler(signal);
}

// Runs on a thread Windows creates for the event. TRUE stops the default handling of Ctrl+C. For a
// console close, Windows still ends the process once the handler returns.
BOOL WINAPI OnConsoleEvent(DWORD event)
{
    switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
        CallConsoleHandler(ConsoleSignal::Interrupt);
        return TRUE;
    case CTRL_CLOSE_EVENT:
        CallConsoleHandler(ConsoleSignal::Hangup);
        return TRUE;
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
        CallConsoleHandler(ConsoleSignal::Terminate);
        return TRUE;
    default:
        return FALSE;
    }
}

// SIGTERM maps to Terminate. SIGINT and SIGBREAK map to Interrupt.
void OnRuntimeSignal(int number)
{
    // The C runtime puts the default back before it calls a handler.
    std::signal(number, OnRuntimeSignal);
    CallConsoleHandler(number == SIGTERM ? ConsoleSignal::Terminate : ConsoleSignal::Interrupt);
}

} // namespace

std::optional<std::string> readSecretFromTerminal(const std::string& prompt, int interruptExitCode)
{
    // CONIN$ and CONOUT$ reach the console even when standard input or output is redirected.
    Handle input(::CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                               OPEN_EXISTING, 0, nullptr));
    Handle output(::CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, 0, nullptr));
    // A console without a window (a program started hidden) is one nobody
    // can type into: asking there would wait for ever.
    DWORD mode = 0;
    // nullopt means no prompt was shown.
    if (::GetConsoleWindow() == nullptr || !input || !output || !::GetConsoleMode(input.get(), &mode))
        return std::nullopt;
    // The values are set before the handler is registered, so a Ctrl+C right away restores the
    // right mode.
    gSecretInput = input.get();
    gSecretMode = mode;
    // Handlers added later are called first, so this one runs ahead of OnConsoleEvent.
    gSecretExitCode = interruptExitCode;
    ::SetConsoleCtrlHandler(RestoreConsoleAndExit, TRUE);

    const std::wstring question = toWide(prompt);
    DWORD written = 0;
    ::WriteConsoleW(output.get(), question.data(), static_cast<DWORD>(question.size()), &written, nullptr);
    ::SetConsoleMode(input.get(), (mode | ENABLE_LINE_INPUT | ENABLE_PROCESSED_INPUT) & ~DWORD(ENABLE_ECHO_INPUT));

    std::wstring secret;
    wchar_t buffer[256];
    DWORD read = 0;
    bool ended = false;
    // Reading stops at the first CR or LF, and anything after it is dropped. For example,
    // "abc\r\n" gives "abc". A failed or empty read returns what was gathered so far.
    while (!ended && ::ReadConsoleW(input.get(), buffer, 256, &read, nullptr) && read > 0) {
        for (DWORD i = 0; i < read && !ended; ++i) {
            if (buffer[i] == L'\r' || buffer[i] == L'\n')
                ended = true;
            else
                secret += buffer[i];
        }
    }

    ::SetConsoleMode(input.get(), mode);
    ::SetConsoleCtrlHandler(RestoreConsoleAndExit, FALSE);
    ::WriteConsoleW(output.get(), L"\r\n", 2, &written, nullptr);
    // Cleared once the original mode is back.
    gSecretInput = nullptr;
    // Pressing Enter alone gives an empty string, not nullopt.
    return fromWide(secret);
}

// The handler can be replaced at any time. The hooks themselves are installed only once per
// process.
void installConsoleSignalHandler(std::function<void(ConsoleSignal)> handler)
{
    {
        std::lock_guard<std::mutex> guard(gConsoleHandlerMutex);
        gConsoleHandler = std::move(handler);
    }
    // The static once_flag stops a second call from registering the handlers again.
    static std::once_flag installed;
    std::call_once(installed, [] {
        ::SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
        std::signal(SIGINT, OnRuntimeSignal);
        // SIGBREAK is the runtime's signal for Ctrl+Break.
        std::signal(SIGBREAK, OnRuntimeSignal);
        std::signal(SIGTERM, OnRuntimeSignal);
    });
}

} // namespace qm::platform
