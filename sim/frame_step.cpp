/*
 * stepWorld runs the frame in a fixed order: the clock first yields the frame's game time, which
 * the later stages use as their step. Records are reset and controls updated even when that time
 * is zero, but physics, doors, boarding, drowning and leaving a car are then skipped. Seated peds
 * and the camera are placed last, from where the cars ended up, so they match the cars in a paused
 * frame as well.
 */
#include "sim/frame_step.h"

#include <cmath>

#include "sim/boarding_peds.h"
#include "sim/car_physics.h"

namespace sim {
namespace {

constexpr float kMaxPhysicsFrameS = 1.0f;     // a longer hitch is simulated as one second
constexpr float kExitSeconds = 0.8f;          // [s] getting out of a car
constexpr float kExitMaxSpeedMps = 1.5f;      // the game lets the player out only below this
constexpr float kDrownDepthFraction = 0.4f;   // submerged share that floods the engine bay
constexpr float kDrownSeconds = 3.0f;
constexpr float kFloodPerS = 0.12f;           // buoyancy lost per second once drowned
constexpr float kMaxFlood = 0.75f;

void advanceClock(Frame& frame, float realDtS) {
    ++frame.index;
    // A negative, infinite or NaN frame time counts as zero, as does such a time scale below, so
    // the clocks cannot run backwards or turn into NaN. Real time goes on in the pause menu.
    const float dt = std::isfinite(realDtS) && realDtS > 0.0f ? realDtS : 0.0f;
    frame.realTimeMs += dt * 1000.0;
    const float scale = std::isfinite(frame.timeScale) && frame.timeScale > 0.0f ? frame.timeScale : 0.0f;
    frame.frameTimeS = frame.pauseMenu ? 0.0f : dt * scale;
    frame.gameTimeMs += frame.frameTimeS * 1000.0;
    frame.minuteFraction += frame.frameTimeS * frame.gameMinutesPerSecond;
    // A loop, since one frame may cross several minutes: 0.5 left over plus 2 s at one minute per
    // second gives two minutes and leaves 0.5.
    while (frame.minuteFraction >= 1.0f) {
        frame.minuteFraction -= 1.0f;
        if (++frame.minute >= 60) {
            frame.minute = 0;
            frame.hour = (frame.hour + 1) % 24;
        }
    }
}

void beginFrameRecords(World& world) {
    beginScreenFrame(world.screen);
    stepEffectPool(world);
    for (uint32_t& calls : world.diag.callsThisFrame) calls = 0;
    world.diag.nativeCallsThisFrame = 0;
    for (Car& car : world.cars) car.forceCallCount = 0;
}

void steerTowards(Car& car, float target, float dtS) {
    const float step = car.params.steerRatePerS * dtS;
    car.steer += clampf(target - car.steer, -step, step);
}

void runPhysics(World& world, float dtS) {
    const float physicsTime = std::fmin(dtS, kMaxPhysicsFrameS);
    // Needs a time above zero, which stepWorld ensures; zero would give no steps and a division by
    // zero below. A frame of 0.01 s is 2.4 sub-steps, rounded up to 3 of about 0.0033 s; the
    // longest frame takes 240.
    const int steps = static_cast<int>(std::ceil(physicsTime / kMaxSubstepS));
    const float stepS = physicsTime / static_cast<float>(steps);
    DriveInput drives[kMaxCars];
    for (uint32_t i = 0; i < kMaxCars; ++i) {
        Car& car = world.cars[i];
        if (!car.exists) continue;
        // Pushes, input and steering are taken once per frame, and the input is then held through
        // all sub-steps.
        takePendingPushes(car);
        drives[i] = driveInputFor(world, car);
        steerTowards(car, drives[i].steer, dtS);
    }
    // Sub-steps are the outer loop so that all cars advance together in time, not one car through
    // its whole frame first.
    for (int s = 0; s < steps; ++s)
        for (uint32_t i = 0; i < kMaxCars; ++i)
            if (world.cars[i].exists) stepCarBody(world.terrain, world.cars[i], drives[i], stepS);
}

void moveDoors(World& world, float dtS) {
    const float step = world.options.doorRatePerS * dtS;
    for (Car& car : world.cars) {
        if (!car.exists) continue;
        for (Door& door : car.doors) door.ratio += clampf(door.target - door.ratio, -step, step);
    }
}

void drownCars(World& world, float dtS) {
    for (Car& car : world.cars) {
        if (!car.exists) continue;
        if (car.allowedToDrown && car.submergedFraction >= kDrownDepthFraction) {
            // Time under water adds up over separate dips: 2 s, a spell above water and 1 s more
            // drown the car. Only forbidding drowning clears it.
            car.drownSeconds += dtS;
            if (car.drownSeconds >= kDrownSeconds && !car.drowned) {
                car.drowned = true;
                car.engineOn = false;
            }
        } else if (!car.allowedToDrown) {
            car.drownSeconds = 0.0f;
        }
        // Does not ask whether the car is still under water, so flooding goes on after it
        // surfaces; the cap is reached after 6.25 s.
        if (car.drowned && car.allowedToDrown) car.floodFraction = std::fmin(kMaxFlood, car.floodFraction + kFloodPerS * dtS);
    }
}

// The game lets the player out of a slow car on the ground when he asks with
// the exit control; getting out takes a moment and then cannot be stopped.
void handlePlayerExit(World& world, float dtS) {
    Player& player = world.player;
    Ped* ped = playerPed(world);
    Car* car = ped ? findCar(world, ped->car) : nullptr;
    if (!car) {
        player.exitProgressS = -1.0f;
        return;
    }
    // Negative means no exit is under way. The frame of the request only sets 0, so with 0.25 s
    // frames the player is out on the fourth frame after it.
    if (player.exitProgressS < 0.0f) {
        const bool asked = world.controls.value[kControlExitVehicle] > 127 && player.controlOn;
        const bool slow = length(car->velocity) < kExitMaxSpeedMps && !car->inAir;
        if (asked && slow && player.exitAllowed) player.exitProgressS = 0.0f;
        return;
    }
    player.exitProgressS += dtS;
    if (player.exitProgressS >= kExitSeconds) {
        unseatPed(world, ped);
        player.exitProgressS = -1.0f;
    }
}

void followCars(World& world) {
    for (Ped& ped : world.peds) {
        if (!ped.exists || ped.car == 0) continue;
        if (const Car* car = findCar(world, ped.car)) {
            ped.position = carOrigin(*car);
            ped.headingDeg = headingOf(*car);
        }
    }
}

// [m] car frame: the driver's eyes, left of the middle, inside the cabin.
const Vec3 kDriverEyes{-0.35f, -0.1f, 0.45f};

void chaseCamera(World& world) {
    Camera& camera = world.camera;
    if (!camera.chase) return;
    const Ped* ped = playerPed(world);
    if (!ped) return;
    const Car* car = findCar(world, ped->car);
    const float heading = car ? headingOf(*car) : ped->headingDeg;
    const Vec3 target = car ? carOrigin(*car) : ped->position;
    if (car && camera.view == CameraView::Cockpit) {
        const Vec3 forward = carForward(*car);
        camera.position = carToWorld(*car, kDriverEyes);
        // Rounding can push forward.z just past 1, where asin would return NaN.
        const float pitch = std::asin(forward.z < -1.0f ? -1.0f : (forward.z > 1.0f ? 1.0f : forward.z)) * 180.0f / kPi;
        camera.rotationDeg = {pitch, 0.0f, heading};
        return;
    }
    const float rad = heading * kPi / 180.0f;
    // Heading 0 gives (0, -1, 0) and heading 90 gives (1, 0, 0), so the camera sits 6 m behind and
    // 2.2 m above the target.
    const Vec3 back{std::sin(rad), -std::cos(rad), 0.0f};
    camera.position = target + back * 6.0f + Vec3{0.0f, 0.0f, 2.2f};
    camera.rotationDeg = {-10.0f, 0.0f, heading};
}

}  // namespace

DriveInput driveInputFor(const World& world, const Car& car) {
    DriveInput input;
    // Tested before the comparison with the player's character, so an empty car cannot count as
    // his when that is 0 too.
    if (car.driver == 0) {
        input.parked = true;
        return input;
    }
    const bool playerDrives = car.driver == world.player.character;
    // From the moment an exit starts, the controls no longer reach the car.
    if (!playerDrives || !world.player.controlOn || world.player.exitProgressS >= 0.0f) return input;
    const uint8_t* v = world.controls.value;
    // Full right gives 1, full left -1, and both held cancel to 0.
    input.steer = (static_cast<float>(v[kControlSteerRight]) - static_cast<float>(v[kControlSteerLeft])) / 255.0f;
    input.throttle = static_cast<float>(v[kControlAccelerate]) / 255.0f;
    input.brake = static_cast<float>(v[kControlBrake]) / 255.0f;
    input.handbrake = v[kControlHandbrake] > 127;
    return input;
}

void stepWorld(World& world, float realDtS) {
    advanceClock(world.frame, realDtS);
    beginFrameRecords(world);
    updateGameControls(world.controls, world.devices);
    const float dt = world.frame.frameTimeS;
    if (dt > 0.0f) {
        runPhysics(world, dt);
        moveDoors(world, dt);
        stepBoardingPeds(world, dt);
        drownCars(world, dt);
        handlePlayerExit(world, dt);
        stepPedMotion(world, dt);
        advanceScreenTimers(world.screen, dt);
    }
    followCars(world);
    chaseCamera(world);
}

}  // namespace sim
