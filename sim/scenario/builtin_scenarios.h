// The scenarios that come with the simulated game: each a world set-up, the
// settings a run writes when it is given none, the keys it needs whatever a
// given settings file says, and its timeline with checks. `skyvette sim NAME`
// runs them in-process, `gamehost.exe ... world:NAME run` inside the test
// ScriptHook.dll under Wine; both drive the plug-in through the pad, since
// keys cannot be injected into a Wine process without a display.
#pragma once

#include <cstdint>

#include "sim/scenario/scenario.h"
#include "sim/scenario/track.h"

namespace sim {

// One settings key with the value a scenario needs.
struct RequiredSetting {
    const char* section;
    const char* key;
    const char* value;
    const char* why;  // said when a given settings file lacks the key or sets it otherwise
};

struct BuiltinScenario {
    const char* name;
    const char* summary;   // one line for the list of scenarios
    const char* settings;  // the whole Skyvette.ini of a run that is given none
    const RequiredSetting* required;
    uint32_t requiredCount;
    void (*setUp)(World& world);  // the ground, the cars, the player, the devices (after resetWorld)
    Scenario scenario;
    // Moments [s] whose screen a run pictures (skyvette sim writes one SVG each).
    const float* screenTimes = nullptr;
    uint32_t screenTimeCount = 0;
    // What the screen shows at each of those moments (as many texts), for the
    // pictures' captions; null: the moments are not named.
    const char* const* screenNames = nullptr;
};

uint32_t builtinScenarioCount();
const BuiltinScenario& builtinScenario(uint32_t index);
// Null when no scenario has that name.
const BuiltinScenario* findBuiltinScenario(const char* name);

// Resets the world and sets it up for the scenario.
void setUpScenarioWorld(World& world, const BuiltinScenario& scenario);

// The plug-in's flight modes by index (GROUND, HOP, FLIGHT, LANDING,
// FREEFALL, CATCH), for the track's files.
ModeNames pluginModeNames();

}  // namespace sim
