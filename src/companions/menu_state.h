// What the companion modules say about the game's menu, asked once per tick
// through the queryMenuState service and kept for gating and the status file.
#pragma once

#include <cstdint>

// Companion kinds, as bits of MenuState::sources and ::capabilities.
enum CompanionKind : uint32_t {
    kCompanionHost = 1,      // "HelmInput.asi", else "HarborCore.asi"
    kCompanionSwitch = 2,    // "PadRelay.asi"
    kCompanionQuiet = 4,     // "HushRide.asi"
    kCompanionHeritage = 8,  // "Harbor Heritage.asi"
};

enum MenuOpenState : int32_t {
    kMenuUnknown = 0,
    kMenuClosed = 1,
    kMenuOpen = 2,
};

// The reason the tick gives itself when the platform has no menu query.
constexpr const char kMenuReasonNoQuery[] = "consumer-callback-missing";

struct MenuState {
    int32_t state;           // MenuOpenState
    uint32_t sources;        // kinds found loaded
    uint32_t capabilities;   // kinds that answer the menu query
    int32_t hostRaw;         // the one loaded host-like kind's raw answer, else 0
    int32_t heritageRaw;     // 0 not loaded or unsupported, 1 closed, 2 open
    uint32_t expectedMask;   // kinds expected to answer: 6 on the Switch platform, else 1
    int32_t helmRaw;         // raw answer of kind 1
    int32_t switchRaw;       // raw answer of kind 2
    int32_t hushRaw;         // raw answer of kind 4
    uint8_t heritageLoaded;
    uint8_t heritageSupported;
    uint8_t knownOpen;       // some companion answered "open", or the heritage menu is open
    const char* reason;      // a reason word; never null once filled
};
