// The player's devices of the simulated world as the plug-in's input device
// (keys, the focus, an XInput module whose XInputGetState reads the world's
// pads), and a menu companion that reports the game's pause menu, for
// in-process runs of the plug-in in the world (sim_plugin.h). Nothing here
// allocates, so the allocation check can use it too.
//
//   sim_plugin::startPlugin(world, files);
//   setPlatformServicesFiller(sim_devices::fillServicesWithDevices);
#pragma once

#include <cstdint>
#include <cstring>

#include "companions/menu_state.h"
#include "input/input_device.h"
#include "input/input_services.h"
#include "input/pad_state.h"
#include "support/sim_plugin.h"

namespace sim_devices {

constexpr const char kPadModule[] = "xinput1_3.dll";
constexpr const char kMenuReason[] = "world-pause-menu";

inline uint32_t nowMs() { return sim_plugin::nowMs(); }
inline int32_t keyDown(int32_t virtualKey) {
    return sim::isKeyDown(sim_plugin::gWorld->devices, static_cast<uint32_t>(virtualKey)) ? 1 : 0;
}
inline int32_t gameWindowFocused() { return sim_plugin::gWorld->devices.foreground == sim::Foreground::Game ? 1 : 0; }

inline uint32_t SKYVETTE_PAD_CALL readWorldPad(uint32_t userIndex, PadState* state) {
    sim::PadState pad;
    const uint32_t result = sim::readPad(sim_plugin::gWorld->devices, userIndex, &pad);
    if (result != 0 || state == nullptr) return result;
    state->packetNumber = pad.packet;
    state->buttons = pad.buttons;
    state->leftTrigger = pad.leftTrigger;
    state->rightTrigger = pad.rightTrigger;
    state->thumbLX = pad.leftX;
    state->thumbLY = pad.leftY;
    state->thumbRX = pad.rightX;
    state->thumbRY = pad.rightY;
    return 0;
}

inline int gPadModuleToken = 0;
inline void* padModule(const char* fileName) {
    return std::strcmp(fileName, kPadModule) == 0 ? static_cast<void*>(&gPadModuleToken) : nullptr;
}
inline void* padExport(void* module, const char* exportName) {
    if (module != &gPadModuleToken || std::strcmp(exportName, "XInputGetState") != 0) return nullptr;
    return reinterpret_cast<void*>(&readWorldPad);
}

// No poller thread: every frame's controls come from the frame's own sample.
inline const InputDevice kWorldDevice = {nowMs, keyDown, gameWindowFocused, padModule, padModule,
                                         padExport, nullptr, nullptr, nullptr};

// A companion's own menu open while the game runs on (a phone, a mod menu).
inline bool gCompanionMenuOpen = false;

// A host companion that answers the menu query: open with the world's pause
// menu or its own.
inline MenuState* queryWorldMenu(MenuState* out) {
    *out = MenuState{};
    const bool open = sim_plugin::gWorld->frame.pauseMenu || gCompanionMenuOpen;
    out->state = open ? kMenuOpen : kMenuClosed;
    out->sources = kCompanionHost;
    out->capabilities = kCompanionHost;
    out->hostRaw = open ? 1 : 0;
    out->expectedMask = kCompanionHost;
    out->knownOpen = open ? 1 : 0;
    out->reason = kMenuReason;
    return out;
}

// The process's input sampler reads the world's devices. The sampler keeps
// the first device it was given, so an earlier test's device is replaced
// here; no poller thread runs in these tests.
inline void bindWorldDevices() {
    InputSampler& sampler = processInputSampler();
    sampler.device = &kWorldDevice;
    resetPadProbe(sampler);
}

inline void fillServicesWithDevices(PlatformServices* services) {
    sim_plugin::fillServices(services);
    fillInputServices(services, &kWorldDevice);
    services->queryMenuState = queryWorldMenu;
}

}  // namespace sim_devices
