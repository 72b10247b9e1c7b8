/*
 * Recognises the encoding of the settings text from its byte-order mark and converts UTF-16 to
 * UTF-8. The conversion joins surrogate pairs into one code point, replaces lone halves, and
 * encodes each result into a small local buffer before copying it out. Detection and conversion do
 * not call each other: the caller passes the byte order on.
 */
#include "config/settings_encoding.h"

namespace {

constexpr uint32_t kReplacement = 0xFFFDu;

// The UTF-8 form of `code` (a scalar value) into `bytes`; its length.
uint32_t encodeUtf8(uint32_t code, char* bytes) {
    if (code < 0x80u) {
        bytes[0] = static_cast<char>(code);
        return 1;
    }
    // Two bytes carry 5 + 6 bits: U+00E9 becomes C3 A9.
    if (code < 0x800u) {
        bytes[0] = static_cast<char>(0xC0u | (code >> 6));
        bytes[1] = static_cast<char>(0x80u | (code & 0x3Fu));
        return 2;
    }
    // Three bytes carry 4 + 6 + 6 bits: U+20AC becomes E2 82 AC.
    if (code < 0x10000u) {
        bytes[0] = static_cast<char>(0xE0u | (code >> 12));
        bytes[1] = static_cast<char>(0x80u | ((code >> 6) & 0x3Fu));
        bytes[2] = static_cast<char>(0x80u | (code & 0x3Fu));
        return 3;
    }
    bytes[0] = static_cast<char>(0xF0u | (code >> 18));
    bytes[1] = static_cast<char>(0x80u | ((code >> 12) & 0x3Fu));
    bytes[2] = static_cast<char>(0x80u | ((code >> 6) & 0x3Fu));
    bytes[3] = static_cast<char>(0x80u | (code & 0x3Fu));
    return 4;
}

bool isHighSurrogate(uint32_t unit) { return unit >= 0xD800u && unit <= 0xDBFFu; }
bool isLowSurrogate(uint32_t unit) { return unit >= 0xDC00u && unit <= 0xDFFFu; }

}  // namespace

SettingsEncoding detectSettingsEncoding(const char* bytes, uint32_t length) {
    // The cast matters where char is signed: 0xEF would otherwise read as a negative number and
    // never match.
    const auto byte = [bytes](uint32_t i) { return static_cast<uint8_t>(bytes[i]); };
    if (length >= 3 && byte(0) == 0xEF && byte(1) == 0xBB && byte(2) == 0xBF) return SettingsEncoding::kUtf8Bom;
    if (length >= 2 && byte(0) == 0xFF && byte(1) == 0xFE) return SettingsEncoding::kUtf16Le;
    if (length >= 2 && byte(0) == 0xFE && byte(1) == 0xFF) return SettingsEncoding::kUtf16Be;
    return SettingsEncoding::kUtf8;
}

const char* settingsEncodingName(SettingsEncoding encoding) {
    switch (encoding) {
        case SettingsEncoding::kUtf8: return "UTF-8";
        case SettingsEncoding::kUtf8Bom: return "UTF-8 with BOM";
        case SettingsEncoding::kUtf16Le: return "UTF-16 LE";
        case SettingsEncoding::kUtf16Be: return "UTF-16 BE";
    }
    return "UTF-8";
}

uint32_t utf16ToUtf8(const uint8_t* raw, uint32_t rawLength, bool bigEndian, char* out, uint32_t capacity,
                     bool* cut) {
    *cut = false;
    const uint32_t units = rawLength / 2;
    const auto unitAt = [raw, bigEndian](uint32_t i) {
        const uint32_t first = raw[2 * i];
        const uint32_t second = raw[2 * i + 1];
        return bigEndian ? (first << 8) | second : first | (second << 8);
    };
    uint32_t written = 0;
    // Input shorter than two units skips the loop and returns 0.
    for (uint32_t i = 1; i < units; ++i) {  // unit 0 is the byte-order mark
        uint32_t code = unitAt(i);
        if (isHighSurrogate(code) && i + 1 < units && isLowSurrogate(unitAt(i + 1))) {
            // Each half carries ten bits above 0x10000: D83D DE00 gives 0x10000 + 0xF400 + 0x200 =
            // 0x1F600. The extra increment then skips the low half, which would otherwise be read
            // again as a lone surrogate.
            code = 0x10000u + ((code - 0xD800u) << 10) + (unitAt(i + 1) - 0xDC00u);
            ++i;
        } else if (isHighSurrogate(code) || isLowSurrogate(code)) {
            code = kReplacement;
        }
        char bytes[4];
        const uint32_t length = encodeUtf8(code, bytes);
        // Checked before any byte is copied, so a character is written whole or not at all.
        // Stopping here keeps a shorter later character from slipping in after the gap.
        if (written + length > capacity) {
            *cut = true;
            break;
        }
        for (uint32_t b = 0; b < length; ++b) out[written++] = bytes[b];
    }
    // No terminator is added; the caller has only this length to go by.
    return written;
}
