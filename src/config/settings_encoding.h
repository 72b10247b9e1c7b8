// The encodings Skyvette.ini is read in: UTF-8 (with or without its
// byte-order mark, and so plain ASCII) and UTF-16 in either byte order with
// its byte-order mark, as Windows editors save "Unicode" text. A UTF-16
// file is turned into UTF-8 before the lines are parsed, so both read alike.
#pragma once

#include <cstdint>

enum class SettingsEncoding : uint8_t {
    kUtf8 = 0,  // no byte-order mark: read as UTF-8 bytes
    kUtf8Bom,   // EF BB BF first
    kUtf16Le,   // FF FE first
    kUtf16Be,   // FE FF first
};

// The encoding the first bytes announce.
SettingsEncoding detectSettingsEncoding(const char* bytes, uint32_t length);

inline bool isUtf16(SettingsEncoding encoding) {
    return encoding == SettingsEncoding::kUtf16Le || encoding == SettingsEncoding::kUtf16Be;
}

// "UTF-8", "UTF-8 with BOM", "UTF-16 LE", "UTF-16 BE": for tools and lines.
const char* settingsEncodingName(SettingsEncoding encoding);

// Writes the UTF-16 text of `raw` (its byte-order mark first, which is
// skipped) as UTF-8 into `out`, at most `capacity` bytes and never a
// character in part; returns the bytes written, with `cut` set when the
// text went on past them. An odd last byte is ignored, and a surrogate
// without its other half becomes U+FFFD.
uint32_t utf16ToUtf8(const uint8_t* raw, uint32_t rawLength, bool bigEndian, char* out, uint32_t capacity,
                     bool* cut);
