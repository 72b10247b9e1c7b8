// The plug-in's controllers against the simulated world, for the tests and
// the benchmark: the main natives resolved through the world's resolvers (by
// name and by hash, as the script hook hands them out), a car whose pushes
// reach APPLY_FORCE_TO_CAR through the native force sink, the car's sample
// and the frame's accumulator, and the frame's one applyForces at its end.
//
//   sim::stepWorld(world, dt);        // the game's step first
//   rig.sample(dt);                   // then the plug-in's frame
//   addLinearLocal(rig.forces, 0.0f, 1.0f, 0.0f);
//   rig.applyFrameForces();
//
// FlightRig adds the flight controller, run as the frame update runs it.
// The world is the caller's: set up, current (sim::setCurrentWorld) and
// stepped by it.
#pragma once

#include <cstdint>

#include "config/settings.h"
#include "dynamics/apply_forces.h"
#include "dynamics/flight.h"
#include "dynamics/flight_frame.h"
#include "dynamics/force_accumulator.h"
#include "dynamics/gas.h"
#include "dynamics/kinematics.h"
#include "dynamics/native_force_sink.h"
#include "natives/native_access.h"
#include "natives/native_resolve.h"
#include "sim/native_table.h"
#include "sim/world.h"

namespace controllers_in_world {

inline void* nativeByName(const char* name) { return reinterpret_cast<void*>(sim::resolveNativeByName(name)); }
inline void* nativeByHash(uint32_t hash) { return reinterpret_cast<void*>(sim::resolveNativeByHash(hash)); }

// Both of the world's resolvers, as a hook that exports both.
inline NativeResolvers worldResolvers() { return NativeResolvers{nativeByName, nativeByHash}; }

// The inputs of an armed car allowed to fly and trick, wired to the records
// (the toy world of tests/unit/dynamics/flight_world.h uses them too).
inline FlightInputs armedFlightInputs(const CarKinematics& kinematics, const Settings& settings,
                                      FlightEvents& events, GasTank& gas, ForceAccumulator& forces) {
    FlightInputs in;
    in.car = &kinematics;
    in.settings = &settings;
    in.events = &events;
    in.gas = &gas;
    in.forces = &forces;
    in.armed = true;
    in.flightPermitted = true;
    in.tricksAllowed = true;
    in.manualTricksAllowed = true;
    return in;
}

struct CarRig {
    Settings settings;
    NativeAccess natives;
    sim::Car* car = nullptr;  // the car driven; set by useCar
    NativeForceTarget target;
    ForceSink sink{};         // pushes `target`, so the rig must not be copied once a car is set
    KinematicsMemory memory;
    CarKinematics kinematics;  // this frame's sample
    ForceAccumulator forces;

    CarRig() = default;
    CarRig(const CarRig&) = delete;
    CarRig& operator=(const CarRig&) = delete;

    // Resolves the main table in the current world; true when nothing is missing.
    bool resolveNatives() {
        resolveMainNatives(natives, worldResolvers(), false, nullptr);
        return natives.main.resolution.missingCount == 0;
    }

    // Drives `simCar` from now on, with a fresh sample memory and accumulator.
    void useCar(sim::Car* simCar) {
        car = simCar;
        target = NativeForceTarget{&natives, car->handle};
        sink = nativeForceSink(target);
        memory = KinematicsMemory{};
        forces = ForceAccumulator{};
    }

    // The car's sample at the start of a frame, after the world's step.
    const CarKinematics& sample(float dt) {
        kinematics = sampleKinematics(natives, car->handle, dt, settings, memory);
        return kinematics;
    }

    // The end of a frame: the accumulated changes pushed into the game.
    ForceResult applyFrameForces() {
        forces.verticalSpeedMps = kinematics.worldVelocity.z;
        return applyForces(forces, settings, kinematics.axes, &sink);
    }
};

struct FlightRig : CarRig {
    FlightState state;
    FlightEvents events;      // this frame's events
    FlightControls controls;  // held from frame to frame
    GasTank gas;
    FlightFrameRequests requests;  // the frame's gesture requests (none unless a test sets them)

    FlightInputs inputs() {
        FlightInputs in = armedFlightInputs(kinematics, settings, events, gas, forces);
        in.controls = controls;
        return in;
    }

    // One frame of the flight as the frame update runs it, after the world's
    // step: the sample, the frame's events cleared, gas, `beforeStep(in)`
    // (jump events, held inputs), runFlightFrame with `requests`,
    // `afterStep(in)` (stunt requests), gas regeneration, applyForces.
    template <typename BeforeStep, typename AfterStep>
    void flightFrame(float dt, BeforeStep&& beforeStep, AfterStep&& afterStep) {
        sample(dt);
        events = FlightEvents{};
        beginGasFrame(gas, settings);
        FlightInputs in = inputs();
        beforeStep(in);
        runFlightFrame(state, in, requests);
        afterStep(in);
        regenerate(gas, settings, kinematics.inAir, kinematics.speed, dt);
        applyFrameForces();
    }
};

}  // namespace controllers_in_world
