/*
 * Reads the integer after the first "mode" key by a plain text scan, without parsing the structure
 * around it, and judges from a write time whether a status is recent enough.
 */
#include "companions/pad_relay_mode.h"

namespace {

constexpr char kModeKey[] = "\"mode\"";
constexpr uint32_t kModeKeyLength = sizeof kModeKey - 1;
constexpr int32_t kStopAccumulatingAbove = 99999999;

bool isBlank(char c) { return c == ' ' || c == '\t'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Index of the first "mode" key, or `length` when there is none.
uint32_t findModeKey(const char* bytes, uint32_t length) {
    if (length < kModeKeyLength) return length;
    for (uint32_t at = 0; at + kModeKeyLength <= length; ++at) {
        uint32_t i = 0;
        while (i < kModeKeyLength && bytes[at + i] == kModeKey[i]) ++i;
        if (i == kModeKeyLength) return at;
    }
    return length;
}

}  // namespace

bool scanPadRelayMode(const char* bytes, uint32_t length, int32_t* mode) {
    if (!bytes || !mode) return false;
    uint32_t at = findModeKey(bytes, length);
    if (at >= length) return false;
    at += kModeKeyLength;
    while (at < length && isBlank(bytes[at])) ++at;
    // The first match is final: without a colon after it the scan fails and looks for no later
    // key. Line breaks do not count as blanks.
    if (at >= length || bytes[at] != ':') return false;
    ++at;
    while (at < length && isBlank(bytes[at])) ++at;
    const bool negative = at < length && bytes[at] == '-';
    if (negative) ++at;
    if (at >= length || !isDigit(bytes[at])) return false;
    int32_t value = 0;
    for (; at < length && isDigit(bytes[at]); ++at) {
        // Keeps value within nine digits, so it cannot overflow; further digits are skipped. For
        // example, 12345678901 gives 123456789.
        if (value <= kStopAccumulatingAbove) value = value * 10 + (bytes[at] - '0');
    }
    *mode = negative ? -value : value;
    return true;
}

bool padRelayStatusFresh(int64_t writeTimeMs, int64_t nowMs) {
    const int64_t age = nowMs - writeTimeMs;
    // A write time ahead of nowMs is tolerated up to the same limit, so slightly differing clocks
    // do not make a status stale.
    return age <= kPadRelayFreshMs && age >= -kPadRelayFreshMs;
}
