// The cost of one settings load (read from memory, parse, every catalogue
// key, the bindings and the summary) for legal files: the default
// Skyvette.ini, a file of exactly 49,151 bytes holding the 512 entries the
// table keeps and many more entry lines, one whose 512 keys share a long
// prefix, and one whose keys were chosen so that they all hash to one slot of
// the lookup table under an unkeyed hash (BM_SettingsLoadOneSlot). A live
// reload runs all of it inside one game frame.
//
// BM_SettingsParseOneSlotKnownSeed parses a file made for the very seed the
// reader starts from (as if its author knew it): the reader's rebuild under
// a new seed is what keeps it cheap then.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <string>

#include "base/text.h"
#include "config/settings.h"
#include "config/settings_ini.h"
#include "config/settings_load.h"
#include "config/settings_reader.h"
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

// The file filled up to exactly `limit` bytes by one last comment line, so
// that nothing is cut.
std::string endedByCommentAt(std::string file, size_t limit) {
    file += ";";
    file.append(limit - file.size() - 1, 'x');
    file += "\n";
    return file;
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
    return endedByCommentAt(file, limit);
}

std::string fullFile() { return paddedTo49151(defaultFile() + "\n[Extra]\n", "Key"); }

// Keys that differ only at their end, after a long shared prefix.
std::string sharedPrefixFile() {
    return paddedTo49151("[Flight]\n", std::string(64, 'P') + "_");
}

// The unkeyed hash an earlier reader used: FNV-1a over "section", 0, "key"
// (lower case), then a final mix. Its slot is the low 10 bits.
uint64_t unkeyedHash(const std::string& section, const std::string& key) {
    uint64_t hash = 14695981039346656037ull;
    const auto add = [&hash](unsigned char byte) {
        hash ^= byte;
        hash *= 1099511628211ull;
    };
    for (char c : section) add(static_cast<unsigned char>(c));
    add(0);
    for (char c : key) add(static_cast<unsigned char>(c));
    hash ^= hash >> 33;
    hash *= 0xFF51AFD7ED558CCDull;
    hash ^= hash >> 33;
    return hash;
}

// "[extra]" and as many "k<n> = 1" lines as fit in 49,151 bytes, every key
// picked so that `hash` puts it in slot 0 of a table of `slots`.
template <typename Hash>
std::string oneSlotFile(Hash hash, uint64_t slots) {
    std::string file = "[extra]\n";
    const size_t limit = 49151;
    for (uint64_t n = 0;; ++n) {
        const std::string key = "k" + std::to_string(n);
        if ((hash(key) & (slots - 1)) != 0) continue;
        const std::string line = key + " = 1\n";
        if (file.size() + line.size() + 2 > limit) break;
        file += line;
    }
    return endedByCommentAt(file, limit);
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

void BM_SettingsLoadOneSlot(benchmark::State& state) {
    // The earlier reader's table had 1,024 slots.
    static const std::string file =
        oneSlotFile([](const std::string& key) { return unkeyedHash("extra", key); }, 1024);
    runLoads(state, file);
}
BENCHMARK(BM_SettingsLoadOneSlot)->Unit(benchmark::kMicrosecond)->Iterations(20);

constexpr uint64_t kKnownSeed = 0x5EED;

void BM_SettingsParseOneSlotKnownSeed(benchmark::State& state) {
    static const std::string file =
        oneSlotFile([](const std::string& key) { return settingsNameHash(kKnownSeed, "extra", key.c_str()); },
                    kSettingsLookupSlots);
    auto reader = std::make_unique<SettingsReader>();
    uint32_t reseeds = 0;
    for (auto _ : state) {
        reader->hashSeed = kKnownSeed;
        parseSettingsText(*reader, file.data(), static_cast<uint32_t>(file.size()));
        reseeds = reader->reseeds;
        benchmark::DoNotOptimize(reader.get());
    }
    state.counters["entries"] = reader->stats.entries;
    state.counters["duplicates"] = reader->stats.duplicates;
    state.counters["reseeds"] = reseeds;
}
BENCHMARK(BM_SettingsParseOneSlotKnownSeed)->Unit(benchmark::kMicrosecond)->Iterations(20);

// The same parse of the default file, for scale.
void BM_SettingsParseDefaultFile(benchmark::State& state) {
    static const std::string file = defaultFile();
    auto reader = std::make_unique<SettingsReader>();
    for (auto _ : state) {
        reader->hashSeed = kKnownSeed;
        parseSettingsText(*reader, file.data(), static_cast<uint32_t>(file.size()));
        benchmark::DoNotOptimize(reader.get());
    }
    state.counters["entries"] = reader->stats.entries;
}
BENCHMARK(BM_SettingsParseDefaultFile)->Unit(benchmark::kMicrosecond)->Iterations(20);

}  // namespace
