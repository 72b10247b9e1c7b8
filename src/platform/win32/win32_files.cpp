/*
 * Wraps the Win32 file calls in a table of small operations for the portable code, and reads or
 * writes the module's own settings and status files. The status write goes through that same
 * table. It and both settings reads take their paths from win32ModulePaths, which win32AttachSetup
 * must have composed first. Reads and appends leave the file open to other writers and deleters,
 * so it can be moved or deleted under an open handle; stillAtPath finds that out for a handle kept
 * open.
 */
#include "win32_platform.h"

#include "host/platform_services.h"
#include "host/status_file.h"

namespace {

// Translates flag by flag: kShareRead | kShareDelete gives FILE_SHARE_READ | FILE_SHARE_DELETE,
// and 0 lets nobody else open the file while the handle lives.
DWORD shareMode(uint32_t share) {
    return ((share & kShareRead) ? FILE_SHARE_READ : 0) | ((share & kShareWrite) ? FILE_SHARE_WRITE : 0) |
           ((share & kShareDelete) ? FILE_SHARE_DELETE : 0);
}

// CreateFile reports failure as INVALID_HANDLE_VALUE, not null; mapping it here leaves callers a
// single value, kNoFile, to test.
FileHandle toFileHandle(HANDLE handle) {
    return handle == INVALID_HANDLE_VALUE ? kNoFile : reinterpret_cast<FileHandle>(handle);
}

// Takes the size from the directory data without opening the file. The two 32-bit halves are
// joined, so high 1 and low 5 give 4294967301. On false, *sizeBytes is left as it was.
bool fileSize(const char* path, uint64_t* sizeBytes) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExA(path, GetFileExInfoStandard, &data)) return false;
    if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return false;
    *sizeBytes = (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    return true;
}

bool moveReplacing(const char* from, const char* to) { return MoveFileExA(from, to, MOVEFILE_REPLACE_EXISTING) != 0; }

// With FILE_APPEND_DATA and no general write right, each write lands at the current end of the
// file, even if another handle has made it longer. A missing file is created.
FileHandle openForAppend(const char* path) {
    return toFileHandle(CreateFileA(path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
}

// CREATE_ALWAYS empties an existing file at once, so its old content is gone before the first
// write.
FileHandle createForWrite(const char* path, uint32_t share) {
    return toFileHandle(
        CreateFileA(path, GENERIC_WRITE, shareMode(share), nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
}

uint32_t writeBytes(FileHandle file, const void* bytes, uint32_t count) {
    DWORD written = 0;
    if (!WriteFile(reinterpret_cast<HANDLE>(file), bytes, count, &written, nullptr)) return 0;
    return written;
}

void closeFile(FileHandle file) { CloseHandle(reinterpret_cast<HANDLE>(file)); }

// A deleted file may live on until its last handle closes (a pending
// deletion): the path then no longer opens, or opens another file. The
// file's identity (volume and file index) tells the two apart.
bool sameFile(HANDLE a, HANDLE b) {
    BY_HANDLE_FILE_INFORMATION first;
    BY_HANDLE_FILE_INFORMATION second;
    // If either identity cannot be read, the files count as the same, so a failed query is not
    // taken for a replaced file.
    if (!GetFileInformationByHandle(a, &first) || !GetFileInformationByHandle(b, &second)) return true;
    return first.dwVolumeSerialNumber == second.dwVolumeSerialNumber &&
           first.nFileIndexHigh == second.nFileIndexHigh && first.nFileIndexLow == second.nFileIndexLow &&
           first.nNumberOfLinks > 0;
}

bool stillAtPath(FileHandle file, const char* path) {
    const HANDLE handle = reinterpret_cast<HANDLE>(file);
    FILE_STANDARD_INFO standard;
    if (GetFileInformationByHandleEx(handle, FileStandardInfo, &standard, sizeof standard) &&
        standard.DeletePending) {
        return false;
    }
    // Asking for attributes only lets this open succeed even where another program's share mode
    // refuses readers.
    const HANDLE atPath = CreateFileA(path, FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (atPath == INVALID_HANDLE_VALUE) return false;
    const bool same = sameFile(handle, atPath);
    CloseHandle(atPath);
    return same;
}

// Filled by position: the order must follow the members of HostFileOps.
const HostFileOps kWin32FileOps = {fileSize,   moveReplacing, openForAppend, createForWrite,
                                   writeBytes, closeFile,     stillAtPath,   readWholeFile};

// Static, so it takes no room on the file thread's 64 KB stack. Nothing here locks it, so calls of
// win32WriteStatusFile must not overlap.
StatusFileScratch gStatusScratch;

}  // namespace

int32_t readWholeFile(const char* path, char* buffer, uint32_t capacity) {
    const HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return -1;
    DWORD total = 0;
    bool failed = false;
    // ReadFile may return fewer bytes than asked, so the loop goes on until the buffer is full or
    // a read gives 0, the end of the file. No terminator is added.
    while (total < capacity) {
        DWORD got = 0;
        if (!ReadFile(file, buffer + total, capacity - total, &got, nullptr)) {
            failed = true;
            break;
        }
        if (got == 0) break;
        total += got;
    }
    CloseHandle(file);
    return failed ? -1 : static_cast<int32_t>(total);
}

const HostFileOps& win32FileOps() { return kWin32FileOps; }

int32_t win32WriteStatusFile(const char* bytes, uint32_t length) {
    return statusFileWritten(replaceStatusFile(kWin32FileOps, win32ModulePaths(), bytes, length, gStatusScratch)) ? 1
                                                                                                              : 0;
}

namespace {

// Why the settings file could not be opened or read, from the error the
// system gave and what is at the path.
int32_t settingsFailure(DWORD error, const char* path) {
    if (error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION) return kSettingsFileHeld;
    const DWORD attributes = GetFileAttributesA(path);
    // Tested before access denied, because opening a folder as a file fails with that same error.
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) return kSettingsFileIsFolder;
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND || attributes == INVALID_FILE_ATTRIBUTES) {
        return kSettingsFileAbsent;
    }
    return error == ERROR_ACCESS_DENIED ? kSettingsFileDenied : kSettingsFileReadFailed;
}

}  // namespace

int32_t win32ReadSettingsFile(char* buffer, int32_t capacity) {
    if (!buffer || capacity <= 0) return kSettingsFileReadFailed;
    buffer[0] = 0;
    const char* path = win32ModulePaths().settingsFile.c_str();
    const HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    // The error is fetched as an argument, before settingsFailure makes a system call that could
    // overwrite it.
    if (file == INVALID_HANDLE_VALUE) return settingsFailure(GetLastError(), path);
    // One byte is kept for the terminator: a capacity of 4096 reads at most 4095 bytes, and a
    // longer file is cut there without an error.
    const DWORD wanted = static_cast<DWORD>(capacity - 1);
    DWORD total = 0;
    bool failed = false;
    DWORD error = 0;
    while (total < wanted) {
        DWORD got = 0;
        if (!ReadFile(file, buffer + total, wanted - total, &got, nullptr)) {
            failed = true;
            // Saved before CloseHandle, which may change the thread's last error.
            error = GetLastError();
            break;
        }
        if (got == 0) break;
        total += got;
    }
    CloseHandle(file);
    // A failed read leaves an empty string, not the part already read.
    buffer[failed ? 0 : total] = 0;
    // A range another program locked reads as a lock violation.
    if (failed) return error == ERROR_LOCK_VIOLATION ? kSettingsFileHeld : kSettingsFileReadFailed;
    return static_cast<int32_t>(total);
}

// Gives 0 when the file, the section or the key is missing, the same as for a written Serial of 0.
int32_t win32ReadLiveSerial() {
    // A bare file name would send the profile reader to the Windows folder;
    // with no module directory the settings file is in the current directory.
    const ModulePaths& paths = win32ModulePaths();
    PathText profilePath;
    profilePath.builder().append(paths.moduleDirectory.empty() ? ".\\" : "").append(paths.settingsFile.c_str());
    return static_cast<int32_t>(GetPrivateProfileIntA("Live", "Serial", 0, profilePath.c_str()));
}
