// Replacing "Skyvette.status.json" so that readers see either the previous
// complete file or the new complete one.
#pragma once

#include <cstdint>

#include "host/file_ops.h"
#include "host/module_paths.h"

// Writes the bytes to the temporary file and moves it over the status file.
// When the move is refused (a reader holds the status file without delete
// sharing) the status file is rewritten in place instead. When the temporary
// file cannot be created or fully written, the status file is left as it was.
void replaceStatusFile(const HostFileOps& files, const ModulePaths& paths, const char* bytes, uint32_t length);
