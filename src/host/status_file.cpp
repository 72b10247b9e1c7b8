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

}  // namespace

void replaceStatusFile(const HostFileOps& files, const ModulePaths& paths, const char* bytes, uint32_t length) {
    if (!bytes && length > 0) return;
    // A short write (disk full) must not be moved over the last good file.
    if (!writeWholeFile(files, paths.statusTempFile.c_str(), kShareRead, bytes, length)) return;
    if (files.moveReplacing(paths.statusTempFile.c_str(), paths.statusFile.c_str())) return;
    writeWholeFile(files, paths.statusFile.c_str(), kShareRead | kShareWrite, bytes, length);
}
