// SV_Command's text on any bytes: only an exact command name is taken, and
// the lookup never reads past the 33rd character or the terminator.
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz/fuzz_input.h"
#include "status/api_commands.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Zero-terminated at the fuzzer's length (or at its first zero byte).
    std::vector<char> text(data, data + size);
    text.push_back(0);
    const ApiCommand command = findApiCommand(text.data());
    if (command == kApiNone) return 0;
    require(command >= 1 && command <= kApiCommandCount);
    require(std::strcmp(apiCommandName(command), text.data()) == 0);
    require(std::strlen(text.data()) <= kApiCommandMaxChars);
    return 0;
}
