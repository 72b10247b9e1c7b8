/*
 * Turns timeline events into changes of the simulated world, and deals out the frame times. Input
 * events write the device state, flags go straight into the world, and events about the player's
 * car pass through applyCarEvent, which looks the car up first. The frame times don't touch the
 * world: their position and generator state live in the caller's FrameClockState, so a run must
 * keep one state throughout and begin with a fresh one to repeat its sequence.
 */
#include "sim/scenario/timeline.h"

#include "sim/car_physics.h"

namespace sim {
namespace {

// Clamping first keeps the cast within int16_t. The scale is symmetric: 1 gives 32767, -1 gives
// -32767, and -32768 never occurs.
int16_t stickAxis(float value) { return static_cast<int16_t>(clampf(value, -1.0f, 1.0f) * 32767.0f); }
// The added 0.5 rounds to nearest: 0.5 gives 127.5 + 0.5 = 128.
uint8_t trigger(float value) { return static_cast<uint8_t>(clampf(value, 0.0f, 1.0f) * 255.0f + 0.5f); }
// A negative index becomes kPadCount, one past the last pad, so that PadConnect's bound test
// rejects it.
uint32_t padIndex(const TimelineEvent& e) { return e.a >= 0 ? static_cast<uint32_t>(e.a) : kPadCount; }

void setKey(World& world, int32_t virtualKey, bool down) {
    if (virtualKey >= 0 && virtualKey < 256) world.devices.keyDown[virtualKey] = down;
}

void applyCarEvent(World& world, const TimelineEvent& e) {
    Car* car = playerCar(world);
    // Without a player's car the event has no effect; it isn't kept for later.
    if (!car) return;
    switch (e.kind) {
        case EventKind::PlaceCar:
            placeCar(*car, {e.x, e.y, e.z}, headingQuat(e.w));
            refreshCarContacts(world.terrain, *car);
            break;
        case EventKind::PlaceCarRolled: {
            const Quat roll = axisAngleQuat(Vec3{0.0f, 1.0f, 0.0f}, static_cast<float>(e.b) * kPi / 180.0f);
            // The roll is the right-hand factor, so it turns about the car's own y axis whatever
            // the heading.
            placeCar(*car, {e.x, e.y, e.z}, headingQuat(e.w) * roll);
            refreshCarContacts(world.terrain, *car);
            break;
        }
        case EventKind::CarVelocity: car->velocity = {e.x, e.y, e.z}; break;
        case EventKind::FreezeCar: car->frozen = e.b != 0; break;
        default: break;
    }
}

// xorshift32: small, and the same on every compiler.
uint32_t nextRandom(uint32_t& state) {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
}

}  // namespace

void applyEvent(World& world, const TimelineEvent& e) {
    InputDevices& devices = world.devices;
    const uint32_t pad = padIndex(e);
    switch (e.kind) {
        case EventKind::KeyDown: setKey(world, e.a, true); break;
        case EventKind::KeyUp: setKey(world, e.a, false); break;
        case EventKind::PadConnect:
            if (pad < kPadCount) devices.pads[pad].connected = e.b != 0;
            break;
        case EventKind::PadButtons: setPadButtons(devices, pad, static_cast<uint16_t>(e.b)); break;
        case EventKind::PadSticks:
            setPadSticks(devices, pad, stickAxis(e.x), stickAxis(e.y), stickAxis(e.z), stickAxis(e.w));
            break;
        case EventKind::PadTriggers: setPadTriggers(devices, pad, trigger(e.x), trigger(e.y)); break;
        case EventKind::Focus: devices.foreground = static_cast<Foreground>(e.a); break;
        case EventKind::PauseMenu: world.frame.pauseMenu = e.b != 0; break;
        case EventKind::FadedOut: world.frame.screenFadedOut = e.b != 0; break;
        case EventKind::MissionFlag: world.frame.missionFlag = e.b != 0; break;
        case EventKind::PlayerControl: world.player.controlOn = e.b != 0; break;
        case EventKind::TimeScale: world.frame.timeScale = e.x; break;
        case EventKind::PlaceCar:
        case EventKind::PlaceCarRolled:
        case EventKind::CarVelocity:
        case EventKind::FreezeCar: applyCarEvent(world, e); break;
        case EventKind::EnterCar: {
            Ped* ped = playerPed(world);
            // Does nothing for a character already in a car; -1 is the driver's seat.
            if (ped && ped->car == 0) seatPed(world, ped, nearestCar(world, ped->position), -1);
            break;
        }
        case EventKind::LeaveCar: unseatPed(world, playerPed(world)); break;
        case EventKind::CameraMode: world.camera.view = static_cast<CameraView>(e.a); break;
        case EventKind::EffectsVolume: world.profileSettings[kEffectsVolumeSetting] = e.a; break;
    }
}

float nextFrameTime(const FrameTiming& timing, FrameClockState& state) {
    const uint32_t frame = state.frame++;
    switch (timing.mode) {
        case FrameTimingMode::Fixed: return timing.fixedDtS;
        case FrameTimingMode::Pattern:
            // The pattern wraps: with three entries, frame 3 takes entry 0 again. An empty pattern
            // falls back to the fixed time.
            return timing.patternCount > 0 ? timing.pattern[frame % timing.patternCount] : timing.fixedDtS;
        case FrameTimingMode::Random: {
            // Seeded on the first frame. Zero is replaced because xorshift maps 0 to 0, which
            // would make every frame minDtS long.
            if (frame == 0) state.random = timing.seed != 0 ? timing.seed : 1u;
            // The top 24 bits fit a float exactly, so unit is at least 0 and below 1. Seed 1 first
            // yields 270369, which shifts to 1056 and gives about 0.00006.
            const float unit = static_cast<float>(nextRandom(state.random) >> 8) / 16777216.0f;
            return timing.minDtS + (timing.maxDtS - timing.minDtS) * unit;
        }
    }
    return timing.fixedDtS;
}

}  // namespace sim
