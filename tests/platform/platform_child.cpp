// A small program of our own that the platform tests start as a child, built
// for each system, so that the same tests hold on Windows and POSIX. It runs
// its arguments as a list of actions, in order:
//   args A B ...    prints every remaining argument as "[A]" on its own line
//   program-args A B ...  the same, as platform::programArguments gives them
//   out TEXT        prints TEXT on standard output
//   err TEXT        prints TEXT on standard error
//   env NAME        prints "NAME=value", or "NAME unset"
//   env-count NAME  prints how many variables are named NAME, regardless of case
//   stdin           reads standard input to its end, prints "stdin N bytes"
//   cwd             prints the current folder
//   cwd-to FILE     writes the current folder into FILE
//   sleep MS        sleeps
//   cat FILE        prints the file's content, or "(missing)"
//   await FILE      waits until FILE exists (exit code 97 after a minute)
//   lock NAME       takes the named lock and keeps it until the program ends
//   filelock FILE TEXT  takes the file lock on FILE writing TEXT (exit 97 when refused)
//   lock-beside NAME FILE  takes the lock NAME kept in the file FILE likewise
//   exit N          ends with exit code N
//   terminal        prints "input X output Y error Z", 1 for each standard stream that is a terminal
//   processors      prints "processors N", the processors it may run on
//   secret          asks for a secret on the terminal (POSIX: in a session of its own, so with
//                   none), prints "secret none" or "secret [TEXT]"
//   signals         installs the console signal handler, raises an interrupt and a stop
//                   request at itself and prints each one the handler receives (exit 96
//                   when one does not arrive within a minute)
#include "Platform.h"

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#ifdef _WIN32
#include <cwchar>
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#else
#include <strings.h>
#include <unistd.h>
extern char** environ;
#endif

namespace {

#ifdef _WIN32
std::string fromWide(const std::wstring& wide)
{
    if (wide.empty())
        return {};
    const int size = ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0,
                                           nullptr, nullptr);
    std::string text(static_cast<std::size_t>(size), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), text.data(), size, nullptr, nullptr);
    return text;
}

std::wstring wide(const std::string& text)
{
    const int size = ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring result(static_cast<std::size_t>(size), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), result.data(), size);
    return result;
}

std::string environmentValue(const std::string& name, bool& found)
{
    const std::wstring key = wide(name);
    const DWORD size = ::GetEnvironmentVariableW(key.c_str(), nullptr, 0);
    found = size != 0;
    if (!found)
        return {};
    std::wstring value(size, L'\0');
    value.resize(::GetEnvironmentVariableW(key.c_str(), value.data(), size));
    return fromWide(value);
}

int environmentCount(const std::string& name)
{
    const std::wstring key = wide(name);
    int count = 0;
    wchar_t* block = ::GetEnvironmentStringsW();
    for (const wchar_t* e = block; *e; e += std::wcslen(e) + 1) {
        const wchar_t* eq = std::wcschr(e + 1, L'=');
        const int length = eq ? static_cast<int>(eq - e) : static_cast<int>(std::wcslen(e));
        if (::CompareStringOrdinal(e, length, key.c_str(), static_cast<int>(key.size()), TRUE) == CSTR_EQUAL)
            ++count;
    }
    ::FreeEnvironmentStringsW(block);
    return count;
}
#else
std::string environmentValue(const std::string& name, bool& found)
{
    const char* value = std::getenv(name.c_str());
    found = value != nullptr;
    return found ? value : "";
}

int environmentCount(const std::string& name)
{
    int count = 0;
    for (char** e = environ; *e; ++e) {
        const std::string entry(*e);
        const std::string key = entry.substr(0, entry.find('='));
        count += key.size() == name.size() && ::strncasecmp(key.c_str(), name.c_str(), key.size()) == 0;
    }
    return count;
}
#endif

void print(std::FILE* stream, const std::string& line)
{
    std::fputs((line + "\n").c_str(), stream);
    std::fflush(stream);
}

std::string utf8(const std::filesystem::path& path)
{
    const auto text = path.u8string();
    return std::string(text.begin(), text.end());
}

// Each console request the handler receives, printed as it arrives.
int raiseConsoleSignals()
{
    static std::atomic<int> received{0};
    qm::platform::installConsoleSignalHandler([](qm::platform::ConsoleSignal signal) {
        print(stdout, signal == qm::platform::ConsoleSignal::Interrupt ? "Interrupt"
                      : signal == qm::platform::ConsoleSignal::Hangup  ? "Hangup"
                                                                       : "Terminate");
        ++received;
    });
    for (const int number : {SIGINT, SIGTERM}) {
        const int before = received.load();
#ifdef _WIN32
        std::raise(number);
#else
        ::kill(::getpid(), number); // to the process, which the watcher thread takes
#endif
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        while (received.load() == before) {
            if (std::chrono::steady_clock::now() >= deadline)
                return 96;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    return 0;
}

// main's own arguments, for programArguments (Windows reads its command line itself).
int gArgc = 0;
char** gArgv = nullptr;

int run(const std::vector<std::string>& args)
{
    std::vector<std::unique_ptr<qm::platform::NamedLock>> locks;
    std::vector<std::unique_ptr<qm::platform::FileLock>> fileLocks;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& action = args[i];
        const bool hasValue = i + 1 < args.size();
        if (action == "args") {
            for (++i; i < args.size(); ++i)
                print(stdout, "[" + args[i] + "]");
        } else if (action == "program-args") {
            const std::vector<std::string> given = qm::platform::programArguments(gArgc, gArgv);
            for (std::size_t k = i + 1; k < given.size(); ++k)
                print(stdout, "[" + given[k] + "]");
            i = args.size();
        } else if (action == "stdin") {
            std::size_t bytes = 0;
            char buffer[256];
            while (const std::size_t n = std::fread(buffer, 1, sizeof buffer, stdin))
                bytes += n;
            print(stdout, "stdin " + std::to_string(bytes) + " bytes");
        } else if (action == "cwd") {
            print(stdout, utf8(std::filesystem::current_path()));
        } else if (action == "terminal") {
            using qm::platform::StandardStream;
            print(stdout, "input " + std::to_string(qm::platform::isTerminal(StandardStream::Input)) + " output " +
                              std::to_string(qm::platform::isTerminal(StandardStream::Output)) + " error " +
                              std::to_string(qm::platform::isTerminal(StandardStream::Error)));
        } else if (action == "processors") {
            print(stdout, "processors " + std::to_string(qm::platform::usableProcessorCount()));
        } else if (action == "secret") {
#ifndef _WIN32
            ::setsid();
#endif
            const auto secret = qm::platform::readSecretFromTerminal("Clave: ", 2);
            print(stdout, secret ? "secret [" + *secret + "]" : std::string("secret none"));
        } else if (action == "signals") {
            if (const int code = raiseConsoleSignals())
                return code;
        } else if (!hasValue) {
            print(stderr, "platform_child: " + action + " needs a value");
            return 99;
        } else if (action == "out") {
            print(stdout, args[++i]);
        } else if (action == "err") {
            print(stderr, args[++i]);
        } else if (action == "env") {
            const std::string& name = args[++i];
            bool found = false;
            const std::string value = environmentValue(name, found);
            print(stdout, found ? name + "=" + value : name + " unset");
        } else if (action == "env-count") {
            const std::string& name = args[++i];
            print(stdout, name + " " + std::to_string(environmentCount(name)));
        } else if (action == "cwd-to") {
            const std::string& file = args[++i];
            std::ofstream(std::filesystem::path(std::u8string(file.begin(), file.end())), std::ios::binary)
                << utf8(std::filesystem::current_path());
        } else if (action == "sleep") {
            std::this_thread::sleep_for(std::chrono::milliseconds(std::stoi(args[++i])));
        } else if (action == "cat") {
            // The file's content as it is now; "(missing)" when there is none.
            std::ifstream in(std::filesystem::path(std::u8string(args[i + 1].begin(), args[i + 1].end())),
                             std::ios::binary);
            ++i;
            std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            print(stdout, in.is_open() ? text : std::string("(missing)"));
        } else if (action == "await") {
            // Goes on once the file exists; gives up with 97 after a minute.
            const std::filesystem::path file(std::u8string(args[i + 1].begin(), args[i + 1].end()));
            ++i;
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
            while (!std::filesystem::exists(file)) {
                if (std::chrono::steady_clock::now() >= deadline)
                    return 97;
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        } else if (action == "lock") {
            locks.push_back(std::make_unique<qm::platform::NamedLock>(args[++i]));
            if (!locks.back()->lock())
                return 98;
        } else if (action == "filelock") {
            fileLocks.push_back(std::make_unique<qm::platform::FileLock>(args[i + 1]));
            if (!fileLocks.back()->tryLock(args[i + 2]))
                return 97;
            i += 2;
        } else if (action == "lock-beside" && i + 2 < args.size()) {
            const std::string& name = args[++i];
            const std::string& file = args[++i];
            locks.push_back(std::make_unique<qm::platform::NamedLock>(name, file));
            if (!locks.back()->lock())
                return 98;
        } else if (action == "exit") {
            // Leaves without releasing any lock, as a program that crashes would.
            std::fflush(nullptr);
            std::_Exit(std::stoi(args[++i]));
        } else {
            print(stderr, "platform_child: unknown action " + action);
            return 99;
        }
    }
    return 0;
}

} // namespace

#ifdef _WIN32
int wmain(int argc, wchar_t** argv)
{
    // Byte for byte as on POSIX: no "\r" before every "\n".
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
    _setmode(_fileno(stdin), _O_BINARY);
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i)
        args.push_back(fromWide(argv[i]));
    return run(args);
}
#else
int main(int argc, char** argv)
{
    gArgc = argc;
    gArgv = argv;
    return run(std::vector<std::string>(argv + 1, argv + argc));
}
#endif
