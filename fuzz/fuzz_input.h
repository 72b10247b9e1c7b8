// What the fuzz targets share: the fuzzer's bytes read as values in order
// (zeros once they run out, so every input is a whole case), and the check
// that stops the run on a broken property.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

struct FuzzInput {
    const uint8_t* data;
    size_t size;
    size_t at = 0;  // the next byte to read

    uint8_t u8() { return at < size ? data[at++] : 0; }
    // Little-endian; the bytes are read one statement at a time, in order.
    uint16_t u16() {
        const uint32_t low = u8();
        const uint32_t high = u8();
        return static_cast<uint16_t>(low | (high << 8));
    }
    uint32_t u32() {
        const uint32_t low = u16();
        const uint32_t high = u16();
        return low | (high << 16);
    }
    // Any bit pattern: NaN, infinities and denormals included.
    float f32() {
        const uint32_t bits = u32();
        float value;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }
    // A text of fewer than `capacity` bytes (255 at most), never holding a zero byte.
    void text(char* out, size_t capacity) {
        const size_t length = u8() % capacity;
        for (size_t i = 0; i < length; ++i) {
            const uint8_t c = u8();
            out[i] = static_cast<char>(c == 0 ? 1 : c);
        }
        out[length] = 0;
    }
};

// A property the target checks; a broken one ends the run as a crash.
inline void require(bool condition) {
    if (!condition) std::abort();
}
