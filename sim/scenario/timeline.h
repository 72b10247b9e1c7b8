// A scenario's timeline: inputs and world events at given times, and the
// frame times the game runs at (fixed, a repeating pattern, or random within
// bounds from a seed, since the game's frame time varies).
//
//   const TimelineEvent events[] = {
//       keyDown(1.20f, 'E'), keyUp(1.32f, 'E'),
//       pauseMenu(3.0f, true), pauseMenu(3.5f, false),
//   };
#pragma once

#include <cstdint>

#include "sim/world.h"

namespace sim {

enum class EventKind : uint8_t {
    KeyDown,        // a = virtual-key code
    KeyUp,          // a = virtual-key code
    PadConnect,     // a = pad index, b = 1 connected / 0 not
    PadButtons,     // a = pad index, b = button word
    PadSticks,      // a = pad index, x, y = left stick, z, w = right stick (-1 … 1, up positive)
    PadTriggers,    // a = pad index, x = left, y = right (0 … 1)
    Focus,          // a = Foreground
    PauseMenu,      // b = on
    FadedOut,       // b = on
    MissionFlag,    // b = on
    PlayerControl,  // b = on
    TimeScale,      // x = game seconds per real second
    PlaceCar,       // the player's car: x, y, z origin [m], w heading [deg]; at rest
    CarVelocity,    // the player's car: x, y, z world velocity [m/s]
    FreezeCar,      // the player's car: b = frozen
    EnterCar,       // the player's character takes the driver's seat of the car nearest to him
    LeaveCar,       // the player's character gets out beside the driver's door
    PlaceCarRolled, // the player's car: x, y, z origin [m], w heading [deg], b roll [deg] (positive lowers
                    // the right side; -90 at heading 0 turns the floor to face +x); at rest
    CameraMode,     // a = CameraView: behind the car or the cockpit
    EffectsVolume,  // a = the game's sound-effects volume setting 0 … 10
};

struct TimelineEvent {
    float atS;  // [s] since the scenario began; applied before the first frame that starts at or after it
    EventKind kind;
    int32_t a;
    int32_t b;
    float x, y, z, w;
};

inline TimelineEvent keyDown(float atS, int32_t virtualKey) { return {atS, EventKind::KeyDown, virtualKey, 0, 0, 0, 0, 0}; }
inline TimelineEvent keyUp(float atS, int32_t virtualKey) { return {atS, EventKind::KeyUp, virtualKey, 0, 0, 0, 0, 0}; }
inline TimelineEvent padButtons(float atS, int32_t pad, uint16_t buttons) {
    return {atS, EventKind::PadButtons, pad, buttons, 0, 0, 0, 0};
}
inline TimelineEvent padSticks(float atS, int32_t pad, float lx, float ly, float rx, float ry) {
    return {atS, EventKind::PadSticks, pad, 0, lx, ly, rx, ry};
}
inline TimelineEvent padTriggers(float atS, int32_t pad, float left, float right) {
    return {atS, EventKind::PadTriggers, pad, 0, left, right, 0, 0};
}
inline TimelineEvent worldFlag(float atS, EventKind kind, bool on) { return {atS, kind, 0, on ? 1 : 0, 0, 0, 0, 0}; }
inline TimelineEvent padConnect(float atS, int32_t pad, bool connected) {
    return {atS, EventKind::PadConnect, pad, connected ? 1 : 0, 0, 0, 0, 0};
}
inline TimelineEvent focus(float atS, Foreground foreground) {
    return {atS, EventKind::Focus, static_cast<int32_t>(foreground), 0, 0, 0, 0, 0};
}
inline TimelineEvent cameraView(float atS, CameraView view) {
    return {atS, EventKind::CameraMode, static_cast<int32_t>(view), 0, 0, 0, 0, 0};
}
inline TimelineEvent effectsVolume(float atS, int32_t volume) { return {atS, EventKind::EffectsVolume, volume, 0, 0, 0, 0, 0}; }
inline TimelineEvent enterCar(float atS) { return {atS, EventKind::EnterCar, 0, 0, 0, 0, 0, 0}; }
inline TimelineEvent leaveCar(float atS) { return {atS, EventKind::LeaveCar, 0, 0, 0, 0, 0, 0}; }
inline TimelineEvent carVelocity(float atS, const Vec3& velocity) {
    return {atS, EventKind::CarVelocity, 0, 0, velocity.x, velocity.y, velocity.z, 0};
}
inline TimelineEvent placeCar(float atS, const Vec3& origin, float headingDeg) {
    return {atS, EventKind::PlaceCar, 0, 0, origin.x, origin.y, origin.z, headingDeg};
}
inline TimelineEvent placeCarRolled(float atS, const Vec3& origin, float headingDeg, int32_t rollDeg) {
    return {atS, EventKind::PlaceCarRolled, 0, rollDeg, origin.x, origin.y, origin.z, headingDeg};
}

// Applies one event to the world.
void applyEvent(World& world, const TimelineEvent& event);

enum class FrameTimingMode : uint8_t { Fixed, Pattern, Random };

struct FrameTiming {
    FrameTimingMode mode = FrameTimingMode::Fixed;
    float fixedDtS = 1.0f / 60.0f;
    const float* pattern = nullptr;  // frame times repeated in order [s]
    uint32_t patternCount = 0;
    float minDtS = 1.0f / 144.0f;    // Random: uniform between these [s]
    float maxDtS = 1.0f / 20.0f;
    uint32_t seed = 1;
};

// Where a frame-time sequence has got to.
struct FrameClockState {
    uint32_t frame = 0;
    uint32_t random = 0;  // generator state, seeded from FrameTiming::seed
};

// The next frame's time [s]; the same timing and seed give the same sequence.
float nextFrameTime(const FrameTiming& timing, FrameClockState& state);

}  // namespace sim
