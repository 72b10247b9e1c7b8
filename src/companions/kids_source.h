// The automatic Kids Drive source: with [Rules] Kids at -1 the plug-in
// follows the companions: the driving-controls companion's settings
// ([Driving] ModeAtLaunch, then [Live] Mode whenever its [Live] Serial
// changes) and, on the Switch platform, PadRelay's mode 2. An API request
// ("kids:on", "kids:off") replaces the automatic value for good.
#pragma once

#include <cstdint>

constexpr float kKidsPollPeriodS = 2.0f;  // [s] between two polls of the companions' files
constexpr int32_t kLiveKidsMode = 2;      // companion mode 2 is Kids Drive
constexpr int32_t kPadRelayKidsMode = 2;

inline constexpr const char* kSwitchKidsOnLine = "Switch Kids Drive on (PadRelay mode 2)";
inline constexpr const char* kSwitchKidsOffLine = "Switch Kids Drive off";

struct KidsDriveSource {
    float pollCountdownS = 0.0f;  // [s] until the next poll; the first tick polls
    bool firstPollDone = false;   // the companion's settings were read once
    int32_t lastSerial = 0;       // the companion's [Live] Serial last seen
    int32_t liveKidsMode = -1;    // the companion's mode (0 ... 2); -1 unknown
    bool switchKids = false;      // PadRelay reports mode 2
    bool automatic = false;       // the value the companions give
    bool apiRequested = false;    // "kids:on" or "kids:off" has been sent
    bool apiKids = false;         // what the API asked for
};

// The companions' files as the platform serves them (PlatformServices
// slots 8 and 11); either may be null.
struct KidsSourceServices {
    int32_t (*readCompanionIni)(int32_t* modeAtLaunch, int32_t* serial, int32_t* mode);
    int32_t (*readPadRelayMode)(int32_t* mode);
    void (*log)(const char* text);
};

struct KidsSourceFrame {
    int32_t rule;         // [Rules] Kids: -1 automatic, 0 off, 1 on
    bool switchPlatform;  // by the platform rule of the ready line
    bool mission;         // GET_MISSION_FLAG of this tick
    bool debugLog;        // [Debug] Log
    float dtS;            // [s] this tick's frame time
};

// One tick: polls when due and returns whether Kids Drive is on.
bool kidsDriveSourceStep(KidsDriveSource& source, const KidsSourceServices& services, const KidsSourceFrame& frame);

// The command API's request, kept for every later tick. With [Rules] Kids at
// -1 it takes effect at once; the result is the Kids Drive value it gives now
// (`current` when the rule is 0 or 1).
bool requestKidsDriveFromApi(KidsDriveSource& source, bool on, int32_t rule, bool current);
