// `skyvette check-ini FILE`: prints, one text per line and without the time
// stamp, what the plug-in logs when its first settings load reads FILE as
// Skyvette.ini: binding removals, the summary, the settings dump (when the
// file leaves [Debug] Log and [Debug] LogNatives on) and the backend line.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "config/settings.h"
#include "config/settings_load.h"
#include "host/platform_services.h"
#include "tool_command.h"
#include "tool_files.h"

namespace {

// The file's bytes, served to the load through readSettingsFile.
std::string gFileBytes;

int32_t readSettingsFromMemory(char* buffer, int32_t capacity) {
    if (capacity <= 0) return -1;
    const size_t count = std::min(gFileBytes.size(), static_cast<size_t>(capacity - 1));
    std::memcpy(buffer, gFileBytes.data(), count);
    buffer[count] = 0;
    return static_cast<int32_t>(count);
}

void printLine(const char* text) { std::printf("%s\n", text ? text : ""); }

int runCheckIni(int argc, char** argv) {
    if (argc != 1) {
        std::fprintf(stderr, "usage: skyvette check-ini FILE\n");
        return 2;
    }
    std::string error;
    if (!readWholeFile(argv[0], &gFileBytes, &error)) {
        std::fprintf(stderr, "skyvette check-ini: cannot read %s: %s\n", argv[0], error.c_str());
        return 1;
    }

    PlatformServices platform{};
    platform.log = &printLine;
    platform.readSettingsFile = &readSettingsFromMemory;
    auto state = std::make_unique<SettingsLoadState>();
    auto settings = std::make_unique<Settings>();
    resetSettingsLoadState(*state);
    loadSettingsFile(*state, *settings, platform, false);
    std::fflush(stdout);
    return 0;
}

const ToolCommandRegistration registration{
    {"check-ini", "FILE", "print what the plug-in logs when its first settings load reads FILE", &runCheckIni}};

}  // namespace
