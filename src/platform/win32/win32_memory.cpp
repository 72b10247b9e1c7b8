#include "win32_platform.h"

#include <cstring>

namespace {

// Base protections (the low byte of a region's protection) under which a
// page may be read, or written, without changing its protection.
const DWORD kReadableProtections[] = {PAGE_READONLY,     PAGE_READWRITE,         PAGE_WRITECOPY,
                                      PAGE_EXECUTE_READ, PAGE_EXECUTE_READWRITE, PAGE_EXECUTE_WRITECOPY};
const DWORD kWritableProtections[] = {PAGE_READWRITE, PAGE_EXECUTE_READWRITE};

template <size_t N>
bool protectionAllowed(DWORD protect, const DWORD (&allowed)[N]) {
    const DWORD base = protect & 0xFF;
    for (DWORD candidate : allowed) {
        if (base == candidate) return true;
    }
    return false;
}

// True when every region overlapping [address, address + length) is
// committed, neither guard nor no-access, and carries an allowed protection.
template <size_t N>
bool rangeAllowed(uintptr_t address, uint32_t length, const DWORD (&allowed)[N]) {
    const uintptr_t end = address + length;
    if (address == 0 || end < address) return false;
    uintptr_t cursor = address;
    while (cursor < end) {
        MEMORY_BASIC_INFORMATION region;
        if (VirtualQuery(reinterpret_cast<const void*>(cursor), &region, sizeof region) == 0) return false;
        if (region.State != MEM_COMMIT) return false;
        if (region.Protect & (PAGE_GUARD | PAGE_NOACCESS)) return false;
        if (!protectionAllowed(region.Protect, allowed)) return false;
        const uintptr_t regionEnd = reinterpret_cast<uintptr_t>(region.BaseAddress) + region.RegionSize;
        if (regionEnd <= cursor) break;  // the region reaches the top of the address space
        cursor = regionEnd;
    }
    return true;
}

using MemberWithTwoArguments = uint32_t(__thiscall*)(uintptr_t object, uint32_t first, uint32_t second);

}  // namespace

int32_t win32ReadMemory(uintptr_t address, void* destination, uint32_t length) {
    if (!destination || !rangeAllowed(address, length, kReadableProtections)) return 0;
    std::memcpy(destination, reinterpret_cast<const void*>(address), length);
    return 1;
}

int32_t win32WriteMemory(uintptr_t address, const void* source, uint32_t length) {
    if (!source || !rangeAllowed(address, length, kWritableProtections)) return 0;
    std::memcpy(reinterpret_cast<void*>(address), source, length);
    return 1;
}

uint32_t win32CallMember(uintptr_t function, uintptr_t object, uint32_t first, uint32_t second) {
    return reinterpret_cast<MemberWithTwoArguments>(function)(object, first, second);
}

void win32GetGameImageInfo(uint32_t* timeStamp, uint32_t* imageSize) {
    if (timeStamp) *timeStamp = 0;
    if (imageSize) *imageSize = 0;
    const uintptr_t image = reinterpret_cast<uintptr_t>(GetModuleHandleA(nullptr));
    IMAGE_DOS_HEADER dos;
    if (!image || !win32ReadMemory(image, &dos, sizeof dos) || dos.e_magic != IMAGE_DOS_SIGNATURE) return;
    // The header offset comes from the image itself: read it through the page check.
    IMAGE_NT_HEADERS32 nt;
    const uintptr_t ntAddress = image + static_cast<uint32_t>(dos.e_lfanew);
    if (!win32ReadMemory(ntAddress, &nt, sizeof nt) || nt.Signature != IMAGE_NT_SIGNATURE) return;
    if (timeStamp) *timeStamp = nt.FileHeader.TimeDateStamp;
    if (imageSize) *imageSize = nt.OptionalHeader.SizeOfImage;
}
