#pragma once
// Helpers shared by the platform tests on every system. Paths travel as
// UTF-8 std::string, as the platform layer takes them.
#include "Platform.h"

#include <filesystem>
#include <string>
#include <vector>

namespace platformtest {

namespace fs = std::filesystem;

std::string utf8(const fs::path& path);
fs::path pathFromUtf8(const std::string& text);
std::string readAll(const fs::path& path);

// The helper program platform_child, built beside the test executable.
fs::path childProgram();

qm::platform::ProcessSpec command(const std::string& program, std::vector<std::string> args,
                                  const std::string& outputFile = {});

// Sets a variable of this test process's environment (children inherit it).
void setEnvironment(const std::string& name, const std::string& value);

// A folder of its own for one test, with a blank and a non-ASCII letter in
// its name; removed afterwards.
struct TempDir {
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    fs::path path;
};

// While it lives, this process's standard input is a pipe holding some
// bytes, so a child that inherited it instead of the null device would read them.
class StandardInputWithData {
public:
    StandardInputWithData();
    ~StandardInputWithData();
    StandardInputWithData(const StandardInputWithData&) = delete;
    StandardInputWithData& operator=(const StandardInputWithData&) = delete;

private:
    void* saved_ = nullptr; // Windows: the previous handle
    int savedFd_ = -1;      // POSIX: a copy of the previous descriptor
    void* pipe_ = nullptr;
};

// A name no other test run on this machine uses at the same time.
std::string uniqueName(const std::string& prefix);

} // namespace platformtest
