// The sound files on POSIX. A name that is not there as written is looked up
// in its folder without regard to ASCII letter case, as Windows opens it;
// the folder is read with getdents64 into a buffer on the stack, so that the
// plug-in's in-process bank load allocates nothing here either.
#include "host_sound_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstring>

#include "base/text.h"

namespace {

// A regular file open for reading, or -1 (a folder of that name is no sound file).
int openRegular(int folder, const char* name) {
    const int fd = ::openat(folder, name, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return -1;
    struct stat info;
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// The first entry of the folder whose name equals `name` but for letter case.
int openIgnoringCase(const char* path) {
    const char* slash = std::strrchr(path, '/');
    const char* name = slash ? slash + 1 : path;
    char folderPath[kSoundPathCapacity];
    TextBuilder(folderPath, sizeof folderPath).appendBytes(path, slash ? static_cast<uint32_t>(slash - path) + 1 : 0);
    const int folder = ::open(folderPath[0] ? folderPath : ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0) return -1;
    int found = -1;
    alignas(dirent64) char entries[4096];
    for (;;) {
        // The buffer as the entries it receives: glibc takes any pointer,
        // other C libraries (the studio page's) a dirent pointer.
        const ssize_t got = ::getdents64(folder, reinterpret_cast<dirent64*>(entries), sizeof entries);
        if (got <= 0) break;
        for (ssize_t at = 0; at < got && found < 0;) {
            const auto* entry = reinterpret_cast<const dirent64*>(entries + at);
            if (equalsIgnoreCase(entry->d_name, name)) found = openRegular(folder, entry->d_name);
            at += entry->d_reclen;
        }
        if (found >= 0) break;
    }
    ::close(folder);
    return found;
}

SoundFileHandle openForRead(const char* path) {
    int fd = openRegular(AT_FDCWD, path);
    if (fd < 0 && errno == ENOENT) fd = openIgnoringCase(path);
    return fd < 0 ? kNoSoundFile : fd;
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

const SoundFileAccess& hostSoundFileAccess() { return kPosixSoundFiles; }
