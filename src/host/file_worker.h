// The plug-in's file work that must not stall a frame, done on a thread of
// its own: writing and replacing the status file, reading the settings
// file's [Live] Serial, the companions' files, and checking that the log is
// still the file at its path. The script thread renders the status object
// and hands its bytes over, and reads the latest answers; the platform's
// thread runs fileWorkerPass, which does each job at its cadence with the
// platform's own functions (the same ones the script thread called before).
//
// Nothing here takes a lock: the status bytes go through a triple buffer
// (the script thread and the worker each own one buffer, the third waits
// between them; a newer file replaces one that was not taken yet), the
// answers are single words, and the companion's three values are read under
// a sequence word.
#pragma once

#include <atomic>
#include <cstdint>

#include "host/status_file.h"

constexpr uint32_t kFileWorkerPassMs = 10;        // [ms] between two passes of the platform's thread
constexpr uint32_t kFileWorkerSerialMs = 250;     // [ms] [Live] Serial read at most this often
constexpr uint32_t kFileWorkerCompanionMs = 1000; // [ms] the companions' files read at most this often
constexpr uint32_t kFileWorkerLogCheckMs = 1000;  // [ms] the log's identity checked at most this often
// [ms] a status file replaced after waiting this long for the worker (50
// of its passes, half a status period of real time) counts as lost: the
// thread was held up. A file replaced sooner, by frames run faster than
// real time, is only superseded.
constexpr uint32_t kFileWorkerHeldUpMs = 500;

// The file work itself, as the platform does it; any may be null.
struct FileWorkerJobs {
    // Replaces the status file; 1 when the new complete file is in place.
    int32_t (*writeStatusFile)(const char* bytes, uint32_t length);
    int32_t (*readLiveSerial)();
    int32_t (*readCompanionIni)(int32_t* modeAtLaunch, int32_t* serial, int32_t* mode);
    int32_t (*readPadRelayMode)(int32_t* mode);
    // Closes the log when it is no longer the file at its path.
    void (*checkLog)();
};

constexpr uint32_t kFileWorkerBuffers = 3;

struct FileWorker {
    FileWorkerJobs jobs;
    // The status file's triple buffer.
    char buffers[kFileWorkerBuffers][kStatusFileMaxBytes];
    uint32_t lengths[kFileWorkerBuffers];  // [bytes] of each buffer's file
    uint32_t scriptBuffer;                 // the script thread's, filled by the next hand-off
    uint32_t workerBuffer;                 // the worker's, the file it wrote last
    std::atomic<uint32_t> waitingBuffer;   // the one between, with kFileWaiting when it holds a new file
    // The worker's results (written by the worker, read by the script thread).
    std::atomic<uint32_t> filesWritten;  // status files put in place
    std::atomic<uint32_t> filesLost;     // status files the platform reported unwritten
    uint32_t filesReplaced;              // files a newer one replaced before they were taken (script side)
    uint32_t filesHeldUp;                // of those, the ones that had waited kFileWorkerHeldUpMs (script side)
    uint32_t waitingSinceMs;             // [ms] when the waiting file was handed over (script side)
    uint32_t lossesReported;             // filesLost + filesHeldUp already handed back by handStatusFile (script side)
    // The answers.
    std::atomic<int32_t> liveSerial;
    std::atomic<uint32_t> serialReadsStarted;  // the worker's reads of [Live] Serial, counted as they start
    std::atomic<uint32_t> serialReadsDone;     // and as they end (one thread: in the same order)
    // A serial the script thread read itself with the settings file (script
    // side): answered until a worker read that started after it has ended.
    int32_t freshSerial;
    uint32_t freshUntilDone;
    bool freshSerialHeld;
    std::atomic<uint32_t> companionSequence;  // odd while the worker writes the four below
    std::atomic<int32_t> companionFound;      // readCompanionIni's result, 0 or 1
    std::atomic<int32_t> companionLaunch;
    std::atomic<int32_t> companionSerial;
    std::atomic<int32_t> companionMode;
    std::atomic<int32_t> padRelayFound;       // readPadRelayMode's result, 0 or 1
    std::atomic<int32_t> padRelayMode;
    // The worker's cadence [ms, its clock].
    uint32_t serialReadMs;
    uint32_t companionReadMs;
    uint32_t logCheckMs;
};

constexpr uint32_t kFileWaiting = 0x100;  // waitingBuffer holds a file not taken yet

// Sets the worker up and takes the first answers at once, on the calling
// thread (the start-up's), so that the first tick already has them.
void initFileWorker(FileWorker& worker, const FileWorkerJobs& jobs, uint32_t nowMs);

// Script thread: copies the status file's bytes for the worker (a file the
// worker has not taken yet is replaced). Returns what writeStatusFile would
// for the reporting of lost files, one file late: 0 once for every file the
// worker reported unwritten or that waited kFileWorkerHeldUpMs and was
// replaced before it took it, else 1.
int32_t handStatusFile(FileWorker& worker, const char* bytes, uint32_t length, uint32_t nowMs);

// Script thread: [Live] Serial as read together with the settings file
// just now. It is the answer until the worker's own reads have caught up, so
// that the serial the reload takes belongs to the file it read.
void takeFreshLiveSerial(FileWorker& worker, int32_t serial);

// Script thread: the latest answers, as the platform's functions give them.
int32_t workerLiveSerial(FileWorker& worker);
int32_t workerCompanionIni(const FileWorker& worker, int32_t* modeAtLaunch, int32_t* serial, int32_t* mode);
int32_t workerPadRelayMode(const FileWorker& worker, int32_t* mode);

// Worker thread: writes a waiting status file and takes the answers that
// are due.
void fileWorkerPass(FileWorker& worker, uint32_t nowMs);
