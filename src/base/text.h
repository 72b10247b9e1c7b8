// Bounded text building: every text the plug-in writes (log lines, messages,
// the status object) is built in a caller-owned fixed buffer with these writers.
// Appends that do not fit are dropped without notice; the text always stays
// zero-terminated. Nothing here allocates.
#pragma once

#include <cstdint>
#include <cstring>

struct Vec3;

struct TextBuilder {
    char* data;         // caller-owned buffer, always zero-terminated
    uint32_t capacity;  // bytes in the buffer, terminator included
    uint32_t length;    // characters written so far

    TextBuilder(char* buffer, uint32_t bufferCapacity);

    TextBuilder& append(const char* text);  // a null text appends nothing
    // As much of the bytes as fits, in one block (inline, so that a count
    // known to the caller becomes a fixed-size copy).
    TextBuilder& appendBytes(const char* bytes, uint32_t count) {
        if (!bytes || !data || length + 1 >= capacity) return *this;
        const uint32_t room = capacity - 1 - length;
        if (count <= room) {
            std::memcpy(data + length, bytes, count);
            length += count;
        } else {
            std::memcpy(data + length, bytes, room);
            length += room;
        }
        data[length] = 0;
        return *this;
    }
    TextBuilder& appendChar(char c);
    TextBuilder& appendUnsigned(uint64_t value);
    TextBuilder& appendSigned(int64_t value);
    // Upper-case hexadecimal, zero-padded to at least minDigits, no prefix.
    TextBuilder& appendHex(uint64_t value, int minDigits);
    // "nan", "inf", "-inf", "big", "-big" or a fixed-point number with
    // `decimals` digits (clamped to 0..6), rounded half away from zero.
    TextBuilder& appendReal(double value, int decimals);
    // "null" when not finite or above 1e12 in magnitude, else appendReal.
    TextBuilder& appendJsonNumber(double value, int decimals);
    // A quoted, escaped JSON string; a null text prints "".
    TextBuilder& appendJsonString(const char* text);
    TextBuilder& appendJsonTriple(const Vec3& value, int decimals);
    TextBuilder& appendJsonTriple(float x, float y, float z, int decimals);
    TextBuilder& appendBool(bool value);  // "true" / "false"

    // Cuts the text back to `newLength` characters (no-op when longer).
    void truncate(uint32_t newLength);
    const char* c_str() const { return data; }
    bool endsWith(const char* suffix) const;
};

// A fixed text field with its own storage, e.g. `FixedText<96> lastEvent;`.
template <uint32_t Capacity>
struct FixedText {
    char data[Capacity] = {};

    TextBuilder builder() { return TextBuilder(data, Capacity); }  // clears the text
    void set(const char* text) { builder().append(text); }
    const char* c_str() const { return data; }
    bool empty() const { return data[0] == 0; }
};

// An event or error text as the status file and the log keep it ("last
// event", "last error", the idle reason).
constexpr uint32_t kEventTextBytes = 96;
using EventText = FixedText<kEventTextBytes>;

// ASCII-only case-insensitive comparison of two zero-terminated texts.
bool equalsIgnoreCase(const char* a, const char* b);
// Same, for the first `count` bytes of `a` against the whole of `b`.
bool equalsIgnoreCaseN(const char* a, uint32_t count, const char* b);
// Bytes before the terminator, at most `limit`.
uint32_t textLength(const char* text, uint32_t limit = 0xFFFFFFFFu);
