// An in-memory file system behind HostFileOps, for the log and status tests.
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
    int failOpens = 0;                               // the next n opens or creates fail
    int failCreatesOf = 0;                           // creates of `failCreatePath` that fail
    std::string failCreatePath;
    uint32_t writeLimit = UINT32_MAX;                // writes stop after this many bytes each
    std::vector<std::string> calls;                  // "open <path>", "move <from> <to>", ...

    FakeFiles() { current = this; }
    ~FakeFiles() { current = nullptr; }

    const HostFileOps& ops() const { return kOps; }
    const std::string& contents(const std::string& path) { return files[path]; }
    bool exists(const std::string& path) const { return files.count(path) != 0; }

private:
    struct OpenFile {
        std::string path;
        bool append;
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
        auto it = current->files.find(from);
        if (it == current->files.end()) return false;
        current->files[to] = it->second;
        current->files.erase(from);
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
        const uint32_t n = count < current->writeLimit ? count : current->writeLimit;
        current->files[it->second.path].append(static_cast<const char*>(bytes), n);
        return n;
    }
    static void close(FileHandle file) {
        std::lock_guard<std::mutex> lock(current->mutex_);
        current->calls.push_back("close " + current->open_[file].path);
        current->open_.erase(file);
    }
};

inline FakeFiles* FakeFiles::current = nullptr;
inline const HostFileOps FakeFiles::kOps = {FakeFiles::fileSize, FakeFiles::moveReplacing, FakeFiles::openForAppend,
                                            FakeFiles::createForWrite, FakeFiles::write, FakeFiles::close};
