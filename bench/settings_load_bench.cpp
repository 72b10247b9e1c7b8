// The cost of one settings load (read from memory, parse, every catalogue
// key, the bindings and the summary) for three legal files: the default
// Skyvette.ini, a file of exactly 49,151 bytes holding the 512 entries the
// table keeps and many more entry lines, and one whose 512 keys share a long
// prefix. A live reload runs all of it inside one game frame.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <string>

#include "base/text.h"
#include "config/settings.h"
#include "config/settings_ini.h"
#include "config/settings_load.h"
#include "host/platform_services.h"

namespace {

std::string gFile;

int32_t readFromMemory(char* buffer, int32_t capacity) {
    const size_t count = gFile.size() < static_cast<size_t>(capacity - 1) ? gFile.size() : capacity - 1;
    std::memcpy(buffer, gFile.data(), count);
    buffer[count] = 0;
    return static_cast<int32_t>(count);
}

void dropLine(const char*) {}

std::string defaultFile() {
    static char text[kSettingsIniMaxBytes + 1];
    TextBuilder out(text, sizeof text);
    writeDefaultSettingsIni(out);
    return std::string(text, out.length);
}

// Pads `file` with entry lines up to exactly 49,151 bytes; the last line is
// a comment so that nothing is cut.
std::string paddedTo49151(std::string file, const std::string& keyPrefix) {
    const size_t limit = 49151;
    int n = 0;
    for (;;) {
        const std::string line = keyPrefix + std::to_string(n++) + " = 1\n";
        if (file.size() + line.size() + 2 > limit) break;
        file += line;
    }
    file += ";";
    file.append(limit - file.size() - 1, 'x');
    file += "\n";
    return file;
}

std::string fullFile() { return paddedTo49151(defaultFile() + "\n[Extra]\n", "Key"); }

// Keys that differ only at their end, after a long shared prefix.
std::string sharedPrefixFile() {
    return paddedTo49151("[Flight]\n", std::string(64, 'P') + "_");
}

void runLoads(benchmark::State& state, const std::string& file) {
    gFile = file;
    PlatformServices platform{};
    platform.readSettingsFile = readFromMemory;
    platform.log = dropLine;
    auto loadState = std::make_unique<SettingsLoadState>();
    resetSettingsLoadState(*loadState);
    auto settings = std::make_unique<Settings>();
    loadSettingsFile(*loadState, *settings, platform, false);
    for (auto _ : state) {
        loadSettingsFile(*loadState, *settings, platform, true);
        benchmark::DoNotOptimize(settings.get());
    }
    state.counters["bytes"] = static_cast<double>(file.size());
    state.counters["entries"] = loadState->reader.stats.entries;
}

void BM_SettingsLoadDefaultFile(benchmark::State& state) { runLoads(state, defaultFile()); }
BENCHMARK(BM_SettingsLoadDefaultFile)->Unit(benchmark::kMicrosecond)->Iterations(20);

void BM_SettingsLoad49151Bytes(benchmark::State& state) { runLoads(state, fullFile()); }
BENCHMARK(BM_SettingsLoad49151Bytes)->Unit(benchmark::kMicrosecond)->Iterations(20);

void BM_SettingsLoadSharedPrefix(benchmark::State& state) { runLoads(state, sharedPrefixFile()); }
BENCHMARK(BM_SettingsLoadSharedPrefix)->Unit(benchmark::kMicrosecond)->Iterations(20);

}  // namespace
