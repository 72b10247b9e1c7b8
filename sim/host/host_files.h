// The file operations of the log and the status file for the in-process
// host: the same files the Win32 layer writes, in a game folder. On the host
// they are POSIX calls (posix_files.cpp); in the Windows build of the tool
// they are the Win32 layer's own (win32_host_files.cpp). Nothing here
// allocates (open, write, rename and stat are plain system calls), so the
// plug-in's per-frame path stays free of allocations in-process too.
//
// POSIX has no sharing modes: the `share` bits of createForWrite are
// accepted and ignored, and a rename over a file another process holds open
// always succeeds, so the status file's in-place fallback is never taken there.
#pragma once

#include <cstdint>

#include "host/file_ops.h"

namespace sim {

const HostFileOps& hostFileOps();

// Reads at most capacity - 1 bytes of the file and zero-terminates them; the
// count read, or -1 when the file cannot be opened or read (the buffer then
// holds "").
int32_t readFileText(const char* path, char* buffer, int32_t capacity);

// Writes the whole file anew; false when it could not be written completely.
bool writeFileBytes(const char* path, const char* bytes, uint32_t length);

// Creates the folder and its missing parents; true when it exists afterwards.
bool makeFolders(const char* path);

}  // namespace sim
