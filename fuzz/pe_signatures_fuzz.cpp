// Any file handed to `skyvette signatures` is read within its bytes: either a
// known build with every signature filled, or a refusal with a reason; the
// data file written from an entry always ends its last entry.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "fuzz/fuzz_input.h"
#include "gameaudio/pe_signatures.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // A copy of exactly the fuzzer's bytes, so a read past them is caught.
    std::unique_ptr<uint8_t[]> file(new uint8_t[size ? size : 1]);
    if (size) std::memcpy(file.get(), data, size);
    SignatureBytesEntry entry;
    char reason[200];
    TextBuilder error(reason, sizeof reason);
    const GameBuildDescriptor* build = extractSignatureBytes(file.get(), size, entry, error);
    require(build != nullptr || error.length > 0);
    if (build) {
        require(entry.timeStamp == build->timeStamp && entry.imageSize == build->imageSize);
        static char text[64 * 1024];
        TextBuilder out(text, sizeof text);
        writeSignatureBytesFile(out, &entry, 1);
        require(out.endsWith("}},\n"));
    }
    return 0;
}
