// Loading the sound bank: every row's WAV file is read whole into one block
// of sample memory, checked by ParseWav and described by a SoundSample; one
// log line per row that names a file, then a summary line. Runs once on the
// audio thread after the device is open and the sample memory is committed.
#pragma once

#include <cstdint>

#include "sound/sound_def.h"
#include "sound/wav.h"

// Sample memory the audio thread commits for the bank by default [bytes]
// (logged as 8192 KB).
constexpr uint32_t kDefaultSampleMemoryBytes = 8388608;
// Every file starts at an offset that is a multiple of this [bytes], so each
// sample copy is aligned for vector loads. The block itself must be aligned
// to it too.
constexpr uint32_t kSampleAlignment = 16;
// Path buffers: at most 259 characters and the terminator; longer paths are cut.
constexpr uint32_t kSoundPathCapacity = 260;
// A bank log line holds at most 159 characters.
constexpr uint32_t kSoundLogLineCapacity = 160;

// The file reading LoadSoundFile needs. The Win32 layer fills it with
// CreateFile, GetFileSizeEx and ReadFile; tools and tests with their own.
using SoundFileHandle = intptr_t;
constexpr SoundFileHandle kNoSoundFile = -1;

struct SoundFileAccess {
    // Opens an existing file for reading, sharing read and write with others;
    // kNoSoundFile when it is absent or cannot be opened.
    SoundFileHandle (*openForRead)(const char* path);
    // The open file's size [bytes]; false when it cannot be obtained.
    bool (*size)(SoundFileHandle file, uint64_t* sizeBytes);
    // Reads up to `count` bytes in one read; the number of bytes read
    // (less than asked at the end of the file or on a failure).
    uint32_t (*read)(SoundFileHandle file, void* destination, uint32_t count);
    void (*close)(SoundFileHandle file);
};

// The failures a sound's line names, after "sfx: NAME (FILE) ".
constexpr const char* kSoundLineOverBudget = "REFUSED: over the memory budget";
constexpr const char* kSoundLineMissing = "MISSING: the sound stays silent";
constexpr const char* kSoundLineBadWav = "BAD WAV: ";  // then the ParseWav error's text
constexpr const char* kSoundLineStereoFor3d = "REFUSED: stereo file for a 3D sound (mono only)";

// LoadSoundFile's failures (otherwise it returns the file size).
constexpr int64_t kSoundFileMissing = -1;   // cannot be opened, or not read completely
constexpr int64_t kSoundFileTooLarge = -2;  // size unknown, 4 GiB or more, or above `room`

// Reads folder + fileName (cut at 259 characters) whole into `destination`.
// The file size on success; kSoundFileMissing or kSoundFileTooLarge.
int64_t LoadSoundFile(const SoundFileAccess& files, const char* folder, const char* fileName, uint8_t* destination,
                      uint32_t room);

// The bank's load status, as the audio record keeps it.
struct SoundBankStatus {
    uint8_t bankLoaded;    // 1 once the load pass has run, whatever its outcome
    uint32_t bytesUsed;    // [bytes] of sample memory taken by the loaded files
    uint32_t loadedCount;  // rows loaded
    uint32_t failedCount;  // rows whose file was missing, refused or malformed
};

// The engine's log callback: each text becomes one line of the plug-in's log.
struct SoundLog {
    void (*write)(void* context, const char* text);
    void* context;
};

// What one load pass reads and where it writes.
struct SoundBankLoad {
    const SoundDef* rows;          // the bank table
    uint32_t rowCount;             // rows in it (and entries in `samples`)
    const char* folder;            // the sound folder, ending with a separator
    const SoundFileAccess* files;  // file reading
    uint8_t* memory;               // the sample memory, aligned to kSampleAlignment
    uint32_t budgetBytes;          // [bytes] its size
    SoundLog log;
    // For the summary line: the rates and voice count the device settled on.
    uint32_t mixRateHz;
    uint32_t outputRateHz;
    uint32_t voices;
};

// Loads every row in index order into `samples` (rowCount entries) and fills
// `status`. A row that names no file is cleared and neither logged nor
// counted; a missing, refused or malformed file leaves its row cleared (not
// loaded) and never stops the pass. The caller zeroes the engine's statistics.
void LoadBank(const SoundBankLoad& load, SoundSample* samples, SoundBankStatus& status);
