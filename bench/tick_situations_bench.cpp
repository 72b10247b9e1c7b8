// The plug-in's tick in the situations a player meets, a fixed number of
// ticks each, for counting instructions and native calls under callgrind
// (scripts/callgrind_flight.sh): on foot beside the car, driving (armed, on
// the ground), flying a boosted climbing turn with the TEXT style, the same
// flight with the PANEL style drawn by the plug-in, and with the panel handed
// to an overlay module, and the pause menu, with the sound pack the build
// synthesizes. Each benchmark runs its setup
// (start-up, entering, take-off), then exactly kMeasuredTicks ticks of the
// situation; the counters are the natives per tick of those ticks
// (nativeCalls_min, nativeCalls_mean, nativeCalls_max) and the ticks of the
// whole run (setup included) for the script, which collects only the
// measured ticks (toggled by measuredTicks()).
//
//   build/host/bench/skyvette_bench --benchmark_filter=BM_PluginTickSituation
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "flight_start.h"
#include "host/context.h"
#include "hud/overlay_frame.h"
#include "sim/frame_step.h"
#include "sim/native_table.h"
#include "sim/sim_math.h"
#include "sim/world.h"
#include "support/sim_devices.h"
#include "support/sim_plugin.h"

namespace {

constexpr int kMeasuredTicks = 600;
constexpr float kDt = 1.0f / 60.0f;

sim::World gWorld;

sim_plugin::GameFolder& situationFolder() {
    static sim_plugin::GameFolder folder("situation-bench");
    return folder;
}

enum Situation : int { kOnFoot, kDriving, kFlying, kFlyingSelfDrawnPanel, kFlyingOverlayPanel, kPaused };

const char* const kSituationNames[] = {"on-foot",           "driving", "flying", "flying-panel-self-drawn",
                                       "flying-panel-overlay", "paused"};

// Boost on the Trick key (aerial scheme 3), air grip on, an endless tank,
// armed on entering.
std::string settingsFor(Situation situation) {
    std::string text =
        "[Rules]\nRequireHostMenuState=0\nArmedOnEnter=1\n[Live]\nSerial=1\n[Debug]\nLogNatives=0\n"
        "[Pad]\nAerial=4096\n[Input]\nAerialScheme=3\n[Flight]\nAirDrift=1\n[Gas]\nInfinite=1\n";
    if (situation == kFlyingSelfDrawnPanel || situation == kFlyingOverlayPanel) text += "[Hud]\nStyle=PANEL\n";
    return text;
}

int32_t takeOverlayFrame(const OverlayFrame*) { return 1; }

void setKey(int32_t virtualKey, bool down) { gWorld.devices.keyDown[virtualKey] = down; }

void frames(int count) {
    for (int i = 0; i < count; ++i) sim::runGameFrame(kDt);
}

// Back over the start with the keys still held, so the flight stays near
// the origin and below a few hundred metres.
void keepNearStart() {
    sim::Car* car = sim::playerCar(gWorld);
    if (!car) return;
    const Vec3 at = sim::carOrigin(*car);
    if (std::fabs(at.x) < 2000.0f && std::fabs(at.y) < 2000.0f && at.z < 400.0f) return;
    sim::placeCar(*car, {0.0f, 0.0f, 60.0f}, sim::headingQuat(0.0f));
}

void setUp(Situation situation) {
    sim_plugin::worldWithPlayerInCar(gWorld);
    if (situation == kOnFoot) {
        sim::Ped* player = sim::playerPed(gWorld);
        if (player) sim::unseatPed(gWorld, player);
    }
    situationFolder().write("Skyvette.ini", settingsFor(situation));
    sim::PluginHostOptions options;
    options.soundFolder = SKYVETTE_BENCH_SFX_DIR;
    if (situation == kFlyingOverlayPanel) {
        options.moreServices = [](PlatformServices* services) { services->setOverlay = takeOverlayFrame; };
    }
    sim::startPlugin(gWorld, situationFolder().c_str(), options);
    frames(30);
    if (situation == kDriving) {
        setKey('W', true);
        frames(60);
        return;
    }
    if (situation == kFlying || situation == kFlyingSelfDrawnPanel || situation == kFlyingOverlayPanel) {
        takeOffAndClimb(gWorld, frames);
        // Past the flight's messages, so that the panel shows whole.
        frames(210);
        return;
    }
    if (situation == kPaused) gWorld.frame.pauseMenu = true;
    frames(5);
}

void releaseKeys() {
    for (const int32_t key : {'W', 'D', 'R', 'E'}) setKey(key, false);
}

}  // namespace

// The measured ticks, each through this function alone: the script's
// callgrind toggle.
extern "C" __attribute__((noinline)) void measuredTicks(int count, uint32_t* leastCalls, uint32_t* mostCalls,
                                                        uint64_t* allCalls) {
    for (int i = 0; i < count; ++i) {
        sim::stepWorld(gWorld, kDt);
        sim::runPluginTick();
        const uint32_t calls = processContext().natives.nativeCallsThisTick;
        *leastCalls = std::min(*leastCalls, calls);
        *mostCalls = std::max(*mostCalls, calls);
        *allCalls += calls;
        if ((i & 255) == 255) keepNearStart();
    }
}

namespace {

void BM_PluginTickSituation(benchmark::State& state) {
    const Situation situation = static_cast<Situation>(state.range(0));
    state.SetLabel(kSituationNames[situation]);
    setUp(situation);
    uint32_t least = 0xFFFFFFFFu;
    uint32_t most = 0;
    uint64_t all = 0;
    int64_t ticks = 0;
    std::vector<uint32_t> before(sim::nativeCount());
    for (uint32_t i = 0; i < sim::nativeCount(); ++i) before[i] = gWorld.diag.callsTotal[i];
    for (auto _ : state) {
        measuredTicks(kMeasuredTicks, &least, &most, &all);
        ticks += kMeasuredTicks;
    }
    // Each native's calls per tick ("native:NAME").
    for (uint32_t i = 0; i < sim::nativeCount(); ++i) {
        const uint32_t calls = gWorld.diag.callsTotal[i] - before[i];
        if (calls == 0) continue;
        state.counters[std::string("native:") + sim::nativeDef(i).name] =
            static_cast<double>(calls) / static_cast<double>(ticks);
    }
    state.counters["nativeCalls_min"] = least;
    state.counters["nativeCalls_mean"] = static_cast<double>(all) / static_cast<double>(ticks);
    state.counters["nativeCalls_max"] = most;
    state.counters["measured_ticks"] = static_cast<double>(ticks);
    state.counters["status_writes"] = sim::pluginOutput().statusWrites;
    state.counters["flight_mode"] = processContext().session.flight.mode;
    releaseKeys();
    sim::stopPlugin();
}
BENCHMARK(BM_PluginTickSituation)->DenseRange(kOnFoot, kPaused)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
