#include "host/file_worker.h"

#include <cstring>

namespace {

constexpr uint32_t kBufferBits = 0xFF;
// A reader that finds the companion's values changing this many times in a
// row answers "no file" for this poll rather than wait.
constexpr uint32_t kCompanionReadTries = 8;

void takeCompanionIni(FileWorker& worker) {
    int32_t launch = -1;
    int32_t serial = 0;
    int32_t mode = -1;
    const int32_t found = worker.jobs.readCompanionIni(&launch, &serial, &mode);
    // Release stores: a reader that sees one of the new values also sees the
    // odd sequence word written before it (and looks again).
    worker.companionSequence.fetch_add(1, std::memory_order_acq_rel);
    worker.companionFound.store(found, std::memory_order_release);
    worker.companionLaunch.store(launch, std::memory_order_release);
    worker.companionSerial.store(serial, std::memory_order_release);
    worker.companionMode.store(mode, std::memory_order_release);
    worker.companionSequence.fetch_add(1, std::memory_order_release);
}

void takePadRelayMode(FileWorker& worker) {
    int32_t mode = 0;
    const int32_t found = worker.jobs.readPadRelayMode(&mode);
    // The mode first: a reader that sees the new result sees its mode.
    worker.padRelayMode.store(mode, std::memory_order_relaxed);
    worker.padRelayFound.store(found, std::memory_order_release);
}

void takeAnswers(FileWorker& worker, uint32_t nowMs, bool all) {
    if (worker.jobs.readLiveSerial && (all || nowMs - worker.serialReadMs >= kFileWorkerSerialMs)) {
        worker.serialReadMs = nowMs;
        worker.serialReadsStarted.fetch_add(1, std::memory_order_acq_rel);
        worker.liveSerial.store(worker.jobs.readLiveSerial(), std::memory_order_release);
        worker.serialReadsDone.fetch_add(1, std::memory_order_release);
    }
    if (all || nowMs - worker.companionReadMs >= kFileWorkerCompanionMs) {
        worker.companionReadMs = nowMs;
        if (worker.jobs.readCompanionIni) takeCompanionIni(worker);
        if (worker.jobs.readPadRelayMode) takePadRelayMode(worker);
    }
}

}  // namespace

void initFileWorker(FileWorker& worker, const FileWorkerJobs& jobs, uint32_t nowMs) {
    worker.jobs = jobs;
    worker.scriptBuffer = 0;
    worker.workerBuffer = 1;
    worker.waitingBuffer.store(2, std::memory_order_relaxed);
    for (uint32_t& length : worker.lengths) length = 0;
    worker.filesWritten.store(0, std::memory_order_relaxed);
    worker.filesLost.store(0, std::memory_order_relaxed);
    worker.filesReplaced = 0;
    worker.filesHeldUp = 0;
    worker.waitingSinceMs = nowMs;
    worker.lossesReported = 0;
    worker.liveSerial.store(0, std::memory_order_relaxed);
    worker.serialReadsStarted.store(0, std::memory_order_relaxed);
    worker.serialReadsDone.store(0, std::memory_order_relaxed);
    worker.freshSerial = 0;
    worker.freshUntilDone = 0;
    worker.freshSerialHeld = false;
    worker.companionSequence.store(0, std::memory_order_relaxed);
    worker.companionFound.store(0, std::memory_order_relaxed);
    worker.companionLaunch.store(-1, std::memory_order_relaxed);
    worker.companionSerial.store(0, std::memory_order_relaxed);
    worker.companionMode.store(-1, std::memory_order_relaxed);
    worker.padRelayFound.store(0, std::memory_order_relaxed);
    worker.padRelayMode.store(0, std::memory_order_relaxed);
    worker.serialReadMs = nowMs;
    worker.companionReadMs = nowMs;
    worker.logCheckMs = nowMs;
    takeAnswers(worker, nowMs, true);
}

int32_t handStatusFile(FileWorker& worker, const char* bytes, uint32_t length, uint32_t nowMs) {
    if (length > kStatusFileMaxBytes) length = kStatusFileMaxBytes;
    const uint32_t mine = worker.scriptBuffer;
    if (bytes != nullptr && length > 0) std::memcpy(worker.buffers[mine], bytes, length);
    worker.lengths[mine] = bytes != nullptr ? length : 0;
    const uint32_t previous = worker.waitingBuffer.exchange(mine | kFileWaiting, std::memory_order_acq_rel);
    if (previous & kFileWaiting) {
        ++worker.filesReplaced;
        if (nowMs - worker.waitingSinceMs >= kFileWorkerHeldUpMs) ++worker.filesHeldUp;
    }
    worker.waitingSinceMs = nowMs;
    worker.scriptBuffer = previous & kBufferBits;
    // The losses since, one per call: the files the worker reported
    // unwritten, and those it was held up too long to take (it wrote none
    // of them; the last complete file stays, as for a refused write).
    if (worker.filesLost.load(std::memory_order_acquire) + worker.filesHeldUp != worker.lossesReported) {
        ++worker.lossesReported;
        return 0;
    }
    return 1;
}

void takeFreshLiveSerial(FileWorker& worker, int32_t serial) {
    worker.freshSerial = serial;
    // A read already under way may have seen the file before: only the next
    // one to start is known to come after.
    worker.freshUntilDone = worker.serialReadsStarted.load(std::memory_order_acquire) + 1;
    worker.freshSerialHeld = true;
}

int32_t workerLiveSerial(FileWorker& worker) {
    if (worker.freshSerialHeld) {
        const uint32_t done = worker.serialReadsDone.load(std::memory_order_acquire);
        if (static_cast<int32_t>(done - worker.freshUntilDone) < 0) return worker.freshSerial;
        worker.freshSerialHeld = false;
    }
    return worker.liveSerial.load(std::memory_order_acquire);
}

int32_t workerCompanionIni(const FileWorker& worker, int32_t* modeAtLaunch, int32_t* serial, int32_t* mode) {
    for (uint32_t attempt = 0; attempt < kCompanionReadTries; ++attempt) {
        const uint32_t before = worker.companionSequence.load(std::memory_order_acquire);
        if (before & 1u) continue;
        // Acquire loads: the sequence word's second look cannot come before them.
        const int32_t found = worker.companionFound.load(std::memory_order_acquire);
        const int32_t launch = worker.companionLaunch.load(std::memory_order_acquire);
        const int32_t live = worker.companionSerial.load(std::memory_order_acquire);
        const int32_t liveMode = worker.companionMode.load(std::memory_order_acquire);
        if (worker.companionSequence.load(std::memory_order_relaxed) != before) continue;
        // As readCompanionIni: no file leaves the outputs alone.
        if (!found) return 0;
        if (modeAtLaunch) *modeAtLaunch = launch;
        if (serial) *serial = live;
        if (mode) *mode = liveMode;
        return 1;
    }
    return 0;
}

int32_t workerPadRelayMode(const FileWorker& worker, int32_t* mode) {
    const int32_t found = worker.padRelayFound.load(std::memory_order_acquire);
    if (mode) *mode = worker.padRelayMode.load(std::memory_order_relaxed);
    return found;
}

void fileWorkerPass(FileWorker& worker, uint32_t nowMs) {
    // The newest status file, when one waits.
    if (worker.waitingBuffer.load(std::memory_order_acquire) & kFileWaiting) {
        const uint32_t taken = worker.waitingBuffer.exchange(worker.workerBuffer, std::memory_order_acq_rel);
        worker.workerBuffer = taken & kBufferBits;
        const bool written = worker.jobs.writeStatusFile != nullptr &&
                             worker.jobs.writeStatusFile(worker.buffers[worker.workerBuffer],
                                                         worker.lengths[worker.workerBuffer]) != 0;
        (written ? worker.filesWritten : worker.filesLost).fetch_add(1, std::memory_order_release);
    }
    takeAnswers(worker, nowMs, false);
    if (worker.jobs.checkLog && nowMs - worker.logCheckMs >= kFileWorkerLogCheckMs) {
        worker.logCheckMs = nowMs;
        worker.jobs.checkLog();
    }
}
