// The mixer's cost as the Windows module is built (32-bit, SSE2, the
// module's own flags: the same core library), for running under Wine beside
// the host benchmark (bench/mixer_compare.sh). Renders the reference scene of
// bench/mixer_scene.h with 12 and with 32 audible voices, ROUNDS times one
// second of audio each, and prints each round's time and the median per
// second of audio:
//
//   mixer_bench_win32.exe [ROUNDS, default 21]
//   -> "scene 12 voices: median 1.234 ms per second of audio (rounds ...)"
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "mixer_scene.h"

namespace {

double nowMs() {
    static LARGE_INTEGER frequency = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return f;
    }();
    LARGE_INTEGER counter;
    QueryPerformanceCounter(&counter);
    return static_cast<double>(counter.QuadPart) * 1000.0 / static_cast<double>(frequency.QuadPart);
}

void timeScene(uint32_t voiceLimit, int rounds) {
    mixer_scene::OwnScene scene(voiceLimit);
    std::vector<int16_t> out(2 * mixer_scene::kBufferFrames);
    scene.renderSecond(out.data());  // warm up
    std::vector<double> times;
    for (int round = 0; round < rounds; ++round) {
        const double start = nowMs();
        scene.renderSecond(out.data());
        times.push_back(nowMs() - start);
    }
    std::vector<double> sorted = times;
    std::sort(sorted.begin(), sorted.end());
    std::printf("scene %u voices: median %.3f ms per second of audio (audible %u; rounds", voiceLimit,
                sorted[sorted.size() / 2], scene.shared->audibleVoices.load());
    for (double t : times) std::printf(" %.3f", t);
    std::printf(")\n");
}

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 21;
    timeScene(12, rounds);
    timeScene(mixer_scene::kVoices, rounds);
    return 0;
}
