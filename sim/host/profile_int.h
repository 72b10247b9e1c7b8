// The integer read of the system's profile-string reader
// (GetPrivateProfileIntA), over a text already in memory, so that the
// in-process host reads [Live] Serial the way the Win32 layer does.
//
// Lines end at LF; spaces, tabs and CR around names and values are trimmed;
// a line starting with ";" is a comment. Section and key names compare
// without regard to ASCII case, and the first matching key of a section of
// that name wins. The value is read like RtlUnicodeStringToInteger with base
// 0: an optional sign, then "0x", "0o" or "0b" for hexadecimal, octal or
// binary, else decimal digits, up to the first other character (wrapping
// silently in 32 bits). No entry, or an empty value, gives `fallback`.
#pragma once

#include <cstdint>

namespace sim {

int32_t readProfileInt(const char* text, const char* section, const char* key, int32_t fallback);

}  // namespace sim
