#include "host/log.h"

#include "base/text.h"

namespace {

// "<n> log line(s) lost (the log could not be written)" is built in this.
constexpr uint32_t kLostLineBytes = 80;

void acquireLogLock(LogWriter& log) {
    while (log.lockWord.exchange(1, std::memory_order_acquire) != 0) {
        if (log.yieldProcessor) log.yieldProcessor();
    }
}

void releaseLogLock(LogWriter& log) { log.lockWord.exchange(0, std::memory_order_release); }

// Empties the log's file (creates it anew, sharing everything as the log does).
void emptyLogFile(LogWriter& log) {
    const FileHandle file = log.files->createForWrite(log.paths->logFile.c_str(), kShareRead | kShareWrite | kShareDelete);
    if (file != kNoFile) log.files->close(file);
}

// Renames a log above the rotation size to the old-log name, replacing an
// older one. Sizes of 4 GiB and more count as above. A rotation that cannot
// happen (refused, or the old-log name cut to the log's own name) empties the
// log instead, so that it never grows past the cap; it is said once the log is open.
void rotateOversizedLog(LogWriter& log) {
    uint64_t sizeBytes = 0;
    if (!log.files->fileSize(log.paths->logFile.c_str(), &sizeBytes)) return;
    if (sizeBytes <= kLogRotateAboveBytes) return;
    composeOldLogPath(*log.paths);
    // Renaming a file onto itself would keep it growing without bound.
    if (pathsCollide(log.paths->oldLogFile.c_str(), log.paths->logFile.c_str())) {
        emptyLogFile(log);
        log.capNote = LogCapNote::kRotationSameName;
        return;
    }
    if (!log.files->moveReplacing(log.paths->logFile.c_str(), log.paths->oldLogFile.c_str())) {
        emptyLogFile(log);
        log.capNote = LogCapNote::kRotationRefused;
    }
}

void openLogIfClosed(LogWriter& log) {
    if (log.file != kNoFile || log.paths->logFile.empty()) return;
    rotateOversizedLog(log);
    log.file = log.files->openForAppend(log.paths->logFile.c_str());
}

// A log deleted or renamed away keeps taking lines that nobody will see: at
// most once a second the open file is checked against its path and, when
// it is gone, closed so that the path is opened anew.
void dropLogIfMoved(LogWriter& log) {
    if (log.pathCheckedAside || log.file == kNoFile || !log.files->stillAtPath) return;
    const uint32_t now = log.nowMs ? log.nowMs() : 0;
    if (log.nowMs && now - log.lastPathCheckMs < kLogPathCheckMs) return;
    log.lastPathCheckMs = now;
    if (log.files->stillAtPath(log.file, log.paths->logFile.c_str())) return;
    log.files->close(log.file);
    log.file = kNoFile;
}

// Writes the stamped line in three writes; false when any came up short.
bool writeStampedLine(LogWriter& log, const char* text) {
    char stamp[16];  // "[" + up to 10 digits + "] "
    TextBuilder prefix(stamp, sizeof stamp);
    prefix.appendChar('[').appendUnsigned(log.nowMs ? log.nowMs() : 0).append("] ");
    if (log.files->write(log.file, prefix.c_str(), prefix.length) != prefix.length) return false;
    const uint32_t length = textLength(text);
    if (length > 0 && log.files->write(log.file, text, length) != length) return false;
    return log.files->write(log.file, "\r\n", 2) == 2;
}

// The lines the log owes its reader before the next one: why it was emptied,
// and how many lines were lost. A note that cannot be written stays owed.
void writeOwedLines(LogWriter& log) {
    if (log.capNote != LogCapNote::kNone) {
        const char* note =
            log.capNote == LogCapNote::kRotationSameName ? kLogRotationSameNameLine : kLogRotationRefusedLine;
        if (!writeStampedLine(log, note)) return;
        log.capNote = LogCapNote::kNone;
    }
    if (log.lostUnsaid == 0) return;
    char line[kLostLineBytes];
    TextBuilder text(line, sizeof line);
    text.appendUnsigned(log.lostUnsaid).append(" log line(s) lost (the log could not be written)");
    if (writeStampedLine(log, line)) log.lostUnsaid = 0;
}

void countLostLine(LogWriter& log) {
    log.linesLost.fetch_add(1, std::memory_order_relaxed);
    ++log.lostUnsaid;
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
    log.linesLost.store(0);
    log.lostUnsaid = 0;
    log.lastPathCheckMs = nowMs ? nowMs() : 0;
    log.capNote = LogCapNote::kNone;
    log.pathCheckedAside = false;
}

void writeLogLine(LogWriter& log, const char* text) {
    if (!log.files || !log.paths) return;
    acquireLogLock(log);
    dropLogIfMoved(log);
    openLogIfClosed(log);
    if (log.file != kNoFile) writeOwedLines(log);
    if (log.file == kNoFile || !writeStampedLine(log, text)) countLostLine(log);
    releaseLogLock(log);
}

uint32_t logLinesLost(const LogWriter& log) { return log.linesLost.load(std::memory_order_relaxed); }

void checkLogPathAsideFromNow(LogWriter& log) {
    acquireLogLock(log);
    log.pathCheckedAside = true;
    releaseLogLock(log);
}

void checkLogPathAside(LogWriter& log) {
    if (!log.files || !log.paths || !log.files->stillAtPath) return;
    acquireLogLock(log);
    const FileHandle file = log.file;
    releaseLogLock(log);
    if (file == kNoFile || log.files->stillAtPath(file, log.paths->logFile.c_str())) return;
    // The handle is let go under the lock and closed after it, so that a
    // line written meanwhile waits for no system call of this thread's.
    acquireLogLock(log);
    const bool mine = log.file == file;
    if (mine) log.file = kNoFile;
    releaseLogLock(log);
    if (mine) log.files->close(file);
}
