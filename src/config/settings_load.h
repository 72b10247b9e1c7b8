// Loading Skyvette.ini: the reader state the caller keeps, reading the whole
// catalogue, and steps 1 to 9 of a load or reload.
//
// A complete load is composed by its owner (the start-up, the ready step and
// the live reload in host/) as:
//
//     loadSettingsFile(state, settings, platform, reload);  // steps 1-9 below
//     // 10. [Debug] Calibrate on, or a calibration running: reset the
//     //     calibration record.
//     // 11. platform.startInputPoller(settings.input.pollMs, &settings).
//     // 12. Natives resolved: buildModelHashList (config/model_hashes.h).
//     // 13. Hand the test harness its settings.
//     // 14. Plug-in active, [Blast] Enabled on, blast natives not resolved
//     //     yet: resolve them.
//     // 15. Check [Thrusters] PuffEffect, [Thrusters] PopEffect and
//     //     [Blast] DustEffect as one-shot effects.
//     // 16. Copy [Audio] Key and [Audio] Donor into the game audio alias.
//     // 17. Recompute the state word.
//
// Steps 10 to 17 belong to later subsystems, which is why they are left to
// the owner; everything a load itself logs (binding removals, the summary,
// the settings dump, the backend line) comes from loadSettingsFile.
#pragma once

#include <cstdint>

#include "config/api_overrides.h"
#include "config/settings_encoding.h"
#include "config/settings_reader.h"

struct PlatformServices;
struct Settings;
struct SettingDef;

// A UTF-16 file is read again into a buffer of its own, large enough for
// the byte-order mark and two bytes for each of the text's bytes the reader
// uses (and the one that tells that the file goes on).
constexpr uint32_t kSettingsWideReadCapacity = 2 + 2 * (kSettingsUsedBytes + 1) + 1;

// Lives as long as the process (in the main context): the reader is rebuilt
// at every load, the overrides and counters survive.
struct SettingsLoadState {
    SettingsReader reader;
    ApiOverrides overrides;  // set by API commands, re-applied by every load
    bool loaded;             // a load has completed
    int32_t loadCount;       // loads completed; only the first dumps the settings
    bool fileAbsent;         // the latest load found no readable file
    bool fileEverRead;       // some load read the file (so a later absence may be an editor's save)
    int32_t unboundInputs;   // reserved inputs the latest load took out of the bindings
    uint32_t fileChecksum;   // of the bytes the latest load read (0 when absent)
    uint32_t fileLength;     // [bytes] the latest load read
    // The latest read: 0 when it read the file, else its SettingsFileFailure
    // (base/platform_services.h) saying why not.
    int32_t readFailure;
    SettingsEncoding fileEncoding;  // what the bytes of the latest read announced
    char wideBytes[kSettingsWideReadCapacity];  // a UTF-16 file's own bytes
    // The start-up's first load leaves its settings dump to the ready step,
    // which writes it after the plain summary of what works.
    bool deferFirstDump;     // set before the first load: the dump waits
    bool dumpPending;        // the first load's dump waits for logPendingSettingsDump
};

// Step 1 alone: the file's bytes into the reader, a UTF-16 file as UTF-8
// (false when nothing usable was read: a missing slot, a missing file, a
// failed read; state.readFailure says which). `checksum` gets a checksum of
// the file's bytes, so that a caller can tell a changed file from the one
// in force.
bool readSettingsFileBytes(SettingsLoadState& state, const PlatformServices& platform, uint32_t* length,
                           uint32_t* checksum);

// A failure of the file that is gone (nothing, or a folder, at its path),
// rather than one that is there and cannot be read at the moment.
bool settingsFileGone(int32_t failure);

// Why the file was not read, as the summary line says it: "absent", "is a
// folder", "another program holds it open", "access denied", "a read failed".
const char* settingsFileFailureText(int32_t failure);

// Steps 2 to 9 on the bytes step 1 read (`absent`: none; every key takes its
// default).
void applySettingsFileBytes(SettingsLoadState& state, Settings& settings, const PlatformServices& platform,
                            bool reload, bool absent, uint32_t length, uint32_t checksum);

// Brings a state to "nothing loaded yet" (overrides unset).
void resetSettingsLoadState(SettingsLoadState& state);

// One catalogue key's value as step 3 reads it (not for Nozzles): parsed,
// clamped and stored into `field` when used, the counters left alone.
SettingRead peekCatalogueSetting(const SettingsReader& reader, const SettingDef& def, void* field);

// Step 3: reads every catalogue key into `settings`, in catalogue order,
// each falling back to its default. Derived defaults take the value the file
// gives their source key, even when that key is listed later.
void readSettingsCatalogue(SettingsReader& reader, Settings& settings);

// The dump the first load left waiting (deferFirstDump), once: the same
// lines it would have written then.
void logPendingSettingsDump(SettingsLoadState& state, const Settings& settings, const PlatformServices& platform);

// Steps 1 to 9: reads the file through platform.readSettingsFile (a missing
// slot, a failed read or a missing file all count as an absent file), parses
// it, reads the catalogue, validates the bindings, re-applies the API
// overrides, marks the settings loaded, and logs through platform.log the
// summary, the settings dump (first load only, with [Debug] Log and
// [Debug] LogNatives on) and the backend line.
void loadSettingsFile(SettingsLoadState& state, Settings& settings, const PlatformServices& platform,
                      bool reload);
