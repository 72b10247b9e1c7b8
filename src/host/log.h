// The log file "Skyvette.log": one line per call, "[<ms>] <text>" CR LF,
// never interleaved between threads. The file is opened at the first line of
// the process (rotating a log above 2 MiB to "Skyvette.log.old" first) and
// stays open while it is the file at the log path.
//
// Faults are survived and said where they can be: a line that cannot be
// written (no log can be opened, a full disk) is counted as lost, and the
// first line that gets through again is preceded by one saying how many were
// lost. A log deleted or renamed away while the game runs is made anew at
// the next check. A log above 2 MiB that cannot be rotated (the old-log name
// is taken by a folder, or is the log's own name at a deep install path) is
// emptied instead, and the log says so.
#pragma once

#include <atomic>
#include <cstdint>

#include "host/file_ops.h"
#include "host/module_paths.h"

// A log above this size is rotated at the first line of a process [bytes].
constexpr uint64_t kLogRotateAboveBytes = 2097152;
// How often an open log checks that it is still the file at its path [ms].
constexpr uint32_t kLogPathCheckMs = 1000;

constexpr const char kLogRotationRefusedLine[] =
    "Skyvette.log is above 2 MiB and could not be renamed to Skyvette.log.old: emptied it instead";
constexpr const char kLogRotationSameNameLine[] =
    "Skyvette.log is above 2 MiB and the install path is too long for Skyvette.log.old to be another name: "
    "emptied it instead of rotating";

// Why the log's file was emptied at its opening.
enum class LogCapNote : uint8_t { kNone, kRotationRefused, kRotationSameName };

struct LogWriter {
    const HostFileOps* files;  // file operations; null drops every line
    ModulePaths* paths;        // log path, and the old-log path composed at rotation
    uint32_t (*nowMs)();       // the line's time stamp; null stamps 0 (and checks the path at every line)
    void (*yieldProcessor)();  // zero-length wait while another thread holds the lock; null spins
    FileHandle file;           // kNoFile until the first successful open
    std::atomic<int32_t> lockWord;  // 0 free, 1 held by the thread writing a line
    std::atomic<uint32_t> linesLost;  // lines never written whole since the attach (read by any thread)
    uint32_t lostUnsaid;       // lost lines no log line has reported yet
    uint32_t lastPathCheckMs;  // [ms, nowMs] of the last still-at-path check
    LogCapNote capNote;        // said once the reopened log takes a line
    // The still-at-path check runs on another thread (checkLogPathAside),
    // not in writeLogLine: it opens the path, which a game frame should not
    // wait for.
    bool pathCheckedAside;
};

void initLogWriter(LogWriter& log, const HostFileOps* files, ModulePaths* paths, uint32_t (*nowMs)(),
                   void (*yieldProcessor)());

// Appends one line. A missing or empty text writes the time stamp alone. A log
// that cannot be opened drops the line (counted) and is tried again on the next one.
void writeLogLine(LogWriter& log, const char* text);

// Lines lost since the attach; safe on any thread.
uint32_t logLinesLost(const LogWriter& log);

// From then on the log's identity is checked by checkLogPathAside only.
void checkLogPathAsideFromNow(LogWriter& log);

// Closes the log when it is no longer the file at its path, so that the next
// line opens the path anew. For one thread of the caller's; the check itself
// runs outside the lock (only this function closes the log's file then).
void checkLogPathAside(LogWriter& log);
