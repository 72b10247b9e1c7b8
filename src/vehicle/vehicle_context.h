// What the car session and the frame update work on: references to the
// records of the process that they read and write, built by the host from
// its main context once per tick (vehicleContextOf, host/context.h). Only
// src/host/ knows the main context; the vehicle code sees this record.
#pragma once

#include <cstdint>

#include "base/text.h"
#include "natives/feature_group.h"

struct AudioShared;
struct BlastState;
struct BuildingProximityGuard;
struct CarSession;
struct EffectChecks;
struct ControlState;
struct FrameInput;
struct HudState;
struct InputPromptCache;
struct LeftCarWatch;
struct NativeAccess;
struct PlatformServices;
struct Settings;
struct SoundCues;
struct SoundFillMemory;
struct TestHarness;
struct VehicleFrame;

// The tick's gates of this tick (set by the tick, read and partly written by
// the frame update).
struct PauseState {
    bool paused = false;       // pause menu or faded-out screen this tick
    bool timeStopped = false;  // frame time below 0.0001 s this tick
    bool menuGated = false;    // a companion reports the menu open (or not closed when required)
    uint32_t stoppedTicks = 0;  // consecutive paused or time-stopped ticks
    bool controlLost = false;   // player absent or without control (read by the controls)
    bool neutralRelease = false;  // the controls wait for every input to be let go
    bool overlaysSuppressed = false;  // the panel and hints stay off this tick
    bool menuLatch = false;     // the vehicle update's memory of the last tick's menu gating
};

// The player as the tick found him this tick.
struct PlayerRecord {
    uint32_t playerIndex = 0;  // the Player of CONVERT_INT_TO_PLAYERINDEX
    uint32_t character = 0;    // ped handle; 0 = none
    uint32_t car = 0;          // the supported car the player sits in; 0 = none
    bool driver = false;       // the player drives that car (GET_DRIVER_OF_CAR)
};

// The tick's records as the vehicle code sees them.
struct VehicleTickView {
    bool ready = false;          // the ready step has run
    PauseState& pause;
    const PlayerRecord& player;
    bool kidsDrive = false;      // Kids Drive is active (companion polling)
    bool missionFlag = false;    // GET_MISSION_FLAG this tick
    bool missionEnded = false;   // the mission flag was set last tick and is clear now
    bool carSoundMissing = false;  // the game audio alias found no engine sound of the car's own (drive layers)
};

struct VehicleContext {
    PlatformServices& platform;
    const Settings& settings;
    NativeAccess& natives;
    VehicleTickView tick;
    ControlState& controls;      // the gesture trackers behind the frame's controls
    FrameInput& frameInput;      // the frame's input samples
    CarSession& session;         // the records of the current car
    VehicleFrame& vehicle;       // this frame's records
    InputPromptCache& inputPrompt;  // whether the player uses a pad, across sessions
    LeftCarWatch& leftCar;       // the boot door of the car just left
    BuildingProximityGuard& buildingGuard;  // the building proximity guard, across sessions
    HudState& hud;
    EffectChecks& effectChecks;  // the one-shot effect names as the last settings load found them
    BlastState& blast;           // the blast's record, kept for the process
    AudioShared& audio;          // the sound engine's record (commands to the mixer)
    SoundCues& soundCues;        // the sound cues' state, for the process
    SoundFillMemory& soundFill;  // the cue input's memory across frames
    EventText& lastEvent;        // the most recent event text
    EventText& lastError;        // the most recent error text
    TestHarness& harness;        // the force calibration, the M1 self-test, the replay driver
};

// The platform word of the prompts: Switch when [Platform] Force is 2, or
// when it is 0 and the start-up found the Switch platform.
bool isSwitchPlatform(const VehicleContext& context);

// Writes one log line through the platform's log slot, when it is filled.
void logText(const VehicleContext& context, const char* text);

// The line only with [Debug] Log on.
void logDiagnostic(const VehicleContext& context, const char* text);

// The ready step has run and the group's natives are all resolved.
bool nativeGroupReady(const VehicleContext& context, FeatureGroup group);

// Shows a message through the HUD with the messages permission (natives
// ready, group "messages").
void show(VehicleContext& context, const char* text);
