// Feeds arbitrary bytes to the settings load as Skyvette.ini: a first load
// (with its dump) and the model hash list, then checks that every setting
// ended inside its catalogue range.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "config/model_hashes.h"
#include "config/settings.h"
#include "config/settings_catalogue.h"
#include "config/settings_load.h"
#include "fuzz/fuzz_input.h"
#include "host/platform_services.h"

namespace {

// The read callback has no context argument, so the input reaches it through these globals, which
// must be set before the load.
const uint8_t* gInput = nullptr;
size_t gInputSize = 0;
SettingsLoadState gState;
Settings gSettings;

int32_t readInput(char* buffer, int32_t capacity) {
    // One byte is kept for the terminator, so capacity must be at least 1: with capacity 8, a
    // 20-byte input gives 7 bytes and a zero at index 7.
    const size_t count = gInputSize < static_cast<size_t>(capacity - 1) ? gInputSize : static_cast<size_t>(capacity - 1);
    if (count > 0) std::memcpy(buffer, gInput, count);
    buffer[count] = 0;
    return static_cast<int32_t>(count);
}

// Reads the whole line, so a line that is not zero-terminated shows up.
void readLine(const char* text) {
    // volatile keeps the compiler from dropping the strlen, whose read is the whole check.
    volatile size_t length = std::strlen(text);
    (void)length;
}

// 32-bit FNV-1a. The cast to unsigned char keeps bytes above 127 from being sign-extended into the
// upper bits.
uint32_t hashName(void*, const char* name) {
    uint32_t hash = 2166136261u;
    for (const char* p = name; *p; ++p) hash = (hash ^ static_cast<unsigned char>(*p)) * 16777619u;
    return hash;
}

// Both bounds are inclusive; NaN and infinities fail whatever the bounds are.
bool realInRange(float value, float minimum, float maximum) {
    return std::isfinite(value) && value >= minimum && value <= maximum;
}

// The field comes back untyped, so def.type decides the cast; a new setting type needs its own
// case here to be checked at all.
void checkSetting(const SettingDef& def) {
    const void* field = settingField(def, gSettings);
    switch (def.type) {
        case SettingType::Int: {
            const int32_t value = *static_cast<const int32_t*>(field);
            require(value >= def.intMin && value <= def.intMax);
            break;
        }
        case SettingType::Keyword: {
            const int32_t value = *static_cast<const int32_t*>(field);
            // A keyword is held as an index: with 3 words, 0 to 2 pass and 3 fails.
            require(value >= 0 && value < def.wordCount);
            break;
        }
        case SettingType::Real:
            require(realInRange(*static_cast<const float*>(field), def.realMin, def.realMax));
            break;
        case SettingType::Vector: {
            const Vec3& value = *static_cast<const Vec3*>(field);
            require(realInRange(value.x, def.realMin, def.realMax) && realInRange(value.y, def.realMin, def.realMax) &&
                    realInRange(value.z, def.realMin, def.realMax));
            break;
        }
        case SettingType::Text:
            // The terminator must lie within the field's own capacity, which therefore counts it.
            require(std::memchr(field, 0, def.textCapacity) != nullptr);
            break;
        case SettingType::Nozzles:
            // Goes through the whole nozzle array directly instead of using the field pointer.
            for (const Nozzle& nozzle : gSettings.nozzles) {
                require(nozzle.type >= kNozzleBoost && nozzle.type <= kNozzleLateral);
                // Compares the squared length with 1, which avoids a root; a zero direction gives
                // 0 and fails, and so does NaN.
                require(std::fabs(dot(nozzle.direction, nozzle.direction) - 1.0f) < 1e-3f);
                require(std::isfinite(nozzle.position.x) && std::isfinite(nozzle.position.y) &&
                        std::isfinite(nozzle.position.z));
            }
            break;
        case SettingType::Bool:
            break;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    gInput = data;
    gInputSize = size;
    PlatformServices platform{};
    platform.readSettingsFile = &readInput;
    platform.log = &readLine;

    // Clears what the previous input left in the load state, so that each run is a first load.
    resetSettingsLoadState(gState);
    loadSettingsFile(gState, gSettings, platform, false);
    // Runs after the load because it works from the settings just read; its log lines go through
    // the same full-length read.
    buildModelHashList(gSettings, &hashName, nullptr, &readLine);

    for (const SettingDef& def : kSettingCatalogue) checkSetting(def);
    const SettingsLoadStats& stats = gState.reader.stats;
    // A completely full table is legal, so the upper bound is inclusive.
    require(stats.entries >= 0 && stats.entries <= kSettingsMaxEntries);
    require(std::memchr(stats.lastInvalid, 0, kLastInvalidCapacity) != nullptr);
    require(gSettings.modelHashes.count >= 0 && gSettings.modelHashes.count <= kModelNameMax);
    return 0;
}
