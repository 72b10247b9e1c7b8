// The synthetic game's code and its executables. The synthetic game holds a
// byte of its own at every code address (codeByte); its executables are
// what the signature tool reads: a PE32 header with a known build's link
// time stamp and image size, and one section for each of the build's code
// signatures, holding the synthetic game's bytes at that signature's
// addresses. They are small (about 1.7 KB), so they also seed the
// signature fuzzer (fuzz/corpus/pe_signatures/).
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "gameaudio/game_builds.h"

namespace game_audio_test {

// The byte the synthetic game's code holds at an address; the test
// signature set expects exactly these.
inline uint8_t codeByte(uint32_t address) { return static_cast<uint8_t>((address * 2654435761u) >> 24); }

inline void putLe(std::vector<uint8_t>& file, size_t at, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) file[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

inline std::vector<uint8_t> syntheticGameExe(const GameBuildDescriptor& build) {
    constexpr uint32_t kImageBase = 0x00400000u, kLfanew = 0x80, kOptionalBytes = 224, kSectionBytes = 40;
    const size_t fileHeader = kLfanew + 4, optional = fileHeader + 20, sections = optional + kOptionalBytes;
    size_t raw = sections + kCodeSignatureCount * kSectionBytes;
    size_t total = raw;
    for (const CodeSignature& signature : build.signatures) total += signature.length;
    std::vector<uint8_t> file(total, 0);
    putLe(file, 0, 0x5A4D, 2);  // "MZ"
    putLe(file, 0x3C, kLfanew, 4);
    putLe(file, kLfanew, 0x00004550u, 4);  // "PE\0\0"
    putLe(file, fileHeader, 0x014C, 2);    // i386
    putLe(file, fileHeader + 2, kCodeSignatureCount, 2);
    putLe(file, fileHeader + 4, build.timeStamp, 4);
    putLe(file, fileHeader + 16, kOptionalBytes, 2);
    putLe(file, optional, 0x10B, 2);  // PE32
    putLe(file, optional + 28, kImageBase, 4);
    putLe(file, optional + 56, build.imageSize, 4);
    for (uint32_t s = 0; s < kCodeSignatureCount; ++s) {
        const CodeSignature& signature = build.signatures[s];
        const size_t header = sections + s * kSectionBytes;
        const std::string name = ".sig" + std::to_string(s + 1);
        std::memcpy(&file[header], name.data(), name.size());
        putLe(file, header + 8, signature.length, 4);
        putLe(file, header + 12, signature.address - kImageBase, 4);
        putLe(file, header + 16, signature.length, 4);
        putLe(file, header + 20, static_cast<uint32_t>(raw), 4);
        for (uint32_t i = 0; i < signature.length; ++i) file[raw + i] = codeByte(signature.address + i);
        raw += signature.length;
    }
    return file;
}

}  // namespace game_audio_test
