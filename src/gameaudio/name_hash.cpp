/*
 * Mixes a name into 32 bits, one byte at a time, with wrapping unsigned arithmetic; null and empty
 * text both give 0.
 */
#include "gameaudio/name_hash.h"

uint32_t audioNameHash(const char* text) {
    uint32_t h = 0;
    if (!text) return h;
    if (*text == '"') ++text;
    for (; *text != 0 && *text != '"'; ++text) {
        char c = *text;
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c == '\\') c = '/';
        // The cast makes bytes above 127 add 128 to 255 instead of a negative number.
        h += static_cast<uint8_t>(c);
        h += h << 10;
        h ^= h >> 6;
    }
    h += h << 3;
    h ^= h >> 11;
    h += h << 15;
    return h;
}
