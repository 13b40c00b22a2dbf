// The parts of the platform layer that are the same on every system.
#include "Platform.h"

#include <filesystem>
#include <mutex>
#include <system_error>

namespace qm::platform {

int runHidden(const ProcessSpec& spec, const std::function<void()>& tick, std::chrono::milliseconds interval)
{
    Process p;
    if (!p.start(spec))
        return p.exitCode();
    return p.wait(tick, interval);
}

std::uint32_t abnormalEnd(std::uint32_t exitCode)
{
#ifdef _WIN32
    return exitCode >= 0xC0000000u ? exitCode : 0;
#else
    return exitCode > 128 && exitCode <= 128 + 64 ? exitCode - 128 : 0;
#endif
}

// The system's own flush, in PlatformPosix.cpp or PlatformWindows.cpp.
bool flushToDiskOnThisSystem(const std::string& path);

namespace {

std::mutex& flushObserverMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::function<void(const std::string&)>& flushObserver()
{
    static std::function<void(const std::string&)> observer;
    return observer;
}

} // namespace

bool flushToDisk(const std::string& path)
{
    if (!flushToDiskOnThisSystem(path))
        return false;
    const std::lock_guard<std::mutex> lock(flushObserverMutex());
    if (flushObserver())
        flushObserver()(path);
    return true;
}

void setFlushObserver(std::function<void(const std::string& path)> observer)
{
    const std::lock_guard<std::mutex> lock(flushObserverMutex());
    flushObserver() = std::move(observer);
}

bool removeTree(const std::string& path)
{
    // remove_all removes a link itself and never descends through one.
    const std::filesystem::path p(std::u8string(path.begin(), path.end()));
    std::error_code error;
    std::filesystem::remove_all(p, error);
    return !error && !std::filesystem::exists(std::filesystem::symlink_status(p, error));
}

} // namespace qm::platform
