// The cost of the flight controller's frame in the simulated game: the car
// sample through the natives, the jump events, flightStep with its stunts,
// gas, and applyForces issuing its pushes, timed apart from the world's own
// step. The flight is the heaviest the controller knows: boost and climb
// with the stick over, air grip, and a spin running.
//
//   build/host/bench/skyvette_bench --benchmark_filter=Flight
#include <benchmark/benchmark.h>

#include <chrono>

#include "config/settings.h"
#include "dynamics/apply_forces.h"
#include "dynamics/flight.h"
#include "dynamics/force_accumulator.h"
#include "dynamics/gas.h"
#include "dynamics/kinematics.h"
#include "dynamics/native_force_sink.h"
#include "dynamics/stunts.h"
#include "natives/native_access.h"
#include "natives/native_resolve.h"
#include "sim/frame_step.h"
#include "sim/native_table.h"
#include "sim/sim_math.h"
#include "sim/world.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr float kDt = 1.0f / 60.0f;

void* byName(const char* name) { return reinterpret_cast<void*>(sim::resolveNativeByName(name)); }
void* byHash(uint32_t hash) { return reinterpret_cast<void*>(sim::resolveNativeByHash(hash)); }

struct FlyingCar {
    sim::World world;
    Settings settings;
    NativeAccess natives;
    sim::Car* car = nullptr;
    NativeForceTarget target;
    ForceSink sink{};
    KinematicsMemory memory;
    CarKinematics kinematics;
    ForceAccumulator forces;
    FlightState state;
    FlightEvents events;
    FlightControls controls;
    GasTank gas;

    FlyingCar() {
        sim::resetWorld(world);
        sim::buildTestGround(world);
        sim::setCurrentWorld(&world);
        resolveMainNatives(natives, NativeResolvers{byName, byHash}, false, nullptr);
        car = sim::spawnPlayerInCar(world, "skyvette", {0.0f, -100.0f, 0.0f}, 0.0f);
        sim::placeCar(*car, {0.0f, -100.0f, 60.0f}, sim::headingQuat(0.0f));
        target = NativeForceTarget{&natives, car->handle};
        sink = nativeForceSink(target);
        settings.gas.infinite = true;
        settings.flight.airDrift = true;
        settings.spin.enabled = true;
        settings.spin.inFlight = true;
        settings.spin.cooldown = 0.0f;
    }
    ~FlyingCar() { sim::setCurrentWorld(nullptr); }

    FlightInputs inputs() {
        FlightInputs in;
        in.car = &kinematics;
        in.settings = &settings;
        in.controls = controls;
        in.events = &events;
        in.gas = &gas;
        in.forces = &forces;
        in.armed = true;
        in.flightPermitted = true;
        in.tricksAllowed = true;
        in.manualTricksAllowed = true;
        in.boostHeld = true;
        return in;
    }

    int64_t pluginFrames = 0;  // calls of pluginFrame, take-offs included

    // The plug-in's part of one frame (not inlined: callgrind counts it by name).
    __attribute__((noinline)) void pluginFrame() {
        ++pluginFrames;
        kinematics = sampleKinematics(natives, car->handle, kDt, settings, memory);
        events = FlightEvents{};
        beginGasFrame(gas, settings);
        FlightInputs in = inputs();
        flightStep(state, in);
        if (!state.spin.running) startSpin(state, 1.0f, false, in);
        regenerate(gas, settings, kinematics.inAir, kinematics.speed, kDt);
        forces.verticalSpeedMps = kinematics.worldVelocity.z;
        applyForces(forces, settings, kinematics.axes, &sink);
    }

    // Into FLIGHT high above the ground, flying with the stick over.
    void takeOff() {
        sim::stepWorld(world, kDt);
        kinematics = sampleKinematics(natives, car->handle, kDt, settings, memory);
        enterFlight(state, kinematics, events, false);
        state.holdAltitude = 80.0f;
        controls.stickX = 0.6f;
        controls.stickY = 0.4f;
        controls.climbTrigger = 0.7f;
        for (int i = 0; i < 30; ++i) {
            sim::stepWorld(world, kDt);
            pluginFrame();
        }
    }
};

void BM_FlightFrameInWorld(benchmark::State& benchState) {
    FlyingCar flying;
    flying.takeOff();
    double pluginSeconds = 0.0;
    double worldSeconds = 0.0;
    int64_t frames = 0;
    for (auto _ : benchState) {
        const Clock::time_point start = Clock::now();
        sim::stepWorld(flying.world, kDt);
        const Clock::time_point stepped = Clock::now();
        flying.pluginFrame();
        const Clock::time_point done = Clock::now();
        const double plugin = std::chrono::duration<double>(done - stepped).count();
        worldSeconds += std::chrono::duration<double>(stepped - start).count();
        pluginSeconds += plugin;
        benchState.SetIterationTime(plugin);
        ++frames;
        // Keep the flight going: back up high before the world's edge or the ground.
        if (flying.state.mode != kModeFlight || flying.kinematics.position.z < 20.0f ||
            std::fabs(flying.kinematics.position.x) > 3000.0f || std::fabs(flying.kinematics.position.y) > 3000.0f) {
            benchState.PauseTiming();
            sim::placeCar(*flying.car, {0.0f, -100.0f, 60.0f}, sim::headingQuat(0.0f));
            flying.takeOff();
            benchState.ResumeTiming();
        }
    }
    benchState.counters["plugin_us"] = benchmark::Counter(pluginSeconds * 1e6 / static_cast<double>(frames));
    benchState.counters["world_us"] = benchmark::Counter(worldSeconds * 1e6 / static_cast<double>(frames));
    benchState.counters["plugin_frames"] = benchmark::Counter(static_cast<double>(flying.pluginFrames));
}
BENCHMARK(BM_FlightFrameInWorld)->UseManualTime()->Unit(benchmark::kMicrosecond);
// A fixed number of frames, for counting instructions under callgrind
// (scripts/callgrind_flight.sh).
BENCHMARK(BM_FlightFrameInWorld)->Name("BM_FlightFrameInWorld_600")->UseManualTime()->Iterations(600);

}  // namespace
