// The in-process host's files in the Windows build of the `skyvette` tool:
// the Win32 layer's own file operations, so that the simulated game folder
// is written as the plug-in writes its game folder.
#include <filesystem>
#include <system_error>

#include "sim/host/host_files.h"
#include "win32_file_ops.h"

namespace sim {

const HostFileOps& hostFileOps() { return win32FileOps(); }

int32_t readFileText(const char* path, char* buffer, int32_t capacity) {
    if (!buffer || capacity <= 0) return -1;
    buffer[0] = 0;
    if (!path) return -1;
    const int32_t count = readWholeFile(path, buffer, static_cast<uint32_t>(capacity - 1));
    buffer[count < 0 ? 0 : count] = 0;
    return count;
}

bool writeFileBytes(const char* path, const char* bytes, uint32_t length) {
    const HostFileOps& files = win32FileOps();
    const FileHandle file = files.createForWrite(path, 0);
    if (file == kNoFile) return false;
    const uint32_t written = length > 0 ? files.write(file, bytes, length) : 0;
    files.close(file);
    return written == length;
}

bool makeFolders(const char* path) {
    if (!path || !path[0]) return false;
    std::error_code error;
    std::filesystem::create_directories(path, error);
    return std::filesystem::is_directory(path, error);
}

}  // namespace sim
