// The "mode" scan of PadRelay's status file on any bytes: it reads only the
// bytes it is given, and a value it finds is one a digit run can spell.
#include <cstdint>
#include <cstring>
#include <vector>

#include "companions/pad_relay_mode.h"
#include "fuzz/fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // An exact-size copy, so that a read past the end is caught.
    const size_t length = size > kPadRelayReadBytes ? kPadRelayReadBytes : size;
    std::vector<char> bytes(data, data + length);
    int32_t mode = 12345;
    const bool found = scanPadRelayMode(bytes.data(), static_cast<uint32_t>(length), &mode);
    if (!found) {
        require(mode == 12345);
        return 0;
    }
    require(mode >= -999999999 && mode <= 999999999);
    // The key must be in the bytes.
    const char key[] = "\"mode\"";
    bool hasKey = false;
    for (size_t i = 0; i + 6 <= length && !hasKey; ++i) hasKey = std::memcmp(bytes.data() + i, key, 6) == 0;
    require(hasKey);
    return 0;
}
