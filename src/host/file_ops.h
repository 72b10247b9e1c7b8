// The few file operations the log and the status file need. The Win32 layer
// fills this with CreateFile, WriteFile, ReadFile, MoveFileEx and the handle's
// standard information; tests with their own.
#pragma once

#include <cstdint>

using FileHandle = intptr_t;
constexpr FileHandle kNoFile = -1;

// Sharing granted to other openers of a file.
enum FileShare : uint32_t {
    kShareRead = 1,
    kShareWrite = 2,
    kShareDelete = 4,
};

struct HostFileOps {
    // Size of the file at `path` [bytes]; false when no file is there.
    bool (*fileSize)(const char* path, uint64_t* sizeBytes);
    // Renames `from` to `to`, replacing an existing `to`; false when refused.
    bool (*moveReplacing)(const char* from, const char* to);
    // Opens for appending, creating when absent, sharing read, write and
    // delete; kNoFile when it fails.
    FileHandle (*openForAppend)(const char* path);
    // Creates the file anew (an existing one is emptied) for writing, granting
    // `share` (FileShare bits) to others; kNoFile when it fails.
    FileHandle (*createForWrite)(const char* path, uint32_t share);
    // Writes `count` bytes; returns the number written.
    uint32_t (*write)(FileHandle file, const void* bytes, uint32_t count);
    void (*close)(FileHandle file);
    // False when the open file is no longer the one at `path`: deleted
    // (also while the deletion waits for the last handle), renamed away or
    // replaced. The log reopens its path then.
    bool (*stillAtPath)(FileHandle file, const char* path);
    // Reads at most `capacity` bytes of the file at `path`; the count read,
    // or -1 when it cannot be opened or read.
    int32_t (*readFile)(const char* path, char* buffer, uint32_t capacity);
};
