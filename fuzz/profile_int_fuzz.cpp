// Feeds arbitrary bytes to the in-process host's [Live] Serial read (the
// profile reader's integer read over a settings file): it must end, read no
// byte past the text, and give the fallback when no line holds an "=".
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz/fuzz_input.h"
#include "sim/host/profile_int.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The settings file as the host reads it: zero-terminated, cut at the first zero byte.
    std::vector<char> text(data, data + size);
    text.push_back(0);
    const int32_t fallback = -12345;
    const int32_t serial = sim::readProfileInt(text.data(), "Live", "Serial", fallback);
    require(std::strchr(text.data(), '=') != nullptr || serial == fallback);
    // Another section and key over the same text, and names that are empty.
    sim::readProfileInt(text.data(), "Rules", "RequireHostMenuState", 0);
    sim::readProfileInt(text.data(), "", "", 0);
    return 0;
}
