// File reading shared by the subcommands of the `skyvette` tool.
#pragma once

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

// Appends the whole file to `bytes`; false with the system's reason in
// `error` when it cannot be opened or read.
inline bool readWholeFile(const char* path, std::string* bytes, std::string* error) {
    FILE* file = std::fopen(path, "rb");
    if (!file) {
        *error = std::strerror(errno);
        return false;
    }
    char chunk[65536];
    size_t count;
    while ((count = std::fread(chunk, 1, sizeof chunk, file)) > 0) bytes->append(chunk, count);
    const bool failed = std::ferror(file) != 0;
    const int readErrno = errno;
    std::fclose(file);
    if (failed) *error = std::strerror(readErrno);
    return !failed;
}
