// The parts of the platform layer that are the same on every system.
#include "Platform.h"

#include <filesystem>
#include <system_error>

namespace qm::platform {

int runHidden(const ProcessSpec& spec, const std::function<void()>& tick, std::chrono::milliseconds interval)
{
    Process p;
    if (!p.start(spec))
        return p.exitCode();
    return p.wait(tick, interval);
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
