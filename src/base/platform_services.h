// The table through which the portable core reaches the operating system:
// time, the log, the status and settings files, input sampling, companion
// modules, the sound start and checked access to game memory.
//
// The start-up fills it once and it never changes afterwards. Slots whose
// subsystem is not built, or that a platform cannot serve, stay empty: every
// caller tests a slot before calling it.
#pragma once

#include <cstdint>

struct InputSnapshot;
struct Settings;
struct OverlayFrame;
struct MenuState;
struct AudioShared;

// What readSettingsFile answers when it read nothing. A file that is gone
// (absent, or a folder in its place) is told from one that is there but
// cannot be read now, which a reload waits for.
enum SettingsFileFailure : int32_t {
    kSettingsFileAbsent = -1,      // nothing at the path
    kSettingsFileIsFolder = -2,    // a folder at the path
    kSettingsFileHeld = -3,        // another program holds it open without sharing it, or locks it
    kSettingsFileDenied = -4,      // its access rights refuse reading
    kSettingsFileReadFailed = -5,  // opened, but reading it failed
};

// The wall clock in the player's time zone, for the log's banner.
struct LocalDateTime {
    int32_t year;    // e.g. 2026
    int32_t month;   // 1 ... 12
    int32_t day;     // 1 ... 31
    int32_t hour;    // 0 ... 23
    int32_t minute;  // 0 ... 59
    int32_t second;  // 0 ... 59
};

struct PlatformServices {
    // 0: milliseconds since the module was attached.
    uint32_t (*nowMs)();
    // 1: appends one line (time stamp, text, CR LF) to the log file.
    void (*log)(const char* text);
    // 2: replaces the status file with `length` bytes; 1 when the new
    //    complete file is in place, 0 when it was not written (the previous
    //    complete file, if any, stays).
    int32_t (*writeStatusFile)(const char* bytes, uint32_t length);
    // 3: reads at most capacity - 1 bytes of the settings file and
    //    zero-terminates them; the count read, or a SettingsFileFailure
    //    (below 0) that says why nothing was read.
    int32_t (*readSettingsFile)(char* buffer, int32_t capacity);
    // 4: the integer [Live] Serial of the settings file, 0 when absent.
    int32_t (*readLiveSerial)();
    // 5: copies the input settings into the sampler and takes one sample on
    //    the calling thread; returns 1.
    int32_t (*sampleInputNow)(InputSnapshot* out, const Settings* settings);
    // 6: moves up to `capacity` queued samples, oldest first; the count moved.
    int32_t (*drainInputSamples)(InputSnapshot* samples, int32_t capacity);
    // 7: copies the input settings, stores the poll period and starts the
    //    poller thread once when the period is above 0.
    void (*startInputPoller)(int32_t periodMs, const Settings* settings);
    // 8: reads the driving-controls companion settings; 0 when absent.
    int32_t (*readCompanionIni)(int32_t* modeAtLaunch, int32_t* serial, int32_t* mode);
    // 9: companion input-prompt state, 0 when no companion answers.
    int32_t (*getInputPromptState)();
    // 10: hands the systems panel to the overlay module; non-zero when taken.
    int32_t (*setOverlay)(const OverlayFrame* frame);
    // 11: reads "mode" from the Switch companion's status file; 0 or 1.
    int32_t (*readPadRelayMode)(int32_t* mode);
    // 12: asks the companion modules whether the game's menu is open.
    MenuState* (*queryMenuState)(MenuState* out);
    // 13: reserved, always empty.
    void* reserved13;
    // 14: starts the sound engine thread once over the shared audio record
    //     the start-up filled; the flag is the Switch platform.
    void (*startAudio)(AudioShared* shared, int32_t switchPlatform);
    // 15: copies bytes from game memory after checking every page; 0 or 1.
    int32_t (*readMemory)(uintptr_t address, void* destination, uint32_t length);
    // 16: copies bytes to game memory after checking every page; 0 or 1.
    int32_t (*writeMemory)(uintptr_t address, const void* source, uint32_t length);
    // 17: calls a game member function (object as "this", two stack
    //     arguments, callee cleans); the function's result.
    uint32_t (*callMember)(uintptr_t function, uintptr_t object, uint32_t first, uint32_t second);
    // 18: the main module's link time stamp and image size, both 0 without
    //     a valid "MZ"/"PE" header.
    void (*getGameImageInfo)(uint32_t* timeStamp, uint32_t* imageSize);
    // 19: 1 when the start-up classified the platform as Switch.
    int32_t switchPlatform;
    // 20: game-build and pad-source description; "" until the start-up.
    const char* buildDescription;
    // 21: log lines lost since the attach (no log could be opened, a write
    //     came up short); the status file reports it.
    uint32_t (*logLinesLost)();
    // 22: the local date and time now; 1 when `out` was filled, else 0.
    int32_t (*localDateTime)(LocalDateTime* out);
};
