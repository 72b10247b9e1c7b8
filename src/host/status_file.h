// Replacing "Skyvette.status.json" so that readers see either the previous
// complete file or the new complete one.
#pragma once

#include <cstdint>

#include "host/file_ops.h"
#include "host/module_paths.h"

// The largest status file the in-place fallback can undo [bytes]: the
// status object's buffer.
constexpr uint32_t kStatusFileMaxBytes = 8194;

// The previous file's bytes, held while the in-place fallback runs so that a
// short write can be undone. Owned by the caller (no allocation, no stack).
struct StatusFileScratch {
    char previous[kStatusFileMaxBytes];
};

enum class StatusFileWrite : uint8_t {
    kReplaced,      // the temporary file was moved over the status file
    kRewritten,     // the move was refused; the status file was rewritten in place
    kLost,          // nothing changed: the last complete file (if any) stays
    kLeftIncomplete // an in-place write and its undo both came up short
};

// Writes the bytes to the temporary file and moves it over the status file.
// When the move is refused (a reader holds the status file without delete
// sharing) the status file is rewritten in place instead, but only when its
// current bytes could be read first: a rewrite that comes up short is undone
// by writing them back. When the temporary file cannot be created or fully
// written, or the paths leave no distinct temporary name, the status file is
// left as it was.
StatusFileWrite replaceStatusFile(const HostFileOps& files, const ModulePaths& paths, const char* bytes,
                                  uint32_t length, StatusFileScratch& scratch);

// kReplaced and kRewritten: a complete new file is in place.
inline bool statusFileWritten(StatusFileWrite result) {
    return result == StatusFileWrite::kReplaced || result == StatusFileWrite::kRewritten;
}
