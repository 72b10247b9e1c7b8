// An in-memory file system behind HostFileOps, for the log and status tests,
// with the faults a real disk shows: folders where files are expected, a
// full disk, a file deleted while it is open, a reader that refuses deletion.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "host/file_ops.h"

class FakeFiles {
public:
    std::map<std::string, std::string> files;       // path -> contents
    std::map<std::string, uint64_t> reportedSizes;  // sizes reported instead of the contents' length
    std::set<std::string> heldWithoutDeleteSharing;  // moves onto or from these are refused
    std::set<std::string> folders;                   // paths that are folders: never opened, moved onto or sized
    int failOpens = 0;                               // the next n opens or creates fail
    int failCreatesOf = 0;                           // creates of `failCreatePath` that fail
    std::string failCreatePath;
    bool readOnly = false;                           // creates, moves and opens of absent files fail
    bool failReads = false;                          // readFile fails
    uint32_t writeLimit = UINT32_MAX;                // writes stop after this many bytes each
    std::map<std::string, uint32_t> shortNextWriteOf;  // the next write to this path stops after n bytes
    int64_t diskFree = INT64_MAX;                    // bytes the disk still takes; writes stop there
    std::vector<std::string> calls;                  // "open <path>", "move <from> <to>", ...

    FakeFiles() { current = this; }
    ~FakeFiles() { current = nullptr; }

    const HostFileOps& ops() const { return kOps; }
    const std::string& contents(const std::string& path) { return files[path]; }
    bool exists(const std::string& path) const { return files.count(path) != 0; }

    // Deletes the file; handles open on it keep writing into nothing.
    void remove(const std::string& path) {
        std::lock_guard<std::mutex> lock(mutex_);
        files.erase(path);
        for (auto& entry : open_) {
            if (entry.second.path == path) entry.second.orphaned = true;
        }
    }

private:
    struct OpenFile {
        std::string path;
        bool append;
        bool orphaned = false;  // its file was deleted
    };
    std::mutex mutex_;
    std::map<FileHandle, OpenFile> open_;
    FileHandle nextHandle_ = 100;

    static FakeFiles* current;
    static const HostFileOps kOps;

    static bool fileSize(const char* path, uint64_t* size) {
        std::lock_guard<std::mutex> lock(current->mutex_);
        auto it = current->files.find(path);
        if (it == current->files.end()) return false;
        auto reported = current->reportedSizes.find(path);
        *size = reported != current->reportedSizes.end() ? reported->second : it->second.size();
        return true;
    }
    static bool moveReplacing(const char* from, const char* to) {
        std::lock_guard<std::mutex> lock(current->mutex_);
        current->calls.push_back(std::string("move ") + from + " " + to);
        if (current->heldWithoutDeleteSharing.count(to) || current->heldWithoutDeleteSharing.count(from)) return false;
        if (current->folders.count(to) || current->readOnly) return false;
        auto it = current->files.find(from);
        if (it == current->files.end()) return false;
        const std::string body = it->second;
        current->files.erase(from);
        current->files[to] = body;
        current->reportedSizes.erase(to);
        return true;
    }
    static FileHandle openHandle(const char* path, bool append, bool truncate, const std::string& call) {
        std::lock_guard<std::mutex> lock(current->mutex_);
        current->calls.push_back(call);
        if (current->failOpens > 0) {
            --current->failOpens;
            return kNoFile;
        }
        if (!append && current->failCreatesOf > 0 && current->failCreatePath == path) {
            --current->failCreatesOf;
            return kNoFile;
        }
        if (current->folders.count(path)) return kNoFile;
        if (current->readOnly && (truncate || !current->files.count(path))) return kNoFile;
        std::string& body = current->files[path];
        if (truncate) body.clear();
        const FileHandle handle = current->nextHandle_++;
        current->open_[handle] = OpenFile{path, append};
        return handle;
    }
    static FileHandle openForAppend(const char* path) {
        return openHandle(path, true, false, std::string("open ") + path);
    }
    static FileHandle createForWrite(const char* path, uint32_t share) {
        return openHandle(path, false, true, std::string("create ") + path + " share=" + std::to_string(share));
    }
    static uint32_t write(FileHandle file, const void* bytes, uint32_t count) {
        std::lock_guard<std::mutex> lock(current->mutex_);
        auto it = current->open_.find(file);
        if (it == current->open_.end()) return 0;
        uint32_t n = count < current->writeLimit ? count : current->writeLimit;
        auto shortWrite = current->shortNextWriteOf.find(it->second.path);
        if (shortWrite != current->shortNextWriteOf.end()) {
            if (shortWrite->second < n) n = shortWrite->second;
            current->shortNextWriteOf.erase(shortWrite);
        }
        if (static_cast<int64_t>(n) > current->diskFree) n = static_cast<uint32_t>(current->diskFree);
        current->diskFree -= n;
        if (!it->second.orphaned) current->files[it->second.path].append(static_cast<const char*>(bytes), n);
        return n;
    }
    static void close(FileHandle file) {
        std::lock_guard<std::mutex> lock(current->mutex_);
        current->calls.push_back("close " + current->open_[file].path);
        current->open_.erase(file);
    }
    static bool stillAtPath(FileHandle file, const char* path) {
        std::lock_guard<std::mutex> lock(current->mutex_);
        auto it = current->open_.find(file);
        return it != current->open_.end() && !it->second.orphaned && it->second.path == path &&
               current->files.count(path) != 0;
    }
    static int32_t readFile(const char* path, char* buffer, uint32_t capacity) {
        std::lock_guard<std::mutex> lock(current->mutex_);
        auto it = current->files.find(path);
        if (current->failReads || it == current->files.end()) return -1;
        const uint32_t n = it->second.size() < capacity ? static_cast<uint32_t>(it->second.size()) : capacity;
        it->second.copy(buffer, n);
        return static_cast<int32_t>(n);
    }
};

inline FakeFiles* FakeFiles::current = nullptr;
inline const HostFileOps FakeFiles::kOps = {FakeFiles::fileSize,       FakeFiles::moveReplacing,
                                            FakeFiles::openForAppend,  FakeFiles::createForWrite,
                                            FakeFiles::write,          FakeFiles::close,
                                            FakeFiles::stillAtPath,    FakeFiles::readFile};
