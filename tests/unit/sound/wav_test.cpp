/*
 * Checks ParseWav against small WAV images put together in memory. A table pairs byte strings with
 * the code that must come back and, for accepted files, the frame count, loop range and flags; one
 * loop parses each entry and also requires that a refusal leaves the output struct untouched.
 * Builders collect chunks first and become bytes last, so a case can change a chunk or the RIFF
 * size in between. Separate tests cover a plain file's sample pointer, an odd address, cut-off
 * files and the error texts.
 */
#include "sound/wav.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "unit/sound/wav_bytes.h"

namespace {

using namespace wav_bytes;

uint32_t parse(const std::string& bytes, WavInfo* info) {
    return ParseWav(reinterpret_cast<const uint8_t*>(bytes.data()), static_cast<uint32_t>(bytes.size()), info);
}

// Takes the builder by value, so the forced size stays out of the caller's copy.
std::string withRiffSize(WavBytes wav, int64_t size) {
    wav.riffSize = size;
    return wav.bytes();
}

// Returns the builder rather than its bytes, so that a case can still append an smpl chunk or
// trailing bytes.
WavBytes mono(uint32_t count) {
    WavBytes wav;
    wav.fmt(1, 1, 48000).data(frames(count));
    return wav;
}

// The defaults let a refusal name only its code; the other fields are compared only when the code
// is kWavOk. loopEnd is exclusive.
struct Expected {
    uint32_t code;
    uint32_t frames = 0;
    uint32_t loopStart = 0;
    uint32_t loopEnd = 0;
    uint8_t hasSmplLoop = 0;
    uint8_t truncated = 0;
};

struct Case {
    const char* what;
    std::string bytes;
    Expected expected;
};

// Expects the loop a file gets without usable smpl points: the whole sound, from 0 to count, with
// hasSmplLoop 0. Cases with real loop points spell out their Expected instead.
Case accepted(const char* what, std::string bytes, uint32_t count, uint8_t truncated = 0) {
    return {what, std::move(bytes), {kWavOk, count, 0, count, 0, truncated}};
}

Case refused(const char* what, std::string bytes, uint32_t code) { return {what, std::move(bytes), {code}}; }

std::vector<Case> cases() {
    std::vector<Case> list;
    // RIFF size: zero or larger than the file falls back to the file's end.
    list.push_back(accepted("RIFF size 0", withRiffSize(mono(10), 0), 10));
    list.push_back(accepted("RIFF size oversized", withRiffSize(mono(10), 0x7FFFFFFF), 10));
    // The RIFF size counts the four bytes of "WAVE", so 3 cannot be true and gets the same
    // fallback as 0.
    list.push_back(accepted("RIFF size 3", withRiffSize(mono(10), 3), 10));
    {
        // A RIFF size that ends before the data chunk ends the walk there.
        WavBytes wav = mono(10);
        // 4 bytes of "WAVE" plus 24 of the fmt chunk (8 header, 16 payload) put the end at offset
        // 36, exactly where the data chunk starts.
        list.push_back(refused("RIFF size ends after fmt", withRiffSize(wav, 4 + 24), kWavNoDataChunk));
    }
    {
        WavBytes wav = mono(10);
        wav.trailing = std::string(7, 'x');  // bytes beyond the RIFF body are ignored
        list.push_back(accepted("trailing bytes after the RIFF body", wav.bytes(), 10));
    }
    // The fmt chunk.
    list.push_back(accepted("fmt of 16 bytes", mono(4).bytes(), 4));
    {
        WavBytes wav;
        // The builder pads the odd payload, so the data chunk is still found and the missing fmt
        // is what gets reported.
        wav.chunk("fmt ", fmtPayload(1, 1, 48000).substr(0, 15)).data(frames(4));
        list.push_back(refused("fmt of 15 bytes is skipped", wav.bytes(), kWavNoFmtChunk));
    }
    {
        WavBytes wav;
        wav.chunk("fmt ", extensiblePayload(1, 44100, 1)).data(frames(6));
        list.push_back(accepted("extensible PCM with 40 bytes", wav.bytes(), 6));
    }
    {
        WavBytes wav;
        // 18 bytes stop right after the extension size field, before the sub-format that would
        // tell PCM from float.
        wav.chunk("fmt ", extensiblePayload(1, 44100, 1).substr(0, 18)).data(frames(6));
        list.push_back(refused("extensible with 18 bytes", wav.bytes(), kWavNotPcm));
    }
    {
        WavBytes wav;
        wav.chunk("fmt ", extensiblePayload(1, 44100, 3)).data(frames(6));
        list.push_back(refused("extensible float", wav.bytes(), kWavNotPcm));
    }
    {
        WavBytes wav;
        wav.fmt(3, 1, 48000).data(frames(4));
        list.push_back(refused("float tag", wav.bytes(), kWavNotPcm));
    }
    {
        WavBytes wav;
        wav.chunk("fmt ", fmtPayload(1, 1, 48000, 8)).data(frames(4));
        list.push_back(refused("8-bit", wav.bytes(), kWavNot16Bit));
    }
    {
        WavBytes wav;
        wav.fmt(1, 3, 48000).data(frames(4, 3));
        list.push_back(refused("three channels", wav.bytes(), kWavNotMonoOrStereo));
    }
    {
        WavBytes wav;
        // 16-bit stereo needs 4 bytes a frame; a block align of 2 contradicts the channel count
        // and shares its error code.
        wav.chunk("fmt ", fmtPayload(1, 2, 48000, 16, 2)).data(frames(4, 2));
        list.push_back(refused("stereo with block align 2", wav.bytes(), kWavNotMonoOrStereo));
    }
    {
        WavBytes wav;
        wav.fmt(1, 2, 22050).data(frames(5, 2));
        list.push_back(accepted("stereo", wav.bytes(), 5));
    }
    // Both ends of the rate range are inclusive, so each limit is tested together with its
    // neighbour outside.
    list.push_back(accepted("8000 Hz", monoWav(3, 8000), 3));
    list.push_back(accepted("96000 Hz", monoWav(3, 96000), 3));
    list.push_back(refused("7999 Hz", monoWav(3, 7999), kWavRateOutOfRange));
    list.push_back(refused("96001 Hz", monoWav(3, 96001), kWavRateOutOfRange));
    // Chunks around the data.
    {
        WavBytes wav;
        // Three payload bytes and one pad byte: a walk that forgot the pad would look for the next
        // chunk id one byte early.
        wav.fmt(1, 1, 48000).chunk("LIST", "abc").data(frames(7));
        list.push_back(accepted("odd chunk before the data, with its pad byte", wav.bytes(), 7));
    }
    {
        WavBytes wav;
        // The payload starts at offset 44, and 44 + 0xFFFFFFF0 wraps to 28 in 32 bits, back inside
        // the file. The size has to be compared in a way that cannot wrap.
        wav.fmt(1, 1, 48000).chunk("LIST", "abc", 0xFFFFFFF0).data(frames(7));
        list.push_back(refused("a chunk larger than the file ends the walk", wav.bytes(), kWavNoDataChunk));
    }
    {
        WavBytes wav;
        wav.fmt(1, 1, 48000);
        list.push_back(refused("no data chunk", wav.bytes(), kWavNoDataChunk));
    }
    {
        WavBytes wav;
        // Chunk order is free, so the format can be applied to the data only after both have been
        // found.
        wav.data(frames(4)).fmt(1, 1, 48000);
        list.push_back(accepted("data before fmt", wav.bytes(), 4));
    }
    {
        WavBytes wav;
        wav.fmt(1, 1, 48000).data(frames(4)).data(frames(9));
        list.push_back(accepted("a later data chunk wins", wav.bytes(), 9));
    }
    {
        // 1000 bytes declared, 10 frames and one odd byte present.
        WavBytes wav;
        // 21 bytes are present, which hold 10 whole frames of 2 bytes; the odd byte is dropped and
        // truncated is set. Passing a declared size also keeps the builder from adding a pad byte.
        wav.fmt(1, 1, 48000).chunk("data", frames(10) + "z", 1000);
        list.push_back(accepted("truncated data chunk", wav.bytes(), 10, 1));
    }
    // Two frames are the minimum, so a single frame is refused with the same code as none.
    list.push_back(refused("one frame", mono(1).bytes(), kWavNoSampleFrames));
    list.push_back(refused("no frames", mono(0).bytes(), kWavNoSampleFrames));
    list.push_back(accepted("two frames", mono(2).bytes(), 2));
    // smpl loop points (inclusive end in the file, exclusive in the result).
    {
        WavBytes wav = mono(100);
        // The inclusive end 99 becomes the exclusive end 100, equal to the frame count and so the
        // largest end accepted.
        wav.smpl(1, 10, 99);
        list.push_back({"smpl end at frames - 1", wav.bytes(), {kWavOk, 100, 10, 100, 1, 0}});
    }
    {
        WavBytes wav = mono(100);
        wav.smpl(1, 10, 100);
        list.push_back(refused("smpl end at frames", wav.bytes(), kWavLoopOutsideData));
    }
    {
        WavBytes wav = mono(100);
        // Both points lie inside the data, but a loop of one frame is refused as well.
        wav.smpl(1, 40, 40);
        list.push_back(refused("smpl start equal to end", wav.bytes(), kWavLoopOutsideData));
    }
    {
        WavBytes wav;
        // The end 49 can be checked only once the later data chunk has given its 50 frames. A
        // count above one is accepted.
        wav.fmt(1, 1, 48000).smpl(2, 0, 49).data(frames(50));
        list.push_back({"smpl before the data, two loops", wav.bytes(), {kWavOk, 50, 0, 50, 1, 0}});
    }
    {
        WavBytes wav = mono(100);
        // With a count of 0 the builder writes no loop record, so 10 and 20 never reach the file.
        wav.smpl(0, 10, 20);
        list.push_back(accepted("smpl without loops", wav.bytes(), 100));
    }
    {
        WavBytes wav = mono(100);
        // One loop needs 36 header bytes and a 24-byte record, 60 in all. At 58 the loop is
        // ignored rather than refused, and the whole sound is the loop again.
        wav.chunk("smpl", smplPayload(1, 10, 20).substr(0, 58));
        list.push_back(accepted("smpl too short for its loop", wav.bytes(), 100));
    }
    // Not a WAV file at all.
    list.push_back(refused("empty", "", kWavTooSmall));
    list.push_back(refused("11 bytes", "RIFF\4\0\0\0WAV", kWavTooSmall));
    // The length is passed because the size field contains NUL bytes, where a string built from a
    // bare literal would end.
    list.push_back(refused("RIFX", std::string("RIFX\4\0\0\0WAVE", 12), kWavNotRiffWave));
    list.push_back(refused("AVI", std::string("RIFF\4\0\0\0AVI ", 12), kWavNotRiffWave));
    // Both chunks are missing here, and the fmt chunk is the one reported.
    list.push_back(refused("12-byte header only", std::string("RIFF\4\0\0\0WAVE", 12), kWavNoFmtChunk));
    return list;
}

TEST(ParseWav, TableOfSmallFiles) {
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.what);
        WavInfo info;
        // A fill pattern instead of zeros, so that even a zero written before a refusal shows up
        // in the comparison below.
        std::memset(&info, 0xAB, sizeof info);
        const WavInfo untouched = info;
        const uint32_t code = parse(c.bytes, &info);
        EXPECT_EQ(code, c.expected.code) << wavErrorText(code);
        if (c.expected.code != kWavOk) {
            EXPECT_EQ(std::memcmp(&info, &untouched, sizeof info), 0) << "written on a refusal";
            continue;
        }
        EXPECT_EQ(info.sample.frames, c.expected.frames);
        EXPECT_EQ(info.sample.loopStart, c.expected.loopStart);
        EXPECT_EQ(info.sample.loopEnd, c.expected.loopEnd);
        EXPECT_EQ(info.hasSmplLoop, c.expected.hasSmplLoop);
        EXPECT_EQ(info.truncated, c.expected.truncated);
        // The data pointer lies inside the bytes and leaves room for every frame.
        const uint8_t* begin = reinterpret_cast<const uint8_t*>(c.bytes.data());
        const uint8_t* data = reinterpret_cast<const uint8_t*>(info.sample.data);
        // The earliest possible sample offset is 20: the 12-byte file header and the 8-byte data
        // header, as in the case with data before fmt.
        ASSERT_GE(data, begin + 20);
        EXPECT_LE(data + info.sample.frames * info.sample.channels * 2, begin + c.bytes.size());
    }
}

TEST(ParseWav, DescribesTheSamplesOfAMonoFile) {
    const std::string bytes = monoWav(10, 44100);
    WavInfo info{};
    ASSERT_EQ(parse(bytes, &info), kWavOk);
    EXPECT_EQ(info.sample.channels, 1u);
    EXPECT_EQ(info.sample.rate, 44100u);
    // The data follows the 12-byte header, the fmt chunk (8 + 16) and the data header (8).
    EXPECT_EQ(reinterpret_cast<const char*>(info.sample.data), bytes.data() + 44);
    // Frame 3 of the ramp is 111, which confirms that the samples are read in place as 16-bit
    // values from the right start.
    EXPECT_EQ(info.sample.data[3], 3 * 37);
}

TEST(ParseWav, RefusesDataAtAnOddAddress) {
    // Chunk positions in a file are always even, but the bytes may sit at an
    // odd address in memory, where 16-bit samples cannot be read in place.
    const std::string file = monoWav(10);
    std::string buffer = "?" + file;
    WavInfo info{};
    // Skipping the "?" moves the samples from offset 44 to 45 of the buffer, while the size passed
    // stays that of the file alone.
    EXPECT_EQ(ParseWav(reinterpret_cast<const uint8_t*>(buffer.data()) + 1, static_cast<uint32_t>(file.size()), &info),
              kWavDataMisaligned);
}

TEST(ParseWav, ReadsOnlyTheBytesItIsGiven) {
    // Every prefix of a valid file is parsed without reading past its end (the
    // sanitizer build catches reads beyond the copy).
    WavBytes wav = mono(20);
    // The smpl chunk comes last, so the prefixes also cut through its header and loop record, not
    // just the fmt and data chunks.
    wav.smpl(1, 2, 19);
    const std::string file = wav.bytes();
    for (size_t size = 0; size <= file.size(); ++size) {
        // A copy of exactly this size puts the end of the allocation at the end of the prefix;
        // reading on in the full string would go unnoticed. At size 0 the pointer may be null.
        const std::vector<uint8_t> prefix(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(size));
        WavInfo info{};
        const uint32_t code = ParseWav(prefix.data(), static_cast<uint32_t>(size), &info);
        // The code depends on where the cut falls, so only its range is checked.
        EXPECT_LT(code, static_cast<uint32_t>(kWavErrorCount));
    }
}

TEST(WavErrorTexts, NameEveryCode) {
    // Plain numbers instead of the enum names, so renumbering the codes without their texts fails
    // here.
    EXPECT_STREQ(wavErrorText(0), "ok");
    EXPECT_STREQ(wavErrorText(7), "sample rate outside 8000..96000");
    EXPECT_STREQ(wavErrorText(11), "smpl loop outside the data");
    // A number past the last named code gives "?" instead of a text.
    EXPECT_STREQ(wavErrorText(12), "?");
}

}  // namespace
