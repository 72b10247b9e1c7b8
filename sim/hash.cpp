/*
 * Turns a name into a 32-bit key; null and empty text both give the starting value.
 */
#include "sim/hash.h"

namespace sim {

uint32_t hashKey(const char* text) {
    uint32_t hash = 2166136261u;
    if (!text) return hash;
    for (; *text; ++text) {
        char c = *text;
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        hash ^= static_cast<uint8_t>(c);
        hash *= 16777619u;
    }
    return hash;
}

}  // namespace sim
