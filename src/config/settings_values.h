// Parsers for the value types of Skyvette.ini. Each takes a value text as the
// reader stores it (trimmed, comment removed, zero-terminated) and reports
// whether the value is usable; nothing is written on failure. None of them
// allocates, and every input, however long or odd, ends in a result.
#pragma once

#include <cstdint>

#include "config/settings.h"

// Spaces or tabs, optional sign, decimal digits or "0x"/"0X" and hexadecimal
// digits, spaces or tabs, then the end or ",". Computed in 64 bits; a
// magnitude past 2^62 saturates there, which every clamp still handles.
bool parseSettingInteger(const char* text, int64_t* value);

// Spaces or tabs, optional sign, digits with an optional "." and fraction (or
// "." and digits), an optional exponent, spaces or tabs, then the end or ",".
// Accumulated in double precision; a result that is not finite is refused.
// Returns where the number ended (at the terminator or the ","), or null.
const char* scanSettingReal(const char* text, double* value);
bool parseSettingReal(const char* text, double* value);

// An integer (true when not 0), or true/on/yes, false/off/no in any case.
bool parseSettingBool(const char* text, bool* value);

// Three reals separated by ","; a fourth and later components are ignored.
bool parseSettingVector(const char* text, double xyz[3]);

// The index of `text` in `words` (case-insensitive), or -1.
int32_t findSettingWord(const char* text, const char* const* words, int32_t wordCount);

// A nozzle: six reals (position x, y, z, direction x, y, z), then after a
// sixth "," a type word (boost, lift or lateral, any case; at most 15
// characters up to the next "," or the end, spaces and tabs trimmed). The
// direction is normalised; one shorter than kNozzleMinDirectionLength is
// refused. The rotation fields of `nozzle` are left alone.
constexpr double kNozzleMinDirectionLength = 0.5;
bool parseNozzleValue(const char* text, Nozzle* nozzle);

// Clamps to [minimum, maximum]; the bounds are the catalogue's.
int32_t clampSettingInteger(int64_t value, int32_t minimum, int32_t maximum);
float clampSettingReal(double value, float minimum, float maximum);
