// The log file "Skyvette.log": one line per call, "[<ms>] <text>" CR LF,
// never interleaved between threads. The file is opened at the first line of
// the process (rotating a log above 2 MiB to "Skyvette.log.old" first) and
// stays open until the process ends.
#pragma once

#include <atomic>
#include <cstdint>

#include "host/file_ops.h"
#include "host/module_paths.h"

// A log above this size is rotated at the first line of a process [bytes].
constexpr uint64_t kLogRotateAboveBytes = 2097152;

struct LogWriter {
    const HostFileOps* files;  // file operations; null drops every line
    ModulePaths* paths;        // log path, and the old-log path composed at rotation
    uint32_t (*nowMs)();       // the line's time stamp; null stamps 0
    void (*yieldProcessor)();  // zero-length wait while another thread holds the lock; null spins
    FileHandle file;           // kNoFile until the first successful open
    std::atomic<int32_t> lockWord;  // 0 free, 1 held by the thread writing a line
};

void initLogWriter(LogWriter& log, const HostFileOps* files, ModulePaths* paths, uint32_t (*nowMs)(),
                   void (*yieldProcessor)());

// Appends one line. A missing or empty text writes the time stamp alone. A log
// that cannot be opened drops the line and is tried again on the next one.
void writeLogLine(LogWriter& log, const char* text);
