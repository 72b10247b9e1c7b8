// A companion module of the simulated world for in-process runs of the
// plug-in (sim/host/plugin_host.h): a host companion that answers the menu
// query, open with the world's pause menu or its own. Nothing here
// allocates, so the allocation check can use it too.
//
//   sim::PluginHostOptions options;
//   options.moreServices = sim_devices::addMenuCompanion;
//   sim::startPlugin(world, folder.c_str(), options);
#pragma once

#include "companions/menu_state.h"
#include "host/platform_services.h"
#include "sim/world.h"

namespace sim_devices {

constexpr const char kMenuReason[] = "world-pause-menu";

// A companion's own menu open while the game runs on (a phone, a mod menu).
inline bool gCompanionMenuOpen = false;

inline MenuState* queryWorldMenu(MenuState* out) {
    *out = MenuState{};
    const sim::World* world = sim::currentWorld();
    const bool open = (world && world->frame.pauseMenu) || gCompanionMenuOpen;
    out->state = open ? kMenuOpen : kMenuClosed;
    out->sources = kCompanionHost;
    out->capabilities = kCompanionHost;
    out->hostRaw = open ? 1 : 0;
    out->expectedMask = kCompanionHost;
    out->knownOpen = open ? 1 : 0;
    out->reason = kMenuReason;
    return out;
}

inline void addMenuCompanion(PlatformServices* services) { services->queryMenuState = queryWorldMenu; }

}  // namespace sim_devices
