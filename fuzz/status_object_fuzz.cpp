// Any texts (quotes, backslashes, control characters, bytes above 127) and
// any numbers (NaN, infinities, huge values) in the status snapshot render as
// one complete object that ends in "}" and LF inside the status buffer, and
// whose text outside its strings holds no control character.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "fuzz/fuzz_input.h"
#include "status/status_object.h"

namespace {

// Outside strings the object holds printable ASCII only.
void requireCleanStructure(const char* text, uint32_t length) {
    bool inString = false;
    for (uint32_t i = 0; i + 1 < length; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (inString) {
            require(c >= 0x20);
            if (c == '\\') {
                ++i;
            } else if (c == '"') {
                inString = false;
            }
        } else {
            require(c >= 0x20 && c < 0x7F);
            if (c == '"') inString = true;
        }
    }
    require(!inString);
}

char gTexts[8][256];
char gBuffer[kStatusBufferBytes];

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput in{data, size};
    for (auto& text : gTexts) in.text(text, sizeof text);
    StatusSnapshot s;
    s.lastEvent = gTexts[0];
    s.lastError = gTexts[1];
    s.menu.reason = gTexts[2];
    s.replay.reason = gTexts[3];
    s.boarding.refusal = gTexts[4];
    s.api = gTexts[5];
    s.spawnedCount = in.u8() % 6;
    for (uint32_t i = 0; i < kStatusSpawnedMax; ++i) {
        s.spawned[i].model = gTexts[6 + i % 2];
        s.spawned[i].inCdImage = static_cast<StatusTristate>(in.u8() % 3);
    }
    s.speedKmh = in.f32();
    s.vLocal = Vec3{in.f32(), in.f32(), in.f32()};
    s.height = in.f32();
    s.dt = in.f32();
    s.doorRatio = in.f32();
    s.gas = in.f32();
    s.buildingProximity.correctionWorld = Vec3{in.f32(), in.f32(), in.f32()};
    s.replayTravel.present = in.u8() & 1;
    s.replayTravel.quietSeconds = in.f32();
    s.boarding.validationRunning = in.u8() & 1;
    s.boarding.actualRatio = in.f32();
    s.jets = static_cast<int32_t>(in.u32());
    s.timeMs = in.u32();

    // A smaller buffer now and then: whatever does not fit, the text is one
    // complete object or nothing.
    const uint32_t capacity = (in.u8() & 1) ? 1 + in.u16() % kStatusBufferBytes : kStatusBufferBytes;
    StatusFit fit = StatusFit::kWhole;
    const uint32_t length = renderStatusObject(s, gBuffer, capacity, &fit);
    if (length == 0) {
        require(fit == StatusFit::kNothing && gBuffer[0] == 0);
        return 0;
    }
    require(length >= 2 && length < capacity);
    require(gBuffer[length] == 0);
    require(gBuffer[length - 2] == '}' && gBuffer[length - 1] == '\n');
    require(std::strncmp(gBuffer, "{\"build\":", 9) == 0);
    requireCleanStructure(gBuffer, length);
    return 0;
}
