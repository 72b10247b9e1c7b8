// `skyvette check-ini FILE`: prints, one text per line and without the time
// stamp, what the plug-in logs when its first settings load reads FILE as
// Skyvette.ini: binding removals, the summary, the settings dump (when the
// file leaves [Debug] Log and [Debug] LogNatives on), the backend line and
// the lines of the later load steps (the input poller's start). It runs the
// plug-in's own load sequence; only the poller thread is not started.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "host/context.h"
#include "host/platform_services.h"
#include "host/settings_sequence.h"
#include "input/input_device.h"
#include "input/input_services.h"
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

// The poller thread is reported started but never runs: the tool only shows
// what the plug-in would log.
int32_t pretendThreadStarted(InputThreadEntry, void*) { return 1; }
void noSleep(uint32_t) {}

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

    resetProcessContext();
    MainContext& context = processContext();
    InputDevice device{};
    device.startThread = &pretendThreadStarted;
    device.sleepMs = &noSleep;
    device.log = &printLine;
    fillInputServices(&context.platform, &device);
    context.platform.log = &printLine;
    context.platform.readSettingsFile = &readSettingsFromMemory;
    loadSettings(context, false);
    std::fflush(stdout);
    return 0;
}

const ToolCommandRegistration registration{
    {"check-ini", "FILE", "print what the plug-in logs when its first settings load reads FILE", &runCheckIni}};

}  // namespace
