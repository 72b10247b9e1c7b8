/*
 * Checks a WAV image held in memory and describes its samples in place, without copying them.
 * walkChunks only gathers raw fields into a ChunkWalk and passes no judgement on them; ParseWav
 * then tests those fields in a fixed order, so the first failed test decides the code returned.
 * The resulting sample points into the caller's bytes, which must therefore outlive it.
 */
#include "sound/wav.h"

// Indexed by WavError, so the order must match the enum. An entry left out would not fail to
// compile; it would leave a null pointer at the end.
const char* const kWavErrorTexts[kWavErrorCount] = {
    "ok",
    "too small",
    "not RIFF/WAVE",
    "no fmt chunk",
    "not PCM",
    "not 16-bit",
    "not mono or stereo",
    "sample rate outside 8000..96000",
    "no data chunk",
    "no sample frames",
    "data not 2-byte aligned",
    "smpl loop outside the data",
};

const char* wavErrorText(uint32_t code) { return code < kWavErrorCount ? kWavErrorTexts[code] : "?"; }

namespace {

constexpr uint16_t kFormatPcm = 1;
constexpr uint16_t kFormatExtensible = 0xFFFE;

// Assembled byte by byte, so a field may lie at an odd address and the host's byte order does not
// matter.
uint16_t read16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t read32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}
bool isId(const uint8_t* p, const char* id) { return p[0] == id[0] && p[1] == id[1] && p[2] == id[2] && p[3] == id[3]; }

// What the walk has found so far. When a kind of chunk appears twice, the later one overwrites the
// earlier.
struct ChunkWalk {
    bool fmtSeen = false;
    uint16_t formatTag = 0;
    uint16_t channels = 0;
    uint32_t rate = 0;
    uint16_t blockAlign = 0;
    uint16_t bitsPerSample = 0;
    bool dataSeen = false;
    uint32_t dataPosition = 0;
    uint32_t dataSize = 0;
    bool truncated = false;
    bool loopSeen = false;
    uint32_t loopStart = 0;
    uint32_t loopEndInclusive = 0;
};

// Walks the chunks from offset 12 up to `end` (end <= size, end >= 20).
// Positions are 64-bit so that a chunk size near 4 GiB cannot wrap.
void walkChunks(const uint8_t* bytes, uint32_t end, ChunkWalk& walk) {
    uint64_t header = 12;
    // A complete 8-byte chunk header must fit before the end, which also keeps the subtraction for
    // avail from going below zero.
    while (header + 8 <= end) {
        const uint8_t* h = bytes + header;
        const uint32_t n = read32(h + 4);
        const uint64_t d = header + 8;
        const uint64_t avail = end - d;
        const uint8_t* data = bytes + d;
        if (n > avail) {
            // A data chunk cut short by the end of the file still counts with
            // the bytes present; any other oversized chunk ends the walk.
            if (isId(h, "data")) {
                walk.dataSeen = true;
                walk.dataPosition = static_cast<uint32_t>(d);
                walk.dataSize = static_cast<uint32_t>(avail);
                walk.truncated = true;
            }
            return;
        }
        // The fields read below reach up to byte 16 of the chunk, so a shorter one is passed over
        // as if absent.
        if (isId(h, "fmt ") && n > 15) {
            walk.fmtSeen = true;
            walk.formatTag = read16(data);
            walk.channels = read16(data + 2);
            walk.rate = read32(data + 4);
            walk.blockAlign = read16(data + 12);
            walk.bitsPerSample = read16(data + 14);
            // The extensible form keeps the real format tag in the first two bytes of its
            // sub-format GUID, at offset 24.
            if (walk.formatTag == kFormatExtensible && n >= 40) walk.formatTag = read16(data + 24);
        } else if (isId(h, "data")) {
            walk.dataSeen = true;
            walk.dataPosition = static_cast<uint32_t>(d);
            walk.dataSize = n;
            walk.truncated = false;
        } else if (isId(h, "smpl") && n > 35) {
            // The loop count is at offset 28. The first loop record starts at 36 and is 24 bytes
            // long, hence the 60; its start and end frames are at 44 and 48. Further loops are
            // ignored.
            if (read32(data + 28) != 0 && n >= 60) {
                walk.loopSeen = true;
                walk.loopStart = read32(data + 44);
                walk.loopEndInclusive = read32(data + 48);
            }
        }
        // Chunks are padded to an even size.
        header = d + n + (n & 1u);
        if (header + 8 > end) return;
    }
}

}  // namespace

uint32_t ParseWav(const uint8_t* bytes, uint32_t size, WavInfo* out) {
    if (!bytes || size < 12) return kWavTooSmall;
    if (!isId(bytes, "RIFF") || !isId(bytes + 8, "WAVE")) return kWavNotRiffWave;

    // A zero, tiny or oversized RIFF size falls back to the file size.
    const uint32_t riffSize = read32(bytes + 4);
    // size is at least 12 here, so size - 8 cannot wrap. In a 1000-byte file a RIFF size of 992
    // ends the walk at 1000, and one of 500 ends it at 508, leaving the rest unread.
    const uint32_t end = (riffSize > 3 && riffSize <= size - 8) ? riffSize + 8 : size;
    if (end < 20) return kWavNoFmtChunk;

    ChunkWalk walk;
    walkChunks(bytes, end, walk);

    if (!walk.fmtSeen) return kWavNoFmtChunk;
    if (walk.formatTag != kFormatPcm) return kWavNotPcm;
    if (walk.bitsPerSample != 16) return kWavNot16Bit;
    // Two bytes per channel are required, which also rules out a zero divisor in the frame count
    // below.
    if (!((walk.channels == 1 && walk.blockAlign == 2) || (walk.channels == 2 && walk.blockAlign == 4)))
        return kWavNotMonoOrStereo;
    if (walk.rate < 8000 || walk.rate > 96000) return kWavRateOutOfRange;
    if (!walk.dataSeen) return kWavNoDataChunk;
    const uint8_t* data = bytes + walk.dataPosition;
    // The samples are later read in place as int16_t, so the address itself must be even, not just
    // the offset in the file.
    if ((walk.dataPosition & 1u) || (reinterpret_cast<uintptr_t>(data) & 1u)) return kWavDataMisaligned;
    // An incomplete last frame is dropped: 10 bytes of stereo data give 2 frames.
    const uint32_t frames = walk.dataSize / walk.blockAlign;
    if (frames < 2) return kWavNoSampleFrames;

    uint32_t loopStart = 0;
    // Without a usable smpl loop the whole sound is the loop.
    uint32_t loopEnd = frames;
    if (walk.loopSeen) {
        // The chunk's end frame is inclusive and SoundSample's is exclusive. With 100 frames, a
        // loop of 0 to 99 is accepted and stored as 0 to 100. A cut-short data chunk is measured
        // by the frames present, so a loop reaching past them is refused.
        if (walk.loopStart >= walk.loopEndInclusive || walk.loopEndInclusive >= frames) return kWavLoopOutsideData;
        loopStart = walk.loopStart;
        loopEnd = walk.loopEndInclusive + 1;
    }

    out->sample = {reinterpret_cast<const int16_t*>(data), frames, walk.channels, walk.rate, loopStart, loopEnd};
    out->hasSmplLoop = walk.loopSeen ? 1 : 0;
    out->truncated = walk.truncated ? 1 : 0;
    return kWavOk;
}
