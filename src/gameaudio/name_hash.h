// The game's hash of an audio object's name, as its metadata lookup table
// is sorted by.
#pragma once

#include <cstdint>

// One-at-a-time over the text: a leading double quote is skipped and a
// second one ends the text; A..Z count as lower case and "\" as "/".
uint32_t audioNameHash(const char* text);
