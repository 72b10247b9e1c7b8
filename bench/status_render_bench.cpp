// Rendering the status object for one status file, with a snapshot of a
// car in flight: what the status tick spends in the text builder.
// scripts/callgrind_status.sh counts its instructions per render.
#include <benchmark/benchmark.h>

#include "status/status_object.h"

namespace {

StatusSnapshot flyingSnapshot() {
    StatusSnapshot s;
    s.build = "Skyvette 0.1.0+20261018.0432";
    s.platform = "helm";
    s.timeMs = 123456;
    s.inCar = s.playerDrives = s.armed = true;
    s.mode = "FLIGHT";
    s.speedKmh = 87.3f;
    s.vLocal = Vec3{0.12f, 24.25f, -1.5f};
    s.pos = Vec3{-812.25f, 1432.5f, 45.75f};
    s.height = 12.5f;
    s.upZ = 0.987f;
    s.gas = 71.5f;
    s.forceCalls = 3;
    s.forceCallsMax = 3;
    s.nativeCalls = 37;
    s.fps = 59.9f;
    s.dt = 0.0167f;
    s.lastEvent = "Flight ON";
    s.api = "v1;armed=1;mode=FLIGHT;wing=AUTO;gas=71.5";
    s.audio = "off";
    s.waterMode = "AUTO";
    s.waterPhase = "IDLE";
    s.menu.reason = "consumer-callback-missing";
    return s;
}

char gBuffer[kStatusBufferBytes];

void BM_StatusRender(benchmark::State& state) {
    const StatusSnapshot snapshot = flyingSnapshot();
    uint32_t length = 0;
    for (auto _ : state) {
        length = renderStatusObject(snapshot, gBuffer, kStatusBufferBytes);
        benchmark::DoNotOptimize(gBuffer);
    }
    state.counters["bytes"] = length;
}
// A fixed count, so that callgrind_status.sh can divide by it.
BENCHMARK(BM_StatusRender)->Iterations(1000);

}  // namespace
