// The companions' answers: a sequence of frames in which companion modules
// load, unload and load again (another load of a name is another handle),
// with or without their exports, answering anything; the heritage module's
// header and menu flag are any bytes; the companions' settings and PadRelay's
// status give any values. After every frame:
//   - the menu state is unknown, closed or open with a reason word, closed
//     only on the one expected host's answer 1, and knownOpen only on an
//     answer 2 or an open heritage menu;
//   - every module reference taken was given back;
//   - the overlay and the prompt exports are only ever called in the module
//     instance they belong to, while a reference on it is held;
//   - the Kids Drive source is on only when a companion's mode 2 (outside a
//     mission) or PadRelay's Switch mode says so.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>

#include "companions/companion_modules.h"
#include "companions/kids_source.h"
#include "fuzz/fuzz_input.h"

namespace {

constexpr uint32_t kNames = 7;
const char* const kModuleNames[kNames] = {
    companion_names::kHelmInput, companion_names::kHarborCore, companion_names::kPadRelay, companion_names::kHushRide,
    companion_names::kHeritage,  companion_names::kSlimPanel,  "Other.asi",
};
constexpr uint32_t kHeritageIndex = 4;
constexpr uint32_t kInstances = 4;  // loads of a name, each with its own handle and exports

struct Instance {
    uint8_t image[0x200];  // its base: the handle; a PE header for the heritage module
    int32_t references = 0;
    bool exportsMenu = false, exportsPrompt = false, exportsOverlay = false;
    int32_t menuAnswer = 0, promptAnswer = 0, overlayAnswer = 0;
    uint32_t menuFlag = 0;  // the heritage module's word at its menu flag's offset
};

struct Process {
    Instance instances[kNames][kInstances];
    int32_t loaded[kNames];  // the loaded instance of each name, -1 when none
    int32_t acquires = 0, releases = 0;
};
Process gProcess;

Instance* instanceOf(void* handle, uint32_t* name = nullptr, uint32_t* load = nullptr) {
    for (uint32_t n = 0; n < kNames; ++n)
        for (uint32_t k = 0; k < kInstances; ++k)
            if (gProcess.instances[n][k].image == handle) {
                if (name) *name = n;
                if (load) *load = k;
                return &gProcess.instances[n][k];
            }
    return nullptr;
}

int32_t indexOf(const char* name) {
    for (uint32_t n = 0; n < kNames; ++n)
        if (std::strcmp(name, kModuleNames[n]) == 0) return static_cast<int32_t>(n);
    return -1;
}

void* acquire(const char* name) {
    const int32_t n = indexOf(name);
    if (n < 0 || gProcess.loaded[n] < 0) return nullptr;
    Instance& instance = gProcess.instances[n][gProcess.loaded[n]];
    ++instance.references;
    ++gProcess.acquires;
    return instance.image;
}

void release(void* handle) {
    Instance* instance = instanceOf(handle);
    require(instance != nullptr && instance->references > 0);
    --instance->references;
    ++gProcess.releases;
}

void* find(const char* name) {
    const int32_t n = indexOf(name);
    return n >= 0 && gProcess.loaded[n] >= 0 ? gProcess.instances[n][gProcess.loaded[n]].image : nullptr;
}

// Every export of every instance is its own function, so that a call tells
// which instance it went to.
template <uint32_t Name, uint32_t Load>
struct Exports {
    static Instance& self() { return gProcess.instances[Name][Load]; }
    // Called only while this instance is loaded and held.
    static void mustBeHeld() { require(gProcess.loaded[Name] == static_cast<int32_t>(Load) && self().references > 0); }
    static int32_t menu() {
        mustBeHeld();
        return self().menuAnswer;
    }
    static int32_t prompt() {
        mustBeHeld();
        return self().promptAnswer;
    }
    static int32_t overlay(const void*) {
        mustBeHeld();
        return self().overlayAnswer;
    }
};

template <uint32_t Name, uint32_t Load>
void* exportOf(const Instance& instance, const char* name) {
    if (std::strcmp(name, companion_names::kMenuExport) == 0 && instance.exportsMenu)
        return reinterpret_cast<void*>(&Exports<Name, Load>::menu);
    if (std::strcmp(name, companion_names::kPromptExport) == 0 && instance.exportsPrompt)
        return reinterpret_cast<void*>(&Exports<Name, Load>::prompt);
    if (std::strcmp(name, companion_names::kOverlayExport) == 0 && instance.exportsOverlay)
        return reinterpret_cast<void*>(&Exports<Name, Load>::overlay);
    return nullptr;
}

template <uint32_t Name, uint32_t... Loads>
void* exportOfLoad(uint32_t load, const Instance& instance, const char* name, std::integer_sequence<uint32_t, Loads...>) {
    void* found = nullptr;
    ((load == Loads ? (found = exportOf<Name, Loads>(instance, name), 0) : 0), ...);
    return found;
}

template <uint32_t... Names>
void* exportOfName(uint32_t n, uint32_t load, const Instance& instance, const char* name,
                   std::integer_sequence<uint32_t, Names...>) {
    void* found = nullptr;
    ((n == Names ? (found = exportOfLoad<Names>(load, instance, name, std::make_integer_sequence<uint32_t, kInstances>{}),
                    0)
                 : 0),
     ...);
    return found;
}

void* procedure(void* handle, const char* name) {
    uint32_t n = 0, load = 0;
    const Instance* instance = instanceOf(handle, &n, &load);
    if (!instance) return nullptr;
    return exportOfName(n, load, *instance, name, std::make_integer_sequence<uint32_t, kNames>{});
}

bool readMemory(uintptr_t address, void* destination, uint32_t length) {
    for (uint32_t n = 0; n < kNames; ++n)
        for (uint32_t k = 0; k < kInstances; ++k) {
            const uintptr_t base = reinterpret_cast<uintptr_t>(gProcess.instances[n][k].image);
            if (address == base + kHeritageMenuFlagOffset && length == 4) {
                std::memcpy(destination, &gProcess.instances[n][k].menuFlag, 4);
                return true;
            }
            if (address >= base && address - base <= sizeof gProcess.instances[n][k].image &&
                length <= sizeof gProcess.instances[n][k].image - (address - base)) {
                std::memcpy(destination, reinterpret_cast<const void*>(address), length);
                return true;
            }
        }
    return false;
}

const CompanionModules kModules = {acquire, release, find, procedure, readMemory};

// The companions' files, answered from the fuzzer's bytes.
struct Files {
    int32_t iniResult = 0, modeAtLaunch = -1, serial = 0, mode = -1;
    int32_t padResult = 0, padMode = 0;
};
Files gFiles;

int32_t readCompanionIni(int32_t* modeAtLaunch, int32_t* serial, int32_t* mode) {
    if (!gFiles.iniResult) return 0;
    *modeAtLaunch = gFiles.modeAtLaunch;
    *serial = gFiles.serial;
    *mode = gFiles.mode;
    return 1;
}

int32_t readPadRelayMode(int32_t* mode) {
    if (!gFiles.padResult) return 0;
    *mode = gFiles.padMode;
    return 1;
}

void readLine(const char* text) {
    require(text != nullptr);
    volatile size_t length = std::strlen(text);
    (void)length;
}

// A loaded module's own bytes: for the heritage module mostly its header
// (the supported build or another), its menu flag read at the flag's offset.
void loadInstance(FuzzInput& in, uint32_t n, uint32_t load) {
    Instance& instance = gProcess.instances[n][load];
    require(instance.references == 0);
    std::memset(instance.image, 0, sizeof instance.image);
    const uint8_t exports = in.u8();
    instance.exportsMenu = exports & 1;
    instance.exportsPrompt = exports & 2;
    instance.exportsOverlay = exports & 4;
    instance.menuAnswer = static_cast<int8_t>(in.u8());
    instance.promptAnswer = static_cast<int32_t>(in.u32());
    instance.overlayAnswer = static_cast<int8_t>(in.u8());
    instance.menuFlag = in.u8() & 1;
    if (n == kHeritageIndex && (exports & 8)) {
        const auto put = [&instance](uint32_t at, uint32_t value) { std::memcpy(instance.image + at, &value, 4); };
        instance.image[0] = 'M';
        instance.image[1] = 'Z';
        put(0x3C, 0x80);
        put(0x80, 0x00004550u);
        put(0x80 + 8, (exports & 16) ? kHeritageTimeStamp : in.u32());
        put(0x80 + 24 + 56, (exports & 16) ? kHeritageImageSize : in.u32());
    } else if (exports & 32) {
        for (uint8_t& byte : instance.image) byte = in.u8();
    }
    gProcess.loaded[n] = static_cast<int32_t>(load);
}

bool isReason(const char* reason) {
    const char* const words[] = {menu_reason::kHeritageOpen,  menu_reason::kUnexpectedHost,
                                 menu_reason::kHostExportMissing, menu_reason::kHostOpen,
                                 menu_reason::kHostClosed,    menu_reason::kHeritageUnsupported,
                                 menu_reason::kHostUnknown,   menu_reason::kHostInvalid,
                                 menu_reason::kExpectedHostAbsent, menu_reason::kMultipleHosts};
    for (const char* word : words)
        if (reason && std::strcmp(reason, word) == 0) return true;
    return false;
}

void checkMenuState(const MenuState& menu, bool switchPlatform) {
    require(menu.state == kMenuUnknown || menu.state == kMenuClosed || menu.state == kMenuOpen);
    require(isReason(menu.reason));
    require(menu.expectedMask == (switchPlatform ? (kCompanionSwitch | kCompanionQuiet) : kCompanionHost));
    const int32_t answers[] = {menu.helmRaw, menu.switchRaw, menu.hushRaw};
    const uint32_t bits[] = {kCompanionHost, kCompanionSwitch, kCompanionQuiet};
    uint32_t hosts = 0;
    bool anyOpen = false;
    for (uint32_t i = 0; i < 3; ++i) {
        if (!(menu.sources & bits[i])) continue;
        ++hosts;
        anyOpen = anyOpen || ((menu.capabilities & bits[i]) && answers[i] == kMenuOpen);
    }
    if (menu.state == kMenuClosed) {
        require(hosts == 1 && (menu.sources & menu.expectedMask) && menu.hostRaw == kMenuClosed);
        require(!menu.heritageLoaded || (menu.heritageSupported && menu.heritageRaw == kMenuClosed));
    }
    if (menu.knownOpen) require(anyOpen || menu.heritageRaw == kMenuOpen);
    if (hosts >= 2) require(menu.state == kMenuUnknown);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput in{data, size};
    gProcess = Process{};
    for (int32_t& load : gProcess.loaded) load = -1;
    gFiles = Files{};
    OverlayLink overlay;
    KidsDriveSource kids;
    const KidsSourceServices kidsServices{readCompanionIni, readPadRelayMode, readLine};
    uint32_t nowMs = 0;
    const int frame = 0;
    for (int step = 0; step < 48 && in.at < in.size; ++step) {
        const uint8_t op = in.u8();
        const uint32_t n = op % kNames;
        if (op & 0x80) {
            // A load of that name, as another instance than the one before.
            if (gProcess.loaded[n] < 0 || gProcess.instances[n][gProcess.loaded[n]].references == 0) {
                const uint32_t next = static_cast<uint32_t>(gProcess.loaded[n] + 1 + (in.u8() % (kInstances - 1))) %
                                      kInstances;
                loadInstance(in, n, next);
            }
        } else if (op & 0x40) {
            gProcess.loaded[n] = -1;  // unloaded
        }
        gFiles.iniResult = in.u8() & 1;
        gFiles.modeAtLaunch = static_cast<int8_t>(in.u8());
        gFiles.serial = static_cast<int8_t>(in.u8());
        gFiles.mode = static_cast<int8_t>(in.u8());
        gFiles.padResult = in.u8() & 1;
        gFiles.padMode = static_cast<int8_t>(in.u8());
        const bool switchPlatform = op & 0x20;
        nowMs += in.u16();

        MenuState menu;
        queryCompanionMenuState(kModules, switchPlatform, &menu);
        checkMenuState(menu, switchPlatform);
        companionInputPromptState(kModules);
        passOverlayFrame(overlay, kModules, nowMs, readLine, &frame);
        require(gProcess.acquires == gProcess.releases);

        const KidsSourceFrame kidsFrame{-1, switchPlatform, (op & 0x10) != 0, true, 1.0f / 30.0f + (op & 8) * 0.5f};
        const bool on = kidsDriveSourceStep(kids, kidsServices, kidsFrame);
        require(!on || (kids.liveKidsMode == kLiveKidsMode && !kidsFrame.mission) || kids.switchKids);
    }
    return 0;
}
