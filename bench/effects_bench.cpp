// The whole plug-in's tick while the car hovers, turning on the spot, over
// parked cars and pedestrians: the flight with its jets, trails and lights
// and the blast pushing the crowd at every interval. Besides the times
// (plugin_us, plugin_p99_us) it counts the game calls of a tick as the world
// saw them: natives_per_tick, natives_max_tick (the busiest tick), one
// counter per native called ("n:NAME", calls per tick), blast_max_calls (the
// busiest blast), blast_cars_per_s and blast_peds_per_s.
//
//   build/host/bench/skyvette_bench --benchmark_filter=Hover
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>

#include "host/context.h"
#include "sim/frame_step.h"
#include "sim/native_table.h"
#include "sim/world.h"
#include "support/sim_plugin.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr float kDt = 1.0f / 60.0f;

sim::World gCrowdWorld;

sim_plugin::GameFolder& crowdFolder() {
    static sim_plugin::GameFolder folder("hover-bench");
    return folder;
}

constexpr const char kHoverSettings[] =
    "[Rules]\nRequireHostMenuState=0\n[Live]\nSerial=1\n[Debug]\nLogNatives=0\n[Gas]\nInfinite=1\n"
    "[Flight]\nAirDrift=1\n[Features]\nHint=0\n";

void frames(int count) {
    for (int i = 0; i < count; ++i) sim::runGameFrame(kDt);
}

// Parked cars and pedestrians around the car, a double tap of E to fly, then
// D held: the car turns on the spot 3 m up. The controls hint is off: its
// texts are HUD drawing, counted apart from the flying tick.
void startHovering() {
    sim_plugin::worldWithPlayerInCar(gCrowdWorld);
    for (int i = 0; i < 4; ++i) {
        const float side = i % 2 == 0 ? 1.0f : -1.0f;
        sim::spawnCar(gCrowdWorld, "sedan", Vec3{3.2f * side, i < 2 ? 1.5f : -2.5f, 0.0f}, 0.0f);
        sim::spawnPed(gCrowdWorld, Vec3{1.6f * side, i < 2 ? 0.8f : -1.5f, 0.0f}, 0.0f);
    }
    sim::spawnCar(gCrowdWorld, "van", Vec3{0.0f, -6.0f, 0.0f}, 90.0f);
    gCrowdWorld.frame.hour = 23;
    crowdFolder().write("Skyvette.ini", kHoverSettings);
    sim::startPlugin(gCrowdWorld, crowdFolder().c_str());
    frames(30);
    for (int tap = 0; tap < 2; ++tap) {
        gCrowdWorld.devices.keyDown[static_cast<uint8_t>('E')] = true;
        frames(5);
        gCrowdWorld.devices.keyDown[static_cast<uint8_t>('E')] = false;
        frames(10);
    }
    frames(90);
    gCrowdWorld.devices.keyDown[static_cast<uint8_t>('D')] = true;
    frames(30);
}

// The pushed crowd drifts off: put everyone back where they stood.
void gatherCrowd(const Vec3* carsAt, const Vec3* pedsAt) {
    uint32_t c = 0;
    uint32_t p = 0;
    const uint32_t player = sim::playerCar(gCrowdWorld) ? sim::playerCar(gCrowdWorld)->handle : 0;
    for (sim::Car& car : gCrowdWorld.cars)
        if (car.exists && car.handle != player) sim::placeCar(car, carsAt[c++], car.orientation);
    for (sim::Ped& ped : gCrowdWorld.peds)
        if (ped.exists && ped.car == 0) ped.position = pedsAt[p++];
}

void BM_PluginTickHoveringOverACrowd(benchmark::State& benchState) {
    startHovering();
    Vec3 carsAt[sim::kMaxCars];
    Vec3 pedsAt[sim::kMaxPeds];
    {
        uint32_t c = 0, p = 0;
        const uint32_t player = sim::playerCar(gCrowdWorld)->handle;
        for (const sim::Car& car : gCrowdWorld.cars)
            if (car.exists && car.handle != player) carsAt[c++] = sim::carOrigin(car);
        for (const sim::Ped& ped : gCrowdWorld.peds)
            if (ped.exists && ped.car == 0) pedsAt[p++] = ped.position;
    }
    static uint32_t callsBefore[sim::kMaxNatives];
    std::copy(gCrowdWorld.diag.callsTotal, gCrowdWorld.diag.callsTotal + sim::kMaxNatives, callsBefore);
    const uint32_t carsBefore = processContext().blast.totalCars;
    const uint32_t pedsBefore = processContext().blast.totalPeds;
    constexpr int kSamples = 4096;
    static double samples[kSamples];
    int sampleCount = 0;
    double pluginSeconds = 0.0;
    int64_t ticks = 0;
    uint64_t natives = 0;
    uint32_t mostNatives = 0;
    bool flew = true;
    for (auto _ : benchState) {
        sim::stepWorld(gCrowdWorld, kDt);
        const Clock::time_point start = Clock::now();
        sim::runPluginTick();
        const double plugin = std::chrono::duration<double>(Clock::now() - start).count();
        benchState.SetIterationTime(plugin);
        pluginSeconds += plugin;
        samples[sampleCount++ % kSamples] = plugin;
        natives += gCrowdWorld.diag.nativeCallsThisFrame;
        mostNatives = std::max(mostNatives, gCrowdWorld.diag.nativeCallsThisFrame);
        ++ticks;
        flew = flew && processContext().session.flight.mode == kModeFlight;
        if ((ticks & 127) == 0) {
            benchState.PauseTiming();
            gatherCrowd(carsAt, pedsAt);
            benchState.ResumeTiming();
        }
    }
    const int kept = sampleCount < kSamples ? sampleCount : kSamples;
    std::sort(samples, samples + kept);
    const double perTick = 1.0 / static_cast<double>(ticks > 0 ? ticks : 1);
    benchState.counters["plugin_us"] = benchmark::Counter(pluginSeconds * 1e6 * perTick);
    benchState.counters["plugin_p99_us"] = benchmark::Counter(kept > 0 ? samples[(kept * 99) / 100] * 1e6 : 0.0);
    benchState.counters["natives_per_tick"] = benchmark::Counter(static_cast<double>(natives) * perTick);
    benchState.counters["natives_max_tick"] = benchmark::Counter(static_cast<double>(mostNatives));
    benchState.counters["blast_max_calls"] = benchmark::Counter(static_cast<double>(processContext().blast.maxCalls));
    for (uint32_t i = 0; i < sim::nativeCount() && i < sim::kMaxNatives; ++i) {
        const uint32_t calls = gCrowdWorld.diag.callsTotal[i] - callsBefore[i];
        if (calls == 0) continue;
        benchState.counters[std::string("n:") + sim::nativeDef(i).name] =
            benchmark::Counter(static_cast<double>(calls) * perTick);
    }
    const double seconds = static_cast<double>(ticks) * kDt;
    benchState.counters["blast_cars_per_s"] =
        benchmark::Counter(static_cast<double>(processContext().blast.totalCars - carsBefore) / seconds);
    benchState.counters["blast_peds_per_s"] =
        benchmark::Counter(static_cast<double>(processContext().blast.totalPeds - pedsBefore) / seconds);
    benchState.counters["jets_live"] = benchmark::Counter(static_cast<double>(liveJetCount(processContext().session.effects)));
    benchState.counters["flying"] = benchmark::Counter(flew ? 1.0 : 0.0);
    gCrowdWorld.devices.keyDown[static_cast<uint8_t>('D')] = false;
    sim::stopPlugin();
}
BENCHMARK(BM_PluginTickHoveringOverACrowd)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PluginTickHoveringOverACrowd)->Name("BM_PluginTickHoveringOverACrowd_600")->UseManualTime()->Iterations(600);

}  // namespace
