// The input sampler's device on Windows: key state, the foreground window,
// module lookup for the pad probe, the poller thread and Sleep.
#include <atomic>

#include "host/platform_services.h"
#include "input/input_services.h"
#include "win32_platform.h"

namespace {

int32_t keyDown(int32_t virtualKey) { return GetAsyncKeyState(virtualKey) < 0 ? 1 : 0; }

int32_t gameWindowFocused() {
    HWND window = GetForegroundWindow();
    if (window == nullptr) return 0;
    DWORD processId = 0;
    GetWindowThreadProcessId(window, &processId);
    return processId == GetCurrentProcessId() ? 1 : 0;
}

void* loadedModule(const char* fileName) { return GetModuleHandleA(fileName); }

void* loadModule(const char* fileName) { return LoadLibraryA(fileName); }

void* moduleExport(void* module, const char* exportName) {
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(module), exportName));
}

// CreateThread takes one pointer: each start gets a record of its own. The
// sampler starts one thread per process; a few spare records cover tests.
struct ThreadStart {
    InputThreadEntry entry;
    void* argument;
};
constexpr int kThreadStartCapacity = 4;
ThreadStart gThreadStarts[kThreadStartCapacity];
std::atomic<int> gThreadStartCount{0};

DWORD WINAPI runThread(LPVOID parameter) {
    const ThreadStart* start = static_cast<const ThreadStart*>(parameter);
    start->entry(start->argument);
    return 0;
}

// The poller needs little stack: a sample and a few calls.
constexpr SIZE_T kThreadStackBytes = 64 * 1024;

// The poller never stops, so the module that holds its code must never be
// unmapped under it: a FreeLibrary of the plug-in (an ASI reloader) would
// leave the thread running in freed memory. The module is pinned (loaded
// for the rest of the process) before the first thread starts; no pin, no
// thread.
bool pinThisModule() {
    HMODULE self = nullptr;
    return GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_PIN,
                              reinterpret_cast<LPCSTR>(&runThread), &self) != 0;
}

int32_t startThread(InputThreadEntry entry, void* argument) {
    if (!pinThisModule()) return 0;
    const int index = gThreadStartCount.fetch_add(1);
    if (index >= kThreadStartCapacity) return 0;
    gThreadStarts[index] = ThreadStart{entry, argument};
    HANDLE thread = CreateThread(nullptr, kThreadStackBytes, runThread, &gThreadStarts[index],
                                 STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
    if (thread == nullptr) return 0;
    CloseHandle(thread);
    return 1;
}

void sleepMs(uint32_t milliseconds) { Sleep(milliseconds); }

const InputDevice kWin32InputDevice = {win32NowMs,   keyDown,     gameWindowFocused, loadedModule, loadModule,
                                       moduleExport, startThread, sleepMs,           win32Log};

}  // namespace

const InputDevice& win32InputDevice() { return kWin32InputDevice; }

void fillWin32InputServices(PlatformServices* services) { fillInputServices(services, &kWin32InputDevice); }
