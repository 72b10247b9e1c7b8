// tick_world_host.exe: the simulated world around the real Skyvette.asi
// under Wine, for the tick's Wine cases. It loads the ScriptHook.dll double,
// registers every native of the simulated game with it (by name and by
// hash), loads the plug-in, calls InitializeASI, and then plays the game:
// each frame steps the world by the frame time and lets the hook tick the
// script threads, on one script thread, paced in real time (the plug-in's
// clock is the performance counter).
//
// usage: tick_world_host.exe STEP...
//   start              hook, world with the player on foot, plug-in, InitializeASI
//   dt:S               frame time of the following frames [s] (default 1/60)
//   frames:N           run N frames
//   drive              a new Skyvette with the player in the driver's seat
//   change             a second Skyvette; the player moves into it in one frame
//   leave              the player gets out
//   pause:0|1          the pause menu
//   serial:N           rewrites [Live] Serial=N in Skyvette.ini
//   edit               appends a comment to Skyvette.ini, [Live] Serial unchanged
//   reload-wait:MS     runs frames until "Config reloaded" is logged; prints the delay
//   status             prints the status file as one line
//   id                 prints SV_GetScriptThreadId and the world's thread id
//   misuse             prints the calls the game would not expect
//   pad:B[,LX,LY,LT,RT] pad 0 connected with the button word B (hex) and the
//                      sticks (-1 … 1) and triggers (0 … 1); the world's pad
//                      module (testhost/worldpad) in the game folder serves it
//   log:TEXT           prints whether the log holds a line containing TEXT
//   car                prints the player's car: origin z above where it
//                      stood at "drive", vertical speed, in the air
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "input/pad_state.h"
#include "scripthook/script_hook_double.h"
#include "sim/frame_step.h"
#include "sim/native_table.h"
#include "sim/world.h"

namespace {

HMODULE gHook = nullptr;
HMODULE gPlugin = nullptr;
ShdRunFrames gRunFrames = nullptr;
sim::World gWorld;
float gFrameTimeS = 1.0f / 60.0f;
constexpr uint32_t kWorldThreadId = 0x1234;

template <typename Function>
Function moduleFunction(HMODULE module, const char* name) {
    return module ? reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module, name))) : nullptr;
}

std::string readFile(const char* path) {
    std::string text;
    HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return text;
    char chunk[4096];
    DWORD got = 0;
    while (ReadFile(file, chunk, sizeof chunk, &got, nullptr) && got > 0) text.append(chunk, got);
    CloseHandle(file);
    return text;
}

bool writeFile(const char* path, const std::string& text) {
    HANDLE file = CreateFileA(path, GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    DWORD wrote = 0;
    const bool ok = WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &wrote, nullptr) && wrote == text.size();
    CloseHandle(file);
    return ok;
}

bool start() {
    gHook = LoadLibraryA("ScriptHook.dll");
    if (!gHook) return false;
    gRunFrames = moduleFunction<ShdRunFrames>(gHook, SHD_RUN_FRAMES);
    const auto registerNative = moduleFunction<ShdRegisterNative>(gHook, SHD_REGISTER_NATIVE);
    if (!gRunFrames || !registerNative) return false;
    int registered = 0;
    for (uint32_t i = 0; i < sim::nativeCount(); ++i) {
        registered += registerNative(sim::nativeDef(i).name, sim::nativeDef(i).hash, sim::nativeEntry(i));
    }
    sim::resetWorld(gWorld);
    sim::buildTestGround(gWorld);
    gWorld.frame.scriptThreadId = kWorldThreadId;
    sim::setCurrentWorld(&gWorld);
    gPlugin = LoadLibraryA("Skyvette.asi");
    const auto initialize = moduleFunction<int (*)()>(gPlugin, "InitializeASI");
    if (!initialize) return false;
    initialize();
    std::printf("start: %d native(s) registered\n", registered);
    return true;
}

// Runs `frames` frames on one script thread; stops early when `until` says so.
struct FrameRun {
    unsigned frames;
    bool (*until)();
    unsigned ran;
};

// The world pad module's setter, once a pad: step found it.
using WorldPadSetFunction = void (*)(const PadState* state, int connected);
WorldPadSetFunction gWorldPadSet = nullptr;

// The world's pad 0 into the world pad module, as the game's pad would read.
void forwardWorldPad() {
    if (!gWorldPadSet) return;
    const sim::PadState& pad = gWorld.devices.pads[0];
    const PadState state{pad.packet, pad.buttons, pad.leftTrigger, pad.rightTrigger,
                         pad.leftX, pad.leftY, pad.rightX, pad.rightY};
    gWorldPadSet(&state, pad.connected ? 1 : 0);
}

DWORD WINAPI frameThread(LPVOID parameter) {
    FrameRun& run = *static_cast<FrameRun*>(parameter);
    for (run.ran = 0; run.ran < run.frames;) {
        forwardWorldPad();
        sim::stepWorld(gWorld, gFrameTimeS);
        gRunFrames(1, nullptr);
        ++run.ran;
        if (run.until && run.until()) break;
        // Real-time pacing, short frames kept short.
        const DWORD sleepMs = static_cast<DWORD>(gFrameTimeS * 1000.0f);
        Sleep(sleepMs < 50 ? sleepMs : 50);
    }
    return 0;
}

unsigned runFrames(unsigned frames, bool (*until)() = nullptr) {
    FrameRun run{frames, until, 0};
    HANDLE thread = CreateThread(nullptr, 0, frameThread, &run, 0, nullptr);
    if (!thread) return 0;
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
    return run.ran;
}

size_t gReloadLinesBefore = 0;
size_t reloadLines() {
    const std::string log = readFile("Skyvette.log");
    size_t count = 0;
    for (size_t at = log.find("] Config reloaded"); at != std::string::npos; at = log.find("] Config reloaded", at + 1))
        ++count;
    return count;
}
bool reloadLogged() { return reloadLines() > gReloadLinesBefore; }

void setSerial(const char* serial) {
    std::string ini = readFile("Skyvette.ini");
    const size_t at = ini.find("Serial=");
    if (at == std::string::npos) {
        ini += "[Live]\r\nSerial=" + std::string(serial) + "\r\n";
    } else {
        const size_t end = ini.find_first_of("\r\n", at);
        ini.replace(at, (end == std::string::npos ? ini.size() : end) - at, "Serial=" + std::string(serial));
    }
    writeFile("Skyvette.ini", ini);
}

float gDriveZ = 0.0f;  // [m] the car's origin z at "drive"

sim::Car* addPlayerCar(float x) {
    sim::Ped* player = sim::playerPed(gWorld);
    sim::unseatPed(gWorld, player);
    sim::Car* car = sim::spawnCar(gWorld, "skyvette", Vec3{x, 0.0f, 0.0f}, 0.0f);
    if (car) sim::seatPed(gWorld, player, car, -1);
    return car;
}

bool step(const char* s) {
    if (std::strcmp(s, "start") == 0) return start();
    if (std::strncmp(s, "dt:", 3) == 0) {
        gFrameTimeS = static_cast<float>(std::atof(s + 3));
        return true;
    }
    if (std::strncmp(s, "frames:", 7) == 0) {
        std::printf("frames: %u\n", runFrames(static_cast<unsigned>(std::atoi(s + 7))));
        return true;
    }
    if (std::strcmp(s, "drive") == 0 || std::strcmp(s, "change") == 0) {
        sim::Car* car = addPlayerCar(std::strcmp(s, "drive") == 0 ? 0.0f : 12.0f);
        if (car) gDriveZ = sim::carOrigin(*car).z;
        if (car) std::printf("%s: car %08X model %08X\n", s, car->handle, car->modelHash);
        return car != nullptr;
    }
    if (std::strcmp(s, "leave") == 0) {
        sim::unseatPed(gWorld, sim::playerPed(gWorld));
        return true;
    }
    if (std::strncmp(s, "pause:", 6) == 0) {
        gWorld.frame.pauseMenu = s[6] == '1';
        return true;
    }
    if (std::strncmp(s, "serial:", 7) == 0) {
        setSerial(s + 7);
        return true;
    }
    if (std::strcmp(s, "edit") == 0) {
        return writeFile("Skyvette.ini", readFile("Skyvette.ini") + "; edited without a new serial\r\n");
    }
    if (std::strncmp(s, "reload-wait:", 12) == 0) {
        gReloadLinesBefore = reloadLines();
        const DWORD begin = GetTickCount();
        const unsigned limitMs = static_cast<unsigned>(std::atoi(s + 12));
        const unsigned limitFrames = static_cast<unsigned>(limitMs / (gFrameTimeS * 1000.0f)) + 1;
        runFrames(limitFrames, reloadLogged);
        if (reloadLogged()) {
            std::printf("reload after %lu ms\n", static_cast<unsigned long>(GetTickCount() - begin));
        } else {
            std::printf("no reload\n");
        }
        return true;
    }
    if (std::strcmp(s, "status") == 0) {
        std::string text = readFile("Skyvette.status.json");
        if (!text.empty() && text.back() == '\n') text.pop_back();
        std::printf("status: %s\n", text.c_str());
        return true;
    }
    if (std::strcmp(s, "id") == 0) {
        const auto getId = moduleFunction<int (*)()>(gPlugin, "SV_GetScriptThreadId");
        std::printf("id: %d world %u\n", getId ? getId() : -1, gWorld.frame.scriptThreadId);
        return getId != nullptr;
    }
    if (std::strcmp(s, "misuse") == 0) {
        std::printf("misuse: %u\n", gWorld.diag.misuseCount);
        for (uint32_t i = 0; i < gWorld.diag.misuseCount && i < sim::kMisuseLines; ++i)
            std::printf("misuse: %s\n", gWorld.diag.misuse[i].c_str());
        return true;
    }
    if (std::strncmp(s, "pad:", 4) == 0) {
        if (!gWorldPadSet) gWorldPadSet = moduleFunction<WorldPadSetFunction>(LoadLibraryA("xinput1_3.dll"), "WorldPadSet");
        float lx = 0.0f, ly = 0.0f, lt = 0.0f, rt = 0.0f;
        const unsigned buttons = static_cast<unsigned>(std::strtoul(s + 4, nullptr, 16));
        const char* rest = std::strchr(s, ',');
        if (rest) std::sscanf(rest + 1, "%f,%f,%f,%f", &lx, &ly, &lt, &rt);
        sim::PadState& pad = gWorld.devices.pads[0];
        pad.connected = true;
        pad.buttons = static_cast<uint16_t>(buttons);
        pad.leftX = static_cast<int16_t>(lx * 32767.0f);
        pad.leftY = static_cast<int16_t>(ly * 32767.0f);
        pad.leftTrigger = static_cast<uint8_t>(lt * 255.0f);
        pad.rightTrigger = static_cast<uint8_t>(rt * 255.0f);
        ++pad.packet;
        return gWorldPadSet != nullptr;
    }
    if (std::strcmp(s, "car") == 0) {
        const sim::Car* car = sim::playerCar(gWorld);
        if (!car) return false;
        std::printf("car: height %.3f vz %.3f inAir %d\n", sim::carOrigin(*car).z - gDriveZ, car->velocity.z,
                    car->inAir ? 1 : 0);
        return true;
    }
    if (std::strncmp(s, "log:", 4) == 0) {
        std::printf("log %s: %d\n", s + 4, readFile("Skyvette.log").find(s + 4) != std::string::npos ? 1 : 0);
        return true;
    }
    std::printf("unknown step %s\n", s);
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (!step(argv[i])) {
            std::printf("step failed: %s\n", argv[i]);
            std::fflush(stdout);
            return 1;
        }
        std::fflush(stdout);
    }
    return 0;
}
