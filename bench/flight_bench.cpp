// The cost of the flight controller's frame in the simulated game: the car
// sample through the natives, the jump events, flightStep with its stunts,
// gas, and applyForces issuing its pushes, timed apart from the world's own
// step. The flight is the heaviest the controller knows: boost and climb
// with the stick over, air grip, and a spin running.
//
// The second benchmark times the whole plug-in's tick in the in-process host
// while the car flies a boosted climbing turn, keyboard held as a player
// would: BM_PluginTickFlying. Its counters: plugin_us the mean of the
// plug-in's tick, plugin_p99_us its 99th percentile, world_us the world's
// own frame.
//
//   build/host/bench/skyvette_bench --benchmark_filter=Flight
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>

#include "dynamics/flight.h"
#include "flight_start.h"
#include "dynamics/stunts.h"
#include "sim/frame_step.h"
#include "sim/sim_math.h"
#include "sim/world.h"
#include "support/controllers_in_world.h"
#include "support/sim_plugin.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr float kDt = 1.0f / 60.0f;

struct FlyingCar : controllers_in_world::FlightRig {
    sim::World world;

    FlyingCar() {
        sim::resetWorld(world);
        sim::buildTestGround(world);
        sim::setCurrentWorld(&world);
        resolveNatives();
        useCar(sim::spawnPlayerInCar(world, "skyvette", {0.0f, -100.0f, 0.0f}, 0.0f));
        sim::placeCar(*car, {0.0f, -100.0f, 60.0f}, sim::headingQuat(0.0f));
        settings.gas.infinite = true;
        settings.flight.airDrift = true;
        settings.spin.enabled = true;
        settings.spin.inFlight = true;
        settings.spin.cooldown = 0.0f;
    }
    ~FlyingCar() { sim::setCurrentWorld(nullptr); }

    int64_t pluginFrames = 0;  // calls of pluginFrame, take-offs included

    // The plug-in's part of one frame (not inlined: callgrind counts it by name).
    __attribute__((noinline)) void pluginFrame() {
        ++pluginFrames;
        flightFrame(
            kDt, [](FlightInputs& in) { in.boostHeld = true; },
            [this](FlightInputs& in) {
                if (!state.spin.running) startSpin(state, 1.0f, false, in);
            });
    }

    // Into FLIGHT high above the ground, flying with the stick over.
    void takeOff() {
        sim::stepWorld(world, kDt);
        sample(kDt);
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

// ---- The whole plug-in's tick while flying ----

sim::World gFlyingWorld;

sim_plugin::GameFolder& flyingFolder() {
    static sim_plugin::GameFolder folder("flight-bench");
    return folder;
}

// Boost on the Trick key (aerial scheme 3), air grip on, an endless tank.
constexpr const char kFlyingSettings[] =
    "[Rules]\nRequireHostMenuState=0\n[Live]\nSerial=1\n[Debug]\nLogNatives=0\n"
    "[Pad]\nAerial=4096\n[Input]\nAerialScheme=3\n[Flight]\nAirDrift=1\n[Gas]\nInfinite=1\n";

int64_t gFlyingTicks = 0;  // every tick of the plug-in in the run, take-off included

void setKey(int32_t virtualKey, bool down) { gFlyingWorld.devices.keyDown[virtualKey] = down; }

void frames(int count) {
    for (int i = 0; i < count; ++i) {
        sim::runGameFrame(1.0f / 60.0f);
        ++gFlyingTicks;
    }
}

// In the car, armed on entry; a double tap of E takes off, then W climbs and
// thrusts, D turns and R boosts, held.
void startFlying() {
    sim_plugin::worldWithPlayerInCar(gFlyingWorld);
    flyingFolder().write("Skyvette.ini", kFlyingSettings);
    sim::startPlugin(gFlyingWorld, flyingFolder().c_str());
    frames(30);
    takeOffAndClimb(gFlyingWorld, frames);
    frames(60);
}

// Back over the start with the keys still held, so the flight stays near
// the origin and below a few hundred metres.
void keepNearStart() {
    sim::Car* car = sim::playerCar(gFlyingWorld);
    if (!car) return;
    const Vec3 at = sim::carOrigin(*car);
    if (std::fabs(at.x) < 2000.0f && std::fabs(at.y) < 2000.0f && at.z < 400.0f) return;
    sim::placeCar(*car, {0.0f, 0.0f, 60.0f}, sim::headingQuat(0.0f));
}

void BM_PluginTickFlying(benchmark::State& benchState) {
    gFlyingTicks = 0;
    startFlying();
    // Ticks that write the status file (about once a second) spend most of
    // their time in the file system; they are kept apart.
    constexpr int kSamples = 4096;
    static double samples[kSamples];
    int sampleCount = 0;
    double statusSeconds = 0.0;
    int64_t statusTicks = 0;
    double pluginSeconds = 0.0;
    double worldSeconds = 0.0;
    int64_t ticks = 0;
    bool flew = true;
    for (auto _ : benchState) {
        const uint32_t statusWrites = sim::pluginOutput().statusWrites;
        const Clock::time_point start = Clock::now();
        sim::stepWorld(gFlyingWorld, 1.0f / 60.0f);
        const Clock::time_point stepped = Clock::now();
        sim::runPluginTick();
        const Clock::time_point done = Clock::now();
        ++gFlyingTicks;
        const double plugin = std::chrono::duration<double>(done - stepped).count();
        benchState.SetIterationTime(plugin);
        pluginSeconds += plugin;
        worldSeconds += std::chrono::duration<double>(stepped - start).count();
        if (sim::pluginOutput().statusWrites != statusWrites) {
            statusSeconds += plugin;
            ++statusTicks;
        } else {
            samples[sampleCount++ % kSamples] = plugin;
        }
        ++ticks;
        flew = flew && processContext().session.flight.mode == kModeFlight;
        if ((ticks & 255) == 0) {
            benchState.PauseTiming();
            keepNearStart();
            benchState.ResumeTiming();
        }
    }
    const int kept = sampleCount < kSamples ? sampleCount : kSamples;
    std::sort(samples, samples + kept);
    benchState.counters["plugin_us"] = benchmark::Counter(pluginSeconds * 1e6 / static_cast<double>(ticks));
    benchState.counters["plugin_p99_us"] = benchmark::Counter(kept > 0 ? samples[(kept * 99) / 100] * 1e6 : 0.0);
    benchState.counters["plugin_max_us"] = benchmark::Counter(kept > 0 ? samples[kept - 1] * 1e6 : 0.0);
    benchState.counters["status_tick_us"] =
        benchmark::Counter(statusTicks > 0 ? statusSeconds * 1e6 / static_cast<double>(statusTicks) : 0.0);
    benchState.counters["world_us"] = benchmark::Counter(worldSeconds * 1e6 / static_cast<double>(ticks));
    benchState.counters["flying"] = benchmark::Counter(flew ? 1.0 : 0.0);
    benchState.counters["plugin_ticks"] = benchmark::Counter(static_cast<double>(gFlyingTicks));
    setKey('W', false);
    setKey('D', false);
    setKey('R', false);
    sim::stopPlugin();
}
BENCHMARK(BM_PluginTickFlying)->UseManualTime()->Unit(benchmark::kMicrosecond);
// A fixed number of flying ticks, for counting instructions under callgrind
// (scripts/callgrind_flight.sh).
BENCHMARK(BM_PluginTickFlying)->Name("BM_PluginTickFlying_600")->UseManualTime()->Iterations(600);

}  // namespace
