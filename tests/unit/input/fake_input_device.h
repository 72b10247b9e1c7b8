// A scripted keyboard, window focus, pad modules and pads behind InputDevice,
// for the sampler and frame tests. One is current at a time.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "input/input_device.h"
#include "input/pad_state.h"

// The device table holds plain functions without a context argument, so the static functions find
// their instance through `current`. Constructing a fake makes it current and destroying one clears
// the pointer, so a second fake alive at the same time would take over the first one's calls.
class FakeInputDevice {
public:
    struct Module {
        bool loaded = false;    // GetModuleHandleA finds it
        bool loadable = false;  // LoadLibraryA finds it
        std::set<std::string> exports;
    };

    // Time stands still until a test sets this. The values a test may change while a real poller
    // thread reads them are atomic.
    std::atomic<uint32_t> nowMs{0};
    std::atomic<bool> focused{true};
    std::atomic<bool> keyState[256] = {};
    // Addresses of the mapped values serve as module handles. std::map keeps them stable when
    // other entries are added, but erasing an entry would leave its handle dangling.
    std::map<std::string, Module> modules;
    // Pads: connected flags and readings per user index.
    std::atomic<bool> padConnected[4] = {};
    PadState pads[4] = {};
    // Scripted input (used instead of keyState / pads when set).
    std::function<bool(int code, uint32_t nowMs)> keyScript;
    // Returns whether the pad is connected, and fills the state when it is.
    std::function<bool(uint32_t index, uint32_t nowMs, PadState* state)> padScript;

    // What the sampler did.
    std::atomic<int> readerCalls{0};
    std::atomic<int> focusCalls{0};    // foreground-window tests
    // Failed lookups are recorded too, so the list shows the whole order of a probe.
    std::vector<std::string> lookups;  // "handle <name>", "load <name>", "export <name>!<export>"
    std::vector<std::string> logLines;
    std::mutex logMutex;
    int threadStarts = 0;
    // The attempt is still counted in threadStarts, but no entry or argument is kept.
    bool failThreadStart = false;
    bool runRealThread = false;        // start a real thread (parked for good once `park` is set)
    std::atomic<bool> park{false};
    std::atomic<bool> parked{false};
    InputThreadEntry startedEntry = nullptr;
    void* startedArgument = nullptr;

    FakeInputDevice() { current.store(this); }
    ~FakeInputDevice() { current.store(nullptr); }

    const InputDevice* device() const { return &kDevice; }
    void press(int code) { keyState[code] = true; }
    void release(int code) { keyState[code] = false; }
    // The reading is written before the flag, so a thread that sees the pad newly connected also
    // sees its state.
    void connectPad(int index, const PadState& state) {
        pads[index] = state;
        padConnected[index] = true;
    }
    void disconnectPad(int index) { padConnected[index] = false; }
    std::vector<std::string> logs() {
        // Returns a copy made under the lock, since another thread may be adding lines.
        std::lock_guard<std::mutex> lock(logMutex);
        return logLines;
    }

    static std::atomic<FakeInputDevice*> current;

private:
    // Dereferences without a check, so a fake must be alive whenever a device function runs.
    static FakeInputDevice& self() { return *current.load(); }
    static uint32_t nowFn() { return self().nowMs.load(); }
    static int32_t keyDownFn(int32_t code) {
        // Codes outside the array read as released; this comes ahead of the script, which
        // therefore gets only 0 to 255.
        if (code < 0 || code > 255) return 0;
        if (self().keyScript) return self().keyScript(code, self().nowMs.load()) ? 1 : 0;
        return self().keyState[code].load() ? 1 : 0;
    }
    static int32_t focusFn() {
        ++self().focusCalls;
        return self().focused.load() ? 1 : 0;
    }
    static void* loadedFn(const char* name) {
        self().lookups.push_back(std::string("handle ") + name);
        auto it = self().modules.find(name);
        // The handle is the address of the map entry, which exportFn casts back.
        return it != self().modules.end() && it->second.loaded ? &it->second : nullptr;
    }
    static void* loadFn(const char* name) {
        self().lookups.push_back(std::string("load ") + name);
        auto it = self().modules.find(name);
        return it != self().modules.end() && it->second.loadable ? &it->second : nullptr;
    }
    static void* exportFn(void* module, const char* name) {
        Module* m = static_cast<Module*>(module);
        // The handle carries no name, so the entry is found by address to log it.
        for (auto& entry : self().modules) {
            if (&entry.second == m) self().lookups.push_back("export " + entry.first + "!" + name);
        }
        if (m->exports.count(name) == 0) return nullptr;
        // The name decides which reader is returned. Both readers end in readPad, so the pad data
        // is the same either way.
        return std::string(name) == "SwitchGetRawState" ? reinterpret_cast<void*>(&switchReader)
                                                         : reinterpret_cast<void*>(&xinputReader);
    }
    static uint32_t readPad(uint32_t index, PadState* state) {
        // Counted before any check, so reads of absent pads count as well.
        ++self().readerCalls;
        if (index > 3) return 1167;
        if (self().padScript) return self().padScript(index, self().nowMs.load(), state) ? 0 : 1167;
        if (!self().padConnected[index].load()) return 1167;  // ERROR_DEVICE_NOT_CONNECTED
        *state = self().pads[index];
        return 0;
    }
    // The calling convention must be the one the caller uses, because the pointer passes through
    // void* and the compiler cannot check it.
    static uint32_t SKYVETTE_PAD_CALL xinputReader(uint32_t index, PadState* state) { return readPad(index, state); }
    static uint32_t SKYVETTE_PAD_CALL switchReader(uint32_t index, PadState* state) { return readPad(index, state); }
    static int32_t startThreadFn(InputThreadEntry entry, void* argument) {
        ++self().threadStarts;
        if (self().failThreadStart) return 0;
        self().startedEntry = entry;
        self().startedArgument = argument;
        // Detached because the poller loop does not return, so a join would wait forever.
        if (self().runRealThread) std::thread(entry, argument).detach();
        return 1;
    }
    static void sleepFn(uint32_t ms) {
        // A parked thread never comes back (the poller has no way to stop) and
        // touches nothing any more.
        if (self().park.load()) {
            // Once this is set the thread no longer uses the fake. A test with a real thread sets
            // `park` and waits for `parked` before destroying the fake.
            self().parked.store(true);
            for (;;) std::this_thread::sleep_for(std::chrono::hours(1));
        }
        // Without a real thread the sleep returns at once, and nowMs is left alone either way.
        if (self().runRealThread) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    }
    static void logFn(const char* text) {
        std::lock_guard<std::mutex> lock(self().logMutex);
        self().logLines.push_back(text);
    }

    // Positional initialisation: the order must follow the fields of InputDevice.
    static constexpr InputDevice kDevice = {nowFn,  keyDownFn,     focusFn, loadedFn, loadFn,
                                            exportFn, startThreadFn, sleepFn, logFn};
};

// Being inline, this gives one shared pointer even when several test sources include the header.
inline std::atomic<FakeInputDevice*> FakeInputDevice::current{nullptr};
