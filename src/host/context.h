// The main context: the one record that lives for the whole process and
// that every step of the start-up and the tick receives. It only aggregates:
// each subsystem keeps its own record in its own folder.
//
// The platform services table comes first and the settings second; the
// rest follows the order in which the tick uses it.
#pragma once

#include <cstdint>

#include "boarding/boarding.h"
#include "companions/kids_source.h"
#include "companions/menu_state.h"
#include "config/settings.h"
#include "config/settings_load.h"
#include "dynamics/building_guard.h"
#include "dynamics/wing.h"
#include "effects/blast.h"
#include "effects/jets.h"
#include "gameaudio/game_audio.h"
#include "sound/audio_watch.h"
#include "harness/test_harness.h"
#include "host/host_wait.h"
#include "host/platform_services.h"
#include "host/tick_state.h"
#include "hud/hud_state.h"
#include "input/control_state.h"
#include "input/frame_input.h"
#include "natives/native_access.h"
#include "natives/native_resolve.h"
#include "sound/audio_shared.h"
#include "sound/sound_cues.h"
#include "sound/sound_frame_input.h"
#include "status/status_object.h"
#include "vehicle/car_session.h"
#include "vehicle/vehicle_context.h"
#include "vehicle/vehicle_update.h"

constexpr uint32_t kBuildDescriptionBytes = 160;

struct MainContext {
    PlatformServices platform;
    Settings settings;
    SettingsLoadState settingsLoad;  // the reader and the API overrides
    FixedText<kBuildDescriptionBytes> buildDescription;  // platform slot 20 points here

    NativeAccess natives;
    NativeResolvers resolvers;  // kept by the ready step for the tables resolved later

    TickState tick;
    MenuState menu;             // this tick's copy, for gating and the status file
    KidsDriveSource kidsSource; // the automatic Kids Drive from the companions, and the API's request
    ControlState controls;      // the gesture trackers behind the frame's controls
    FrameInput frameInput;      // the frame's input samples
    CarSession session;         // the records of the current car
    VehicleFrame vehicle;       // this frame's records of the vehicle update
    InputPromptCache inputPrompt;  // whether the player uses a pad, across sessions
    LeftCarWatch leftCar;       // the boot door of the car just left, kept shut for a while
    BuildingProximityGuard buildingGuard;  // the building proximity guard: its sample and query counts
    HudState hud;
    EffectChecks effectChecks;  // the one-shot names as the last settings load found them
    BlastState blast;           // lives for the process; reset at each session's start and end
    AudioShared audio;          // the sound engine's record, shared with the audio thread
    AudioThreadWatch audioWatch;  // the tick's watch of the audio thread's beat
    SoundCues soundCues;        // the sound cues' state, for the process
    SoundFillMemory soundFill;  // the cue input's memory: last armed flag, session start, game volume
    GameAudioAlias gameAudio;   // the game audio alias, started by the ready step
    BoardingState boarding;     // the boarding adapter and its validation request
    TestHarness harness;        // the force calibration, the M1 self-test, the replay driver
    HostWaitNotice hostWait;    // what the player was told about a missing host module

    EventText lastEvent;  // the most recent event text
    EventText lastError;  // the most recent error text

    // Scratch of the status file, kept here so that no tick allocates.
    StatusSnapshot statusSnapshot;
    char statusBuffer[kStatusBufferBytes];
};

// The context of this process.
MainContext& processContext();

// For in-process tests: brings the context, the pad probe and the start-up
// state word back to their state before the first start-up, so that the
// plug-in restarts cleanly in a fresh world. The platform filler, the host
// binding and the input sampler's device stay. Not for a process whose
// input poller runs.
void resetProcessContext();

// The records the car session and the frame update work on, for this tick.
VehicleContext vehicleContextOf(MainContext& context);

// The platform word of the ready line and the status file: Switch when
// [Platform] Force is 2, or when it is 0 and the start-up found the Switch
// platform; otherwise Helm.
bool isSwitchPlatform(const MainContext& context);

// Writes one log line through the platform's log slot, when it is filled.
void logText(const MainContext& context, const char* text);

// The ready step has run and the group's natives are all resolved: what a
// feature tests before calling its natives.
bool nativeGroupReady(const MainContext& context, FeatureGroup group);

// Natives resolved and group "messages" available: what showMessage's
// caller passes as messagesAllowed.
bool messagesAllowed(const MainContext& context);
