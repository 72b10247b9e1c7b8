// The gesture trackers: each advances its part of ControlState by one
// snapshot and writes its requests into the pending FrameControls. They use
// only the snapshot, its time, its axes, the on-ground flag and the settings;
// they never call the game. feedControlSnapshot (control_state.cpp) runs
// them in order.
#pragma once

#include <cmath>
#include <cstdint>

#include "input/control_state.h"
#include "input/input_axes.h"

struct Settings;

// One snapshot as the trackers see it.
struct TrackerInput {
    uint32_t timeMs;       // [ms] the snapshot's time, never earlier than the last one fed
    uint32_t keys;         // key slot bits
    uint16_t padButtons;   // pad buttons; 0 when the snapshot holds no pad reading
    bool padValid;
    InputAxes axes;        // steer, lean, triggers, hover, acro of this snapshot
    float stickX;          // left stick X / 32767 clamped, without deadzone; 0 without a pad
    float leftTrigger;     // pad left trigger after [Pad] TriggerDeadzone, 0..1; 0 without a pad
    bool cancel;           // a cancel button (X, D-pad left, D-pad right) is held
    bool onGround;         // the car is on the ground
};

inline bool inputKey(const TrackerInput& input, int slot) { return (input.keys >> slot & 1u) != 0; }
inline bool inputPad(const TrackerInput& input, int32_t mask) {
    return (static_cast<uint32_t>(mask) & input.padButtons) != 0;
}
inline uint32_t elapsedMs(uint32_t fromMs, uint32_t toMs) {
    const int32_t difference = static_cast<int32_t>(toMs - fromMs);
    return difference > 0 ? static_cast<uint32_t>(difference) : 0;
}
inline float largerMagnitude(float a, float b) { return std::fabs(a) > std::fabs(b) ? std::fabs(a) : std::fabs(b); }
inline void keepPeak(float& peak, float value) {
    if (std::fabs(value) > std::fabs(peak)) peak = value;
}

enum class Edge { None, Press, Release };

// A press counts only after the input was seen released; a release only ends
// a counted press.
inline Edge stepEdge(EdgeState& edge, bool held) {
    if (!held) {
        edge.releasedSince = true;
        if (!edge.down) return Edge::None;
        edge.down = false;
        return Edge::Release;
    }
    if (edge.down || !edge.releasedSince) return Edge::None;
    edge.down = true;
    return Edge::Press;
}

// The tap rule on one input. Returns the edge; `tapped` is set on a release
// that ends a live press held less than [Input] TapMs.
Edge stepTap(TapState& tap, bool held, const TrackerInput& input, int32_t tapMs, bool* tapped);

// A double tap of one input: true on the release that completes it.
bool stepDoubleTap(DoubleTapState& state, bool held, const TrackerInput& input, const Settings& settings);

// Ends the flick under way at endMs and compares it with the previous one:
// returns the spin direction (-1, +1) of a second flick the same way within
// the window, else 0.
int32_t completeFlick(FlickState& flick, uint32_t endMs, uint32_t flickLimitMs, uint32_t windowMs);

// A flick of an axis value: starts at |v| >= startAt, ends under centre.
int32_t stepAxisFlick(FlickState& flick, float value, uint32_t nowMs, float startAt, float centre,
                      uint32_t flickLimitMs, uint32_t windowMs);

// Forgets the current press of the tracker so that its release does nothing.
inline void dropTapPress(TapState& tap) { tap.live = false; }

// Queues a trick event (duration 0) with its direction.
void queueTrickEvent(ControlState& state, uint32_t timeMs, float steer, float lean, uint32_t source);

// The trackers, in the order feedControlSnapshot runs them.
void trackSystemsAndWing(ControlState& state, const TrackerInput& input, const Settings& settings);
void trackSkyvetteButtons(ControlState& state, const TrackerInput& input, const Settings& settings);
void trackTricks(ControlState& state, const TrackerInput& input, const Settings& settings);
void trackStepDown(ControlState& state, const TrackerInput& input, const Settings& settings);
void trackSpins(ControlState& state, const TrackerInput& input, const Settings& settings);
void trackAerial(ControlState& state, const TrackerInput& input, const Settings& settings);

// Clearing (cancel buttons, an on-ground change).
void clearSpinTrackers(ControlState& state);
void clearAerialTrackers(ControlState& state);
