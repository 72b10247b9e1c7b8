// input_checks.exe: runs the input sampler on the Win32 device under Wine.
// Its own folder stands for the game folder (a pad module placed there is
// found by the probe, the log lands there).
//
//   probe     prints the probe's result and one sample's pad fields:
//             "pad=<description> switch=<0|1>" and "sample padValid=.. buttons=.. lx=.."
//   search    with the Switch pad module: a pad that stops answering is looked
//             for again no sooner than 2 s later, and a search of four
//             silent indexes comes at most every 2 s (self-checking)
//   poller    starts the 1 ms poller thread (twice, with an idle period
//             between) and drains what it queued (self-checking)
#include <windows.h>

#include <cstdio>
#include <cstring>

#include "config/settings.h"
#include "host/platform_services.h"
#include "input/input_services.h"
#include "check_program.h"
#include "win32_platform.h"

namespace {

PlatformServices gServices;
Settings gSettings;
using check_program::verdict;

InputSnapshot sampleNow() {
    InputSnapshot sample = {};
    gServices.sampleInputNow(&sample, &gSettings);
    return sample;
}

int probe(int, char**) {
    const PadProbeResult result = probeProcessPadSource();
    std::printf("pad=%s switch=%d\n", result.description, result.switchPad ? 1 : 0);
    const InputSnapshot sample = sampleNow();
    std::printf("sample padValid=%d buttons=%04X lx=%d ly=%d rt=%d\n", sample.padValid, sample.buttons, sample.leftX,
                sample.leftY, sample.rightTrigger);
    return 0;
}

using SetAnswering = void (*)(int userIndex);
using CallCount = int (*)();

int search(int, char**) {
    const PadProbeResult result = probeProcessPadSource();
    EXPECT(result.switchPad);
    HMODULE module = GetModuleHandleA("xinput1_3.dll");
    const auto setAnswering =
        reinterpret_cast<SetAnswering>(reinterpret_cast<void*>(GetProcAddress(module, "TestPadSetAnswering")));
    const auto calls = reinterpret_cast<CallCount>(reinterpret_cast<void*>(GetProcAddress(module, "TestPadCalls")));
    if (setAnswering == nullptr || calls == nullptr) {
        std::printf("FAIL: the Switch pad module's test exports are missing\n");
        return 1;
    }
    EXPECT(sampleNow().padValid == 1);
    // The pad stops answering and is back at once; it is seen again no
    // sooner than 2 s after it dropped.
    setAnswering(-1);
    const uint32_t droppedMs = gServices.nowMs();
    EXPECT(sampleNow().padValid == 0);
    setAnswering(0);
    const int callsAfterDrop = calls();
    uint32_t foundMs = 0;
    while (gServices.nowMs() - droppedMs < 2600) {
        const InputSnapshot sample = sampleNow();
        if (sample.padValid == 1) {
            foundMs = sample.timeMs;
            break;
        }
        EXPECT(calls() == callsAfterDrop);
        Sleep(10);
    }
    std::printf("seen again after %u ms\n", foundMs - droppedMs);
    EXPECT(foundMs != 0);
    EXPECT(foundMs - droppedMs >= 2000);
    EXPECT(foundMs - droppedMs < 2300);
    // No pad at all: one search of the four indexes every 2 s.
    setAnswering(-1);
    const uint32_t goneMs = gServices.nowMs();
    sampleNow();
    const int callsAfterGone = calls();
    while (gServices.nowMs() - goneMs < 2150) {
        sampleNow();
        Sleep(10);
    }
    std::printf("calls in the next 2.15 s: %d\n", calls() - callsAfterGone);
    EXPECT(calls() - callsAfterGone == 4);
    return verdict();
}

int poller(int, char**) {
    gSettings.input.pollMs = 1;
    gServices.startInputPoller(1, &gSettings);
    Sleep(200);
    InputSnapshot samples[64];
    int32_t total = 0;
    uint32_t lastMs = 0;
    for (int frame = 0; frame < 20; ++frame) {
        const int32_t count = gServices.drainInputSamples(samples, 64);
        for (int32_t i = 0; i < count; ++i) {
            EXPECT(samples[i].timeMs >= lastMs);
            lastMs = samples[i].timeMs;
        }
        total += count;
        Sleep(16);
    }
    std::printf("drained %d samples\n", static_cast<int>(total));
    EXPECT(total >= 40);
    // Idle, then the same thread again: no second start line.
    gServices.startInputPoller(0, &gSettings);
    Sleep(50);
    EXPECT(gServices.drainInputSamples(samples, 64) == 0);
    gServices.startInputPoller(1, &gSettings);
    Sleep(250);  // the idle thread looks at its period every 100 ms
    EXPECT(gServices.drainInputSamples(samples, 64) > 0);
    return verdict();
}

const check_program::Command kCommands[] = {
    {"probe", probe},
    {"search", search},
    {"poller", poller},
};

}  // namespace

int main(int argc, char** argv) {
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    win32AttachSetup(GetModuleHandleA(nullptr));
    fillWin32PlatformServices(&gServices);
    return check_program::runCommand("input_checks.exe", kCommands, argc, argv);
}
