// `skyvette check-sfx DIR`: loads the sound folder DIR exactly as the
// plug-in's bank load does, with the default 8 MiB of sample memory, and
// prints without time stamps the lines the plug-in logs: one per sound, then
// the summary as if the device had opened at 48000 Hz direct with 12 voices.
// After a REFUSED or BAD WAV line, an indented line says how to mend the file.
// File names match without regard to letter case, as on Windows.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "sfx/host_sound_files.h"
#include "sound/sound_bank.h"
#include "sound/wav.h"
#include "tool_command.h"

namespace {

constexpr const char kName[] = "check-sfx";
constexpr uint32_t kCheckRateHz = 48000;
constexpr uint32_t kCheckVoices = 12;

constexpr const char kFormatFix[] =
    "  the sound stays silent: save the file as 16-bit PCM WAV, mono, 8000 to 96000 Hz";

alignas(kSampleAlignment) uint8_t gSampleMemory[kDefaultSampleMemoryBytes];

// How to mend the file a failed line names; null when there is nothing to add.
const char* fixFor(const char* text) {
    if (std::strstr(text, kSoundLineStereoFor3d)) return kFormatFix;
    if (std::strstr(text, kSoundLineOverBudget)) {
        return "  the sound stays silent: the 50 sounds share 8192 KB; make this one shorter or save it at a "
               "lower rate (16-bit PCM, mono, 8000 to 96000 Hz)";
    }
    const char* bad = std::strstr(text, kSoundLineBadWav);
    if (!bad) return nullptr;
    const char* reason = bad + std::strlen(kSoundLineBadWav);
    if (std::strncmp(reason, wavErrorText(kWavLoopOutsideData), std::strlen(wavErrorText(kWavLoopOutsideData))) == 0) {
        return "  the sound stays silent: the loop in its smpl chunk must end before the last sample frame; "
               "mend the loop points or save the file without them";
    }
    return kFormatFix;
}

void keepLine(void* lines, const char* text) { static_cast<std::vector<std::string>*>(lines)->push_back(text); }

// [bytes] the file of `row` in `folder`, 0 when it cannot be opened.
uint64_t fileBytes(const std::string& folder, const SoundDef& row) {
    const SoundFileAccess& files = hostSoundFileAccess();
    const SoundFileHandle file = files.openForRead((folder + row.file).c_str());
    if (file == kNoSoundFile) return 0;
    uint64_t bytes = 0;
    if (!files.size(file, &bytes)) bytes = 0;
    files.close(file);
    return bytes;
}

// A file the budget refused though it would fit alone: the sounds loaded
// before it took the memory. The hint names the largest of them, which is
// most often the one a modder replaced, rather than this untouched one.
std::string budgetFix(const std::string& folder, const std::string& line, const SoundSample* samples) {
    uint32_t largest = kSoundBankRows;
    uint64_t largestBytes = 0;
    uint32_t refused = kSoundBankRows;
    for (uint32_t row = 0; row < kSoundBankRows; ++row) {
        const uint64_t bytes = uint64_t{samples[row].frames} * samples[row].channels * sizeof(int16_t);
        if (samples[row].data != nullptr && bytes > largestBytes) {
            largest = row;
            largestBytes = bytes;
        }
        if (line.rfind(std::string("sfx: ") + kSoundBank[row].name + " (", 0) == 0) refused = row;
    }
    if (largest == kSoundBankRows || refused == kSoundBankRows) return "";
    const uint64_t ownBytes = fileBytes(folder, kSoundBank[refused]);
    if (ownBytes == 0 || ownBytes > kDefaultSampleMemoryBytes || ownBytes >= largestBytes) return "";
    char text[320];
    std::snprintf(text, sizeof text,
                  "  the sound stays silent: the 50 sounds share 8192 KB, and %s (%s) takes %llu KB of them; "
                  "make that one shorter or save it at a lower rate (16-bit PCM, mono, 8000 to 96000 Hz)",
                  kSoundBank[largest].name, kSoundBank[largest].file,
                  static_cast<unsigned long long>(largestBytes / 1024));
    return text;
}

int runCheckSfx(int argc, char** argv) {
    if (argc != 1) return toolUsageError(kName, "give one sound folder DIR");
    if (argv[0][0] == '-') return toolUsageError(kName, (std::string("unknown option ") + argv[0]).c_str());
    std::string folder = argv[0];
    std::error_code error;
    if (!std::filesystem::is_directory(folder, error)) {
        const bool exists = std::filesystem::exists(folder, error);
        std::fprintf(stderr, "skyvette check-sfx: %s %s: all 50 sounds would stay silent (the plug-in loads them "
                             "from Skyvette\\sfx\\ beside Skyvette.asi)\n",
                     folder.c_str(), exists ? "is not a folder" : "does not exist");
        return 2;
    }
    if (folder.back() != '/' && folder.back() != '\\') folder += '/';

    // The lines are printed after the load, so that a hint can name what
    // the whole load found.
    std::vector<std::string> lines;
    SoundSample samples[kSoundBankRows];
    SoundBankStatus status{};
    const SoundBankLoad load{kSoundBank,
                             kSoundBankRows,
                             folder.c_str(),
                             &hostSoundFileAccess(),
                             gSampleMemory,
                             kDefaultSampleMemoryBytes,
                             SoundLog{&keepLine, &lines},
                             kCheckRateHz,
                             kCheckRateHz,
                             kCheckVoices};
    LoadBank(load, samples, status);
    for (const std::string& line : lines) {
        std::printf("%s\n", line.c_str());
        std::string fix = line.find(kSoundLineOverBudget) != std::string::npos ? budgetFix(folder, line, samples) : "";
        if (fix.empty() && fixFor(line.c_str())) fix = fixFor(line.c_str());
        if (!fix.empty()) std::printf("%s\n", fix.c_str());
    }
    return status.loadedCount == kSoundBankRows ? 0 : 1;
}

constexpr const char kHelp[] =
    "Loads the 50 sounds of the sound folder DIR (such as Skyvette/sfx in the\n"
    "game folder) exactly as the plug-in will, and prints the lines it will\n"
    "log: one per sound (\"... 48000 frames 48000 Hz 1ch\", \"MISSING: ...\",\n"
    "\"BAD WAV: ...\", \"REFUSED: ...\"), then the summary. After a BAD WAV or\n"
    "REFUSED line an indented line says how to mend the file. Sounds must be\n"
    "16-bit PCM WAV, mono, 8000 to 96000 Hz, all 50 within 8192 KB; a loop may\n"
    "carry its loop points in an smpl chunk. File names match without regard\n"
    "to letter case, as on Windows.\n"
    "\n"
    "exit code: 0 all 50 sounds load, 1 some do not, 2 DIR is no folder or a wrong argument\n";

const ToolCommandRegistration registration{
    {kName, "DIR", "check a sound folder: the line the plug-in logs for each of its 50 sounds", kHelp,
     &runCheckSfx}};

}  // namespace
