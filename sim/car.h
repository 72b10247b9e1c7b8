// A car of the simulated game: a rigid body on four suspended wheels with a
// box-shaped body, and the game-side state the natives read and write
// (seats, doors, proofs, freeze, engine, drowning).
#pragma once

#include <cstdint>

#include "base/vec3.h"
#include "sim/sim_math.h"
#include "base/text.h"

namespace sim {

constexpr uint32_t kWheelCount = 4;
constexpr uint32_t kDoorCount = 6;  // 0..3 side doors, 4 bonnet, 5 boot
constexpr uint32_t kPassengerSeats = 3;
constexpr uint32_t kMaxForceCallsPerFrame = 16;

// The physical build of a car. The defaults are those the plug-in's default
// [Physics] ComOffset and InertiaK2 describe, so a calibration reads a gain
// of 1 on them.
struct CarParams {
    float massKg = 1400.0f;
    Vec3 comOffset{0.0f, 0.0f, -0.3f};     // [m] centre of mass from the car's origin, car frame
    Vec3 gyrationSq{1.66f, 0.45f, 1.87f};  // [m²] squared radii of gyration about x (pitch), y (roll), z (yaw)
    Vec3 bodyCentre{0.0f, 0.0f, 0.05f};    // [m] centre of the body box, car frame
    Vec3 bodyHalfExtents{0.95f, 2.3f, 0.55f};  // [m]
    float endLift = 0.15f;          // [m] the bottom edges of the nose and the tail sit this much higher
    float wheelHalfTrack = 0.8f;    // [m] wheel mounts at ±x
    float wheelHalfBase = 1.35f;    // [m] wheel mounts at ±y
    float wheelMountZ = -0.15f;     // [m] mount height, car frame
    float suspensionRest = 0.3f;    // [m] free travel below the mount
    float wheelRadius = 0.34f;      // [m]
    float suspensionHz = 1.6f;      // natural frequency of the sprung mass
    float suspensionDamping = 0.4f; // damping ratio
    // The bump stop: beyond this much travel the spring stiffens by the
    // factor below, so a car pressed down by 2 to 3.5 g of downforce rides
    // on its wheels instead of scraping its floor.
    float bumpStopTravel = 0.16f;   // [m] of compression where the stop begins (the car's weight alone uses 0.1)
    float bumpStopStiffness = 4.0f; // extra stiffness beyond it, in multiples of the spring
    float rollSoftening = 0.8f;     // share of the springs' roll stiffness an axle gives up (0 = independent springs)
    float tyreGrip = 1.1f;          // friction coefficient of the tyres
    float tyreSlipMps = 0.25f;      // [m/s] sliding speed at which the tyre force saturates
    float rollingResistance = 0.015f;
    float driveAccel = 6.5f;        // [m/s²] full-throttle acceleration at standstill
    float topSpeedMps = 45.0f;      // [m/s] drive force fades out at this speed
    float reverseSpeedMps = 12.0f;  // [m/s]
    float maxSteerDeg = 35.0f;      // front wheel angle at full lock, standing
    float steerRatePerS = 4.0f;     // steering follows the input at this rate [1/s]
    float bodyFriction = 0.5f;      // friction of the body scraping along a surface
    float bodyRestitution = 0.15f;
    float dragAreaM2 = 0.75f;       // [m²] drag coefficient times frontal area
    float angularAirDamping = 0.05f;   // [1/s]
    float buoyantVolumeM3 = 2.4f;   // [m³] water the car displaces when fully under
    // How the physics answers APPLY_FORCE_TO_CAR: the velocity change is the
    // push times this gain, and a car whose yaw answer is inverted turns
    // the other way about its up axis (a broken model or physics build).
    float pushGain = 1.0f;
    bool yawAnswerInverted = false;
};

struct WheelContact {
    bool touching = false;
    float compression = 0.0f;  // [m] of suspension travel used
    float loadN = 0.0f;        // [N] spring force
    Vec3 point;                // [m] world contact point
    Vec3 normal{0.0f, 0.0f, 1.0f};
};

struct Door {
    float ratio = 0.0f;   // opening now, 0 shut … 1 fully open
    float target = 0.0f;  // opening commanded by CONTROL_CAR_DOOR
    int32_t latch = 0;    // third argument of the last CONTROL_CAR_DOOR
    uint32_t commands = 0;
};

// One APPLY_FORCE_TO_CAR call as the car received it.
struct ForceCall {
    int32_t type;
    Vec3 force;   // car frame
    Vec3 offset;  // [m] car frame, from the origin
    int32_t flags[4];
};

// What the driver asks of the car this frame.
struct DriveInput {
    float steer = 0.0f;     // -1 left … 1 right
    float throttle = 0.0f;  // 0 … 1
    float brake = 0.0f;     // 0 … 1; reverses at a standstill
    bool handbrake = false;
    bool parked = false;    // nobody drives: every wheel brakes and the car never reverses
};

struct Car {
    uint32_t handle = 0;
    bool exists = false;
    uint32_t modelHash = 0;
    FixedText<32> modelName;
    CarParams params;

    // Rigid body.
    Vec3 comPosition;      // [m] world position of the centre of mass
    Quat orientation;      // carries the car frame onto the world frame
    Vec3 velocity;         // [m/s] world, of the centre of mass
    Vec3 angularVelocity;  // [rad/s] world
    Vec3 pendingDv;        // [m/s] world velocity change pushed this frame, applied by the next step
    Vec3 pendingDw;        // [rad/s] world angular velocity change pushed this frame

    // Contact state after the last step.
    WheelContact wheels[kWheelCount];  // front left, front right, rear left, rear right
    bool bodyTouching = false;  // some part of the body rests on or scrapes a surface
    bool inAir = false;         // no wheel and no part of the body touches anything
    bool onAllWheels = false;
    float submergedFraction = 0.0f;  // of the displaced volume under water
    bool inWater = false;

    // Game state.
    uint32_t driver = 0;                       // ped handle, 0 empty
    uint32_t passengers[kPassengerSeats] = {};  // ped handles
    bool engineOn = true;
    bool frozen = false;
    bool missionCar = false;
    bool allowedToDrown = true;
    bool drowned = false;
    float drownSeconds = 0.0f;  // [s] spent deep under water
    float floodFraction = 0.0f; // of the buoyant volume taken by water since the car drowned
    bool proofs[5] = {};        // bullet, fire, explosion, collision, melee
    Door doors[kDoorCount];
    float steer = 0.0f;         // smoothed steering -1 … 1

    // Pushes received.
    ForceCall forceCalls[kMaxForceCallsPerFrame];  // this frame's calls, in order
    uint32_t forceCallCount = 0;   // this frame (may exceed the stored calls)
    uint32_t forceCallsTotal = 0;
    uint32_t pushesIgnored = 0;    // non-finite or on a frozen car
};

// The car's origin (what GET_CAR_COORDINATES reports) and axes.
Vec3 carOrigin(const Car& car);
Vec3 carRight(const Car& car);
Vec3 carForward(const Car& car);
Vec3 carUp(const Car& car);
Vec3 carToWorld(const Car& car, const Vec3& offset);  // a car-frame point [m] to the world
Vec3 localVelocity(const Car& car);                   // [m/s] car frame
Vec3 bodyAngularVelocity(const Car& car);             // [rad/s] car frame: x pitch, y roll, z yaw
float headingOf(const Car& car);                      // [deg]

// Places the car with its origin at a world point and the given orientation,
// at rest.
void placeCar(Car& car, const Vec3& origin, const Quat& orientation);
// Keeps the origin where it is and turns the car (velocities kept).
void setCarOrientation(Car& car, const Quat& orientation);

// APPLY_FORCE_TO_CAR: a velocity change `force` [m/s] in the car frame at
// `offset` [m] from the origin (both in world axes when flags[1] is 0). Besides moving the car it turns it by
// ((offset - comOffset) × force) divided component-wise by the squared radii
// of gyration [rad/s, car frame], both scaled by params.pushGain (and the yaw
// turned the other way with params.yawAnswerInverted). The car takes the change at its next step,
// as the game's physics does. Returns false when ignored (a frozen car, a
// value that is not finite); every call is recorded either way.
bool pushCar(Car& car, int32_t type, const Vec3& force, const Vec3& offset, const int32_t flags[4]);
// Moves this frame's pushes into the body's velocities.
void takePendingPushes(Car& car);

// How far above the ground the origin sits when the car stands on level
// ground with its springs settled [m].
float restHeight(const CarParams& params);

}  // namespace sim
