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
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "natives/call_record.h"
#include "scripthook/script_hook_double.h"

namespace {

HMODULE gHook = nullptr;
HMODULE gPlugin = nullptr;
ShdCurrentThreadId gCurrentThreadId = nullptr;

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
    HANDLE thread = CreateThread(nullptr, 0, Trampoline::run, &work, 0, nullptr);
    if (!thread) {
        work();
        return;
    }
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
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
    const ShdRegisterNative registerNative = hookFunction<ShdRegisterNative>(SHD_REGISTER_NATIVE);
    int registered = 0;
    for (const HostNative& native : kHostNatives) {
        if (registerNative) registered += registerNative(native.name, 0, native.function);
    }
    std::printf("hook: loaded, %d native(s) registered\n", registered);
    return true;
}

bool loadPlugin() {
    gPlugin = LoadLibraryA("Skyvette.asi");
    if (!gPlugin) {
        std::printf("plugin: cannot load Skyvette.asi (error %lu)\n", GetLastError());
        return false;
    }
    std::printf("plugin: loaded\n");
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

bool runFrames(unsigned frames) {
    const ShdRunFrames run = hookFunction<ShdRunFrames>(SHD_RUN_FRAMES);
    if (!run) {
        std::printf("frames: the hook is not loaded\n");
        return false;
    }
    ShdFrameReport report = {};
    auto work = [&] { run(frames, &report); };
    onScriptThread(work);
    unsigned inPluginCount = 0;
    for (uint32_t i = 0; i < report.threads && i < kShdMaxThreads; ++i) inPluginCount += inPlugin(report.entry0[i]);
    std::printf("frames %u: %u tick(s), %u thread(s) in the last frame, %u ticked into Skyvette.asi, "
                "%u reached the hook's own entry 0\n",
                report.frames, report.ticks, report.threads, inPluginCount, report.hookBaseTicks);
    return true;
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

bool printThreadCount() {
    const ShdThreadCount count = hookFunction<ShdThreadCount>(SHD_THREAD_COUNT);
    if (!count) {
        std::printf("threads: the hook is not loaded\n");
        return false;
    }
    std::printf("threads: %u registered\n", count());
    return true;
}

bool runStep(const char* step) {
    if (std::strcmp(step, "hook") == 0) return loadHook();
    if (std::strcmp(step, "plugin") == 0) return loadPlugin();
    if (std::strcmp(step, "init") == 0) return callInitializeAsi();
    if (std::strcmp(step, "id") == 0) return printThreadId();
    if (std::strcmp(step, "destroy") == 0) return destroyThreads();
    if (std::strcmp(step, "threads") == 0) return printThreadCount();
    if (std::strncmp(step, "frames:", 7) == 0) return runFrames(static_cast<unsigned>(std::strtoul(step + 7, nullptr, 10)));
    if (std::strncmp(step, "entry3:", 7) == 0) return callEntry3(step + 7);
    std::printf("unknown step %s\n", step);
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    if (argc < 2) {
        std::printf("usage: gamehost.exe STEP... (hook plugin init frames:N id entry3:A,B,C destroy threads)\n");
        return 2;
    }
    for (int i = 1; i < argc; ++i) {
        if (!runStep(argv[i])) return 1;
    }
    return 0;
}
