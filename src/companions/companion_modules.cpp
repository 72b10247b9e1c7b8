/*
 * Asks the loaded companion modules for their state through the CompanionModules function table
 * and condenses the answers into one MenuState. A query takes a reference to each module, asks it
 * and gives the reference back, leaving plain probe values for decideMenuState, which touches no
 * module itself. The prompt query and the overlay hand-off likewise keep their reference until the
 * export has returned. Only OverlayLink carries anything from one call to the next, and it holds
 * no reference.
 */
#include "companions/companion_modules.h"

namespace {

using MenuStateExport = int32_t (*)();
using PromptExport = int32_t (*)();
using OverlayExport = int32_t (*)(const void* frame);

// Same order as HostKindIndex: decideMenuState uses one index for the probes, these bits and the
// raw fields.
constexpr uint32_t kKindBits[kHostKindCount] = {kCompanionHost, kCompanionSwitch, kCompanionQuiet};

// A null module gives a null export, so callers can pass a failed lookup straight in and test
// once. The name alone selects the export; Function must match its real signature.
template <typename Function>
Function exportOf(const CompanionModules& modules, void* module, const char* name) {
    return module && modules.procedure ? reinterpret_cast<Function>(modules.procedure(module, name)) : nullptr;
}

void* acquire(const CompanionModules& modules, const char* name) {
    return modules.acquire ? modules.acquire(name) : nullptr;
}

// Accepts null, so paths on which the lookup failed can release without a test.
void release(const CompanionModules& modules, void* module) {
    if (module && modules.release) modules.release(module);
}

// One host-like module taken, asked and given back.
HostKindProbe probeHostKind(const CompanionModules& modules, void* module) {
    HostKindProbe probe;
    if (!module) return probe;
    probe.loaded = true;
    const MenuStateExport menu = exportOf<MenuStateExport>(modules, module, companion_names::kMenuExport);
    if (menu) {
        probe.hasMenuExport = true;
        // Runs the module's own code, so the reference must still be held here.
        probe.answer = menu();
    }
    // The probe consumes the caller's reference; queryCompanionMenuState keeps no copy to release.
    release(modules, module);
    return probe;
}

// This module is read from memory rather than asked. The flag's offset fits one build only, so
// time stamp and image size must both match before the read. If the flag cannot be read, supported
// stays false even for that build.
HeritageProbe probeHeritage(const CompanionModules& modules) {
    HeritageProbe probe;
    void* module = acquire(modules, companion_names::kHeritage);
    if (!module) return probe;
    probe.loaded = true;
    const uintptr_t base = reinterpret_cast<uintptr_t>(module);
    uint32_t timeStamp = 0;
    uint32_t imageSize = 0;
    uint32_t flag = 0;
    if (readModuleImageInfo(modules, base, &timeStamp, &imageSize) && timeStamp == kHeritageTimeStamp &&
        imageSize == kHeritageImageSize && modules.readMemory &&
        modules.readMemory(base + kHeritageMenuFlagOffset, &flag, sizeof flag)) {
        probe.supported = true;
        probe.menuOpen = flag != 0;
    }
    release(modules, module);
    return probe;
}

// Step 4 with exactly one host-like kind loaded.
void decideSingleHost(const HostKindProbe& kind, uint32_t bit, const HeritageProbe& heritage, MenuState& out) {
    // Recorded before any branch, so the raw answer survives even when the host is rejected.
    // Branches that set only a reason leave the state that MenuState{} gave.
    out.hostRaw = kind.answer;
    if (heritage.menuOpen) {
        out.state = kMenuOpen;
        out.reason = menu_reason::kHeritageOpen;
    } else if ((bit & out.expectedMask) == 0) {
        // For example, HelmInput alone on the Switch platform: the mask holds the Switch and quiet
        // bits, not the host's.
        out.reason = menu_reason::kUnexpectedHost;
    } else if (!kind.hasMenuExport) {
        out.reason = menu_reason::kHostExportMissing;
    } else if (kind.answer == kMenuOpen) {
        out.state = kMenuOpen;
        out.reason = menu_reason::kHostOpen;
    } else if (kind.answer == kMenuClosed) {
        // A present heritage module must agree: supported and closed.
        if (heritage.loaded && !heritage.supported) {
            // The host says closed, but the heritage menu's flag is unknown, so closed cannot be
            // confirmed.
            out.reason = menu_reason::kHeritageUnsupported;
        } else {
            out.state = kMenuClosed;
            out.reason = menu_reason::kHostClosed;
        }
    } else if (kind.answer == kMenuUnknown) {
        out.reason = menu_reason::kHostUnknown;
    } else {
        out.reason = menu_reason::kHostInvalid;
    }
}

// A failed read makes ok false for good: later calls skip their reads and return 0, so several
// reads can share one test.
uint32_t readWord(const CompanionModules& modules, uintptr_t address, bool& ok) {
    uint32_t value = 0;
    ok = ok && modules.readMemory && modules.readMemory(address, &value, sizeof value);
    return value;
}

}  // namespace

void decideMenuState(const HostKindProbe (&kinds)[kHostKindCount], const HeritageProbe& heritage,
                     bool switchPlatform, MenuState& out) {
    out = MenuState{};
    out.expectedMask = switchPlatform ? (kCompanionSwitch | kCompanionQuiet) : kCompanionHost;
    int32_t* const raw[kHostKindCount] = {&out.helmRaw, &out.switchRaw, &out.hushRaw};
    uint32_t loadedCount = 0;
    uint32_t single = 0;
    for (uint32_t i = 0; i < kHostKindCount; ++i) {
        const HostKindProbe& kind = kinds[i];
        if (!kind.loaded) continue;
        ++loadedCount;
        // Meaningful only when loadedCount ends at 1.
        single = i;
        out.sources |= kKindBits[i];
        *raw[i] = kind.answer;
        if (kind.hasMenuExport) {
            out.capabilities |= kKindBits[i];
            // Independent of the final state: with HelmInput closed and PadRelay open, knownOpen
            // is 1 while the reason is still multiple hosts.
            if (kind.answer == kMenuOpen) out.knownOpen = 1;
        }
    }
    if (heritage.loaded) {
        out.sources |= kCompanionHeritage;
        out.heritageLoaded = 1;
    }
    if (heritage.supported) {
        out.capabilities |= kCompanionHeritage;
        out.heritageSupported = 1;
        out.heritageRaw = heritage.menuOpen ? kMenuOpen : kMenuClosed;
        if (heritage.menuOpen) out.knownOpen = 1;
    }
    if (loadedCount == 1) {
        decideSingleHost(kinds[single], kKindBits[single], heritage, out);
    } else if (loadedCount == 0) {
        if (heritage.menuOpen) {
            out.state = kMenuOpen;
            out.reason = menu_reason::kHeritageOpen;
        } else {
            out.reason = menu_reason::kExpectedHostAbsent;
        }
    } else {
        out.reason = menu_reason::kMultipleHosts;  // even with the heritage menu open
    }
}

bool readModuleImageInfo(const CompanionModules& modules, uintptr_t base, uint32_t* timeStamp,
                         uint32_t* imageSize) {
    constexpr uint32_t kPeOffsetField = 0x3C;     // e_lfanew in the DOS header
    constexpr uint32_t kTimeStampField = 8;       // in the file header, after "PE\0\0"
    // The signature takes 4 bytes and the file header 20, so the optional header starts at 24;
    // SizeOfImage lies 56 into it, 80 from the signature, in 32-bit and 64-bit images alike.
    constexpr uint32_t kImageSizeField = 24 + 56; // SizeOfImage in the optional header
    bool ok = base != 0;
    const uint32_t dos = readWord(modules, base, ok);
    // The magic is only the low 16 bits of the word read.
    if (!ok || (dos & 0xFFFFu) != 0x5A4Du) return false;  // "MZ"
    const uint32_t peOffset = readWord(modules, base + kPeOffsetField, ok);
    if (!ok || peOffset > 0x10000000u) return false;
    const uintptr_t header = base + peOffset;
    const uint32_t signature = readWord(modules, header, ok);
    if (!ok || signature != 0x00004550u) return false;  // "PE\0\0"
    const uint32_t stamp = readWord(modules, header + kTimeStampField, ok);
    const uint32_t size = readWord(modules, header + kImageSizeField, ok);
    // The outputs are written only after every read succeeded.
    if (!ok) return false;
    *timeStamp = stamp;
    *imageSize = size;
    return true;
}

MenuState* queryCompanionMenuState(const CompanionModules& modules, bool switchPlatform, MenuState* out) {
    if (!out) return out;
    // 1. Kind 1 is HelmInput when loaded, else HarborCore.
    HostKindProbe kinds[kHostKindCount];
    void* host = acquire(modules, companion_names::kHelmInput);
    // HarborCore is looked up only without HelmInput, so both loaded still count as one host.
    if (!host) host = acquire(modules, companion_names::kHarborCore);
    kinds[kProbeHost] = probeHostKind(modules, host);
    kinds[kProbeSwitch] = probeHostKind(modules, acquire(modules, companion_names::kPadRelay));
    kinds[kProbeQuiet] = probeHostKind(modules, acquire(modules, companion_names::kHushRide));
    // 2. The heritage module.
    const HeritageProbe heritage = probeHeritage(modules);
    // 3. and 4.
    decideMenuState(kinds, heritage, switchPlatform, *out);
    return out;
}

int32_t companionInputPromptState(const CompanionModules& modules) {
    // Held for the call, so that the module cannot unload under it.
    void* module = acquire(modules, companion_names::kHelmInput);
    if (!module) module = acquire(modules, companion_names::kHarborCore);
    const PromptExport prompt = exportOf<PromptExport>(modules, module, companion_names::kPromptExport);
    const int32_t state = prompt ? prompt() : 0;
    release(modules, module);
    return state;
}

namespace {

// SlimPanel's export in `module` (held by the caller) becomes the link's;
// false, with the link cleared, when the module lacks it.
bool takeOverlayExport(OverlayLink& link, const CompanionModules& modules, void* module,
                       void (*log)(const char* text)) {
    link.setOverlay = exportOf<void*>(modules, module, companion_names::kOverlayExport);
    // Export and module are set or cleared together.
    link.module = link.setOverlay ? module : nullptr;
    if (!link.setOverlay) return false;
    if (log) log(kOverlayFoundLine);
    return true;
}

}  // namespace

int32_t passOverlayFrame(OverlayLink& link, const CompanionModules& modules, uint32_t nowMs,
                         void (*log)(const char* text), const void* frame) {
    void* module = nullptr;
    if (!link.setOverlay) {
        // Unsigned subtraction survives the timer's wrap: from 0xFFFFF000 to 0x00000800 gives 6144
        // ms, so a lookup is due.
        if (link.tried && nowMs - link.lastTryMs < kOverlayLookupPeriodMs) return 0;
        link.tried = true;
        link.lastTryMs = nowMs;
        module = acquire(modules, companion_names::kSlimPanel);
        if (!takeOverlayExport(link, modules, module, log)) {
            release(modules, module);
            return 0;
        }
    } else {
        // Held for the call, so that the module cannot unload under it.
        module = acquire(modules, companion_names::kSlimPanel);
        if (!module) {
            // The time of the last lookup stays, so the 5 s spacing still applies.
            link.setOverlay = nullptr;
            link.module = nullptr;
            return 0;
        }
        // The kept export belongs to the module it was found in, which may be
        // gone and its base reused: a module of another handle is asked anew.
        if (module != link.module) {
            // This lookup skips the 5 s wait, but restarts it in case the export is missing.
            link.tried = true;
            link.lastTryMs = nowMs;
            if (!takeOverlayExport(link, modules, module, log)) {
                release(modules, module);
                return 0;
            }
        }
    }
    const int32_t taken = reinterpret_cast<OverlayExport>(link.setOverlay)(frame);
    release(modules, module);
    return taken;
}
