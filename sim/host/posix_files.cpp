/*
 * Implements the host's file operations on POSIX calls: a table of functions handed to the core's
 * log writer, and helpers that read or write a whole file or create folders. Descriptors travel as
 * FileHandle values, with kNoFile for a failed open. Reads and writes loop, because the system may
 * move fewer bytes than asked or be interrupted by a signal.
 */
#include "sim/host/host_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "base/text.h"

namespace sim {
namespace {

constexpr mode_t kFileMode = 0644;
constexpr mode_t kFolderMode = 0755;

FileHandle toHandle(int descriptor) { return descriptor < 0 ? kNoFile : static_cast<FileHandle>(descriptor); }
int toDescriptor(FileHandle file) { return static_cast<int>(file); }

bool fileSize(const char* path, uint64_t* sizeBytes) {
    struct stat info;
    // stat follows symbolic links, and a folder or device counts as having no size.
    if (!path || stat(path, &info) != 0 || !S_ISREG(info.st_mode)) return false;
    *sizeBytes = static_cast<uint64_t>(info.st_size);
    return true;
}

// rename replaces an existing target in one step, but fails when the two paths lie on different
// file systems.
bool moveReplacing(const char* from, const char* to) { return std::rename(from, to) == 0; }

FileHandle openForAppend(const char* path) {
    return toHandle(open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, kFileMode));
}

// Empties an existing file at once. The share argument goes unused, as open has no sharing modes.
FileHandle createForWrite(const char* path, uint32_t /*share*/) {
    return toHandle(open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, kFileMode));
}

// Writes until every byte is out or the system refuses; the count written.
uint32_t writeBytes(FileHandle file, const void* bytes, uint32_t count) {
    const char* at = static_cast<const char*>(bytes);
    uint32_t written = 0;
    while (written < count) {
        // Resumes behind what was accepted: if 60 of 100 bytes went out, the next call offers the
        // 40 from offset 60.
        const ssize_t n = write(toDescriptor(file), at + written, count - written);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        written += static_cast<uint32_t>(n);
    }
    return written;
}

void closeFile(FileHandle file) { close(toDescriptor(file)); }

// The open file is the one at the path: same device and inode, still linked.
bool stillAtPath(FileHandle file, const char* path) {
    struct stat opened;
    struct stat atPath;
    if (fstat(toDescriptor(file), &opened) != 0) return true;  // nothing to compare: keep it
    // A log that was deleted or renamed away gives false here or at the inode comparison, although
    // its descriptor still accepts writes.
    if (opened.st_nlink == 0 || !path || stat(path, &atPath) != 0) return false;
    return opened.st_dev == atPath.st_dev && opened.st_ino == atPath.st_ino;
}

// Adds no terminator and may fill the whole buffer; a longer file is cut at capacity without an
// error.
int32_t readBytes(const char* path, char* buffer, uint32_t capacity) {
    const int descriptor = path ? open(path, O_RDONLY | O_CLOEXEC) : -1;
    if (descriptor < 0) return -1;
    uint32_t total = 0;
    bool failed = false;
    while (total < capacity) {
        const ssize_t n = read(descriptor, buffer + total, capacity - total);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) failed = true;
        if (n <= 0) break;
        total += static_cast<uint32_t>(n);
    }
    close(descriptor);
    return failed ? -1 : static_cast<int32_t>(total);
}

// Filled by position, so the order must follow the members of HostFileOps.
const HostFileOps kPosixFileOps = {fileSize,   moveReplacing, openForAppend, createForWrite,
                                   writeBytes, closeFile,     stillAtPath,   readBytes};

}  // namespace

const HostFileOps& hostFileOps() { return kPosixFileOps; }

int32_t readFileText(const char* path, char* buffer, int32_t capacity) {
    if (!buffer || capacity <= 0) return -1;
    buffer[0] = 0;
    const int descriptor = path ? open(path, O_RDONLY | O_CLOEXEC) : -1;
    if (descriptor < 0) return -1;
    // One byte is kept for the zero: with capacity 8, a file of 10 bytes yields 7 characters. A
    // failed read leaves an empty text, not a partial one.
    const uint32_t wanted = static_cast<uint32_t>(capacity - 1);
    uint32_t total = 0;
    bool failed = false;
    while (total < wanted) {
        const ssize_t n = read(descriptor, buffer + total, wanted - total);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) failed = true;
        if (n <= 0) break;
        total += static_cast<uint32_t>(n);
    }
    close(descriptor);
    buffer[failed ? 0 : total] = 0;
    return failed ? -1 : static_cast<int32_t>(total);
}

bool writeFileBytes(const char* path, const char* bytes, uint32_t length) {
    const FileHandle file = createForWrite(path, 0);
    if (file == kNoFile) return false;
    const uint32_t written = length > 0 ? writeBytes(file, bytes, length) : 0;
    // Calls close directly because closeFile discards the result, and some file systems report a
    // failed write only at close.
    return close(toDescriptor(file)) == 0 && written == length;
}

bool makeFolders(const char* path) {
    if (!path || !path[0]) return false;
    char partial[4096];
    TextBuilder text(partial, sizeof partial);
    text.append(path);
    if (text.length != textLength(path)) return false;  // too long to create
    // Starts at 1 to pass over a leading slash, and includes the terminator so the last folder is
    // made too: "a/b" creates "a" at i = 1 and "a/b" at i = 3.
    for (uint32_t i = 1; i <= text.length; ++i) {
        if (partial[i] != '/' && partial[i] != 0) continue;
        const char kept = partial[i];
        partial[i] = 0;
        if (mkdir(partial, kFolderMode) != 0 && errno != EEXIST) return false;
        partial[i] = kept;
    }
    struct stat info;
    // EEXIST is also what mkdir gives for a plain file of that name, so the final path is checked
    // to be a folder.
    return stat(path, &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace sim
