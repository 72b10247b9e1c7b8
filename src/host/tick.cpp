#include "host/tick.h"

#include "host/platform_services.h"

namespace {

std::atomic<int32_t> gStartupState{kStartupNotStarted};
std::atomic<PlatformServicesFiller> gServicesFiller{nullptr};

}  // namespace

std::atomic<int32_t>& processStartupState() { return gStartupState; }

void setPlatformServicesFiller(PlatformServicesFiller filler) { gServicesFiller.store(filler); }

void fillPlatformServices(PlatformServices* services) {
    if (!services) return;
    *services = PlatformServices{};
    const PlatformServicesFiller filler = gServicesFiller.load();
    if (filler) filler(services);
}

// The start-up and the tick are not built yet: the module binds, registers its
// thread and receives ticks, but does nothing in them.
void runOneTimeStartup() {}

void runScriptTick() {}
