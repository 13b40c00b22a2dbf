/*
 * Implements the helpers that the platform tests share: UTF-8 conversions of paths, reading a file
 * whole, finding the platform_child program beside the running test binary, building ProcessSpec
 * values, setting this process's environment, and two scoped fixtures. TempDir gives each test a
 * uniquely named folder that is removed with it, and StandardInputWithData swaps standard input
 * for a filled pipe until it is destroyed. Windows and POSIX branches give the same behaviour.
 */
#include "PlatformTestSupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

#ifdef _WIN32
#include <windows.h>
#else
#include <cstdlib>
#include <unistd.h>
#endif

namespace platformtest {

// u8string yields char8_t units; copying them into std::string keeps the UTF-8 bytes unchanged.
std::string utf8(const fs::path& path)
{
    const auto text = path.u8string();
    return std::string(text.begin(), text.end());
}

fs::path pathFromUtf8(const std::string& text) { return fs::path(std::u8string(text.begin(), text.end())); }

// Binary mode avoids newline translation on Windows; a file that cannot be opened yields an empty
// string, which awaitContent treats as not yet written.
std::string readAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    return content.str();
}

fs::path childProgram()
{
#ifdef _WIN32
    // A buffer of 32768 wide characters, then shrunk to the length the call reports.
    std::wstring self(32768, L'\0');
    self.resize(::GetModuleFileNameW(nullptr, self.data(), static_cast<DWORD>(self.size())));
    const fs::path folder = fs::path(self).parent_path();
#else
    const fs::path folder = fs::read_symlink("/proc/self/exe").parent_path();
#endif
    const fs::path child = folder / QM_PLATFORM_CHILD_NAME;
    // Thrown here so a test fails with the path instead of a start failure it might expect.
    if (!fs::exists(child))
        throw std::runtime_error("helper program missing: " + utf8(child));
    return child;
}

qm::platform::ProcessSpec command(const std::string& program, std::vector<std::string> args,
                                  const std::string& outputFile)
{
    qm::platform::ProcessSpec spec;
    spec.program = program;
    spec.args = std::move(args);
    spec.outputFile = outputFile;
    return spec;
}

void setEnvironment(const std::string& name, const std::string& value)
{
#ifdef _WIN32
    ::SetEnvironmentVariableW(pathFromUtf8(name).wstring().c_str(), pathFromUtf8(value).wstring().c_str());
#else
    ::setenv(name.c_str(), value.c_str(), 1);
#endif
}

// The current test's name plus two random numbers keeps parallel runs and different tests apart;
// it must be called while a test is running.
std::string uniqueName(const std::string& prefix)
{
    std::random_device random;
    return prefix + "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name() + "-" +
           std::to_string(random()) + std::to_string(random());
}

TempDir::TempDir() : path(fs::temp_directory_path() / pathFromUtf8(uniqueName("qm plataforma \xC3\xB1")))
{
    fs::create_directories(path);
}

TempDir::~TempDir()
{
    // Errors are ignored so the destructor never throws.
    std::error_code ignored;
    fs::remove_all(path, ignored);
}

// The bytes are written and the write end closed before standard input is replaced, so a reader
// gets them and then end of file instead of blocking.
StandardInputWithData::StandardInputWithData()
{
    const std::string data = "answer that must never reach a child\n";
#ifdef _WIN32
    SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE readEnd = nullptr, writeEnd = nullptr;
    if (!::CreatePipe(&readEnd, &writeEnd, &inheritable, 0))
        throw std::runtime_error("CreatePipe failed");
    DWORD written = 0;
    ::WriteFile(writeEnd, data.data(), static_cast<DWORD>(data.size()), &written, nullptr);
    ::CloseHandle(writeEnd);
    saved_ = ::GetStdHandle(STD_INPUT_HANDLE);
    pipe_ = readEnd;
    ::SetStdHandle(STD_INPUT_HANDLE, readEnd);
#else
    int fds[2];
    if (::pipe(fds) != 0)
        throw std::runtime_error("pipe failed");
    if (::write(fds[1], data.data(), data.size()) != static_cast<ssize_t>(data.size()))
        throw std::runtime_error("write to pipe failed");
    ::close(fds[1]);
    // A copy of descriptor 0 is kept before dup2 replaces it, so the destructor can put the
    // original back.
    savedFd_ = ::dup(0);
    ::dup2(fds[0], 0);
    ::close(fds[0]);
#endif
}

StandardInputWithData::~StandardInputWithData()
{
#ifdef _WIN32
    ::SetStdHandle(STD_INPUT_HANDLE, saved_);
    ::CloseHandle(pipe_);
#else
    ::dup2(savedFd_, 0);
    ::close(savedFd_);
#endif
}

} // namespace platformtest
