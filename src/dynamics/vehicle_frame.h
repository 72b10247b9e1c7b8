// The two records every vehicle step of a frame works on.
//
// VehicleFrameView is what a step reads: the frame's car sample, the
// controls after every gate, the settings, the time, the session's flags and
// the flight state as it stands when the step runs. The frame update builds
// it once, after its gates (steps 1 to 17), and hands it to every step as
// const.
//
// VehicleFrameOutcome is what a step writes: velocity changes into the
// frame's ForceAccumulator, the flags by which an earlier step holds or skips
// a later one, the flight events, and the requests that only the frame
// update's glue turns into native calls (messages to show, lines to log).
// The frame update clears it at the start of every frame.
//
// A vehicle step has the shape
//
//     void fooStep(FooState& state, const VehicleFrameView& view, VehicleFrameOutcome& outcome);
//
// calls no natives and is tested without a game by building a view and an
// outcome around a CarKinematics, a FrameControls and a Settings.
//
// This header sits in dynamics/ because dynamics owns the car sample and the
// accumulator; effects/, sound/, water/, hud/, harness/ and vehicle/ may all
// include it (they are above dynamics), dynamics/ includes none of them.
#pragma once

#include <cstdint>

#include "base/text.h"
#include "dynamics/flight_state.h"
#include "dynamics/force_accumulator.h"
#include "dynamics/ground_tricks.h"

struct CarKinematics;
struct FrameControls;
struct GasTank;
struct PlatformServices;
struct Settings;

struct VehicleFrameView {
    const CarKinematics& car;      // this frame's sample (empty and invalid when the natives are not ready)
    const FrameControls& controls; // the frame's controls after every gate, the permission and the exit rule
    const Settings& settings;
    const FlightState& flight;     // the flight controller's state, current when the step runs
    const GasTank& gas;            // the session's tank, current when the step runs
    float dt = 0.0f;               // [s] the clamped frame time
    uint32_t nowMs = 0;            // [ms] the tick's nowMs
    uint32_t carHandle = 0;        // the session's car, for log lines and the glue's native calls
    bool driving = false;          // the player is the car's driver this frame
    bool armed = false;            // the car's systems are on
    bool permitted = false;        // arming is permitted (missions, Kids Drive)
    bool forcesActive = false;     // natives ready, groups core, frame and force, a valid sample
    bool controlsTaken = false;    // the frame input ran for the driver: the held levels are his
    bool exitInProgress = false;   // the exit rule stops the car's requests
    bool kidsDrive = false;        // Kids Drive is active
    bool hudSuppressed = false;    // gated or waiting for neutral: the screen stays clear
    bool switchPlatform = false;   // the platform word is Switch
    bool usesPad = false;          // the input-prompt cache: the player uses a pad
    bool dashing = false;          // a dash (the aerial scheme's timed push along the stick) runs this frame
    const PlatformServices* platform = nullptr;  // for a step's own diagnostic log line; may be null
};

// A request to show or log a text, filled by a step, carried out by the glue.
constexpr int32_t kFrameTextCapacity = 4;   // texts of each kind per frame; more are dropped
constexpr uint32_t kFrameTextBytes = 128;   // a text is cut at this size, less its terminator

struct FrameTextList {
    FixedText<kFrameTextBytes> texts[kFrameTextCapacity];
    int32_t count = 0;
};

// Appends `text` when there is room; false when it was dropped.
inline bool pushFrameText(FrameTextList& list, const char* text) {
    if (list.count < 0 || list.count >= kFrameTextCapacity) return false;
    list.texts[list.count].set(text);
    ++list.count;
    return true;
}

// A push the blast gave a nearby car or pedestrian this frame, for the sound cues.
constexpr int32_t kMaxBlastImpacts = 4;

struct BlastImpact {
    Vec3 position;             // [m] world
    float strengthMps = 0.0f;  // the length of the applied change
    bool pedestrian = false;
};

// The car's nozzles T1 ... T10.
constexpr int32_t kFrameJets = 10;

struct VehicleFrameOutcome {
    ForceAccumulator* forces = nullptr;  // the session's accumulator; every velocity change goes here
    FlightEvents flightEvents;           // what the flight controller raised this frame
    ForceResult forceResult;             // what the frame's applyForces did (0 pushes before step 24)
    GroundTrickOutputs groundTricks;     // step 19.4's shares and one-sided jet, for the jets (step 26)

    // Flags between steps: an earlier step holding or skipping a later one.
    bool exitSettled = false;         // an exit in progress stopped a car on the ground: the rest of the dynamics skip
    bool rescueOwnsFrame = false;     // the water rescue holds the car: flight, stunts, tricks and assists skip
    bool buttonTaken = false;         // a step used this frame's Skyvette-button events: the flight sees none
    bool rescueLiftStarted = false;   // the water rescue began lifting the car out this frame
    float rescueLiftShare = 0.0f;     // 0 ... 1, the rescue's lift for the jets while it runs
    float rescuePushShare = 0.0f;     // 0 ... 1, the rescue's push for the jets while it runs
    bool calibrationDrove = false;    // the force calibration drove the car: the dynamics skip
    bool harnessHoldsForces = false;  // the test harness holds the forces: no applyForces, the accumulator is cleared

    // Requests for the glue, carried out in the step order.
    FrameTextList messages;     // shown through the HUD's message path (group "messages")
    FrameTextList logLines;     // written to the log as they are

    float jetDemands[kFrameJets] = {};  // each nozzle's demand 0..1 as the jets saw it (step 26), read by the sound cues

    BlastImpact blastImpacts[kMaxBlastImpacts];  // the blast's pushes of this frame (step 26), read by the sound cues
    int32_t blastImpactCount = 0;
};

// The outcome of a new frame around the session's accumulator.
inline void beginVehicleFrameOutcome(VehicleFrameOutcome& outcome, ForceAccumulator& forces) {
    outcome.forces = &forces;
    outcome.flightEvents = FlightEvents{};
    outcome.forceResult = ForceResult{};
    outcome.groundTricks = GroundTrickOutputs{};
    outcome.exitSettled = false;
    outcome.rescueOwnsFrame = false;
    outcome.buttonTaken = false;
    outcome.rescueLiftStarted = false;
    outcome.rescueLiftShare = 0.0f;
    outcome.rescuePushShare = 0.0f;
    outcome.calibrationDrove = false;
    outcome.harnessHoldsForces = false;
    outcome.messages.count = 0;
    outcome.logLines.count = 0;
    outcome.blastImpactCount = 0;
    for (float& demand : outcome.jetDemands) demand = 0.0f;
}
