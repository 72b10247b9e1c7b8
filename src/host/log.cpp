#include "host/log.h"

#include "base/text.h"

namespace {

void acquireLogLock(LogWriter& log) {
    while (log.lockWord.exchange(1, std::memory_order_acquire) != 0) {
        if (log.yieldProcessor) log.yieldProcessor();
    }
}

void releaseLogLock(LogWriter& log) { log.lockWord.exchange(0, std::memory_order_release); }

// Renames a log above the rotation size to the old-log name, replacing an
// older one. Sizes of 4 GiB and more count as above.
void rotateOversizedLog(LogWriter& log) {
    uint64_t sizeBytes = 0;
    if (!log.files->fileSize(log.paths->logFile.c_str(), &sizeBytes)) return;
    if (sizeBytes <= kLogRotateAboveBytes) return;
    composeOldLogPath(*log.paths);
    log.files->moveReplacing(log.paths->logFile.c_str(), log.paths->oldLogFile.c_str());
}

void openLogOnce(LogWriter& log) {
    if (log.file != kNoFile || log.paths->logFile.empty()) return;
    rotateOversizedLog(log);
    log.file = log.files->openForAppend(log.paths->logFile.c_str());
}

void writeStampedLine(LogWriter& log, const char* text) {
    char stamp[16];  // "[" + up to 10 digits + "] "
    TextBuilder prefix(stamp, sizeof stamp);
    prefix.appendChar('[').appendUnsigned(log.nowMs ? log.nowMs() : 0).append("] ");
    log.files->write(log.file, prefix.c_str(), prefix.length);
    const uint32_t length = textLength(text);
    if (length > 0) log.files->write(log.file, text, length);
    log.files->write(log.file, "\r\n", 2);
}

}  // namespace

void initLogWriter(LogWriter& log, const HostFileOps* files, ModulePaths* paths, uint32_t (*nowMs)(),
                   void (*yieldProcessor)()) {
    log.files = files;
    log.paths = paths;
    log.nowMs = nowMs;
    log.yieldProcessor = yieldProcessor;
    log.file = kNoFile;
    log.lockWord.store(0);
}

void writeLogLine(LogWriter& log, const char* text) {
    if (!log.files || !log.paths) return;
    acquireLogLock(log);
    openLogOnce(log);
    if (log.file != kNoFile) writeStampedLine(log, text);
    releaseLogLock(log);
}
