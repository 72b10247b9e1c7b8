/*
 * Packs the status into one 32-bit word and turns such a word back into readable text.
 * composeStateWord masks or clamps each number to its field, so no value spills into its
 * neighbours. renderStateString depends on the word and the version text alone, and
 * copyStateString fits its result to the caller's buffer. gStateWord is the only shared state; a
 * reader that loads it once gets values that all belong to the same moment.
 */
#include "status/state_word.h"

#include <cmath>

#include "base/text.h"

namespace {

// Zero until the first publish, and thus without kValid, which each composed word carries.
std::atomic<uint32_t> gStateWord{0};

// Rounds halves up, so 99.5 becomes 100. Negative values, NaN and both infinities give 0. The
// limit is compared as a float first, because converting a float too large for uint32_t is
// undefined.
uint32_t roundedClamped(float value, uint32_t high) {
    if (!std::isfinite(value) || value <= 0.0f) return 0;
    const float rounded = std::floor(value + 0.5f);
    return rounded >= static_cast<float>(high) ? high : static_cast<uint32_t>(rounded);
}

// A two-bit field indexes this directly, so all four entries are needed, in the order of the mode
// numbers.
constexpr const char* kWingWords[] = {"AUTO", "DOWNFORCE", "AIRBRAKE", "STOWED"};
constexpr const char* kFlightWords[] = {"GROUND", "HOP", "FLIGHT", "LANDING", "FREEFALL", "CATCH"};

const char* waterWord(uint32_t water) {
    if (water == 1) return "AUTO";
    if (water == 2) return "BUTTON";
    return "OFF";
}

// The version text without its leading product name, every blank, ";" and
// "=" made "_" so that the value cannot break the string's pairs.
void appendVersionValue(TextBuilder& out, const char* version) {
    if (!version) return;
    const char* product = "Skyvette";
    // Only the name is skipped; the blank after it remains and becomes a leading "_" in the value.
    while (*product && *version == *product) {
        ++version;
        ++product;
    }
    for (; *version; ++version) {
        const char c = *version;
        out.appendChar(c == ' ' || c == ';' || c == '=' ? '_' : c);
    }
}

}  // namespace

uint32_t composeStateWord(const StateWordInputs& in) {
    using namespace state_bits;
    uint32_t word = kValid;
    if (in.inCar) word |= kInCar;
    if (in.armed) word |= kArmed;
    word |= (static_cast<uint32_t>(in.wingMode) & 3u) << kWingShift;
    // 127 is the largest value that seven bits hold. Outside a car the field stays 0.
    if (in.inCar) word |= roundedClamped(in.wingDeg, 127) << kWingDegShift;
    if (in.blast) word |= kBlast;
    if (in.hud) word |= kHud;
    if (in.crazyDownforce) word |= kCrazyDownforce;
    if (in.inCar) {
        // The mode's three bits are not adjacent in the word. Mode 5 is binary 101: 1 goes into
        // the low field and kFlightHigh is set; stateWordFlightMode joins them again as 1 + 4.
        const uint32_t mode = static_cast<uint32_t>(in.flightMode);
        word |= (mode & 3u) << kFlightLowShift;
        if (mode & 4u) word |= kFlightHigh;
    }
    word |= roundedClamped(in.gasPercent, 100) << kGasShift;
    if (in.kids) word |= kKids;
    word |= (static_cast<uint32_t>(in.water) & 3u) << kWaterShift;
    return word;
}

int32_t stateWordFlightMode(uint32_t word) {
    using namespace state_bits;
    return static_cast<int32_t>(((word >> kFlightLowShift) & 3u) | ((word & kFlightHigh) ? 4u : 0u));
}

uint32_t renderStateString(uint32_t word, const char* version, char* buffer) {
    using namespace state_bits;
    TextBuilder out(buffer, kStateStringBytes);
    const int32_t flight = stateWordFlightMode(word);
    const uint32_t gas = (word >> kGasShift) & 0x7Fu;
    out.append("ver=");
    appendVersionValue(out, version);
    out.append(";inCar=").appendUnsigned((word & kInCar) ? 1 : 0);
    out.append(";armed=").appendUnsigned((word & kArmed) ? 1 : 0);
    out.append(";wing=").append(kWingWords[(word >> kWingShift) & 3u]);
    out.append(";wingDeg=").appendUnsigned((word >> kWingDegShift) & 0x7Fu);
    out.append(";blast=").appendUnsigned((word & kBlast) ? 1 : 0);
    out.append(";hud=").appendUnsigned((word & kHud) ? 1 : 0);
    out.append(";downforce=").append((word & kCrazyDownforce) ? "CRAZY" : "NORMAL");
    // Three bits can also hold 6 and 7, which have no word in the table; they read as GROUND.
    out.append(";flight=").append(flight >= 1 && flight <= 5 ? kFlightWords[flight] : kFlightWords[0]);
    // The seven-bit field can hold up to 127, so a word not built by composeStateWord is still
    // limited to 100 here.
    out.append(";gas=").appendUnsigned(gas > 100 ? 100 : gas);
    out.append(";kids=").appendUnsigned((word & kKids) ? 1 : 0);
    out.append(";water=").append(waterWord((word >> kWaterShift) & 3u));
    return out.length;
}

int32_t copyStateString(uint32_t word, const char* version, char* buffer, int32_t capacity) {
    // Rendered in full into a local buffer first, so the length is known even when the caller
    // passes no buffer.
    char text[kStateStringBytes];
    const uint32_t length = renderStateString(word, version, text);
    if (!buffer || capacity <= 0) return static_cast<int32_t>(length);
    // One byte is kept for the terminator: a capacity of 10 takes at most 9 characters, and a
    // capacity of 1 gives an empty string and returns 0.
    const uint32_t copied = length < static_cast<uint32_t>(capacity) - 1 ? length : static_cast<uint32_t>(capacity) - 1;
    for (uint32_t i = 0; i < copied; ++i) buffer[i] = text[i];
    buffer[copied] = 0;
    return static_cast<int32_t>(copied);
}

std::atomic<uint32_t>& processStateWord() { return gStateWord; }
