// The simulated game's text hash (GET_HASH_KEY): 32-bit FNV-1a over the text
// with ASCII letters folded to lower case, so model names match in any case.
#pragma once

#include <cstdint>

namespace sim {

uint32_t hashKey(const char* text);

}  // namespace sim
