// `skyvette check-sfx DIR`: loads the sound folder DIR exactly as the
// plug-in's bank load does, with the default 8 MiB of sample memory, and
// prints without time stamps the lines the plug-in logs: one per sound, then
// the summary as if the device had opened at 48000 Hz direct with 12 voices.
// Exit code 0 when every sound loads, 1 otherwise.
#include <cstdio>
#include <string>

#include "sfx/posix_sound_files.h"
#include "sound/sound_bank.h"
#include "tool_command.h"

namespace {

constexpr uint32_t kCheckRateHz = 48000;
constexpr uint32_t kCheckVoices = 12;

alignas(kSampleAlignment) uint8_t gSampleMemory[kDefaultSampleMemoryBytes];

void printLine(void*, const char* text) { std::printf("%s\n", text); }

int runCheckSfx(int argc, char** argv) {
    if (argc != 1) {
        std::fprintf(stderr, "usage: skyvette check-sfx DIR\n");
        return 2;
    }
    std::string folder = argv[0];
    if (folder.empty() || folder.back() != '/') folder += '/';

    SoundSample samples[kSoundBankRows];
    SoundBankStatus status{};
    const SoundBankLoad load{kSoundBank,
                             kSoundBankRows,
                             folder.c_str(),
                             &posixSoundFileAccess(),
                             gSampleMemory,
                             kDefaultSampleMemoryBytes,
                             SoundLog{&printLine, nullptr},
                             kCheckRateHz,
                             kCheckRateHz,
                             kCheckVoices};
    LoadBank(load, samples, status);
    std::fflush(stdout);
    return status.loadedCount == kSoundBankRows ? 0 : 1;
}

const ToolCommandRegistration registration{
    {"check-sfx", "DIR", "print what the plug-in logs when it loads the sound folder DIR; 0 when all 50 load",
     &runCheckSfx}};

}  // namespace
