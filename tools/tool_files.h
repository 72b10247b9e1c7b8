// File reading shared by the subcommands of the `skyvette` tool.
#pragma once

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include <sys/stat.h>

// Appends the whole file to `bytes`; false with the reason in `error` when it
// cannot be opened or read. A folder is named as such: Windows refuses to open
// one with "Permission denied", which would send a modder looking for rights.
inline bool readWholeFile(const char* path, std::string* bytes, std::string* error) {
    struct stat info;
    if (stat(path, &info) == 0 && S_ISDIR(info.st_mode)) {
        *error = "it is a folder";
        return false;
    }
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
