// The frame's controls: once per game frame, on the script thread, the
// vehicle update collects the frame's samples, feeds them to the gesture
// trackers and takes one FrameControls record out.
//
// Per frame, while the player drives and has control:
//
//   setControlsOnGround(controls, !kinematics.inAir);
//   GameControlBlock block = ...;   // readGameControlBlock (game_controls.h)
//   runFrameInputStep(controls, frame, services, settings, nowMs, block,
//                     FrameInputGates{gated, menuGatesTick}, neutralReleaseRequired, replay);
//   FrameControls frameControls;
//   takeFrameControls(controls, settings, block, &frameControls);
//   ... frame.exitHeld is read by the exit rule, which clears it ...
//
// Otherwise: runNeutralReleaseWait while neutral release is required (in
// control, no menu), else discardInputSamples so that the queue never fills.
#pragma once

#include <cstdint>

#include "input/control_state.h"
#include "input/input_snapshot.h"

struct PlatformServices;
struct Settings;

constexpr int32_t kInputBatchCapacity = 64;  // samples taken out of the queue per frame at most

// The game's own driving controls, read by the vehicle update before the
// frame input step when [Controls] Source is not 1.
struct GameControlBlock {
    bool valid;            // read this frame (natives ready, group "controls" available)
    int32_t steerLeft;     // GET_CONTROL_VALUE, 0..255
    int32_t steerRight;
    int32_t leanForward;
    int32_t leanBack;
    int32_t throttle;
    int32_t brake;
    bool handbrake;        // IS_CONTROL_PRESSED
};

// Where the replay player (scenarios of the test harness) meets the frame.
// Empty slots do nothing.
struct ReplayHook {
    void* context;
    // Offered every frame that is not gated: true takes the frame over with
    // one synthetic snapshot in *out (stamped with the frame time by the caller).
    bool (*offerFrame)(void* context, uint32_t frameTimeMs, InputSnapshot* out);
    // Aborts a running replay and cancels a requested one with the reason.
    void (*abort)(void* context, const char* reason);
};

struct FrameInputGates {
    bool gated;          // a menu gates this tick, the menu latch is set, or neutral release is required
    bool menuGatesTick;  // a menu gates this tick: neutral release cannot clear now
};

// The frame's samples and the input log countdown.
struct FrameInput {
    InputSnapshot batch[kInputBatchCapacity] = {};  // this frame's drained samples
    int32_t batchCount = 0;     // samples in batch
    bool exitHeld = false;      // [Keys] Exit or pad Y held in some sample; the exit rule reads and clears it
    bool active = false;        // the last frame step saw a key, button, stick, trigger or game control in use
    float logCountdownS = 0.0f; // [s] until the next input log line
};

// The frame input step: drain (64 at most), one synchronous sample, activity,
// exit held, the gate, then the samples fed to the trackers in time order.
void runFrameInputStep(ControlState& controls, FrameInput& frame, const PlatformServices& services,
                       const Settings& settings, uint32_t frameTimeMs, const GameControlBlock& block,
                       const FrameInputGates& gates, bool& neutralReleaseRequired, const ReplayHook* replay);

// Moves the pending FrameControls out (double taps marked) and completes the
// level fields (axes, hover, look-up climb, charge) from the last snapshot
// and the game control block; the pending record starts empty again.
void takeFrameControls(ControlState& controls, const Settings& settings, const GameControlBlock& block,
                       FrameControls* out);

// While neutral release is required and the player does not drive: one
// synchronous sample and the queue; when every sample is neutral the flag
// clears. Controls are always reset. Does nothing while a menu gates the tick.
void runNeutralReleaseWait(ControlState& controls, FrameInput& frame, const PlatformServices& services,
                           const Settings& settings, bool menuGatesTick, bool& neutralReleaseRequired);

// Drains up to 64 queued samples and drops them (frames without a driver).
void discardInputSamples(FrameInput& frame, const PlatformServices& services);

// The level fields from one snapshot merged with the game control block by
// [Controls] Source (0 game, 1 Skyvette, 2 both).
void mergeFrameAxes(const InputSnapshot* last, const Settings& settings, const GameControlBlock& block,
                    FrameControls& controls);
