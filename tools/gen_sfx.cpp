// `skyvette gen-sfx DIR`: writes the synthesized sound pack, one WAV file per
// row of the sound bank, into DIR (created when absent). The same build
// always writes the same bytes.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "sfx/sfx_synth.h"
#include "sound/sound_def.h"
#include "tool_command.h"

namespace {

constexpr const char kName[] = "gen-sfx";

int runGenSfx(int argc, char** argv) {
    if (argc != 1) return toolUsageError(kName, "give one folder DIR");
    if (argv[0][0] == '-') return toolUsageError(kName, (std::string("unknown option ") + argv[0]).c_str());
    const std::string folder = argv[0];
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    // This test decides, not the result of create_directories: a folder that was there already is
    // fine, while a plain file of that name or a failed creation ends here. Both calls take the
    // error code, so neither throws.
    if (!std::filesystem::is_directory(folder, error)) {
        std::fprintf(stderr, "skyvette gen-sfx: cannot create the folder %s\n", folder.c_str());
        return 2;
    }
    uint64_t total = 0;
    // The same index picks the sound and its file name, so both must count the rows of the bank in
    // one order.
    for (uint32_t index = 0; index < kSoundBankRows; ++index) {
        const std::string bytes = sfx::encodeWav(sfx::synthesize(index));
        const std::string path = folder + "/" + kSoundBank[index].file;
        FILE* file = std::fopen(path.c_str(), "wb");
        const bool written = file && std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
        // Closing flushes the last buffered bytes, so a full disk may show only here. A null file
        // then makes the test below treat the failed close like a failed write.
        if (file && std::fclose(file) != 0) file = nullptr;
        if (!written || !file) {
            std::fprintf(stderr, "skyvette gen-sfx: cannot write %s: %s\n", path.c_str(), std::strerror(errno));
            // The first failure ends the run; files written before it stay in the folder.
            return 2;
        }
        total += bytes.size();
    }
    // The division drops the rest: 2047 bytes in all print as 1 KB.
    std::printf("wrote %u sounds (%llu KB) to %s\n", static_cast<unsigned>(kSoundBankRows),
                static_cast<unsigned long long>(total / 1024), folder.c_str());
    return 0;
}

constexpr const char kHelp[] =
    "Writes the sound pack the package ships, synthesized by the build: one\n"
    "16-bit PCM mono WAV file per sound of the bank (50 files, such as\n"
    "jet_boost_lo.wav), into DIR, which is created when absent. Files of the\n"
    "same names are replaced. The same build always writes the same bytes.\n"
    "\n"
    "exit code: 0 written, 2 DIR or a file cannot be written, or a wrong argument\n";

const ToolCommandRegistration registration{
    {kName, "DIR", "write the synthesized sound pack (one WAV per bank row) into DIR", kHelp, &runGenSfx}};

}  // namespace
