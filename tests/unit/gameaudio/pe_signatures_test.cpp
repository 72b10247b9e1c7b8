// The maintainer's signature tool: a game executable's bytes at the listed
// addresses become the data file the plug-in is built with.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "fake_game_memory.h"
#include "gameaudio/pe_signatures.h"

namespace game_audio_test {
namespace {

void put16(std::vector<uint8_t>& f, size_t at, uint16_t v) {
    f[at] = static_cast<uint8_t>(v);
    f[at + 1] = static_cast<uint8_t>(v >> 8);
}
void put32(std::vector<uint8_t>& f, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) f[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// A PE32 file of the build: image base 0x400000, one section whose raw data
// holds the synthetic game's code bytes from `codeStart` on.
std::vector<uint8_t> syntheticExe(const GameBuildDescriptor& build, uint32_t codeStart, uint32_t codeBytes) {
    constexpr uint32_t kImageBase = 0x00400000u, kRaw = 0x400, kLfanew = 0x80;
    std::vector<uint8_t> f(kRaw + codeBytes, 0);
    put16(f, 0, 0x5A4D);
    put32(f, 0x3C, kLfanew);
    put32(f, kLfanew, 0x00004550u);
    const size_t file = kLfanew + 4, optional = file + 20;
    put16(f, file, 0x014C);
    put16(f, file + 2, 1);
    put32(f, file + 4, build.timeStamp);
    put16(f, file + 16, 224);
    put16(f, optional, 0x10B);
    put32(f, optional + 28, kImageBase);
    put32(f, optional + 56, build.imageSize);
    const size_t section = optional + 224;
    std::memcpy(&f[section], ".text", 5);
    put32(f, section + 8, codeBytes);
    put32(f, section + 12, codeStart - kImageBase);
    put32(f, section + 16, codeBytes);
    put32(f, section + 20, kRaw);
    for (uint32_t i = 0; i < codeBytes; ++i) f[kRaw + i] = codeByte(codeStart + i);
    return f;
}

TEST(PeSignatures, ReadsEachSignatureAtItsVirtualAddress) {
    const GameBuildDescriptor& ce = kGameBuilds[0];
    const auto exe = syntheticExe(ce, 0x00890000u, 0x110000u);
    SignatureBytesEntry entry;
    char reason[200];
    TextBuilder error(reason, sizeof reason);
    ASSERT_EQ(extractSignatureBytes(exe.data(), exe.size(), entry, error), &ce) << reason;
    EXPECT_EQ(entry.timeStamp, ce.timeStamp);
    EXPECT_EQ(entry.imageSize, ce.imageSize);
    for (uint32_t s = 0; s < kCodeSignatureCount; ++s)
        for (uint32_t i = 0; i < ce.signatures[s].length; ++i)
            ASSERT_EQ(entry.bytes[s][i], codeByte(ce.signatures[s].address + i)) << "signature " << s + 1 << " byte " << i;

    // The file's entry is what the verification then compares with.
    const SignatureSet set{&entry, 1};
    EXPECT_EQ(findSignatureBytes(set, ce), &entry);
    EXPECT_EQ(findSignatureBytes(set, kGameBuilds[1]), nullptr);
}

TEST(PeSignatures, RefusesFilesItCannotUse) {
    const GameBuildDescriptor& ce = kGameBuilds[0];
    struct Row {
        const char* what;
        std::vector<uint8_t> file;
        const char* reason;
    };
    auto unknown = syntheticExe(ce, 0x00890000u, 0x1000u);
    put32(unknown, 0x80 + 8, 0x12345678u);
    std::vector<Row> rows = {
        {"not a PE file", std::vector<uint8_t>(64, 0), "not a 32-bit PE executable"},
        {"another executable", unknown, "not a known game build (timestamp 12345678, image 01BE6400)"},
        {"the code lies outside the file's sections", syntheticExe(ce, 0x00890000u, 0x1000u),
         "CE 1.2.0.59: no file bytes at 0x0098BA60 (car settings lookup by game name)"},
    };
    for (const Row& row : rows) {
        SignatureBytesEntry entry;
        char reason[200];
        TextBuilder error(reason, sizeof reason);
        EXPECT_EQ(extractSignatureBytes(row.file.data(), row.file.size(), entry, error), nullptr) << row.what;
        EXPECT_STREQ(reason, row.reason) << row.what;
    }
}

TEST(PeSignatures, TheShippedDataFileIncludesNoBuild) {
    // No game executable was at hand when the plug-in was built: both builds
    // are refused until a maintainer fills the file.
    for (const GameBuildDescriptor& build : kGameBuilds) EXPECT_EQ(findSignatureBytes(compiledSignatures(), build), nullptr);
}

// The synthetic game's own executables are known builds whose signature
// bytes are the synthetic game's code, and they are the signature fuzzer's
// seeds: the checked-in files are exactly these (SKYVETTE_UPDATE_FUZZ_SEEDS=1
// writes them anew).
TEST(PeSignatures, TheSyntheticGamesExecutablesAreReadAndSeedTheFuzzer) {
    const char* sources = std::getenv("SKYVETTE_SOURCE_DIR");
    const bool update = std::getenv("SKYVETTE_UPDATE_FUZZ_SEEDS") != nullptr;
    for (const GameBuildDescriptor& build : kGameBuilds) {
        const std::vector<uint8_t> exe = syntheticGameExe(build);
        SignatureBytesEntry entry;
        char reason[200];
        TextBuilder error(reason, sizeof reason);
        ASSERT_EQ(extractSignatureBytes(exe.data(), exe.size(), entry, error), &build) << reason;
        const SignatureSet synthetic = syntheticSignatures();
        const SignatureBytesEntry* expected = findSignatureBytes(synthetic, build);
        ASSERT_NE(expected, nullptr);
        EXPECT_EQ(std::memcmp(entry.bytes, expected->bytes, sizeof entry.bytes), 0) << build.name;
        EXPECT_LT(exe.size(), 2048u) << "small enough to seed a fuzzer";
        if (!sources) continue;
        std::string name = build.name;
        for (char& c : name) c = c == ' ' ? '-' : c;
        const std::string path = std::string(sources) + "/fuzz/corpus/pe_signatures/synthetic-" + name + ".exe";
        if (update) std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(exe.data()),
                                                                 static_cast<std::streamsize>(exe.size()));
        std::ifstream file(path, std::ios::binary);
        const std::vector<uint8_t> checkedIn((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        EXPECT_EQ(checkedIn, exe) << path << " is not the synthetic game's executable: run this test with "
                                  << "SKYVETTE_UPDATE_FUZZ_SEEDS=1";
    }
    if (!sources) GTEST_SKIP() << "SKYVETTE_SOURCE_DIR names the source tree (ctest sets it)";
}

// The synthetic game of the Wine runs (gamehost's game-audio layout) and the
// Skyvette.asi built for it share one data file in the tool's own format:
// the code bytes of the synthetic game, whose allocation member at the
// allocFunction address is a small bump allocator.
TEST(PeSignatures, TheSyntheticGamesDataFileIsTheToolsOutput) {
    const GameBuildDescriptor& ce = kGameBuilds[0];
    SignatureBytesEntry entry{ce.timeStamp, ce.imageSize, {}};
    for (uint32_t s = 0; s < kCodeSignatureCount; ++s)
        for (uint32_t i = 0; i < ce.signatures[s].length; ++i) entry.bytes[s][i] = codeByte(ce.signatures[s].address + i);
    // allocate(size, alignment) with "this" in ecx, callee cleans: the next
    // free address at this + 0x10, rounded up to 16, moves on by size.
    const uint8_t allocator[] = {
        0x8B, 0x41, 0x10,        // mov eax, [ecx + 0x10]
        0x83, 0xC0, 0x0F,        // add eax, 15
        0x83, 0xE0, 0xF0,        // and eax, -16
        0x8B, 0x54, 0x24, 0x04,  // mov edx, [esp + 4]
        0x01, 0xC2,              // add edx, eax
        0x89, 0x51, 0x10,        // mov [ecx + 0x10], edx
        0xC2, 0x08, 0x00,        // ret 8
    };
    ASSERT_EQ(ce.signatures[2].address, ce.allocFunction);
    std::memcpy(entry.bytes[2], allocator, sizeof allocator);

    auto buffer = std::make_unique<char[]>(64 * 1024);
    TextBuilder text(buffer.get(), 64 * 1024);
    writeSignatureBytesFile(text, &entry, 1);
    const char* sources = std::getenv("SKYVETTE_SOURCE_DIR");
    if (!sources) GTEST_SKIP() << "SKYVETTE_SOURCE_DIR names the source tree (ctest sets it)";
    const std::string path = std::string(sources) + "/testhost/gamehost/synthetic_signature_bytes.inc";
    std::ifstream file(path, std::ios::binary);
    std::stringstream checkedIn;
    checkedIn << file.rdbuf();
    EXPECT_EQ(checkedIn.str(), std::string(text.c_str())) << "regenerate " << path << " with this text";
}

}  // namespace
}  // namespace game_audio_test
