// Finding the companion modules and asking them: the menu state with its
// reasons and precedence, the input prompt and the overlay hand-off.
//
// The platform layer reaches the loaded modules through CompanionModules
// (module lookups, procedure lookups, checked memory reads); everything
// decided from what it finds lives here, so that the decisions can be
// checked without a Windows process.
#pragma once

#include <cstdint>

#include "companions/menu_state.h"

// The platform's view of the process's loaded modules. A module is an opaque
// handle; its base address is the handle's value.
struct CompanionModules {
    // The loaded module of that file name with a reference taken, so that it
    // cannot unload while it is used; null when it is not loaded. Never loads.
    void* (*acquire)(const char* name);
    // Gives back a reference taken by acquire.
    void (*release)(void* module);
    // The loaded module of that file name without a reference; null when not loaded.
    void* (*find)(const char* name);
    // The module's export of that name; null when missing.
    void* (*procedure)(void* module, const char* name);
    // Copies bytes of the process's memory after checking every page; false
    // (nothing copied) when a page is not readable.
    bool (*readMemory)(uintptr_t address, void* destination, uint32_t length);
};

// Module file names and exports.
namespace companion_names {
inline constexpr const char* kHelmInput = "HelmInput.asi";
inline constexpr const char* kHarborCore = "HarborCore.asi";
inline constexpr const char* kPadRelay = "PadRelay.asi";
inline constexpr const char* kHushRide = "HushRide.asi";
inline constexpr const char* kHeritage = "Harbor Heritage.asi";
inline constexpr const char* kSlimPanel = "SlimPanel.asi";
inline constexpr const char* kMenuExport = "HC_GetMenuStateV1";
inline constexpr const char* kPromptExport = "HC_GetInputPromptStateV1";
inline constexpr const char* kOverlayExport = "HC_SetOverlayV1";
}  // namespace companion_names

// The reason words of the menu state.
namespace menu_reason {
inline constexpr const char* kHeritageOpen = "heritage-open";
inline constexpr const char* kUnexpectedHost = "unexpected-host-module";
inline constexpr const char* kHostExportMissing = "host-export-missing";
inline constexpr const char* kHostOpen = "host-open";
inline constexpr const char* kHostClosed = "host-closed";
inline constexpr const char* kHeritageUnsupported = "heritage-unsupported-or-unknown";
inline constexpr const char* kHostUnknown = "host-unknown";
inline constexpr const char* kHostInvalid = "host-invalid-value";
inline constexpr const char* kExpectedHostAbsent = "expected-host-absent";
inline constexpr const char* kMultipleHosts = "multiple-host-modules";
}  // namespace menu_reason

// The heritage module's supported build: its link time stamp, image size and
// the offset of its menu flag from its base.
constexpr uint32_t kHeritageTimeStamp = 0x69A86643u;
constexpr uint32_t kHeritageImageSize = 0x001D2000u;
constexpr uint32_t kHeritageMenuFlagOffset = 0x00190198u;

// What the lookup found of one host-like kind (host, Switch controllers,
// quiet driving).
struct HostKindProbe {
    bool loaded = false;
    bool hasMenuExport = false;
    int32_t answer = 0;  // the export's raw answer, 0 without one
};

struct HeritageProbe {
    bool loaded = false;
    bool supported = false;  // the supported build by time stamp and image size
    bool menuOpen = false;   // its menu flag is not 0 (supported builds only)
};

// Indexes of the host-like kinds in a probe array, in kind-bit order.
enum HostKindIndex : uint32_t { kProbeHost = 0, kProbeSwitch = 1, kProbeQuiet = 2, kHostKindCount = 3 };

// Fills `out` from the probes: the record's fields, then state and reason.
void decideMenuState(const HostKindProbe (&kinds)[kHostKindCount], const HeritageProbe& heritage,
                     bool switchPlatform, MenuState& out);

// The link time stamp and image size from a loaded module's headers ("MZ",
// then "PE" at the offset the DOS header gives); false when either is missing.
bool readModuleImageInfo(const CompanionModules& modules, uintptr_t base, uint32_t* timeStamp,
                         uint32_t* imageSize);

// The queryMenuState service: takes each module with a reference, asks it and
// releases it right after; loads nothing.
MenuState* queryCompanionMenuState(const CompanionModules& modules, bool switchPlatform, MenuState* out);

// The getInputPromptState service: HelmInput, else HarborCore; 0 without a
// module or its export. The module is held for the call.
int32_t companionInputPromptState(const CompanionModules& modules);

// The overlay hand-off's memory: the export once found, the module it
// belongs to, and when a lookup was last tried.
struct OverlayLink {
    void* setOverlay = nullptr;  // SlimPanel's HC_SetOverlayV1 once found
    // The module setOverlay was found in. A module of that name with another
    // handle is another load (the old one unloaded, perhaps something else
    // mapped at its base): its export is looked up again.
    void* module = nullptr;
    bool tried = false;          // a lookup has been tried
    uint32_t lastTryMs = 0;      // [ms, nowMs] of the last lookup
};

constexpr uint32_t kOverlayLookupPeriodMs = 5000;
inline constexpr const char* kOverlayFoundLine =
    "Systems panel: SlimPanel HC_SetOverlayV1 found; the panel is drawn by SlimPanel (D3DX).";

// The setOverlay service: passes `frame` to SlimPanel's export and returns
// its answer; 0 while there is none. A lookup is tried at most once every
// 5 s; the export is forgotten once the module is seen unloaded, and looked
// up again in a module of that name that is not the one it was found in.
int32_t passOverlayFrame(OverlayLink& link, const CompanionModules& modules, uint32_t nowMs,
                         void (*log)(const char* text), const void* frame);
