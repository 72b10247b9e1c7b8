/*
 * Runs the mixer's per-sample loops: reading and interpolating frames, low-pass, gain ramps, peak
 * search, limiting and the turn to 16-bit output. The loops exist twice under the same names,
 * frame by frame in mix_reference and at global scope for the mixer to call. With SSE2 the global
 * ones take four frames at a time and leave the last zero to three to scalar code; without it they
 * forward to mix_reference. Nothing is kept between calls except the filter state, which the
 * caller owns and passes by reference. Loads and stores are unaligned, so the buffers need no
 * special alignment.
 */
#include "sound/mix_kernels.h"

#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// Filter states below this are set to 0 at the end of a block.
constexpr float kTinyFilterState = 1e-15f;

// A low-pass fed with silence decays towards 0 without reaching it and would end in denormal
// floats, which many processors handle far more slowly. NaN compares false and is returned as it
// is.
float flushTiny(float value) { return std::fabs(value) < kTinyFilterState ? 0.0f : value; }

}  // namespace

namespace mix_reference {

// The high 32 bits of position are the frame number and the low 32 its fraction:
// 0x0000000280000000 is frame 2.5, halfway between data[2] and data[3]. Because data[frame + 1] is
// read too, the last frame of the run must still have a neighbour. The filter is not flushed here;
// renderMonoFrames does that once per block.
void mixMonoRun(const int16_t* data, uint64_t position, uint64_t step, uint32_t first, uint32_t count, float c,
                float& filter, const GainRamp& ramp, float* busLeft, float* busRight) {
    for (uint32_t k = 0; k < count; ++k) {
        const uint32_t frame = static_cast<uint32_t>(position >> 32);
        const float a = data[frame];
        // The index is first + k, counted from the start of the block and not of the run, so a
        // block cut into several runs still gets one unbroken gain ramp.
        mixMonoFrame(a + (data[frame + 1] - a) * positionFraction(position), first + k, c, filter, ramp, busLeft,
                     busRight);
        position += step;
    }
}

void lowPassBlock(float* x, uint32_t count, float c, float& state) {
    float y = state;
    if (c >= 1.0f) {
        // With the filter open, the state still follows the signal, so a later block with c below
        // 1 goes on from the last frame put out instead of from an old value. An empty block
        // leaves the state where it was.
        if (count > 0) y = x[count - 1];
    } else {
        for (uint32_t i = 0; i < count; ++i) {
            // With c = 0.25, y = 0 and a steady input of 1 the outputs are 0.25, 0.4375, 0.578 and
            // so on: each frame closes a quarter of the gap that is left.
            y += (x[i] - y) * c;
            x[i] = y;
        }
    }
    state = flushTiny(y);
}

void addRampedFrames(const float* left, const float* right, uint32_t count, float startLeft, float deltaLeft,
                     float startRight, float deltaRight, float* busLeft, float* busRight) {
    for (uint32_t i = 0; i < count; ++i) {
        // Counting from 1 makes the last frame land on the block's new gain: with 128 frames and
        // delta = (new - old) / 128, frame 127 gets old + 128 * delta. The next block starts from
        // there without a jump.
        const float step = static_cast<float>(i + 1);
        busLeft[i] += left[i] * (startLeft + deltaLeft * step);
        busRight[i] += right[i] * (startRight + deltaRight * step);
    }
}

float busPeak(const float* left, const float* right, uint32_t count) {
    float peak = 0.0f;
    for (uint32_t i = 0; i < count; ++i) {
        const float l = std::fabs(left[i]);
        const float r = std::fabs(right[i]);
        // A comparison with NaN is false, so a NaN sample leaves the peak found so far in place.
        peak = l > peak ? l : peak;
        peak = r > peak ? r : peak;
    }
    return peak;
}

float limitAndClip(float* left, float* right, uint32_t count, float previousGain, float delta) {
    float peak = 0.0f;
    for (uint32_t i = 0; i < count; ++i) {
        const float gain = previousGain + delta * static_cast<float>(i + 1);
        // The peak is taken after the clip, so it reports what goes out: a sample of 1.0 after the
        // gain is 0.1 over the knee and becomes 0.9 + 0.1 / 2 = 0.95.
        left[i] = softClipSample(left[i] * gain);
        right[i] = softClipSample(right[i] * gain);
        const float l = std::fabs(left[i]);
        const float r = std::fabs(right[i]);
        peak = l > peak ? l : peak;
        peak = r > peak ? r : peak;
    }
    return peak;
}

void busToPcm(const float* left, const float* right, uint32_t count, int16_t* out) {
    for (uint32_t i = 0; i < count; ++i) {
        out[2 * i] = pcmOfSample(left[i]);
        out[2 * i + 1] = pcmOfSample(right[i]);
    }
}

}  // namespace mix_reference

#if defined(__SSE2__)

namespace {

// Only the top bit of each lane is set: and-not with it gives the magnitude, and-with it picks out
// the sign that softClipLanes puts back.
const __m128 kSignBits = _mm_castsi128_ps(_mm_set1_epi32(static_cast<int32_t>(0x80000000u)));

// |x| of four lanes.
__m128 magnitudes(__m128 x) { return _mm_andnot_ps(kSignBits, x); }

// The largest of four lanes.
float largestLane(__m128 x) {
    // The first shuffle swaps the two halves, the second swaps neighbours. Lanes 1, 5, 2, 3 become
    // 2, 5, 2, 5 and then 5, 5, 5, 5, so the lowest lane holds the maximum.
    x = _mm_max_ps(x, _mm_shuffle_ps(x, x, _MM_SHUFFLE(1, 0, 3, 2)));
    x = _mm_max_ps(x, _mm_shuffle_ps(x, x, _MM_SHUFFLE(2, 3, 0, 1)));
    return _mm_cvtss_f32(x);
}

// softClipSample of four lanes; NaN stays NaN.
__m128 softClipLanes(__m128 sample) {
    const __m128 knee = _mm_set1_ps(0.9f);
    const __m128 magnitude = magnitudes(sample);
    const __m128 over = _mm_sub_ps(magnitude, knee);
    // The bend is worked out for all four lanes, also where it does not apply. A lane near 0.8
    // divides by about zero here and may give infinity or NaN; the mask below discards that
    // result.
    const __m128 bent = _mm_add_ps(knee, _mm_div_ps(over, _mm_add_ps(_mm_div_ps(over, _mm_set1_ps(0.1f)), _mm_set1_ps(1.0f))));
    const __m128 signedBent = _mm_or_ps(bent, _mm_and_ps(sample, kSignBits));
    const __m128 beyond = _mm_cmpgt_ps(magnitude, knee);
    // Lanes beyond the knee take the bent value, the others the untouched sample. NaN fails the
    // greater-than test and so lands on the untouched side.
    return _mm_or_ps(_mm_and_ps(beyond, signedBent), _mm_andnot_ps(beyond, sample));
}

}  // namespace

float busPeak(const float* left, const float* right, uint32_t count) {
    // A NaN lane is passed over: _mm_max_ps gives its second operand then.
    __m128 peak = _mm_setzero_ps();
    uint32_t i = 0;
    for (; i + 4 <= count; i += 4) {
        peak = _mm_max_ps(magnitudes(_mm_loadu_ps(left + i)), peak);
        peak = _mm_max_ps(magnitudes(_mm_loadu_ps(right + i)), peak);
    }
    const float quads = largestLane(peak);
    // The scalar version finishes what the quads left: with count = 10 the loop stops at i = 8 and
    // two frames remain. With none left it returns 0, which cannot beat the quads' peak.
    const float rest = mix_reference::busPeak(left + i, right + i, count - i);
    return rest > quads ? rest : quads;
}

float limitAndClip(float* left, float* right, uint32_t count, float previousGain, float delta) {
    const __m128 from = _mm_set1_ps(previousGain);
    const __m128 by = _mm_set1_ps(delta);
    const __m128 four = _mm_set1_ps(4.0f);
    // Each lane holds its frame's i + 1. Adding 4 per pass stays exact in floats at block sizes,
    // so the steps do not drift as an accumulated gain would.
    __m128 steps = _mm_setr_ps(1.0f, 2.0f, 3.0f, 4.0f);
    __m128 peak = _mm_setzero_ps();
    uint32_t i = 0;
    for (; i + 4 <= count; i += 4) {
        const __m128 gain = _mm_add_ps(from, _mm_mul_ps(by, steps));
        steps = _mm_add_ps(steps, four);
        const __m128 l = softClipLanes(_mm_mul_ps(_mm_loadu_ps(left + i), gain));
        const __m128 r = softClipLanes(_mm_mul_ps(_mm_loadu_ps(right + i), gain));
        _mm_storeu_ps(left + i, l);
        _mm_storeu_ps(right + i, r);
        peak = _mm_max_ps(magnitudes(l), peak);
        peak = _mm_max_ps(magnitudes(r), peak);
    }
    const float quads = largestLane(peak);
    // The scalar version counts its ramp from 1 again, so its start gain is moved on by the i
    // frames already done: at i = 8 its first frame takes previousGain + 8 * delta + delta, the
    // gain of step 9.
    const float rest = mix_reference::limitAndClip(left + i, right + i, count - i,
                                                   previousGain + delta * static_cast<float>(i), delta);
    return rest > quads ? rest : quads;
}

void busToPcm(const float* left, const float* right, uint32_t count, int16_t* out) {
    const __m128 scale = _mm_set1_ps(32767.0f);
    const __m128 lowest = _mm_set1_ps(-32768.0f);
    const __m128 highest = _mm_set1_ps(32767.0f);
    uint32_t i = 0;
    for (; i + 4 <= count; i += 4) {
        __m128 l = _mm_mul_ps(_mm_loadu_ps(left + i), scale);
        __m128 r = _mm_mul_ps(_mm_loadu_ps(right + i), scale);
        // NaN lanes become 0, then the clamp and the truncation toward zero.
        l = _mm_and_ps(l, _mm_cmpord_ps(l, l));
        r = _mm_and_ps(r, _mm_cmpord_ps(r, r));
        // The clamp has to come before the conversion: a float outside the 32-bit range converts
        // to the most negative integer, which would turn a loud positive peak into a full negative
        // one.
        const __m128i li = _mm_cvttps_epi32(_mm_min_ps(_mm_max_ps(l, lowest), highest));
        const __m128i ri = _mm_cvttps_epi32(_mm_min_ps(_mm_max_ps(r, lowest), highest));
        // The unpacks give l0 r0 l1 r1 and l2 r2 l3 r3, and the pack narrows both to eight 16-bit
        // samples in output order. The values are already in 16-bit range, so its saturation
        // changes nothing.
        const __m128i interleaved = _mm_packs_epi32(_mm_unpacklo_epi32(li, ri), _mm_unpackhi_epi32(li, ri));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 2 * i), interleaved);
    }
    mix_reference::busToPcm(left + i, right + i, count - i, out + 2 * i);
}

namespace {

// The constants of one run, kept in memory so that the loop's registers hold
// what changes.
struct MonoRunConstants {
    __m128i fourSteps;      // four frames' fraction steps
    __m128 coefficient;     // c
    __m128 decay1;          // a = 1 - c
    __m128 decay2;          // a^2
    __m128 powers;          // a, a^2, a^3, a^4
    __m128 rampLeft;        // four frames' gain change on each side
    __m128 rampRight;
};

const __m128i kTakeFirst = _mm_set1_epi32(0x00000001);  // a (the low 16 bits) x 1 + b x 0
// The multiply-add sums in 32 bits, so b - a cannot overflow: 32767 - (-32768) gives 65535, which
// a 16-bit subtraction would wrap to -1.
const __m128i kTakeDelta = _mm_set1_epi32(0x0001FFFF);  // a x -1 + b x 1
const __m128 kFractionScale = _mm_set1_ps(1.0f / 16777216.0f);

// Four frames at a time. The fractions step together in 32-bit lanes (their
// carries into the frame number are the scalar positions' business); each
// frame and the next come in one 32-bit load, and one multiply-add of 16-bit
// pairs gives a and b - a. The low-pass over four frames is y[k] = a^(k+1) y
// + sum of a^(k-j) c x[j]: a prefix scan of c x in two shifted multiply-adds,
// then the previous output carried in with the powers of a. The gains move
// on by four frames' change each time.
template <bool kFiltered>
void mixMonoQuads(const int16_t* data, uint64_t& position, uint64_t step, uint32_t quads,
                  const MonoRunConstants& constants, __m128i& fractions, __m128& previous, __m128& gainLeft,
                  __m128& gainRight, float*& left, float*& right) {
    for (; quads > 0; --quads, left += 4, right += 4) {
        const uint64_t p1 = position + step;
        const uint64_t p2 = p1 + step;
        const uint64_t p3 = p2 + step;
        int32_t w0, w1, w2, w3;
        // Copies a frame and its successor as one 32-bit value; memcpy allows any frame number,
        // odd ones included. The run must guarantee that the successor exists, as these four bytes
        // are read even when the fraction is 0.
        std::memcpy(&w0, data + static_cast<uint32_t>(position >> 32), sizeof w0);
        std::memcpy(&w1, data + static_cast<uint32_t>(p1 >> 32), sizeof w1);
        std::memcpy(&w2, data + static_cast<uint32_t>(p2 >> 32), sizeof w2);
        std::memcpy(&w3, data + static_cast<uint32_t>(p3 >> 32), sizeof w3);
        // Written through the reference: the next quad starts here, and after the last quad the
        // caller hands this position to the scalar tail.
        position = p3 + step;
        const __m128i pairs = _mm_setr_epi32(w0, w1, w2, w3);
        const __m128 a = _mm_cvtepi32_ps(_mm_madd_epi16(pairs, kTakeFirst));
        const __m128 delta = _mm_cvtepi32_ps(_mm_madd_epi16(pairs, kTakeDelta));
        // The shift by 8 leaves 24 bits with the sign bit clear, so the signed conversion is right
        // and exact; the result equals positionFraction of the same position.
        const __m128 fraction = _mm_mul_ps(_mm_cvtepi32_ps(_mm_srli_epi32(fractions, 8)), kFractionScale);
        fractions = _mm_add_epi32(fractions, constants.fourSteps);
        __m128 y = _mm_add_ps(a, _mm_mul_ps(delta, fraction));
        if (kFiltered) {
            y = _mm_mul_ps(y, constants.coefficient);
            // Shifting by 4 bytes moves every lane one frame later and brings in 0. With c = 0.5,
            // x = 1, 0, 0, 0 and no earlier output, y goes from 0.5, 0, 0, 0 to 0.5, 0.25, 0, 0
            // here and to 0.5, 0.25, 0.125, 0.0625 after the two-lane shift, as the frame-by-frame
            // filter gives.
            y = _mm_add_ps(y, _mm_mul_ps(constants.decay1, _mm_castsi128_ps(_mm_slli_si128(_mm_castps_si128(y), 4))));
            y = _mm_add_ps(y, _mm_mul_ps(constants.decay2, _mm_castsi128_ps(_mm_slli_si128(_mm_castps_si128(y), 8))));
            y = _mm_add_ps(y, _mm_mul_ps(constants.powers, previous));
        }
        // Spreads the newest output over all lanes for the next quad. This is done without the
        // filter as well, so the state ends as the last input, matching mixMonoFrame for c >= 1.
        previous = _mm_shuffle_ps(y, y, _MM_SHUFFLE(3, 3, 3, 3));
        _mm_storeu_ps(left, _mm_add_ps(_mm_loadu_ps(left), _mm_mul_ps(y, gainLeft)));
        _mm_storeu_ps(right, _mm_add_ps(_mm_loadu_ps(right), _mm_mul_ps(y, gainRight)));
        gainLeft = _mm_add_ps(gainLeft, constants.rampLeft);
        gainRight = _mm_add_ps(gainRight, constants.rampRight);
    }
}

}  // namespace

void mixMonoRun(const int16_t* data, uint64_t position, uint64_t step, uint32_t first, uint32_t count, float c,
                float& filter, const GainRamp& ramp, float* busLeft, float* busRight) {
    const uint32_t quads = count / 4;
    if (quads > 0) {
        // The fraction lanes are allowed to wrap at 2^32: from 0.75 with a step of 0.5 they read
        // 0.75, 0.25, 0.75, 0.25. The whole frames lost that way are counted by the 64-bit
        // positions in mixMonoQuads.
        const uint32_t fraction0 = static_cast<uint32_t>(position);
        const uint32_t fractionStep = static_cast<uint32_t>(step);
        __m128i fractions =
            _mm_setr_epi32(static_cast<int32_t>(fraction0), static_cast<int32_t>(fraction0 + fractionStep),
                           static_cast<int32_t>(fraction0 + 2 * fractionStep),
                           static_cast<int32_t>(fraction0 + 3 * fractionStep));
        const float decay = 1.0f - c;
        MonoRunConstants constants;
        constants.fourSteps = _mm_set1_epi32(static_cast<int32_t>(4 * fractionStep));
        constants.coefficient = _mm_set1_ps(c);
        constants.decay1 = _mm_set1_ps(decay);
        constants.decay2 = _mm_set1_ps(decay * decay);
        constants.powers = _mm_setr_ps(decay, decay * decay, decay * decay * decay, (decay * decay) * (decay * decay));
        constants.rampLeft = _mm_set1_ps(4.0f * ramp.deltaLeft);
        constants.rampRight = _mm_set1_ps(4.0f * ramp.deltaRight);
        const float firstStep = static_cast<float>(first + 1);
        const __m128 steps = _mm_setr_ps(firstStep, firstStep + 1.0f, firstStep + 2.0f, firstStep + 3.0f);
        __m128 gainLeft = _mm_add_ps(_mm_set1_ps(ramp.startLeft), _mm_mul_ps(_mm_set1_ps(ramp.deltaLeft), steps));
        __m128 gainRight = _mm_add_ps(_mm_set1_ps(ramp.startRight), _mm_mul_ps(_mm_set1_ps(ramp.deltaRight), steps));
        __m128 previous = _mm_set1_ps(filter);
        float* left = busLeft + first;
        float* right = busRight + first;
        // The choice is made once per run, so the unfiltered loop carries no filter arithmetic. It
        // also keeps the c >= 1 case free of a negative decay.
        if (c < 1.0f) {
            mixMonoQuads<true>(data, position, step, quads, constants, fractions, previous, gainLeft,
                               gainRight, left, right);
        } else {
            mixMonoQuads<false>(data, position, step, quads, constants, fractions, previous, gainLeft,
                                gainRight, left, right);
        }
        filter = _mm_cvtss_f32(previous);
    }
    const uint32_t done = quads * 4;
    // Takes the zero to three frames left, from the position and filter the quads moved on; for a
    // run shorter than four frames it does all the work. Its index starts at first + done, which
    // keeps the ramp continuous.
    mix_reference::mixMonoRun(data, position, step, first + done, count - done, c, filter, ramp, busLeft, busRight);
}

void lowPassBlock(float* x, uint32_t count, float c, float& state) {
    if (c >= 1.0f) {
        mix_reference::lowPassBlock(x, count, c, state);
        return;
    }
    // Four frames at once: y[k] = a^(k+1) y + sum of a^(k-j) c x[j], as a
    // prefix scan of c x in two shifted multiply-adds, then the previous
    // output carried in with the powers of a.
    const float a = 1.0f - c;
    const __m128 coefficient = _mm_set1_ps(c);
    const __m128 decay = _mm_set1_ps(a);
    const __m128 decay2 = _mm_set1_ps(a * a);
    const __m128 powers = _mm_setr_ps(a, a * a, a * a * a, (a * a) * (a * a));
    __m128 previous = _mm_set1_ps(state);
    uint32_t i = 0;
    for (; i + 4 <= count; i += 4) {
        __m128 v = _mm_mul_ps(_mm_loadu_ps(x + i), coefficient);
        v = _mm_add_ps(v, _mm_mul_ps(decay, _mm_castsi128_ps(_mm_slli_si128(_mm_castps_si128(v), 4))));
        v = _mm_add_ps(v, _mm_mul_ps(decay2, _mm_castsi128_ps(_mm_slli_si128(_mm_castps_si128(v), 8))));
        v = _mm_add_ps(v, _mm_mul_ps(powers, previous));
        _mm_storeu_ps(x + i, v);
        previous = _mm_shuffle_ps(v, v, _MM_SHUFFLE(3, 3, 3, 3));
    }
    float y = _mm_cvtss_f32(previous);
    // The tail filters frame by frame from the last lane's output, so the state is right for any
    // count, not just multiples of four.
    for (; i < count; ++i) {
        y += (x[i] - y) * c;
        x[i] = y;
    }
    state = flushTiny(y);
}

void addRampedFrames(const float* left, const float* right, uint32_t count, float startLeft, float deltaLeft,
                     float startRight, float deltaRight, float* busLeft, float* busRight) {
    const __m128 fromLeft = _mm_set1_ps(startLeft);
    const __m128 byLeft = _mm_set1_ps(deltaLeft);
    const __m128 fromRight = _mm_set1_ps(startRight);
    const __m128 byRight = _mm_set1_ps(deltaRight);
    const __m128 four = _mm_set1_ps(4.0f);
    __m128 steps = _mm_setr_ps(1.0f, 2.0f, 3.0f, 4.0f);
    uint32_t i = 0;
    for (; i + 4 <= count; i += 4) {
        const __m128 gainLeft = _mm_add_ps(fromLeft, _mm_mul_ps(byLeft, steps));
        const __m128 gainRight = _mm_add_ps(fromRight, _mm_mul_ps(byRight, steps));
        _mm_storeu_ps(busLeft + i, _mm_add_ps(_mm_loadu_ps(busLeft + i), _mm_mul_ps(_mm_loadu_ps(left + i), gainLeft)));
        _mm_storeu_ps(busRight + i,
                      _mm_add_ps(_mm_loadu_ps(busRight + i), _mm_mul_ps(_mm_loadu_ps(right + i), gainRight)));
        steps = _mm_add_ps(steps, four);
    }
    for (; i < count; ++i) {
        const float step = static_cast<float>(i + 1);
        busLeft[i] += left[i] * (startLeft + deltaLeft * step);
        busRight[i] += right[i] * (startRight + deltaRight * step);
    }
}

#else

// Without SSE2 the mixer's calls go straight to the frame-by-frame loops, so callers need no
// switch of their own.
void mixMonoRun(const int16_t* data, uint64_t position, uint64_t step, uint32_t first, uint32_t count, float c,
                float& filter, const GainRamp& ramp, float* busLeft, float* busRight) {
    mix_reference::mixMonoRun(data, position, step, first, count, c, filter, ramp, busLeft, busRight);
}

void lowPassBlock(float* x, uint32_t count, float c, float& state) { mix_reference::lowPassBlock(x, count, c, state); }

float busPeak(const float* left, const float* right, uint32_t count) {
    return mix_reference::busPeak(left, right, count);
}

float limitAndClip(float* left, float* right, uint32_t count, float previousGain, float delta) {
    return mix_reference::limitAndClip(left, right, count, previousGain, delta);
}

void busToPcm(const float* left, const float* right, uint32_t count, int16_t* out) {
    mix_reference::busToPcm(left, right, count, out);
}

void addRampedFrames(const float* left, const float* right, uint32_t count, float startLeft, float deltaLeft,
                     float startRight, float deltaRight, float* busLeft, float* busRight) {
    mix_reference::addRampedFrames(left, right, count, startLeft, deltaLeft, startRight, deltaRight, busLeft, busRight);
}

#endif
