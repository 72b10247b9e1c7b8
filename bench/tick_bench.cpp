// The plug-in's own cost per tick, apart from the world's: each iteration is
// one game frame of the simulated world (not timed) and one tick of the
// plug-in (timed by hand), with the player driving a Skyvette on the ground.
// The world's own frame is measured alone for comparison. The plug-in runs
// in the in-process host with its files in a game folder of its own.
#include <benchmark/benchmark.h>

#include <chrono>

#include "support/sim_plugin.h"

namespace {

sim::World gWorld;

sim_plugin::GameFolder& benchFolder() {
    static sim_plugin::GameFolder folder("bench");
    return folder;
}

void startDriving() {
    sim_plugin::worldWithPlayerInCar(gWorld);
    benchFolder().write("Skyvette.ini", sim_plugin::kRunSettings);
    sim::startPlugin(gWorld, benchFolder().c_str());
    // Start-up, ready step and the session's first tick are not per-tick work.
    for (int i = 0; i < 3; ++i) sim::runGameFrame(1.0f / 60.0f);
}

// One world frame per iteration, untimed; the plug-in's tick, timed.
void timePluginTicks(benchmark::State& state) {
    for (auto _ : state) {
        sim::stepWorld(gWorld, 1.0f / 60.0f);
        const auto start = std::chrono::steady_clock::now();
        sim::runPluginTick();
        const auto end = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    }
}

void BM_PluginTickDriving(benchmark::State& state) {
    startDriving();
    timePluginTicks(state);
    state.counters["nativeCalls/tick"] = processContext().tick.stats.nativeCalls;
    sim::stopPlugin();
}
BENCHMARK(BM_PluginTickDriving)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_PluginTickPaused(benchmark::State& state) {
    startDriving();
    gWorld.frame.pauseMenu = true;
    timePluginTicks(state);
    sim::stopPlugin();
}
BENCHMARK(BM_PluginTickPaused)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_WorldFrame(benchmark::State& state) {
    sim_plugin::worldWithPlayerInCar(gWorld);
    sim::setCurrentWorld(&gWorld);
    for (auto _ : state) sim::stepWorld(gWorld, 1.0f / 60.0f);
    sim::setCurrentWorld(nullptr);
}
BENCHMARK(BM_WorldFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
