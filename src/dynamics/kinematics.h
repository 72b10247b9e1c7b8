// The frame's sample of the car: where it is, how it is oriented and moving,
// how fast it turns and how high it is above the ground. Filled once per
// frame, before any controller runs; controllers read it and nothing else
// of the game.
#pragma once

#include <cstdint>

#include "dynamics/car_axes.h"
#include "base/vec3.h"

struct NativeAccess;
struct Settings;

struct CarKinematics {
    bool valid = false;       // position, local and world velocity are all finite
    float dt = 0.0f;          // [s] the frame time handed in
    Vec3 position;            // [m] world
    CarAxes axes;             // right, forward, up as world unit vectors
    Vec3 localVelocity;       // [m/s] car frame: x lateral, y forward, z along up
    Vec3 worldVelocity;       // [m/s] world; z is the vertical speed
    Vec3 angularVelocity;     // [rad/s] car frame: x pitch (nose up), y roll, z yaw (left)
    float angularSpeed = 0.0f;  // [rad/s] measured |angular velocity|, kept when the components are dropped
    float speed = 0.0f;       // [m/s] |worldVelocity|
    float planarSpeed = 0.0f;  // [m/s] |x, y of localVelocity|
    bool inAir = false;       // IS_CAR_IN_AIR_PROPER
    bool onAllWheels = false;  // IS_VEHICLE_ON_ALL_WHEELS
    bool groundValid = false;  // groundZ is a current answer of the ground probe
    float groundZ = 0.0f;     // [m] world z of the ground under the car
    float height = 0.0f;      // [m] above the ground less the learned ride height; 0 when unknown
};

// Kept across frames for the current car; cleared when the car changes.
struct KinematicsMemory {
    CarAxes previousAxes;
    bool hasPreviousAxes = false;
    float probeTimerS = 0.0f;      // [s] until the next ground probe
    bool lastProbeOk = false;      // the last ground probe found ground
    float lastGroundZ = 0.0f;      // [m] the last good ground height
    float rideHeightM = 0.0f;      // [m] car origin above the ground when standing on its wheels
    bool rideHeightLearned = false;
};

// Reads the car through the natives (speed vectors, four offsets, air and
// wheel state, the ground probe at [Flight] GroundProbeHz or every frame in
// the air) and derives the record. Call once per frame.
CarKinematics sampleKinematics(NativeAccess& natives, uint32_t car, float dt,
                               const Settings& settings, KinematicsMemory& memory);

// A record for a frame without a sample: zeros, world axes, dt kept.
CarKinematics emptyKinematics(float dt);

// ---- The steps of the sample, usable without the game ----

// The car's axes from the world points at its origin and one metre along
// its x, y and z; the world axes when the readings are degenerate.
CarAxes axesFromOffsets(const Vec3& origin, const Vec3& atRight, const Vec3& atForward,
                        const Vec3& atUp);

// Angular velocity [rad/s] in the car frame from the axes of two successive
// frames dt [s] apart. Sets kinematics.angularVelocity and angularSpeed;
// rates above 60 rad/s (a teleport, a respawn) keep only the speed.
void measureAngularVelocity(const CarAxes& previous, const CarAxes& current, float dt,
                            CarKinematics& kinematics);

// Counts the probe timer down; true when the ground is to be probed this
// frame (timer run out, last probe failed, or in the air), restarting it.
bool groundProbeDue(KinematicsMemory& memory, const Settings& settings, float dt, bool inAir);

// Takes a probe's answer (or reuses the last one between probes) into the
// record, then learns the ride height and sets the height.
void updateGround(KinematicsMemory& memory, bool probed, bool found, float answerZ,
                  CarKinematics& kinematics);
