#include "host/status_file.h"

namespace {

// Creates `path` anew, writes the bytes in one write and closes it; true when
// every byte was written.
bool writeWholeFile(const HostFileOps& files, const char* path, uint32_t share, const char* bytes,
                    uint32_t length) {
    const FileHandle file = files.createForWrite(path, share);
    if (file == kNoFile) return false;
    const uint32_t written = length > 0 ? files.write(file, bytes, length) : 0;
    files.close(file);
    return written == length;
}

// The in-place fallback. Creating the file anew empties it, so it is taken
// only when the previous bytes are in hand to put back after a short write.
StatusFileWrite rewriteInPlace(const HostFileOps& files, const char* path, const char* bytes, uint32_t length,
                               StatusFileScratch& scratch) {
    if (!files.readFile) return StatusFileWrite::kLost;
    // One byte more than the scratch holds would mean a file too large to put back.
    const int32_t previous = files.readFile(path, scratch.previous, kStatusFileMaxBytes);
    if (previous < 0 || static_cast<uint32_t>(previous) >= kStatusFileMaxBytes) return StatusFileWrite::kLost;
    const uint32_t share = kShareRead | kShareWrite;
    if (writeWholeFile(files, path, share, bytes, length)) return StatusFileWrite::kRewritten;
    return writeWholeFile(files, path, share, scratch.previous, static_cast<uint32_t>(previous))
               ? StatusFileWrite::kLost
               : StatusFileWrite::kLeftIncomplete;
}

}  // namespace

StatusFileWrite replaceStatusFile(const HostFileOps& files, const ModulePaths& paths, const char* bytes,
                                  uint32_t length, StatusFileScratch& scratch) {
    if (!bytes && length > 0) return StatusFileWrite::kLost;
    const char* status = paths.statusFile.c_str();
    const char* temp = paths.statusTempFile.c_str();
    // Names cut to one file (a deep install) would rename the file onto itself.
    if (paths.statusFile.empty() || paths.statusTempFile.empty() || pathsCollide(status, temp)) {
        return StatusFileWrite::kLost;
    }
    // A short write (disk full) must not be moved over the last good file.
    if (!writeWholeFile(files, temp, kShareRead, bytes, length)) return StatusFileWrite::kLost;
    if (files.moveReplacing(temp, status)) return StatusFileWrite::kReplaced;
    return rewriteInPlace(files, status, bytes, length, scratch);
}
