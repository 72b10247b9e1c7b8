// The first run without a host module: with [Rules] RequireHostMenuState on
// (the default) and no companion module answering whether the game's menu is
// open, every tick is menu-gated and the car does nothing. The plug-in says so
// once in the log (and in the status file's "lastError"), and once per car
// session on screen after the player has sat in the car for a few seconds.
// Never while a menu is known to be open: then the gate is right.
#pragma once

#include <cstdint>

struct MainContext;
struct MenuState;
struct Settings;

// The words the log, the screen, the status file and both READMEs share.
inline constexpr const char kHostWaitText[] =
    "Skyvette waits: no host module answers. Set [Rules] RequireHostMenuState = off in Skyvette.ini";
constexpr float kHostWaitMessageAfterS = 3.0f;  // [s] of running ticks in the driver's seat before the message
constexpr int32_t kHostWaitMessageMs = 10000;   // [ms] the message stays: long enough to read it

struct HostWaitNotice {
    bool logged = false;       // the log line was written (once per process)
    uint32_t car = 0;          // the car session the seat time belongs to (0 none)
    float seatedS = 0.0f;      // [s] of running, held ticks the player drove that car
    bool shown = false;        // the message was shown in this car session
};

// The tick is gated only because the rule asks for a host module and none
// answers: no companion loaded, none with the menu export, or no menu query
// at all. A known-open menu, a companion's "unknown" answer and the other
// reasons are not this case.
bool heldOnlyByHostRule(const MenuState& menu, const Settings& settings);

// Once per running tick, after the vehicle update.
void hostWaitStep(MainContext& context);
