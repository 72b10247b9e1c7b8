// A settings file and a log for load tests: the platform services read the
// file from memory and collect the log lines.
#pragma once

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "config/settings.h"
#include "config/settings_load.h"
#include "host/platform_services.h"

namespace settings_test {

struct FakeFiles {
    static std::string contents;
    static bool present;
    static int32_t forcedCount;  // >= 0: what readSettingsFile claims to have read
    static std::vector<std::string> lines;

    static int32_t read(char* buffer, int32_t capacity) {
        if (!present) return -1;
        const size_t count = std::min(contents.size(), static_cast<size_t>(capacity - 1));
        contents.copy(buffer, count);
        buffer[count] = 0;
        return forcedCount >= 0 ? forcedCount : static_cast<int32_t>(count);
    }
    static void log(const char* text) { lines.emplace_back(text); }
};

inline std::string FakeFiles::contents;
inline bool FakeFiles::present = true;
inline int32_t FakeFiles::forcedCount = -1;
inline std::vector<std::string> FakeFiles::lines;

// Owns a load state and a Settings record; load() runs steps 1 to 9.
class LoadFixture {
public:
    LoadFixture() {
        platform.readSettingsFile = &FakeFiles::read;
        platform.log = &FakeFiles::log;
        resetSettingsLoadState(*state);
        FakeFiles::contents.clear();
        FakeFiles::present = true;
        FakeFiles::forcedCount = -1;
        FakeFiles::lines.clear();
    }

    // Loads `text` as the file; returns the lines this load logged.
    std::vector<std::string> load(const std::string& text, bool reload = false) {
        FakeFiles::contents = text;
        FakeFiles::lines.clear();
        loadSettingsFile(*state, settings, platform, reload);
        return FakeFiles::lines;
    }

    // Same, with the dump switched off so only the other lines remain.
    std::vector<std::string> loadQuiet(const std::string& text, bool reload = false) {
        return load("[Debug]\nLogNatives = off\n" + text, reload);
    }

    const SettingsLoadStats& stats() const { return state->reader.stats; }

    PlatformServices platform{};
    std::unique_ptr<SettingsLoadState> state = std::make_unique<SettingsLoadState>();
    Settings settings;
};

}  // namespace settings_test
