// The cost of what other modules call on their own threads and of what the
// tick does for them: SV_Command's queueing (a command in and out of the
// eight-slot queue), SV_GetState's rendering of the state string, the
// command lookup of a text, and the menu query over a process with three
// companion modules (the decision itself; the module lookups are the
// platform's).
//
//   build/host/bench/skyvette_bench --benchmark_filter=Command\|State\|Menu
#include <benchmark/benchmark.h>

#include "companions/companion_modules.h"
#include "status/api_commands.h"
#include "status/command_queue.h"
#include "status/state_word.h"

namespace {

void BM_CommandQueueRoundTrip(benchmark::State& state) {
    CommandQueue queue;
    resetCommandQueue(queue);
    int32_t command = 0;
    for (auto _ : state) {
        enqueueCommand(queue, kApiHudToggle);
        dequeueCommand(queue, command);
        benchmark::DoNotOptimize(command);
    }
}
BENCHMARK(BM_CommandQueueRoundTrip);

void BM_CommandLookup(benchmark::State& state) {
    const char* texts[] = {"arm:on", "stick:toggle", "downforce:normal", "not-a-command"};
    uint32_t i = 0;
    for (auto _ : state) benchmark::DoNotOptimize(findApiCommand(texts[i++ & 3]));
}
BENCHMARK(BM_CommandLookup);

void BM_StateString(benchmark::State& state) {
    StateWordInputs in{};
    in.inCar = true;
    in.flightMode = 2;
    in.gasPercent = 64.0f;
    in.wingDeg = 30.0f;
    const uint32_t word = composeStateWord(in);
    char buffer[kStateStringBytes];
    for (auto _ : state) {
        benchmark::DoNotOptimize(copyStateString(word, "Skyvette 0.1.0+20261018.0432", buffer, sizeof buffer));
    }
}
BENCHMARK(BM_StateString);

void BM_MenuDecision(benchmark::State& state) {
    HostKindProbe kinds[kHostKindCount];
    kinds[kProbeHost] = HostKindProbe{true, true, 1};
    HeritageProbe heritage{true, true, false};
    MenuState out{};
    for (auto _ : state) {
        decideMenuState(kinds, heritage, false, out);
        benchmark::DoNotOptimize(out.state);
    }
}
BENCHMARK(BM_MenuDecision);

}  // namespace
