// The Win32 layer's file operations, declared without windows.h so that
// code outside the layer (the Windows build of the `skyvette` tool's
// in-process host) can use the plug-in's own file handling.
#pragma once

#include <cstdint>

#include "host/file_ops.h"

// CreateFile, WriteFile and MoveFileEx for the log and the status file.
const HostFileOps& win32FileOps();

// At most `capacity` bytes from the start of the file at `path` (shared with
// writers and deleters); the count read, -1 when it cannot be opened or read.
int32_t readWholeFile(const char* path, char* buffer, uint32_t capacity);
