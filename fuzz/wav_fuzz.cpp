// Feeds arbitrary bytes to ParseWav as a sound file, and through the bank's
// load pass as one row's file: the parser must end, read no byte outside the
// file, leave its output alone on a refusal and, on acceptance, describe only
// frames and loop points that lie inside the data.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz/fuzz_input.h"
#include "sound/sound_bank.h"
#include "sound/wav.h"

namespace {

const std::vector<uint8_t>* gFile = nullptr;

SoundFileHandle openFile(const char*) { return 1; }
bool fileSize(SoundFileHandle, uint64_t* size) {
    *size = gFile->size();
    return true;
}
uint32_t readFile(SoundFileHandle, void* destination, uint32_t count) {
    const uint32_t n = count < gFile->size() ? count : static_cast<uint32_t>(gFile->size());
    if (n) std::memcpy(destination, gFile->data(), n);
    return n;
}
void closeFile(SoundFileHandle) {}
const SoundFileAccess kOneFile = {openFile, fileSize, readFile, closeFile};

void checkLine(void*, const char* text) { require(std::strlen(text) < kSoundLogLineCapacity); }

alignas(16) uint8_t gMemory[1 << 16];

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > sizeof gMemory) return 0;
    // An exact-size copy, so a read past the end is caught.
    const std::vector<uint8_t> file(data, data + size);
    WavInfo info;
    std::memset(&info, 0x5A, sizeof info);
    const WavInfo untouched = info;
    const uint32_t code = ParseWav(file.data(), static_cast<uint32_t>(size), &info);
    require(code < kWavErrorCount);
    if (code != kWavOk) {
        require(std::memcmp(&info, &untouched, sizeof info) == 0);
    } else {
        const SoundSample& s = info.sample;
        require(s.channels == 1 || s.channels == 2);
        require(s.rate >= 8000 && s.rate <= 96000);
        require(s.frames >= 2);
        require(s.loopStart < s.loopEnd && s.loopEnd <= s.frames);
        const uint8_t* begin = reinterpret_cast<const uint8_t*>(s.data);
        require(begin >= file.data() + 20 && (reinterpret_cast<uintptr_t>(begin) & 1) == 0);
        require(begin + static_cast<uint64_t>(s.frames) * s.channels * 2 <= file.data() + size);
    }

    // The same bytes as a bank row's file, in a budget just large enough.
    gFile = &file;
    const SoundDef row = {"FUZZ", "fuzz.wav", SOUND_LOOP, 0, 0, 1, 1, 2, 1, 0, 0, 1};
    SoundSample sample;
    SoundBankStatus status{};
    const SoundBankLoad load{&row, 1, "", &kOneFile, gMemory, static_cast<uint32_t>(size),
                             SoundLog{&checkLine, nullptr}, 48000, 48000, 12};
    LoadBank(load, &sample, status);
    require(status.loadedCount + status.failedCount == 1);
    require(status.loadedCount == 0 || sample.data != nullptr);
    return 0;
}
