// audio_checks.exe: runs the real sound engine (the audio thread, winmm's
// wave-out device, the bank loaded from Skyvette\sfx\ in its own folder)
// with a one-row bank holding "tone.wav", a looping 3D sound.
//
//   play X Y Z SECONDS [converted]
//             plays the tone at (X, Y, Z) m from a listener at the origin
//             looking along +y, committing every 10 ms like a game frame;
//             with "converted" every direct open is refused, so winmm
//             converts the format
//   heartbeat plays the tone 0.6 s with commits, then 1.2 s without any
//   denormals on a thread the platform prepared as it prepares the audio
//             thread, results and inputs below the normal range come out as
//             zero (prints "denormals flushed=... read-as-zero=...")
// Each prints "engine ..." with the counters once done; Skyvette.log holds
// the engine's lines.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "check_program.h"
#include "sound/audio_thread.h"
#include "sound/sound_commands.h"
#include "win32_platform.h"
#include "win32_sound_files.h"

namespace {

const SoundDef kToneBank[1] = {
    {"TONE", "tone.wav", SOUND_LOOP, 0, 100, 1.0f, 1.0f, 100.0f, 1.0f, 0.0f, 0.0f, 1.0f},
};

AudioShared gShared;
uint32_t (*gRealOpen)(void**, int32_t, uint32_t, uint32_t) = nullptr;
int32_t (*gRealFind)(WaveOutApi*) = nullptr;

uint32_t openRefusingDirect(void** device, int32_t deviceId, uint32_t rate, uint32_t flags) {
    if (flags & kWaveOpenDirect) return 32;  // a format the device does not take as it is
    return gRealOpen(device, deviceId, rate, flags);
}

int32_t findWaveOutRefusingDirect(WaveOutApi* api) {
    if (gRealFind(api) == 0) return 0;
    gRealOpen = api->open;
    api->open = openRefusingDirect;
    return 1;
}

bool startEngine(bool converted) {
    initAudioShared(gShared, false, kToneBank, 1);
    AudioPlatform platform = win32AudioPlatform();
    // Without a display no window is in front, which the engine takes as
    // the game in the background: this program stands for a game in front.
    platform.gameInForeground = [] { return 1; };
    if (converted) {
        gRealFind = platform.findWaveOut;
        platform.findWaveOut = findWaveOutRefusingDirect;
    }
    startAudio(gShared, false, platform, win32SoundFileAccess());
    // Priming mixes the first blocks once the device is open and the bank loaded.
    for (int wait = 0; wait < 300 && gShared.mixedBlocks.load() == 0; ++wait) {
        if (gShared.soundOn.load() == 0) break;
        Sleep(10);
    }
    return gShared.soundOn.load() == 1 && gShared.mixedBlocks.load() > 0;
}

void playTone(float x, float y, float z) {
    PlayRequest request;
    request.x = x;
    request.y = y;
    request.z = z;
    const VoiceHandle handle = PlaySound(gShared, 0, request);
    std::printf("handle %s\n", handle != 0 ? "issued" : "refused");
    CommitCommands(gShared);
}

void commitFor(uint32_t ms) {
    const DWORD start = GetTickCount();
    while (GetTickCount() - start < ms) {
        CommitCommands(gShared);
        Sleep(10);
    }
}

void printEngine() {
    std::printf("engine soundOn=%u loaded=%u active=%u timeouts=%u dropped=%u\n", gShared.soundOn.load(),
                gShared.bankStatus.loadedCount, gShared.activeVoices.load(), gShared.heartbeatTimeouts.load(),
                gShared.droppedCommands.load());
}

int play(int argc, char** argv) {
    if (argc < 4) return 2;
    const bool converted = argc >= 5 && std::strcmp(argv[4], "converted") == 0;
    EXPECT(startEngine(converted));
    playTone(static_cast<float>(std::atof(argv[0])), static_cast<float>(std::atof(argv[1])),
             static_cast<float>(std::atof(argv[2])));
    commitFor(static_cast<uint32_t>(std::atof(argv[3]) * 1000.0));
    printEngine();
    return check_program::verdict();
}

int heartbeat(int, char**) {
    EXPECT(startEngine(false));
    playTone(0.0f, 2.0f, 0.0f);
    commitFor(600);
    Sleep(1200);
    printEngine();
    EXPECT(gShared.heartbeatTimeouts.load() == 1);
    return check_program::verdict();
}

struct DenormalResults {
    bool flushed;     // a product below the normal range came out as zero
    bool readAsZero;  // a denormal input counted as zero
};

DWORD WINAPI denormalThread(LPVOID argument) {
    win32AudioPlatform().prepareThread(THREAD_PRIORITY_NORMAL);
    volatile float tiny = 1e-30f;
    volatile float scale = 1e-10f;
    const float product = tiny * scale;  // 1e-40: a denormal unless flushed
    uint32_t bits = 0x00000001u;         // the smallest denormal
    float denormal;
    std::memcpy(&denormal, &bits, sizeof denormal);
    volatile float input = denormal;
    volatile float one = 1.0f;
    const float read = input * one;
    auto* results = static_cast<DenormalResults*>(argument);
    results->flushed = product == 0.0f;
    results->readAsZero = read == 0.0f;
    return 0;
}

int denormals(int, char**) {
    DenormalResults results = {};
    HANDLE thread = CreateThread(nullptr, 0, denormalThread, &results, 0, nullptr);
    EXPECT(thread != nullptr);
    if (thread != nullptr) {
        WaitForSingleObject(thread, INFINITE);
        CloseHandle(thread);
    }
    std::printf("denormals flushed=%d read-as-zero=%d\n", results.flushed ? 1 : 0, results.readAsZero ? 1 : 0);
    EXPECT(results.flushed);
    EXPECT(results.readAsZero);
    return check_program::verdict();
}

const check_program::Command kCommands[] = {
    {"play", play},
    {"heartbeat", heartbeat},
    {"denormals", denormals},
};

}  // namespace

int main(int argc, char** argv) {
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    win32AttachSetup(GetModuleHandleA(nullptr));
    const int result = check_program::runCommand("audio_checks.exe", kCommands, argc, argv);
    std::fflush(stdout);
    // The audio thread runs until the process ends.
    ExitProcess(static_cast<UINT>(result));
}
