#include "posix_sound_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

SoundFileHandle openForRead(const char* path) {
    const int fd = ::open(path, O_RDONLY);
    if (fd < 0) return kNoSoundFile;
    struct stat info;
    // A folder of that name is no sound file.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return kNoSoundFile;
    }
    return fd;
}

bool fileSize(SoundFileHandle file, uint64_t* sizeBytes) {
    struct stat info;
    if (::fstat(static_cast<int>(file), &info) != 0 || info.st_size < 0) return false;
    *sizeBytes = static_cast<uint64_t>(info.st_size);
    return true;
}

uint32_t readBytes(SoundFileHandle file, void* destination, uint32_t count) {
    // POSIX may hand out a large read in parts; the Windows read is one call.
    uint32_t total = 0;
    while (total < count) {
        const ssize_t got = ::read(static_cast<int>(file), static_cast<char*>(destination) + total, count - total);
        if (got <= 0) break;
        total += static_cast<uint32_t>(got);
    }
    return total;
}

void closeFile(SoundFileHandle file) { ::close(static_cast<int>(file)); }

const SoundFileAccess kPosixSoundFiles = {openForRead, fileSize, readBytes, closeFile};

}  // namespace

const SoundFileAccess& posixSoundFileAccess() { return kPosixSoundFiles; }
