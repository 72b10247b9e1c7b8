/*
 * Supplies the bank loader with a table of four file functions over Win32 handles, allocates the
 * sample memory and runs the bank step. Each handle travels as a SoundFileHandle and is cast back
 * where it is used. win32LoadSoundBank gathers its arguments and that table into one SoundBankLoad
 * and passes it to LoadBank with the caller's samples and status.
 */
#include "win32_sound_files.h"

#include "win32_platform.h"

namespace {

SoundFileHandle openForRead(const char* path) {
    const HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    // CreateFileA reports failure as INVALID_HANDLE_VALUE, not null, so that value is what gets
    // mapped to kNoSoundFile.
    return file == INVALID_HANDLE_VALUE ? kNoSoundFile : reinterpret_cast<SoundFileHandle>(file);
}

bool fileSize(SoundFileHandle file, uint64_t* sizeBytes) {
    LARGE_INTEGER size;
    if (!GetFileSizeEx(reinterpret_cast<HANDLE>(file), &size) || size.QuadPart < 0) return false;
    *sizeBytes = static_cast<uint64_t>(size.QuadPart);
    return true;
}

uint32_t readBytes(SoundFileHandle file, void* destination, uint32_t count) {
    DWORD got = 0;
    // A failed read and the end of the file both come back as 0.
    if (!ReadFile(reinterpret_cast<HANDLE>(file), destination, count, &got, nullptr)) return 0;
    return got;
}

void closeFile(SoundFileHandle file) { CloseHandle(reinterpret_cast<HANDLE>(file)); }

const SoundFileAccess kWin32SoundFiles = {openForRead, fileSize, readBytes, closeFile};

}  // namespace

const SoundFileAccess& win32SoundFileAccess() { return kWin32SoundFiles; }

uint8_t* win32CommitSampleMemory(uint32_t bytes) {
    if (bytes == 0) return nullptr;
    return static_cast<uint8_t*>(VirtualAlloc(nullptr, bytes, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
}

namespace {

void logBankLine(void*, const char* text) { win32Log(text); }

}  // namespace

void win32LoadSoundBank(const SoundDef* rows, uint32_t rowCount, uint8_t* memory, uint32_t budgetBytes,
                        uint32_t mixRateHz, uint32_t outputRateHz, uint32_t voices, SoundSample* samples,
                        SoundBankStatus& status) {
    ModulePaths& paths = win32ModulePaths();
    // Composing comes first because the load below keeps a raw pointer into paths.soundFolder.
    composeSoundFolderPath(paths);
    const SoundBankLoad load{rows,         rowCount,    paths.soundFolder.c_str(),       &kWin32SoundFiles,
                             memory,       budgetBytes, SoundLog{&logBankLine, nullptr}, mixRateHz,
                             outputRateHz, voices};
    LoadBank(load, samples, status);
}
