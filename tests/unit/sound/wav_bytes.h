// Small WAV files built byte by byte in the tests, well-formed or not:
//
//     WavBytes wav;  wav.fmt(1, 1, 48000).data(frames(10));      // mono, 10 frames
//     WavBytes bad;  bad.chunk("fmt ", std::string(15, '\0'));   // a 15-byte fmt chunk
#pragma once

#include <cstdint>
#include <string>

namespace wav_bytes {

inline void put16(std::string& s, uint32_t v) {
    s.push_back(static_cast<char>(v & 0xFF));
    s.push_back(static_cast<char>((v >> 8) & 0xFF));
}
inline void put32(std::string& s, uint32_t v) {
    put16(s, v & 0xFFFF);
    put16(s, v >> 16);
}

// `count` mono frames (2 bytes each) of a ramp, so frames can be told apart.
inline std::string frames(uint32_t count, uint32_t channels = 1) {
    std::string s;
    for (uint32_t i = 0; i < count * channels; ++i) put16(s, (i * 37) & 0xFFFF);
    return s;
}

// The payload of a 16-byte PCM fmt chunk.
inline std::string fmtPayload(uint32_t tag, uint32_t channels, uint32_t rate, uint32_t bits = 16,
                              uint32_t blockAlign = 0) {
    if (blockAlign == 0) blockAlign = channels * bits / 8;
    std::string s;
    put16(s, tag);
    put16(s, channels);
    put32(s, rate);
    put32(s, rate * blockAlign);
    put16(s, blockAlign);
    put16(s, bits);
    return s;
}

// A 40-byte WAVE_FORMAT_EXTENSIBLE payload with `subFormat` as the sub-format's tag.
inline std::string extensiblePayload(uint32_t channels, uint32_t rate, uint32_t subFormat) {
    std::string s = fmtPayload(0xFFFE, channels, rate);
    put16(s, 22);         // extension size
    put16(s, 16);         // valid bits
    put32(s, 0);          // channel mask
    put16(s, subFormat);  // first two bytes of the sub-format GUID
    s.append(14, '\x01');
    return s;
}

// The payload of an smpl chunk with `loops` loops, the first from start to end (inclusive).
inline std::string smplPayload(uint32_t loops, uint32_t start, uint32_t end) {
    std::string s(28, '\0');
    put32(s, loops);
    put32(s, 0);  // sampler data
    for (uint32_t i = 0; i < loops; ++i) {
        put32(s, i);  // cue id
        put32(s, 0);  // type: forward
        put32(s, start);
        put32(s, end);
        put32(s, 0);  // fraction
        put32(s, 0);  // play count: forever
    }
    return s;
}

struct WavBytes {
    std::string body;       // everything after "WAVE"
    int64_t riffSize = -1;  // -1: the true size; else this value in the header
    std::string trailing;   // bytes after the RIFF body (beyond a RIFF size)

    // A chunk; `declaredSize` -1 writes the payload's size. A pad byte follows an odd payload.
    WavBytes& chunk(const char* id, const std::string& payload, int64_t declaredSize = -1) {
        body.append(id, 4);
        put32(body, declaredSize < 0 ? static_cast<uint32_t>(payload.size()) : static_cast<uint32_t>(declaredSize));
        body += payload;
        if (payload.size() % 2 && declaredSize < 0) body.push_back('\0');
        return *this;
    }
    WavBytes& fmt(uint32_t tag, uint32_t channels, uint32_t rate) {
        return chunk("fmt ", fmtPayload(tag, channels, rate));
    }
    WavBytes& data(const std::string& samples) { return chunk("data", samples); }
    WavBytes& smpl(uint32_t loops, uint32_t start, uint32_t end) {
        return chunk("smpl", smplPayload(loops, start, end));
    }

    std::string bytes() const {
        std::string s = "RIFF";
        put32(s, riffSize < 0 ? static_cast<uint32_t>(4 + body.size()) : static_cast<uint32_t>(riffSize));
        s += "WAVE";
        s += body;
        s += trailing;
        return s;
    }
};

// A mono 16-bit file of `count` frames at `rate`.
inline std::string monoWav(uint32_t count, uint32_t rate = 48000) {
    WavBytes wav;
    wav.fmt(1, 1, rate).data(frames(count));
    return wav.bytes();
}

}  // namespace wav_bytes
