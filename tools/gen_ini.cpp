// `skyvette gen-ini [OUT]`: writes the complete default Skyvette.ini to OUT,
// or to the standard output.
#include <cstdio>
#include <memory>

#include "config/settings_ini.h"
#include "base/text.h"
#include "tool_command.h"

namespace {

int runGenIni(int argc, char** argv) {
    if (argc > 1) {
        std::fprintf(stderr, "usage: skyvette gen-ini [OUT]\n");
        return 2;
    }
    // One byte more than the reader takes, to notice a file that would be cut.
    constexpr uint32_t kCapacity = kSettingsIniMaxBytes + 2;
    auto buffer = std::make_unique<char[]>(kCapacity);
    TextBuilder text(buffer.get(), kCapacity);
    if (!writeDefaultSettingsIni(text) || text.length > kSettingsIniMaxBytes) {
        std::fprintf(stderr, "skyvette gen-ini: the settings file would exceed %u bytes\n", kSettingsIniMaxBytes);
        return 1;
    }
    FILE* out = argc == 1 ? std::fopen(argv[0], "wb") : stdout;
    if (!out) {
        std::perror("skyvette gen-ini");
        return 1;
    }
    const bool written = std::fwrite(text.c_str(), 1, text.length, out) == text.length;
    const bool closed = out == stdout ? std::fflush(out) == 0 : std::fclose(out) == 0;
    if (!written || !closed) {
        std::fprintf(stderr, "skyvette gen-ini: could not write %s\n", argc == 1 ? argv[0] : "the output");
        return 1;
    }
    return 0;
}

const ToolCommandRegistration registration{
    {"gen-ini", "[OUT]", "write the complete default Skyvette.ini to OUT (or the standard output)", &runGenIni}};

}  // namespace
