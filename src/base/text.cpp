#include "base/text.h"

#include <cmath>
#include <cstring>

#include "base/vec3.h"

namespace {

const char kHexDigits[] = "0123456789ABCDEF";
// The two digits of a value v from 0 to 99 stand at 2v and 2v + 1, so 47 is read from offsets 94
// and 95.
const char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// Only A to Z are folded, whatever the locale; bytes of accented letters compare as they are.
char lowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Length of the well-formed UTF-8 sequence that starts at `p` (2 to 4 bytes:
// no overlong forms, no surrogates, nothing above U+10FFFF), or 0.
uint32_t utf8SequenceLength(const unsigned char* p) {
    const unsigned char c = p[0];
    uint32_t length;
    // These bounds apply to the second byte only. Some lead bytes narrow them, and that is where
    // overlong forms, surrogates and too large values are refused.
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (c >= 0xC2 && c <= 0xDF) {
        length = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
        length = 3;
        if (c == 0xE0) low = 0xA0;
        // ED A0 80 would be U+D800, the first surrogate, so the second byte must stay below A0
        // here.
        if (c == 0xED) high = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        length = 4;
        if (c == 0xF0) low = 0x90;
        // F4 90 80 80 would be U+110000, one past the last code point.
        if (c == 0xF4) high = 0x8F;
    } else {
        return 0;
    }
    // The terminating zero is no continuation byte, so a cut sequence fails here.
    if (p[1] < low || p[1] > high) return 0;
    // Each byte is read only after the one before it passed, so the check does not run past the
    // terminating zero.
    for (uint32_t i = 2; i < length; ++i) {
        if (p[i] < 0x80 || p[i] > 0xBF) return 0;
    }
    return length;
}

// Largest magnitude a 64-bit unsigned integer can carry through the writers.
constexpr double kBigMagnitude = 1.8e19;

}  // namespace

TextBuilder::TextBuilder(char* buffer, uint32_t bufferCapacity)
    : data(buffer), capacity(bufferCapacity), length(0) {
    // With a null buffer or capacity 0, append and appendChar do nothing. Otherwise any earlier
    // content of the buffer is dropped here.
    if (data && capacity > 0) data[0] = 0;
}

TextBuilder& TextBuilder::appendChar(char c) {
    // One byte stays reserved for the zero: a capacity of 4 holds three characters.
    if (data && length + 1 < capacity) {
        data[length++] = c;
        data[length] = 0;
    }
    return *this;
}

TextBuilder& TextBuilder::append(const char* text) {
    if (!text || !data || length + 1 >= capacity) return *this;
    // One pass that stops at the text's end or the last free byte.
    char* out = data + length;
    // `last` is the place kept for the zero. With capacity 8 and length 5, "abc" is cut to "ab"
    // and length becomes 7.
    char* const last = data + capacity - 1;
    while (out < last && *text) *out++ = *text++;
    *out = 0;
    length = static_cast<uint32_t>(out - data);
    return *this;
}

namespace {

// The decimal digits of `value` at the end of `digits` (20 bytes), two per
// division; returns where they start. Values that fit in 32 bits (nearly
// all) divide in 32 bits: on a 32-bit processor a 64-bit division is a call.
int decimalDigits(uint64_t value, char* digits) {
    int start = 20;
    while (value > 0xFFFFFFFFu) {
        const uint32_t pair = static_cast<uint32_t>(value % 100) * 2;
        value /= 100;
        digits[--start] = kDigitPairs[pair + 1];
        digits[--start] = kDigitPairs[pair];
    }
    uint32_t small = static_cast<uint32_t>(value);
    while (small >= 100) {
        const uint32_t pair = (small % 100) * 2;
        small /= 100;
        digits[--start] = kDigitPairs[pair + 1];
        digits[--start] = kDigitPairs[pair];
    }
    if (small >= 10) {
        const uint32_t pair = small * 2;
        digits[--start] = kDigitPairs[pair + 1];
        digits[--start] = kDigitPairs[pair];
    } else {
        digits[--start] = static_cast<char>('0' + small);
    }
    return start;
}

}  // namespace

TextBuilder& TextBuilder::appendUnsigned(uint64_t value) {
    char digits[20];
    const int start = decimalDigits(value, digits);
    return appendBytes(digits + start, static_cast<uint32_t>(20 - start));
}

TextBuilder& TextBuilder::appendSigned(int64_t value) {
    if (value < 0) {
        appendChar('-');
        // Negate in unsigned arithmetic so that INT64_MIN survives.
        return appendUnsigned(0 - static_cast<uint64_t>(value));
    }
    return appendUnsigned(static_cast<uint64_t>(value));
}

TextBuilder& TextBuilder::appendHex(uint64_t value, int minDigits) {
    char digits[16];
    int count = 0;
    // The loop runs at least once, so 0 gives one digit. Digits come out lowest first and are
    // appended in reverse.
    do {
        digits[count++] = kHexDigits[value & 0xF];
        value >>= 4;
    } while (value != 0);
    // The padding goes straight to the output, so minDigits may exceed 16 without overrunning
    // `digits`. 0x2F with minDigits 4 gives "002F"; longer values are not shortened.
    for (int pad = count; pad < minDigits; ++pad) appendChar('0');
    while (count > 0) appendChar(digits[--count]);
    return *this;
}

TextBuilder& TextBuilder::appendReal(double value, int decimals) {
    if (std::isnan(value)) return append("nan");
    if (std::isinf(value)) return append(value > 0 ? "inf" : "-inf");
    if (decimals < 0) decimals = 0;
    if (decimals > 6) decimals = 6;
    const bool negative = value < 0;
    const double magnitude = negative ? -value : value;

    uint64_t scale = 1;
    for (int i = 0; i < decimals; ++i) scale *= 10;
    const double scaled = magnitude * static_cast<double>(scale) + 0.5;
    if (scaled > kBigMagnitude) return append(negative ? "-big" : "big");
    const uint64_t m = static_cast<uint64_t>(scaled);

    // Sign, whole part, point and fraction in one block; in 32 bits when m
    // fits there (on a 32-bit processor a 64-bit division is a call).
    uint64_t whole;
    uint32_t fraction;
    if (m <= 0xFFFFFFFFu) {
        const uint32_t small = static_cast<uint32_t>(m);
        const uint32_t smallScale = static_cast<uint32_t>(scale);
        whole = small / smallScale;
        fraction = small - static_cast<uint32_t>(whole) * smallScale;
    } else {
        whole = m / scale;
        fraction = static_cast<uint32_t>(m - whole * scale);
    }
    char out[32];
    uint32_t used = 0;
    if (negative && m != 0) out[used++] = '-';
    char digits[20];
    const int start = decimalDigits(whole, digits);
    for (int i = start; i < 20; ++i) out[used++] = digits[i];
    if (decimals > 0) {
        out[used++] = '.';
        for (int i = decimals - 1; i >= 0; --i) {
            out[used + static_cast<uint32_t>(i)] = static_cast<char>('0' + fraction % 10);
            fraction /= 10;
        }
        used += static_cast<uint32_t>(decimals);
    }
    return appendBytes(out, used);
}

TextBuilder& TextBuilder::appendJsonNumber(double value, int decimals) {
    // JSON has no NaN or infinity. The 1e12 limit also keeps appendReal from writing "big", as
    // 1e12 with 6 decimals scales to only 1e18.
    if (!std::isfinite(value) || std::fabs(value) > 1e12) return appendBytes("null", 4);
    return appendReal(value, decimals);
}

namespace {

// Bytes a JSON string copies unchanged: printable ASCII other than the quote
// and the backslash.
bool copiedAsIs(unsigned char c) { return c >= 0x20 && c < 0x80 && c != '"' && c != '\\'; }

void appendUnicodeEscape(TextBuilder& text, unsigned char c) {
    const char escape[6] = {'\\', 'u', '0', '0', kHexDigits[c >> 4], kHexDigits[c & 0xF]};
    text.appendBytes(escape, 6);
}

}  // namespace

// A null text is written as an empty string, "".
TextBuilder& TextBuilder::appendJsonString(const char* text) {
    appendChar('"');
    if (text) {
        for (const char* p = text; *p;) {
            // A run of bytes that need no escape goes in one block.
            const char* run = p;
            while (copiedAsIs(static_cast<unsigned char>(*p))) ++p;
            if (p != run) appendBytes(run, static_cast<uint32_t>(p - run));
            if (*p == 0) break;
            const unsigned char c = static_cast<unsigned char>(*p);
            if (c == '"') {
                append("\\\"");
            } else if (c == '\\') {
                append("\\\\");
            } else if (c == '\n') {
                append("\\n");
            } else if (c < 0x20) {
                appendUnicodeEscape(*this, c);
            } else if (const uint32_t n = utf8SequenceLength(reinterpret_cast<const unsigned char*>(p))) {
                // Well-formed UTF-8 goes through unchanged.
                appendBytes(p, n);
                // Steps to the last byte of the sequence; the increment at the end of the loop
                // passes it.
                p += n - 1;
            } else {
                // A byte that is not UTF-8 (a Latin-1 text, a sequence cut by a
                // full field) would make the whole file unreadable to a strict
                // parser: it is written as the character of that code.
                appendUnicodeEscape(*this, c);
            }
            ++p;
        }
    }
    return appendChar('"');
}

// A component that cannot be written becomes null, so the array keeps three elements.
TextBuilder& TextBuilder::appendJsonTriple(float x, float y, float z, int decimals) {
    appendChar('[');
    appendJsonNumber(x, decimals).appendChar(',');
    appendJsonNumber(y, decimals).appendChar(',');
    appendJsonNumber(z, decimals);
    return appendChar(']');
}

TextBuilder& TextBuilder::appendJsonTriple(const Vec3& value, int decimals) {
    return appendJsonTriple(value.x, value.y, value.z, decimals);
}

TextBuilder& TextBuilder::appendBool(bool value) { return value ? appendBytes("true", 4) : appendBytes("false", 5); }

// Can only shorten; an equal or larger length changes nothing.
void TextBuilder::truncate(uint32_t newLength) {
    if (newLength < length) {
        length = newLength;
        data[length] = 0;
    }
}

// An empty or null suffix matches any text.
bool TextBuilder::endsWith(const char* suffix) const {
    const uint32_t n = textLength(suffix);
    if (n > length) return false;
    for (uint32_t i = 0; i < n; ++i)
        if (data[length - n + i] != suffix[i]) return false;
    return true;
}

bool equalsIgnoreCase(const char* a, const char* b) {
    if (!a || !b) return a == b;
    while (*a && *b) {
        if (lowerAscii(*a) != lowerAscii(*b)) return false;
        ++a;
        ++b;
    }
    // Both texts must end together: "Taxi" and "TAXIS" agree for four letters, then differ here.
    return *a == *b;
}

// `a` needs no terminating zero, only `count` readable bytes, and all of `b` must match: the first
// 4 bytes of "mode=1" equal "MODE" but neither "MOD" nor "MODES". Unlike equalsIgnoreCase, two
// null pointers are not equal.
bool equalsIgnoreCaseN(const char* a, uint32_t count, const char* b) {
    if (!a || !b) return false;
    for (uint32_t i = 0; i < count; ++i) {
        if (b[i] == 0 || lowerAscii(a[i]) != lowerAscii(b[i])) return false;
    }
    return b[count] == 0;
}

// The limit is tested before each read, so a field without a terminating zero can be measured up
// to its size.
uint32_t textLength(const char* text, uint32_t limit) {
    if (!text) return 0;
    uint32_t n = 0;
    while (n < limit && text[n]) ++n;
    return n;
}
