// gamehost.exe: a Windows host program that plays the game around the
// plug-in. It loads the ScriptHook.dll double and Skyvette.asi from its own
// folder in the order its steps give, calls InitializeASI as an ASI loader
// does, runs frames and the other hook-side calls on a separate script
// thread, and prints one line per step of what it saw.
//
// usage: gamehost.exe STEP...
//   hook           load ScriptHook.dll (and register the natives it serves)
//   plugin         load Skyvette.asi
//   init           call Skyvette.asi's InitializeASI
//   frames:N       run N frames
//   id             call SV_GetScriptThreadId
//   entry3:A,B,C   call entry 3 of every thread with three stack arguments
//   destroy        delete every thread through entry 4 (reload or shutdown)
//   threads        print how many threads the hook has registered
//   natives-by:HOW (the "world" ScriptHook.dll, before world:NAME) register the
//                  world's natives by "hash" only, "alternating" by name and
//                  by hash, or "both" (the default)
//   withhold:GROUP (the "world" ScriptHook.dll, before world:NAME) the world
//                  serves none of the natives of that feature group
//   world:NAME     (the "world" ScriptHook.dll) set up the built-in scenario's
//                  world; writes its Skyvette.ini when the folder has none.
//                  world:ground is the world of step-by-step runs: the test
//                  ground, the player on foot, no car, no timeline, no settings
//   run            play the scenario: frames paced to real time, its check
//                  lines, track.csv and track.svg; exit code 1 when a check fails
//   status         print Skyvette.status.json as one line, once it has stayed
//                  the same for 200 ms (the plug-in's file thread writes it a
//                  few milliseconds after the tick that made it, later on a
//                  loaded machine)
//   serial:N       rewrite [Live] Serial=N in Skyvette.ini (added when missing)
//   edit           append a comment to Skyvette.ini, [Live] Serial unchanged
//   unload         FreeLibrary Skyvette.asi (an ASI reloader), then print
//                  whether the module is still mapped
//   sleep:MS       wait MS milliseconds (the plug-in's own threads run on)
//   delete:NAME    delete the file NAME in the folder
//   rename:A,B     rename the file A to B (replacing B)
//   hold:NAME      open the file NAME sharing nothing, as an editor or a sync
//                  tool may, until release:NAME
//   command:TEXT   call Skyvette.asi's SV_Command and print its result
//   command-before-noaccess:TEXT  the same with TEXT's bytes, without a
//                  terminating zero, ending right before a page that cannot
//                  be read
//   command-at-page-end:TEXT  the same with TEXT and its terminating zero
//   state          call SV_GetState and print the state string
//   load:PATH      load a companion module double (LoadLibrary); it is then
//                  known by its file name; prints where it was mapped
//   unload:NAME    unload it again (FreeLibrary)
//   set:NAME,KEY=V a double's answer (TestCompanionSet: menu, prompt, overlay)
//   report:NAME    print what a double saw (TestCompanionReport)
//   flood:NAME,T,N,RETRY,C1+C2...  the double NAME starts T threads that send
//                  N commands each through SV_Command (thread t the (t mod n)-th
//                  command), sending a refused one again when RETRY is 1
//   flood-wait:NAME  wait for them and print what got in
//   flood-calls:NAME print how many of their calls have returned so far
//   flood-stop:NAME  the same, and ask them to stop
//   game-audio:VARIANT  (first) lay out the synthetic game's audio metadata
//                  and carry its build's header (synthetic_audio_game.h)
//   game-audio-table  print the synthetic game's count, table and lookups
// Once world:NAME has set a world up, frames:N plays N frames of it without
// its timeline (the world steps, then the threads tick; paced to real time),
// and these steps reach the world:
//   until-log:N,TEXT  frames until the log gains a line containing TEXT, N at
//                  most; prints after how many ms of real time, or that it did not
//   dt:S           frame time of the following frames [s] (1/60 until then)
//   drive          a new Skyvette with the player moved into its driver's seat
//   change         a second Skyvette; the player moves into it in one frame
//   pause:0|1      the pause menu
//   pace:0|1       frames paced to real time (1, the default) or as fast as
//                  they run (0: for cases that only need game time to pass)
//   pad:B[,LX,LY,LT,RT]  pad 0 connected with the button word B (hex), the
//                  left stick (-1 ... 1) and the triggers (0 ... 1)
//   car            print the player's car: origin z above where it stood when
//                  he got in, vertical speed, in the air
//   screen[:FILE]  print what the plug-in drew in the last frame (counts, each
//                  text with its position); with FILE also its picture (SVG)
//   misuse         print the calls the game would not expect
//   script-thread  print the world's GET_ID_OF_THIS_THREAD
//   effects        print the world's effect record: looping effects started
//                  on cars, ended and live, the most at once, one-shots, names
//   tick-times:-   start timing the plug-in's ticks anew
//   tick-times:FILE  write each tick since as CSV: the tick's time, its
//                  natives' time (with SHD_TIME_NATIVES=1 in the environment
//                  at world:NAME) and the plug-in's own, in microseconds,
//                  the count of natives, 1 for a tick after which the
//                  status file changed, and the tick's start on the
//                  performance counter in microseconds; with
//                  SHD_WARM_KEY_STATE=1 the key state is read once before
//                  each tick, outside the timing (Wine's 50 ms key cache)
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "gamehost/synthetic_audio_game.h"
#include "gamehost/thread_startups.h"
#include "natives/call_record.h"
#include "scripthook/script_hook_double.h"

namespace {

HMODULE gHook = nullptr;
HMODULE gPlugin = nullptr;
// The companion module doubles loaded by load:PATH, by file name.
struct LoadedModule {
    std::string name;
    HMODULE module;
};
LoadedModule gLoaded[16];
unsigned gLoadedCount = 0;
ShdCurrentThreadId gCurrentThreadId = nullptr;
bool gChecksFailed = false;  // a scenario's check failed: the exit code says so
bool gWorldSetUp = false;    // world:NAME set the hook's world up: frames step it

template <typename Function>
Function moduleFunction(HMODULE module, const char* name) {
    return module ? reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module, name))) : nullptr;
}

template <typename Function>
Function hookFunction(const char* name) {
    return moduleFunction<Function>(gHook, name);
}

// The natives this host serves itself; a simulated world registers its own.
void getIdOfThisThread(NativeCallRecord* record) {
    record->arguments[0] = gCurrentThreadId ? gCurrentThreadId() : 0;
}

struct HostNative {
    const char* name;
    NativeFunction function;
};
const HostNative kHostNatives[] = {
    {"GET_ID_OF_THIS_THREAD", getIdOfThisThread},
};

// Runs `work` on a new thread and waits for it: the game's script thread.
template <typename Work>
void onScriptThread(Work& work) {
    struct Trampoline {
        static DWORD WINAPI run(LPVOID parameter) {
            (*static_cast<Work*>(parameter))();
            return 0;
        }
    };
    // Made suspended so that it is known as gamehost's own before it starts.
    DWORD id = 0;
    HANDLE thread = CreateThread(nullptr, 0, Trampoline::run, &work, CREATE_SUSPENDED, &id);
    if (!thread) {
        work();
        return;
    }
    markOwnThread(id);
    ResumeThread(thread);
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
    unmarkOwnThread(id);
}

bool inPlugin(const void* address) {
    HMODULE module = nullptr;
    if (!gPlugin || !GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                                            GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                                        static_cast<LPCSTR>(address), &module)) {
        return false;
    }
    return module == gPlugin;
}

bool loadHook() {
    gHook = LoadLibraryA("ScriptHook.dll");
    if (!gHook) {
        std::printf("hook: cannot load ScriptHook.dll (error %lu)\n", GetLastError());
        return false;
    }
    gCurrentThreadId = hookFunction<ShdCurrentThreadId>(SHD_CURRENT_THREAD_ID);
    if (hookFunction<ShdWorldStart>(SHD_WORLD_START)) {
        std::printf("hook: loaded with its simulated world\n");
        return true;
    }
    const ShdRegisterNative registerNative = hookFunction<ShdRegisterNative>(SHD_REGISTER_NATIVE);
    int registered = 0;
    for (const HostNative& native : kHostNatives) {
        if (registerNative) registered += registerNative(native.name, 0, native.function);
    }
    std::printf("hook: loaded, %d native(s) registered\n", registered);
    return true;
}

// `creation` is CREATE_NEW (never over a file) or CREATE_ALWAYS.
bool writeTextFile(const char* path, const std::string& text, DWORD creation) {
    HANDLE file = CreateFileA(path, GENERIC_WRITE, FILE_SHARE_READ, nullptr, creation, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    const DWORD length = static_cast<DWORD>(text.size());
    const bool ok = WriteFile(file, text.data(), length, &written, nullptr) && written == length;
    CloseHandle(file);
    return ok;
}

// The whole file, empty when there is none; the plug-in may be writing it.
std::string readTextFile(const char* path) {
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

bool startWorld(const char* scenario) {
    const ShdWorldStart start = hookFunction<ShdWorldStart>(SHD_WORLD_START);
    const ShdWorldSettings settings = hookFunction<ShdWorldSettings>(SHD_WORLD_SETTINGS);
    if (!start || !settings) {
        std::printf("world: the hook has no simulated world\n");
        return false;
    }
    if (!start(scenario)) {
        std::printf("world: no scenario %s\n", scenario);
        return false;
    }
    // A settings file already in the folder is the one the run is about.
    const bool kept = GetFileAttributesA("Skyvette.ini") != INVALID_FILE_ATTRIBUTES;
    const char* own = settings();  // null in the ground world
    if (!kept && own && !writeTextFile("Skyvette.ini", own, CREATE_NEW)) {
        std::printf("world: cannot write Skyvette.ini (error %lu)\n", GetLastError());
        return false;
    }
    std::printf("world: %s set up, %s\n", scenario,
                kept ? "the folder's Skyvette.ini kept" : own ? "Skyvette.ini written" : "no Skyvette.ini of its own");
    gWorldSetUp = true;
    return true;
}

bool withholdGroup(const char* group) {
    const ShdWorldWithhold withhold = hookFunction<ShdWorldWithhold>(SHD_WORLD_WITHHOLD);
    if (!withhold || withhold(group) != 1) {
        std::printf("withhold: %s\n", withhold ? "no such feature group" : "the hook has no simulated world");
        return false;
    }
    std::printf("withhold: the natives of group %s\n", group);
    return true;
}

bool setNativesBy(const char* how) {
    const ShdWorldNativesBy nativesBy = hookFunction<ShdWorldNativesBy>(SHD_WORLD_NATIVES_BY);
    int mode = -1;
    if (std::strcmp(how, "both") == 0) mode = kShdNativesByNameAndHash;
    if (std::strcmp(how, "hash") == 0) mode = kShdNativesByHashOnly;
    if (std::strcmp(how, "alternating") == 0) mode = kShdNativesAlternating;
    if (!nativesBy || mode < 0) {
        std::printf("natives-by: %s\n", nativesBy ? "unknown way" : "the hook has no simulated world");
        return false;
    }
    nativesBy(mode);
    std::printf("natives-by: %s\n", how);
    return true;
}

bool runWorld() {
    const ShdWorldRun run = hookFunction<ShdWorldRun>(SHD_WORLD_RUN);
    const ShdWorldDescribeCheck describe = hookFunction<ShdWorldDescribeCheck>(SHD_WORLD_DESCRIBE_CHECK);
    const ShdWorldWriteTrack writeTrack = hookFunction<ShdWorldWriteTrack>(SHD_WORLD_WRITE_TRACK);
    if (!run || !describe || !writeTrack) {
        std::printf("run: the hook has no simulated world\n");
        return false;
    }
    ShdWorldReport report = {};
    auto work = [&] { run(&report); };
    onScriptThread(work);
    if (!report.ran) {
        std::printf("run: no scenario was set up (world:NAME first)\n");
        return false;
    }
    std::printf("run: %u frames, %.2f s of world time in %.2f s, %s, %u unexpected call(s)\n", report.frames,
                report.scenarioSeconds, report.realSeconds, report.completed ? "completed" : "stopped early",
                report.misuse);
    char line[256];
    for (uint32_t i = 0; describe(i, line, sizeof line) >= 0; ++i) std::printf("  %s\n", line);
    std::printf("run: %s\n", report.passed ? "every check passed" : "a check failed");
    std::printf("run: track %s\n", writeTrack("track.csv", "track.svg") ? "in track.csv and track.svg" : "not written");
    gChecksFailed = gChecksFailed || !report.passed;
    return true;
}

bool loadPlugin() {
    gPlugin = LoadLibraryA("Skyvette.asi");
    if (!gPlugin) {
        std::printf("plugin: cannot load Skyvette.asi (error %lu)\n", GetLastError());
        return false;
    }
    std::printf("plugin: loaded\n");
    watchPluginPageChecks(gPlugin);
    return true;
}

bool callInitializeAsi() {
    using InitializeAsi = int (*)();
    const auto initialize = moduleFunction<InitializeAsi>(gPlugin, "InitializeASI");
    if (!initialize) {
        std::printf("InitializeASI: not available\n");
        return false;
    }
    std::printf("InitializeASI: returned %d\n", initialize());
    return true;
}

bool printThreadId() {
    using GetId = int (*)();
    const auto getId = moduleFunction<GetId>(gPlugin, "SV_GetScriptThreadId");
    if (!getId) {
        std::printf("SV_GetScriptThreadId: not available\n");
        return false;
    }
    std::printf("SV_GetScriptThreadId: %d\n", getId());
    return true;
}

// N frames on the script thread: the hook's ticks, or with a world set up the
// world's frames (until `untilLog` is logged, when given). Whether it was.
bool playFrames(unsigned frames, const char* untilLog, ShdFrameReport& report) {
    const ShdRunFrames run = hookFunction<ShdRunFrames>(SHD_RUN_FRAMES);
    const ShdWorldFrames worldFrames = hookFunction<ShdWorldFrames>(SHD_WORLD_FRAMES);
    bool logged = false;
    auto work = [&] {
        if (gWorldSetUp && worldFrames) {
            logged = worldFrames(frames, untilLog, &report) == 1;
        } else {
            run(frames, &report);
        }
    };
    onScriptThread(work);
    return logged;
}

void printFrames(const ShdFrameReport& report) {
    unsigned inPluginCount = 0;
    for (uint32_t i = 0; i < report.threads && i < kShdMaxThreads; ++i) inPluginCount += inPlugin(report.entry0[i]);
    std::printf("frames %u: %u tick(s), %u thread(s) in the last frame, %u ticked into Skyvette.asi, "
                "%u reached the hook's own entry 0\n",
                report.frames, report.ticks, report.threads, inPluginCount, report.hookBaseTicks);
}

bool runFrames(unsigned frames) {
    if (!hookFunction<ShdRunFrames>(SHD_RUN_FRAMES)) {
        std::printf("frames: the hook is not loaded\n");
        return false;
    }
    ShdFrameReport report = {};
    playFrames(frames, nullptr, report);
    printFrames(report);
    return true;
}

bool runFramesUntilLogged(const char* argument) {
    char* text = nullptr;
    const unsigned frames = static_cast<unsigned>(std::strtoul(argument, &text, 10));
    if (*text != ',' || text[1] == 0) {
        std::printf("until-log: expected until-log:N,TEXT\n");
        return false;
    }
    ++text;
    if (!gWorldSetUp || !hookFunction<ShdWorldFrames>(SHD_WORLD_FRAMES)) {
        std::printf("until-log: no world is set up (world:NAME first)\n");
        return false;
    }
    ShdFrameReport report = {};
    const DWORD beginMs = GetTickCount();
    const bool logged = playFrames(frames, text, report);
    const DWORD elapsedMs = GetTickCount() - beginMs;
    printFrames(report);
    if (logged) {
        std::printf("until-log: %s after %lu ms\n", text, static_cast<unsigned long>(elapsedMs));
    } else {
        std::printf("until-log: %s not logged\n", text);
    }
    return true;
}

bool printStatusFile() {
    // The plug-in's file thread writes the file a few milliseconds after
    // the tick that rendered it, and a loaded machine can hold the thread
    // back longer: the file is read once it has stayed the same for 200 ms
    // (at most 3 s).
    std::string text = readTextFile("Skyvette.status.json");
    DWORD stableSince = GetTickCount();
    const DWORD begin = stableSince;
    while (GetTickCount() - stableSince < 200 && GetTickCount() - begin < 3000) {
        Sleep(10);
        const std::string now = readTextFile("Skyvette.status.json");
        if (now != text) {
            text = now;
            stableSince = GetTickCount();
        }
    }
    if (!text.empty() && text.back() == '\n') text.pop_back();
    std::printf("status: %s\n", text.c_str());
    return true;
}

bool setLiveSerial(const char* serial) {
    std::string ini = readTextFile("Skyvette.ini");
    const size_t at = ini.find("Serial=");
    if (at == std::string::npos) {
        ini += "[Live]\r\nSerial=" + std::string(serial) + "\r\n";
    } else {
        const size_t end = ini.find_first_of("\r\n", at);
        ini.replace(at, (end == std::string::npos ? ini.size() : end) - at, "Serial=" + std::string(serial));
    }
    const bool written = writeTextFile("Skyvette.ini", ini, CREATE_ALWAYS);
    std::printf("serial: %s\n", written ? serial : "cannot write Skyvette.ini");
    return written;
}

bool editSettingsFile() {
    const bool written =
        writeTextFile("Skyvette.ini", readTextFile("Skyvette.ini") + "; edited without a new serial\r\n", CREATE_ALWAYS);
    std::printf("edit: %s\n", written ? "a comment appended to Skyvette.ini" : "cannot write Skyvette.ini");
    return written;
}

// A step of the world's hook: `known` when it is one, true when it was done.
bool runWorldStep(const char* step, bool& known) {
    const ShdWorldStep worldStep = hookFunction<ShdWorldStep>(SHD_WORLD_STEP);
    char reply[4096] = {};  // "screen" prints a line per text
    const int result = worldStep ? worldStep(step, reply, sizeof reply) : -1;
    known = result >= 0;
    if (known) std::printf("%s\n", reply);
    return result == 1;
}

bool callEntry3(const char* arguments) {
    unsigned a = 0, b = 0, c = 0;
    if (std::sscanf(arguments, "%u,%u,%u", &a, &b, &c) != 3) {
        std::printf("entry3: expected entry3:A,B,C\n");
        return false;
    }
    const ShdCallEntry3 call = hookFunction<ShdCallEntry3>(SHD_CALL_ENTRY3);
    if (!call) {
        std::printf("entry3: the hook is not loaded\n");
        return false;
    }
    ShdEntry3Report report = {};
    auto work = [&] { call(a, b, c, &report); };
    onScriptThread(work);
    std::printf("entry3: %u thread(s), hook's entry 3 ran %u time(s), object %s, arguments %u,%u,%u, "
                "result %u, stack %s\n",
                report.threads, report.hookCalls, report.objectMatched ? "intact" : "wrong", report.arguments[0],
                report.arguments[1], report.arguments[2], report.result,
                report.stackDelta == 0 ? "balanced" : "unbalanced");
    return true;
}

bool destroyThreads() {
    const ShdDestroyThreads destroy = hookFunction<ShdDestroyThreads>(SHD_DESTROY_THREADS);
    const ShdThreadCount count = hookFunction<ShdThreadCount>(SHD_THREAD_COUNT);
    if (!destroy || !count) {
        std::printf("destroy: the hook is not loaded\n");
        return false;
    }
    uint32_t destroyed = 0;
    auto work = [&] { destroyed = destroy(); };
    onScriptThread(work);
    std::printf("destroy: %u thread(s) destroyed, %u left\n", destroyed, count());
    return true;
}

bool unloadPlugin() {
    if (!gPlugin) {
        std::printf("unload: Skyvette.asi is not loaded\n");
        return false;
    }
    const BOOL freed = FreeLibrary(gPlugin);
    gPlugin = nullptr;
    std::printf("unload: FreeLibrary %s; Skyvette.asi %s\n", freed ? "returned" : "failed",
                GetModuleHandleA("Skyvette.asi") ? "still mapped" : "unmapped");
    return true;
}

bool sleepFor(const char* milliseconds) {
    Sleep(static_cast<DWORD>(std::strtoul(milliseconds, nullptr, 10)));
    std::printf("sleep: %s ms\n", milliseconds);
    return true;
}

bool deleteFile(const char* name) {
    std::printf("delete: %s %s\n", name, DeleteFileA(name) ? "deleted" : "not deleted");
    return true;
}

bool renameFile(const char* names) {
    const char* comma = std::strchr(names, ',');
    if (!comma) return false;
    const std::string from(names, comma);
    const bool moved = MoveFileExA(from.c_str(), comma + 1, MOVEFILE_REPLACE_EXISTING) != 0;
    std::printf("rename: %s to %s %s\n", from.c_str(), comma + 1, moved ? "done" : "refused");
    return true;
}

// Files held open by hold:NAME, sharing nothing.
struct HeldFile {
    std::string name;
    HANDLE file;
};
HeldFile gHeld[4];
unsigned gHeldCount = 0;

bool holdFile(const char* name) {
    const HANDLE file = CreateFileA(name, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE || gHeldCount == sizeof gHeld / sizeof gHeld[0]) {
        std::printf("hold: %s not opened (error %lu)\n", name, GetLastError());
        return false;
    }
    gHeld[gHeldCount++] = HeldFile{name, file};
    std::printf("hold: %s open, shared with nobody\n", name);
    return true;
}

bool releaseFile(const char* name) {
    for (unsigned i = 0; i < gHeldCount; ++i) {
        if (gHeld[i].name != name) continue;
        CloseHandle(gHeld[i].file);
        gHeld[i] = gHeld[--gHeldCount];
        std::printf("release: %s closed\n", name);
        return true;
    }
    std::printf("release: %s was not held\n", name);
    return false;
}

bool printThreadCount() {
    const ShdThreadCount count = hookFunction<ShdThreadCount>(SHD_THREAD_COUNT);
    if (!count) {
        std::printf("threads: the hook is not loaded\n");
        return false;
    }
    std::printf("threads: %u registered\n", count());
    return true;
}

// The game's window, brought to the foreground: the plug-in's audio fades
// out while another process (or no window at all) has the foreground.
// user32 is loaded only for this step: importing it would move what the
// synthetic game lays out at fixed addresses.
template <typename Function>
Function user32Function(HMODULE user32, const char* name) {
    return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(user32, name)));
}

bool openGameWindow() {
    using RegisterClassFn = ATOM(WINAPI*)(const WNDCLASSA*);
    using CreateWindowFn = HWND(WINAPI*)(DWORD, LPCSTR, LPCSTR, DWORD, int, int, int, int, HWND, HMENU, HINSTANCE, LPVOID);
    using WindowFn = BOOL(WINAPI*)(HWND);
    using ForegroundFn = HWND(WINAPI*)();
    HMODULE user32 = LoadLibraryA("user32.dll");
    const auto registerClass = user32 ? user32Function<RegisterClassFn>(user32, "RegisterClassA") : nullptr;
    const auto createWindow = user32 ? user32Function<CreateWindowFn>(user32, "CreateWindowExA") : nullptr;
    const auto setForeground = user32 ? user32Function<WindowFn>(user32, "SetForegroundWindow") : nullptr;
    const auto getForeground = user32 ? user32Function<ForegroundFn>(user32, "GetForegroundWindow") : nullptr;
    const auto defaultProcedure = user32 ? user32Function<WNDPROC>(user32, "DefWindowProcA") : nullptr;
    if (!registerClass || !createWindow || !setForeground || !getForeground || !defaultProcedure) {
        std::printf("window: user32 not available\n");
        return false;
    }
    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = defaultProcedure;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.lpszClassName = "gamehost";
    registerClass(&windowClass);
    HWND window = createWindow(0, "gamehost", "gamehost", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 320, 240, nullptr,
                               nullptr, windowClass.hInstance, nullptr);
    if (window == nullptr) {
        std::printf("window: not created\n");
        return false;
    }
    setForeground(window);
    std::printf("window: %s\n", getForeground() == window ? "in the foreground" : "not in the foreground");
    return true;
}

// ---- The command API and the companion module doubles -------------------

bool sendCommand(const char* text) {
    using Command = int(__cdecl*)(const char*);
    const auto command = moduleFunction<Command>(gPlugin, "SV_Command");
    if (!command) {
        std::printf("command: SV_Command not available\n");
        return false;
    }
    std::printf("command: %s -> %d\n", text, command(text));
    return true;
}

// Another module's text that ends where its memory does: the bytes of
// `text` (with its terminator when `terminated`), the next page reserved
// without access.
bool sendCommandBeforeNoAccess(const char* text, bool terminated) {
    using Command = int(__cdecl*)(const char*);
    const auto command = moduleFunction<Command>(gPlugin, "SV_Command");
    SYSTEM_INFO system;
    GetSystemInfo(&system);
    const DWORD page = system.dwPageSize;
    const size_t length = std::strlen(text) + (terminated ? 1 : 0);
    char* pages = static_cast<char*>(VirtualAlloc(nullptr, 2 * page, MEM_RESERVE, PAGE_NOACCESS));
    if (!command || !pages || length > page || !VirtualAlloc(pages, page, MEM_COMMIT, PAGE_READWRITE)) {
        std::printf("command: %s\n", command ? "no pages" : "SV_Command not available");
        return false;
    }
    char* at = pages + page - length;
    std::memcpy(at, text, length);
    std::printf("command: %u byte(s) before a page without access, %s -> %d\n", static_cast<unsigned>(length),
                terminated ? "the last one zero" : "no zero among them", command(at));
    VirtualFree(pages, 0, MEM_RELEASE);
    return true;
}

bool printState() {
    using GetState = int(__cdecl*)(char*, int);
    const auto getState = moduleFunction<GetState>(gPlugin, "SV_GetState");
    if (!getState) {
        std::printf("state: SV_GetState not available\n");
        return false;
    }
    char text[256] = {};
    const int full = getState(nullptr, 0);
    const int copied = getState(text, sizeof text);
    std::printf("state: %s (%d of %d)\n", text, copied, full);
    return true;
}

const char* baseName(const char* path) {
    const char* name = path;
    for (const char* at = path; *at; ++at) {
        if (*at == '\\' || *at == '/') name = at + 1;
    }
    return name;
}

HMODULE loadedByName(const std::string& name) {
    for (unsigned i = 0; i < gLoadedCount; ++i) {
        if (gLoaded[i].name == name) return gLoaded[i].module;
    }
    return nullptr;
}

bool loadCompanion(const char* path) {
    HMODULE module = LoadLibraryA(path);
    if (!module || gLoadedCount == sizeof gLoaded / sizeof gLoaded[0]) {
        std::printf("load: cannot load %s (error %lu)\n", path, GetLastError());
        return false;
    }
    gLoaded[gLoadedCount++] = LoadedModule{baseName(path), module};
    std::printf("load: %s at 0x%08lX\n", baseName(path), static_cast<unsigned long>(reinterpret_cast<uintptr_t>(module)));
    return true;
}

bool unloadCompanion(const char* name) {
    for (unsigned i = 0; i < gLoadedCount; ++i) {
        if (gLoaded[i].name != name) continue;
        FreeLibrary(gLoaded[i].module);
        gLoaded[i] = gLoaded[--gLoadedCount];
        std::printf("unload: %s%s\n", name, GetModuleHandleA(name) ? " (still loaded)" : "");
        return true;
    }
    std::printf("unload: %s was not loaded\n", name);
    return false;
}

// "NAME,REST": the module and the text after the first comma.
HMODULE companionOf(const char* argument, const char** rest, const char* step) {
    const char* comma = std::strchr(argument, ',');
    const std::string name = comma ? std::string(argument, comma) : std::string(argument);
    *rest = comma ? comma + 1 : "";
    HMODULE module = loadedByName(name);
    if (!module) std::printf("%s: %s is not loaded\n", step, name.c_str());
    return module;
}

bool setCompanion(const char* argument) {
    using Set = int (*)(const char*, int);
    const char* rest = nullptr;
    const HMODULE module = companionOf(argument, &rest, "set");
    const char* equals = std::strchr(rest, '=');
    const auto set = moduleFunction<Set>(module, "TestCompanionSet");
    if (!set || !equals) {
        if (module) std::printf("set: expected set:NAME,KEY=VALUE on a double\n");
        return false;
    }
    const std::string key(rest, equals);
    const int value = std::atoi(equals + 1);
    const int done = set(key.c_str(), value);
    std::printf("set: %s %s=%d%s\n", baseName(argument), key.c_str(), value, done ? "" : " refused");
    return done != 0;
}

bool reportCompanion(const char* name) {
    using Report = int (*)(char*, int);
    const char* rest = nullptr;
    const auto report = moduleFunction<Report>(companionOf(name, &rest, "report"), "TestCompanionReport");
    if (!report) return false;
    char text[256] = {};
    report(text, sizeof text);
    std::printf("report: %s %s\n", name, text);
    return true;
}

bool startFlood(const char* argument) {
    using Start = int (*)(int, int, int, const char*);
    const char* rest = nullptr;
    const auto start = moduleFunction<Start>(companionOf(argument, &rest, "flood"), "TestCommandFloodStart");
    int threads = 0, perThread = 0, retry = 0, used = 0;
    if (!start || std::sscanf(rest, "%d,%d,%d,%n", &threads, &perThread, &retry, &used) != 3 || used == 0) {
        std::printf("flood: expected flood:NAME,T,N,RETRY,C1+C2 on a double\n");
        return false;
    }
    const int started = start(threads, perThread, retry, rest + used);
    std::printf("flood: %d thread(s) %s\n", threads, started ? "sending" : "not started");
    return started != 0;
}

bool waitFlood(const char* name) {
    using Wait = int (*)(char*, int);
    const char* rest = nullptr;
    const auto wait = moduleFunction<Wait>(companionOf(name, &rest, "flood-wait"), "TestCommandFloodWait");
    if (!wait) return false;
    char text[512] = {};
    wait(text, sizeof text);
    std::printf("flood-wait: %s\n", text);
    return true;
}

bool countFloodCalls(const char* name, bool stop) {
    using Calls = int (*)(int);
    const char* rest = nullptr;
    const auto calls = moduleFunction<Calls>(companionOf(name, &rest, "flood-calls"), "TestCommandFloodCalls");
    if (!calls) return false;
    std::printf("flood-calls: %d returned%s\n", calls(stop ? 1 : 0), stop ? ", asked to stop" : "");
    return true;
}

bool runStep(const char* step) {
    if (std::strcmp(step, "hook") == 0) return loadHook();
    if (std::strcmp(step, "plugin") == 0) return loadPlugin();
    if (std::strcmp(step, "init") == 0) return callInitializeAsi();
    if (std::strcmp(step, "id") == 0) return printThreadId();
    if (std::strcmp(step, "destroy") == 0) return destroyThreads();
    if (std::strcmp(step, "threads") == 0) return printThreadCount();
    if (std::strcmp(step, "run") == 0) return runWorld();
    if (std::strcmp(step, "window") == 0) return openGameWindow();
    if (std::strncmp(step, "world:", 6) == 0) return startWorld(step + 6);
    if (std::strncmp(step, "natives-by:", 11) == 0) return setNativesBy(step + 11);
    if (std::strncmp(step, "withhold:", 9) == 0) return withholdGroup(step + 9);
    if (std::strncmp(step, "frames:", 7) == 0) return runFrames(static_cast<unsigned>(std::strtoul(step + 7, nullptr, 10)));
    if (std::strncmp(step, "entry3:", 7) == 0) return callEntry3(step + 7);
    if (std::strncmp(step, "until-log:", 10) == 0) return runFramesUntilLogged(step + 10);
    if (std::strcmp(step, "status") == 0) return printStatusFile();
    if (std::strncmp(step, "serial:", 7) == 0) return setLiveSerial(step + 7);
    if (std::strcmp(step, "edit") == 0) return editSettingsFile();
    if (std::strcmp(step, "unload") == 0) return unloadPlugin();
    if (std::strncmp(step, "sleep:", 6) == 0) return sleepFor(step + 6);
    if (std::strncmp(step, "delete:", 7) == 0) return deleteFile(step + 7);
    if (std::strncmp(step, "rename:", 7) == 0) return renameFile(step + 7);
    if (std::strncmp(step, "hold:", 5) == 0) return holdFile(step + 5);
    if (std::strncmp(step, "release:", 8) == 0) return releaseFile(step + 8);
    if (std::strncmp(step, "command:", 8) == 0) return sendCommand(step + 8);
    if (std::strncmp(step, "command-before-noaccess:", 24) == 0) return sendCommandBeforeNoAccess(step + 24, false);
    if (std::strncmp(step, "command-at-page-end:", 20) == 0) return sendCommandBeforeNoAccess(step + 20, true);
    if (std::strcmp(step, "state") == 0) return printState();
    if (std::strncmp(step, "load:", 5) == 0) return loadCompanion(step + 5);
    if (std::strncmp(step, "unload:", 7) == 0) return unloadCompanion(step + 7);
    if (std::strncmp(step, "set:", 4) == 0) return setCompanion(step + 4);
    if (std::strncmp(step, "report:", 7) == 0) return reportCompanion(step + 7);
    if (std::strncmp(step, "flood:", 6) == 0) return startFlood(step + 6);
    if (std::strncmp(step, "flood-wait:", 11) == 0) return waitFlood(step + 11);
    if (std::strncmp(step, "flood-calls:", 12) == 0) return countFloodCalls(step + 12, false);
    if (std::strncmp(step, "flood-stop:", 11) == 0) return countFloodCalls(step + 11, true);
    if (std::strncmp(step, "game-audio:", 11) == 0) return layOutSyntheticAudioGame(step + 11);
    if (std::strcmp(step, "game-audio-table") == 0) return printSyntheticAudioTable();
    bool known = false;
    const bool done = runWorldStep(step, known);
    if (!known) std::printf("unknown step %s\n", step);
    return done;
}

// [ms] at the end, how long no thread but gamehost's own may have started,
// and the longest wait for it. Under load the plug-in's sound start was seen
// to leave up to about 130 ms between two of its threads.
constexpr unsigned kThreadsQuietMs = 500;
constexpr unsigned kThreadsSettleLimitMs = 5000;

}  // namespace

int main(int argc, char** argv) {
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    if (argc < 2) {
        std::printf("usage: gamehost.exe STEP... (hook plugin init frames:N id entry3:A,B,C destroy threads "
                    "natives-by:HOW world:NAME run status serial:N edit game-audio:VARIANT game-audio-table "
                    "unload sleep:MS delete:NAME rename:A,B hold:NAME release:NAME command:TEXT command-before-noaccess:TEXT command-at-page-end:TEXT state load:PATH unload:NAME "
                    "set:NAME,KEY=V report:NAME flood:NAME,T,N,RETRY,CMDS flood-wait:NAME flood-calls:NAME flood-stop:NAME, and with a world "
                    "until-log:N,TEXT dt:S drive change pause:0|1 pace:0|1 pad:B[,LX,LY,LT,RT] car misuse "
                    "script-thread effects screen[:FILE])\n");
        return 2;
    }
    int code = 0;
    for (int i = 1; i < argc && code == 0; ++i) {
        if (!runStep(argv[i])) code = 1;
    }
    if (code == 0 && gChecksFailed) code = 1;
    // No thread may still be starting up when the process ends (thread_startups.cpp).
    const unsigned starting = awaitSettledThreads(kThreadsQuietMs, kThreadsSettleLimitMs);
    if (starting) {
        std::fprintf(stderr, "gamehost: the threads had not settled after %u ms (%u starting)\n", kThreadsSettleLimitMs,
                     starting);
    }
    return code;
}
