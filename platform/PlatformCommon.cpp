// The parts of the platform layer that are the same on every system.
#include "Platform.h"

namespace qm::platform {

int runHidden(const ProcessSpec& spec, const std::function<void()>& tick, std::chrono::milliseconds interval)
{
    Process p;
    if (!p.start(spec))
        return p.exitCode();
    return p.wait(tick, interval);
}

} // namespace qm::platform
