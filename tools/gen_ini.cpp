// `skyvette gen-ini [OUT]`: writes the complete default Skyvette.ini to OUT,
// or to the standard output.
#include <cstdio>
#include <memory>
#include <string>
#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

#include "base/text.h"
#include "config/settings_ini.h"
#include "tool_command.h"

namespace {

constexpr const char kName[] = "gen-ini";

int runGenIni(int argc, char** argv) {
    if (argc > 1) return toolUsageError(kName, "give at most one OUT file");
    // An option is never taken for a file name: "--hlep" would otherwise
    // become a 30 KB file of that name.
    if (argc == 1 && argv[0][0] == '-') {
        return toolUsageError(kName, (std::string("unknown option ") + argv[0]).c_str());
    }
    // One byte more than the reader takes, to notice a file that would be cut.
    constexpr uint32_t kCapacity = kSettingsIniMaxBytes + 2;
    auto buffer = std::make_unique<char[]>(kCapacity);
    TextBuilder text(buffer.get(), kCapacity);
    if (!writeDefaultSettingsIni(text) || text.length > kSettingsIniMaxBytes) {
        std::fprintf(stderr, "skyvette gen-ini: the settings file would exceed %u bytes\n", kSettingsIniMaxBytes);
        return 1;
    }
#ifdef _WIN32
    // The text has its CR LF line ends already: the standard output must not add a CR.
    if (argc == 0) _setmode(_fileno(stdout), _O_BINARY);
#endif
    FILE* out = argc == 1 ? std::fopen(argv[0], "wb") : stdout;
    if (!out) {
        std::fprintf(stderr, "skyvette gen-ini: cannot write %s: ", argv[0]);
        std::perror(nullptr);
        return 2;
    }
    const bool written = std::fwrite(text.c_str(), 1, text.length, out) == text.length;
    const bool closed = out == stdout ? std::fflush(out) == 0 : std::fclose(out) == 0;
    if (!written || !closed) {
        std::fprintf(stderr, "skyvette gen-ini: could not write %s\n", argc == 1 ? argv[0] : "the output");
        return 2;
    }
    return 0;
}

constexpr const char kHelp[] =
    "Writes the complete default Skyvette.ini: every section and key with its\n"
    "default, its range or words, and one line saying what it does; each key\n"
    "and pad binding has its name in a note beside the number (Arm = 75 ; K).\n"
    "The file loads with nothing defaulted and nothing invalid. It is the one\n"
    "the package ships.\n"
    "\n"
    "OUT is the file to write (replaced when it exists); without it the text\n"
    "goes to the standard output. Lines end in CR LF.\n"
    "\n"
    "exit code: 0 written, 2 OUT cannot be written or a wrong argument\n";

const ToolCommandRegistration registration{
    {kName, "[OUT]", "write the complete default Skyvette.ini to OUT (or the standard output)", kHelp, &runGenIni}};

}  // namespace
