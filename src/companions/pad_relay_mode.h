// The Switch companion's status file ("PadRelay.status.json"): the integer
// "mode" read out of its first bytes. PadRelay mode 2 is its Kids Drive.
#pragma once

#include <cstdint>

// At most this many bytes of the file are read.
constexpr uint32_t kPadRelayReadBytes = 1023;
// [ms] a status file whose last write is further from the current time,
// either way, is not the companion's current state.
constexpr int64_t kPadRelayFreshMs = 10000;

// The first quoted key "mode", then after optional blanks or tabs ":", then
// after optional blanks or tabs an optional "-" and at least one digit,
// digits read until a non-digit (no more are added once the value passes
// 99,999,999). True with the signed value; false (mode untouched) otherwise.
// `bytes` need not be zero-terminated.
bool scanPadRelayMode(const char* bytes, uint32_t length, int32_t* mode);

// Whether a file written at `writeTimeMs` still counts at `nowMs` (both on
// the same wall clock, [ms]).
bool padRelayStatusFresh(int64_t writeTimeMs, int64_t nowMs);
