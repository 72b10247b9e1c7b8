// The heritage menu module double ("Harbor Heritage.asi") for the Wine
// tests. Its image is large enough that the supported build's menu flag
// offset (190198 hexadecimal from the base) falls inside its own zeroed
// data; the "supported" build gets that build's link time stamp and image
// size written into its header after linking (patch_pe_header.py), the
// "other" build keeps the linker's.
#include <windows.h>

#include <cstdint>
#include <cstring>

extern "C" IMAGE_DOS_HEADER __ImageBase;

namespace {

constexpr uintptr_t kMenuFlagOffset = 0x00190198u;
// Zeroed data from low in the image to past the flag's offset (and within
// the supported build's image size of 1D2000 hexadecimal).
constexpr uint32_t kArenaBytes = 0x001A0000u;
volatile uint8_t gArena[kArenaBytes];

volatile uint32_t* menuFlag() {
    const uintptr_t flag = reinterpret_cast<uintptr_t>(&__ImageBase) + kMenuFlagOffset;
    const uintptr_t begin = reinterpret_cast<uintptr_t>(&gArena[0]);
    if (flag < begin || flag + 4 > begin + kArenaBytes) return nullptr;
    return reinterpret_cast<volatile uint32_t*>(flag);
}

}  // namespace

extern "C" {

// "menu": the menu flag (not 0 open). 0 when the flag is not in the image.
__declspec(dllexport) int TestCompanionSet(const char* key, int value) {
    volatile uint32_t* flag = menuFlag();
    if (!flag || !key || key[0] != 'm') return 0;
    *flag = static_cast<uint32_t>(value);
    return 1;
}

__declspec(dllexport) int TestCompanionReport(char* buffer, int capacity) {
    volatile uint32_t* flag = menuFlag();
    // The header as the loader mapped it: the time stamp and image size the plug-in reads.
    const uint8_t* base = reinterpret_cast<const uint8_t*>(reinterpret_cast<uintptr_t>(&__ImageBase));
    LONG peOffset = 0;
    DWORD timeStamp = 0;
    DWORD imageSize = 0;
    std::memcpy(&peOffset, base + 0x3C, sizeof peOffset);
    std::memcpy(&timeStamp, base + peOffset + 8, sizeof timeStamp);
    std::memcpy(&imageSize, base + peOffset + 24 + 56, sizeof imageSize);
    char text[96];
    const int length = wsprintfA(text, "flag=%s timestamp=%08lX image=%08lX", flag ? (*flag ? "1" : "0") : "outside",
                                 timeStamp, imageSize);
    lstrcpynA(buffer, text, capacity);
    return length;
}

}  // extern "C"

BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) { return TRUE; }
