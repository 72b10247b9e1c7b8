/*
 * Synthesizes the bank's sounds and packs them as WAV bytes. synthesize hashes the row's name into
 * a noise seed, render picks the recipe, finish levels, limits and converts the signal to 16-bit
 * samples, and encodeWav serializes them. Recipes work in layers: noise and tones are filtered,
 * shaped by envelopes in seconds and mixed with addScaled. Loops use circular filtering and
 * whole-cycle frequencies so that their end runs into their start, while one-shots get short
 * fades. One generator passes by reference through a recipe, so the order of its noise calls is
 * part of the sound.
 */
#include "sfx_synth.h"

#include <algorithm>
#include <cmath>

#include "sound/sound_def.h"

namespace sfx {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kRate = kRateHz;

using Signal = std::vector<float>;

uint32_t framesOf(double seconds) { return static_cast<uint32_t>(std::lround(seconds * kRate)); }

// --- deterministic noise -------------------------------------------------------

// splitmix64: every sound has its own seed, so changing one recipe never
// changes another sound's bytes.
struct Rng {
    uint64_t state;
    uint64_t next() {
        uint64_t z = (state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // Keeps the top 53 bits, as many as a double's mantissa holds, and scales them by 2^-53, so
    // the result is at least 0 and below 1.
    double uniform() { return static_cast<double>(next() >> 11) * (1.0 / 9007199254740992.0); }
    float bipolar() { return static_cast<float>(uniform() * 2.0 - 1.0); }
};

// Takes one draw per frame. Adding, removing or resizing a noise layer therefore changes the noise
// of the layers drawn after it in the same recipe.
Signal whiteNoise(Rng& rng, uint32_t frames) {
    Signal s(frames);
    for (float& x : s) x = rng.bipolar();
    return s;
}

// --- filters -----------------------------------------------------------------------

// The state-variable filter of the topology-preserving transform: stable and
// well behaved while its cut-off moves every frame, as in sweeps.
struct Svf {
    // ic1 and ic2 are the filter's memory from frame to frame; low, band and high are just the
    // outputs of the latest step.
    double ic1 = 0, ic2 = 0;
    double low = 0, band = 0, high = 0;
    void step(double x, double cutoffHz, double q) {
        // The limit of 0.45 times the sample rate keeps the tangent's argument below pi / 2, where
        // it would grow without bound. Recipes may thus ask for a cut-off near or above half the
        // rate.
        const double g = std::tan(kPi * std::min(cutoffHz, 0.45 * kRate) / kRate);
        const double k = 1.0 / q;
        // a1 solves the filter's feedback for the current frame in closed form, so no one-frame
        // delay creeps into the loop and detunes it.
        const double a1 = 1.0 / (1.0 + g * (g + k));
        const double v3 = x - ic2;
        const double v1 = a1 * ic1 + g * a1 * v3;
        const double v2 = ic2 + g * v1;
        ic1 = 2 * v1 - ic1;
        ic2 = 2 * v2 - ic2;
        low = v2;
        // The band output is not normalized: at the centre frequency its gain equals q, so raising
        // a recipe's q also makes that layer louder. The outputs satisfy x = low + k * band +
        // high.
        band = v1;
        high = x - k * v1 - v2;
    }
};

enum class Pass { Low, Band, High };

// Filters `s` in place with a fixed cut-off. A loop is filtered circularly:
// the second of two passes starts from the state the first ended in, so the
// result is the filter's periodic answer and has no seam.
void filter(Signal& s, Pass pass, double cutoffHz, double q, bool circular) {
    Svf f;
    Signal out(s.size());
    // A one-shot starts at round 1 and runs once; a loop starts at 0 and runs twice. The output
    // goes to a separate buffer because the second pass has to read the unfiltered input again,
    // and it overwrites what the first pass wrote.
    for (int round = circular ? 0 : 1; round < 2; ++round) {
        for (size_t i = 0; i < s.size(); ++i) {
            f.step(s[i], cutoffHz, q);
            out[i] = static_cast<float>(pass == Pass::Low ? f.low : pass == Pass::Band ? f.band : f.high);
        }
    }
    s.swap(out);
}

// A filter whose cut-off follows cutoffAt(t) [Hz] over t in seconds (one-shots).
template <typename CutoffAt>
void sweep(Signal& s, Pass pass, double q, CutoffAt cutoffAt) {
    // One pass from a zero state, so writing in place is fine. That start-up state would leave a
    // seam in a loop, which is why loops use filter with circular set.
    Svf f;
    for (size_t i = 0; i < s.size(); ++i) {
        f.step(s[i], cutoffAt(i / kRate), q);
        s[i] = static_cast<float>(pass == Pass::Low ? f.low : pass == Pass::Band ? f.band : f.high);
    }
}

// Mixes over the shorter of the two lengths; `into` never grows.
void addScaled(Signal& into, const Signal& s, double gain) {
    for (size_t i = 0; i < into.size() && i < s.size(); ++i) into[i] += static_cast<float>(gain * s[i]);
}

// --- tones --------------------------------------------------------------------------

// The nearest frequency with a whole number of cycles (at least one) in `frames`.
double loopFrequency(double hz, uint32_t frames) {
    // In a one-second loop 18.9 Hz becomes 19 cycles and so 19 Hz, and 0.4 Hz is raised to 1 Hz.
    // The shorter the loop, the coarser the steps: half a second allows only multiples of 2 Hz.
    const double cycles = std::max(1.0, std::round(hz * frames / kRate));
    return cycles * kRate / frames;
}

// Adds harmonics of a tone whose frequency follows hzAt(t); harmonic k has
// amplitude amplitudes[k - 1]; partials above 18 kHz are left out so nothing folds over.
template <typename HzAt>
void addTone(Signal& s, uint32_t from, const std::vector<double>& amplitudes, HzAt hzAt, double phase0 = 0.0) {
    // The phase is summed frame by frame, so a gliding frequency bends the wave without a jump.
    // Computing it as frequency times time would be wrong for a moving hzAt. Time passed to hzAt
    // counts from `from`, not from the start of the signal.
    double phase = phase0;
    for (size_t i = from; i < s.size(); ++i) {
        const double hz = hzAt((i - from) / kRate);
        double v = 0;
        for (size_t k = 0; k < amplitudes.size(); ++k) {
            // Tested per frame, because a gliding tone can carry a partial across the limit.
            if (hz * (k + 1) < 18000.0) v += amplitudes[k] * std::sin((k + 1) * phase);
        }
        s[i] += static_cast<float>(v);
        phase += 2 * kPi * hz / kRate;
        // Takes off 1024 whole turns to keep the phase small and precise. Harmonics are whole
        // multiples of it, so their sines do not change.
        if (phase > 2 * kPi * 1024) phase -= 2 * kPi * 1024;
    }
}

// A steady tone for a loop: its frequency is moved to a whole number of
// cycles in the loop, so the waveform and its slope meet at the seam.
void addLoopTone(Signal& s, double hz, const std::vector<double>& amplitudes, double phase0 = 0.0) {
    // Two tones in one loop are moved separately, so close frequencies can land on the same value
    // when the loop is short.
    const double f = loopFrequency(hz, static_cast<uint32_t>(s.size()));
    const uint32_t n = static_cast<uint32_t>(s.size());
    for (uint32_t i = 0; i < n; ++i) {
        // The phase from the frame index (not summed), so it returns exactly.
        const double phase = 2 * kPi * std::fmod(f * i, kRate) / kRate + phase0;
        double v = 0;
        for (size_t k = 0; k < amplitudes.size(); ++k) {
            if (f * (k + 1) < 18000.0) v += amplitudes[k] * std::sin((k + 1) * phase);
        }
        s[i] += static_cast<float>(v);
    }
}

// `brightness` is the exponent of the fall-off: 1.0 gives 1, 1/2, 1/3, and 1.5 gives 1, 0.35,
// 0.19. A larger value therefore makes a darker tone.
std::vector<double> sawAmplitudes(int count, double brightness = 1.0) {
    std::vector<double> a;
    for (int k = 1; k <= count; ++k) a.push_back(std::pow(1.0 / k, brightness));
    return a;
}

// `count` includes the silent even harmonics, so 13 yields seven sounding partials, 1 to 13.
std::vector<double> squareAmplitudes(int count) {
    std::vector<double> a;
    for (int k = 1; k <= count; ++k) a.push_back(k % 2 ? 1.0 / k : 0.0);
    return a;
}

// Multiplies a loop by 1 + depth * sin(2 pi f t), f moved to whole cycles.
void loopWobble(Signal& s, double hz, double depth, double phase0 = 0.0) {
    // The gain swings between 1 - depth and 1 + depth. It multiplies what is already in the
    // signal, so layers added after the call stay steady.
    const uint32_t n = static_cast<uint32_t>(s.size());
    const double f = loopFrequency(hz, n);
    for (uint32_t i = 0; i < n; ++i) {
        s[i] *= static_cast<float>(1.0 + depth * std::sin(2 * kPi * std::fmod(f * i, kRate) / kRate + phase0));
    }
}

// --- envelopes ------------------------------------------------------------------------

double smoothstep(double x) {
    // The clamp lets callers pass raw ramps such as (t - 0.06) / 0.12, which are negative before
    // the ramp and above 1 after it.
    x = std::clamp(x, 0.0, 1.0);
    return x * x * (3 - 2 * x);
}

// The envelope's time counts from the start of the signal, so a layer that begins later needs its
// offset inside the envelope, as hit takes it.
template <typename EnvelopeAt>
void shape(Signal& s, EnvelopeAt envelopeAt) {
    for (size_t i = 0; i < s.size(); ++i) s[i] *= static_cast<float>(envelopeAt(i / kRate));
}

// A decaying hit starting at `at` seconds: attack [s], then e^(-t / tau).
double hit(double t, double at, double attack, double tau) {
    // With at 0.01, attack 0.003 and tau 0.15 the value is 0 until 10 ms, 0.5 at 11.5 ms, 1 at 13
    // ms and about 0.37 at 163 ms. An attack of 0 is allowed: the branch that divides by it is
    // then not reached.
    const double u = t - at;
    if (u < 0) return 0;
    if (u < attack) return u / attack;
    return std::exp(-(u - attack) / tau);
}

// --- levelling -----------------------------------------------------------------------

// The loudness weighting: a two-pole high-pass at 100 Hz and +4 dB above ~2 kHz.
Signal weighted(const Signal& s, bool loop) {
    Signal w = s;
    filter(w, Pass::High, 100.0, 0.7071, loop);
    Signal presence = w;
    filter(presence, Pass::High, 2000.0, 0.7071, loop);
    // The presence band is added on top of the full signal, so its gain is 10^(4/20) - 1, about
    // 0.585. Well above 2 kHz the two sum to 1.585, which is the +4 dB.
    addScaled(w, presence, std::pow(10.0, 4.0 / 20.0) - 1.0);
    return w;
}

double loudness(const Signal& s, bool loop) {
    const Signal w = weighted(s, loop);
    double best = 0;
    // A loop is measured as the mean over its whole length, a one-shot by its loudest 100 ms, so a
    // long quiet tail does not make a hit count as soft. A shorter one-shot uses its full length.
    const size_t window = loop ? w.size() : std::min<size_t>(w.size(), framesOf(0.1));
    double sum = 0;
    for (size_t i = 0; i < w.size(); ++i) {
        sum += static_cast<double>(w[i]) * w[i];
        // Sliding sum of squares: once the window is full, each new frame pushes out the one
        // `window` frames back. With a window of 4, frame 4 enters as frame 0 leaves.
        if (i >= window) sum -= static_cast<double>(w[i - window]) * w[i - window];
        if (i + 1 >= window) best = std::max(best, sum);
    }
    // The small floor covers silence and tiny negative rounding left in the sum. finish divides by
    // this result, so it must not be zero.
    return std::sqrt(std::max(best, 1e-20) / window);
}

// A soft knee that keeps every sample below the ceiling: samples up to
// `knee` pass unchanged; above, they bend smoothly toward the ceiling. It acts
// sample by sample, so a loop stays exactly periodic.
float softLimit(float x) {
    constexpr float knee = 0.6f;
    const float a = std::fabs(x);
    if (a <= knee) return x;
    // The bend starts at the knee with slope 1, so the curve has no corner there. `room` has to
    // stay positive, which means kPeakCeiling * 0.995 must lie above the knee; the 0.995 leaves a
    // margin for rounding.
    const float room = kPeakCeiling * 0.995f - knee;
    const float bent = knee + room * std::tanh((a - knee) / room);
    return x < 0 ? -bent : bent;
}

Sound finish(Signal s, bool loop) {
    if (!loop) {
        // No click at either end: 0.5 ms in, 8 ms out.
        const size_t in = framesOf(0.0005), out = std::min<size_t>(s.size(), framesOf(0.008));
        // The first and the last sample are both multiplied by 0. Loops skip these fades, as they
        // would cut a gap into every repeat.
        for (size_t i = 0; i < in && i < s.size(); ++i) s[i] *= static_cast<float>(i) / in;
        for (size_t i = 0; i < out; ++i) s[s.size() - 1 - i] *= static_cast<float>(i) / out;
    }
    // Remove any offset so the level measure and the headroom see the sound itself.
    if (loop) {
        // Done for loops alone: on a one-shot, subtracting a constant would lift the faded ends
        // off zero and bring back the click. Taking a constant off a loop leaves it periodic.
        double mean = 0;
        for (float x : s) mean += x;
        mean /= s.size();
        for (float& x : s) x -= static_cast<float>(mean);
    }
    // Turns the decibel target into an amplitude and divides by the measured level. The level is
    // taken before softLimit, so a sound with strong peaks ends up somewhat under the target.
    const double gain = std::pow(10.0, kLoudnessTargetDb / 20.0) / loudness(s, loop);
    Sound sound;
    sound.loop = loop;
    sound.samples.reserve(s.size());
    for (float x : s) {
        const float y = softLimit(static_cast<float>(x * gain));
        // The limiter bounds y by the ceiling, so with a ceiling of at most 1 the rounded value
        // fits 16 bits.
        sound.samples.push_back(static_cast<int16_t>(std::lround(y * 32767.0f)));
    }
    return sound;
}

// --- recipes ---------------------------------------------------------------------------

// A jet's character: filtered noise with a tonal core.
struct Jet {
    double lowpassHz;  // the roar's top
    double bandHz;     // the nozzle's resonance
    double bandQ;
    // Mix values are gains relative to the roar, which is added at 1.0.
    double bandMix;
    double rumbleMix;  // noise below ~160 Hz
    double hissMix;    // noise above ~3 kHz
    double toneHz;     // the core's fundamental
    // Amplitude of the fundamental; the higher harmonics are fixed fractions of it.
    double toneMix;
    double whineHz;  // the turbine's whine
    double whineMix;
    double flutterHz;  // the flame's flutter (amplitude)
    double flutterDepth;
};

// The values follow the field order of Jet, so inserting a field in the middle shifts the meaning
// of those behind it. Within a pair, the Hi row raises the filter, tone, whine and flutter
// frequencies and has more hiss and less rumble.
const Jet kBoostLo{1800, 450, 0.8, 0.9, 0.7, 0.05, 95, 0.10, 2400, 0.012, 7, 0.06};
const Jet kBoostHi{6000, 1100, 0.7, 1.0, 0.5, 0.25, 140, 0.09, 3600, 0.015, 11, 0.07};
const Jet kLiftLo{1400, 650, 1.0, 1.0, 0.8, 0.04, 80, 0.09, 1800, 0.008, 5, 0.08};
const Jet kLiftHi{4000, 900, 0.9, 1.0, 0.6, 0.15, 120, 0.08, 2700, 0.010, 8, 0.08};
const Jet kLateralLo{5000, 2500, 1.5, 0.8, 0.0, 0.5, 260, 0.03, 5200, 0.004, 13, 0.10};
const Jet kLateralHi{9000, 3500, 1.3, 0.9, 0.0, 0.8, 330, 0.03, 6400, 0.005, 17, 0.10};

// The jet as a loop of `seconds`.
Signal jetLoop(const Jet& jet, double seconds, Rng& rng) {
    // Roar, band, rumble and hiss each draw their own noise. Reusing one buffer would correlate
    // the layers, and the filters' phase shifts would then cancel parts of the spectrum.
    const uint32_t n = framesOf(seconds);
    Signal roar = whiteNoise(rng, n);
    filter(roar, Pass::Low, jet.lowpassHz, 0.6, true);
    Signal band = whiteNoise(rng, n);
    filter(band, Pass::Band, jet.bandHz, jet.bandQ, true);
    Signal rumble = whiteNoise(rng, n);
    filter(rumble, Pass::Low, 160, 0.7, true);
    Signal hiss = whiteNoise(rng, n);
    filter(hiss, Pass::High, 3000, 0.7, true);
    Signal s(n, 0.0f);
    addScaled(s, roar, 1.0);
    addScaled(s, band, jet.bandMix);
    // The recipe's rumble gain is multiplied by 2.5 and its hiss by 0.5: for kBoostLo that makes
    // 1.75 and 0.025.
    addScaled(s, rumble, jet.rumbleMix * 2.5);
    addScaled(s, hiss, jet.hissMix * 0.5);
    loopWobble(s, jet.flutterHz, jet.flutterDepth);
    // A second, weaker flutter at an uneven ratio makes the beat less regular. For kBoostLo 7 Hz
    // and 18.9 Hz become 7 and 19 cycles per loop. The tones come afterwards and so do not
    // flutter.
    loopWobble(s, jet.flutterHz * 2.7, jet.flutterDepth * 0.5, 1.3);
    addLoopTone(s, jet.toneHz, {jet.toneMix, jet.toneMix * 0.6, jet.toneMix * 0.35, jet.toneMix * 0.2});
    addLoopTone(s, jet.whineHz, {jet.whineMix});
    return s;
}

// The jet lighting up (swell) or dying away (tail), `seconds` long. `variation`
// 0..2 changes the timing, pitch and noise.
Signal jetTransient(const Jet& jet, double seconds, bool start, int variation, Rng& rng) {
    const uint32_t n = framesOf(seconds);
    // Variations 0, 1 and 2 give pitch factors of 0.96, 1.00 and 1.04.
    const double pitch = 1.0 + 0.04 * (variation - 1);
    // A start reaches full strength before its end: at 0.45 s long, variation 0 gets there after
    // about 0.34 s and variation 2 after about 0.41 s. That leaves a short plateau before the
    // hand-over fade.
    const double span = seconds * (start ? 0.75 + 0.08 * variation : 1.0);
    // progress 0 -> 1 for a start (rising), 1 -> 0 for a release (falling).
    auto progress = [=](double t) {
        const double x = std::clamp(t / span, 0.0, 1.0);
        // The release falls to e^-4, about 0.018, not to zero; the envelope's closing fade removes
        // the rest.
        return start ? smoothstep(x) : std::exp(-4.0 * x);
    };
    Signal roar = whiteNoise(rng, n);
    // The cut-off follows the same progress as the level, so the jet brightens as it swells. For
    // kBoostHi with variation 1 a start opens from 1200 Hz to 6000 Hz, and a release closes from
    // 6000 Hz to nearly 1200 Hz.
    sweep(roar, Pass::Low, 0.6, [&](double t) { return jet.lowpassHz * pitch * (0.2 + 0.8 * progress(t)); });
    Signal band = whiteNoise(rng, n);
    sweep(band, Pass::Band, jet.bandQ, [&](double t) { return jet.bandHz * pitch * (0.45 + 0.55 * progress(t)); });
    Signal rumble = whiteNoise(rng, n);
    filter(rumble, Pass::Low, 160, 0.7, false);
    Signal s(n, 0.0f);
    addScaled(s, roar, 1.0);
    addScaled(s, band, jet.bandMix);
    addScaled(s, rumble, jet.rumbleMix * 2.5);
    addTone(s, 0, {jet.toneMix, jet.toneMix * 0.6, jet.toneMix * 0.35},
            [&](double t) { return jet.toneHz * pitch * (0.55 + 0.45 * progress(t)); });
    addTone(s, 0, {jet.whineMix * 1.5}, [&](double t) { return jet.whineHz * pitch * (0.5 + 0.5 * progress(t)); });
    shape(s, [&](double t) {
        // A start hands over to its loop: it swells, then gives way over its last 80 ms.
        if (start) return (0.15 + 0.85 * progress(t)) * (1.0 - smoothstep((t - (seconds - 0.08)) / 0.08));
        return progress(t) * (1.0 - smoothstep((t - (seconds - 0.06)) / 0.06));
    });
    if (start) {
        // The ignition: a short crackle at the very start.
        Signal crackle = whiteNoise(rng, n);
        filter(crackle, Pass::Band, 1800 * pitch, 0.9, false);
        // The variation also delays the crackle by 0, 2 or 4 ms.
        shape(crackle, [&](double t) { return hit(t, 0.002 * variation, 0.001, 0.012); });
        addScaled(s, crackle, 1.6);
    }
    return s;
}

Signal hopPop(int variation, Rng& rng) {
    const uint32_t n = framesOf(0.3);
    Signal s(n, 0.0f);
    const double top = 260 + 25 * variation, bottom = 80 + 6 * variation;
    // For variation 0 the pitch drops from 260 Hz towards 80 Hz and passes about 146 Hz after 25
    // ms. This fast fall is what makes the tone a pop and not a note.
    addTone(s, 0, {1.0, 0.25}, [&](double t) { return bottom + (top - bottom) * std::exp(-t / 0.025); });
    shape(s, [&](double t) { return hit(t, 0, 0.001, 0.06); });
    Signal burst = whiteNoise(rng, n);
    filter(burst, Pass::Band, 1200 + 250 * variation, 0.8, false);
    shape(burst, [&](double t) { return hit(t, 0, 0.0005, 0.012); });
    addScaled(s, burst, 1.3);
    Signal body = whiteNoise(rng, n);
    filter(body, Pass::Band, 600, 1.0, false);
    // The noise layers start at 0, 2 and 4 ms with longer and longer decays, so the hit moves from
    // a sharp burst through its body to a soft puff.
    shape(body, [&](double t) { return hit(t, 0.002, 0.002, 0.03); });
    addScaled(s, body, 1.0);
    Signal puff = whiteNoise(rng, n);
    filter(puff, Pass::Low, 2000, 0.7, false);
    shape(puff, [&](double t) { return hit(t, 0.004, 0.004, 0.05); });
    addScaled(s, puff, 0.5);
    return s;
}

Signal kickflipSnap(int variation, Rng& rng) {
    const uint32_t n = framesOf(0.25);
    Signal s(n, 0.0f);
    Signal click = whiteNoise(rng, n);
    filter(click, Pass::High, 3000, 0.7, false);
    shape(click, [&](double t) { return hit(t, 0, 0.0003, 0.004); });
    addScaled(s, click, 1.0);
    const double ping = variation == 0 ? 1700 : 2400;
    Signal tone(n, 0.0f);
    addTone(tone, 0, {0.5}, [&](double) { return ping; });
    // A separate call, because addTone builds just whole multiples of its frequency. The uneven
    // ratio of 2.76 gives a metallic ring: 1700 Hz is joined by 4692 Hz.
    addTone(tone, 0, {0.25}, [&](double) { return ping * 2.76; });
    shape(tone, [&](double t) { return hit(t, 0, 0.0005, variation == 0 ? 0.04 : 0.028); });
    addScaled(s, tone, 1.0);
    Signal knock(n, 0.0f);
    const double knockHz = variation == 0 ? 220 : 270;
    // Falls by 60 Hz over the sound's 0.25 s, from 220 to 160 Hz for variation 0.
    addTone(knock, 0, {0.6}, [&](double t) { return knockHz - 60 * (t / 0.25); });
    shape(knock, [&](double t) { return hit(t, 0, 0.001, 0.03); });
    addScaled(s, knock, 1.0);
    return s;
}

Signal flipWhoosh(int variation, Rng& rng) {
    const double seconds = variation == 0 ? 0.6 : 0.55;
    const uint32_t n = framesOf(seconds);
    const double low = variation == 0 ? 350 : 300, high = variation == 0 ? 2200 : 1600,
                 end = variation == 0 ? 500 : 400;
    auto bell = [&](double t) { return std::pow(std::sin(kPi * std::clamp(t / seconds, 0.0, 1.0)), 2.0); };
    Signal s = whiteNoise(rng, n);
    sweep(s, Pass::Band, 1.4, [&](double t) {
        const double x = t / seconds;
        // Both halves meet at `high` when x is 0.5, so the sweep has no jump. Variation 0 goes
        // from 350 Hz up to 2200 Hz at 0.3 s and down to 500 Hz.
        return x < 0.5 ? low + (high - low) * smoothstep(x / 0.5)
                       : end + (high - end) * (1 - smoothstep((x - 0.5) / 0.5));
    });
    Signal air = whiteNoise(rng, n);
    filter(air, Pass::Low, 900, 0.7, false);
    addScaled(s, air, 0.35);
    // bell is a squared sine, so the power of 1.5 makes it a cubed one: narrower, with the level
    // highest where the sweep peaks.
    shape(s, [&](double t) { return std::pow(bell(t), 1.5); });
    return s;
}

Signal landFlare(Rng& rng) {
    const double seconds = 0.8;
    const uint32_t n = framesOf(seconds);
    Signal s = whiteNoise(rng, n);
    // The cut-off rises from 800 Hz to 4000 Hz at 0.25 s, gains 700 Hz from there on, and comes
    // down to 1500 Hz at 0.5 s, where the clamp holds it.
    sweep(s, Pass::Low, 0.8,
          [&](double t) { return 800 + 3200 * std::sin(kPi * std::clamp(t / 0.5, 0.0, 1.0)) + 700 * (t > 0.25); });
    Signal band = whiteNoise(rng, n);
    filter(band, Pass::Band, 650, 1.0, false);
    addScaled(s, band, 0.8);
    shape(s, [&](double t) { return hit(t, 0, 0.04, 0.22); });
    Signal thump(n, 0.0f);
    addTone(thump, 0, {1.0}, [&](double t) { return 70 - 20 * std::min(1.0, t / 0.2); });
    shape(thump, [&](double t) { return hit(t, 0.01, 0.003, 0.15); });
    addScaled(s, thump, 0.3);
    return s;
}

Signal airBlastBoom(int variation, Rng& rng) {
    const double seconds = 1.0;
    const uint32_t n = framesOf(seconds);
    const double top = variation == 0 ? 60 : 52, bottom = variation == 0 ? 32 : 28;
    Signal s(n, 0.0f);
    // Variation 0 glides from 60 Hz towards 32 Hz with a time constant of 0.1 s; variation 1 lies
    // lower and decays more slowly.
    addTone(s, 0, {1.0, 0.35, 0.12}, [&](double t) { return bottom + (top - bottom) * std::exp(-t / 0.1); });
    shape(s, [&](double t) { return hit(t, 0, 0.003, variation == 0 ? 0.25 : 0.32); });
    Signal rumble = whiteNoise(rng, n);
    filter(rumble, Pass::Low, 450, 0.7, false);
    shape(rumble, [&](double t) { return hit(t, 0.005, 0.01, 0.35); });
    addScaled(s, rumble, 2.0);
    // The blast's body and its crack, so the boom carries on small speakers too.
    Signal body = whiteNoise(rng, n);
    filter(body, Pass::Band, 250, 0.9, false);
    shape(body, [&](double t) { return hit(t, 0.002, 0.004, 0.2); });
    addScaled(s, body, 1.5);
    Signal crack = whiteNoise(rng, n);
    filter(crack, Pass::Band, 2000, 0.8, false);
    shape(crack, [&](double t) { return hit(t, 0, 0.0005, 0.012); });
    addScaled(s, crack, 1.0);
    return s;
}

// A bell-like chime: two notes, the second `gap` seconds after the first.
Signal chime(double firstHz, double secondHz, double gap) {
    const uint32_t n = framesOf(0.45);
    Signal s(n, 0.0f);
    const std::vector<double> partials = {1.0, 0.3, 0.1};
    for (int note = 0; note < 2; ++note) {
        Signal tone(n, 0.0f);
        const double hz = note == 0 ? firstHz : secondHz;
        const double at = note * gap;
        // The tone starts at the note's own frame, so its phase is zero at the onset. The
        // envelope, however, counts from the start of the buffer and needs `at` again. With a gap
        // of 0.12 s the first note is still at about 0.38 when the second enters.
        addTone(tone, framesOf(at), partials, [&](double) { return hz; });
        shape(tone, [&](double t) { return hit(t, at, 0.003, 0.12); });
        addScaled(s, tone, 1.0);
    }
    return s;
}

// `count` tones of `length` seconds every `period` seconds.
Signal beeps(int count, double period, double length, double seconds, const std::vector<double>& partials, double hz) {
    const uint32_t n = framesOf(seconds);
    Signal s(n, 0.0f);
    // The tone runs through the whole buffer and the envelope gates it, so its phase carries on
    // across the pauses.
    addTone(s, 0, partials, [&](double) { return hz; });
    shape(s, [&](double t) {
        // k is the slot that t falls into. Three beeps of 0.13 s every 0.2 s sound at 0, 0.2 and
        // 0.4 s. The count check matters when the buffer outlasts the beeps: with period 0.18 and
        // 0.45 s in all, a third slot would open at 0.36 s.
        const int k = static_cast<int>(t / period);
        if (k >= count) return 0.0;
        const double u = t - k * period;
        if (u > length) return 0.0;
        return smoothstep(u / 0.005) * (1 - smoothstep((u - (length - 0.015)) / 0.015));
    });
    return s;
}

Signal fanLoop(Rng& rng) {
    const uint32_t n = framesOf(1.0);
    Signal s = whiteNoise(rng, n);
    filter(s, Pass::Low, 2500, 0.7, true);
    Signal body = whiteNoise(rng, n);
    filter(body, Pass::Band, 500, 1.2, true);
    addScaled(s, body, 0.8);
    // The blades chop the air 36 times a second.
    const double blade = loopFrequency(36, n);
    for (uint32_t i = 0; i < n; ++i) {
        // The phase comes from the frame index, as in addLoopTone, so the chop closes at the seam.
        // The fourth power narrows the cosine into short pulses, and the gain runs from 0.75 to
        // 1.25.
        const double c = 0.5 + 0.5 * std::cos(2 * kPi * std::fmod(blade * i, kRate) / kRate);
        s[i] *= static_cast<float>(0.75 + 0.5 * std::pow(c, 4));
    }
    addLoopTone(s, 120, {0.05, 0.03});
    return s;
}

Signal refillLoop(Rng& rng) {
    const uint32_t n = framesOf(1.0);
    Signal s = whiteNoise(rng, n);
    filter(s, Pass::Band, 3000, 0.7, true);
    Signal flow = whiteNoise(rng, n);
    filter(flow, Pass::Low, 600, 0.7, true);
    addScaled(s, flow, 1.2);
    loopWobble(s, 3, 0.15);
    // Bubbles: short rising tones at seeded times, placed around the loop so
    // one that starts near the end finishes at the start.
    for (int b = 0; b < 14; ++b) {
        // uniform stays below 1, so the start lies inside the loop. Position, pitch and level are
        // drawn in this order; swapping them changes the bubbles.
        const uint32_t at = static_cast<uint32_t>(rng.uniform() * n);
        const double f0 = 380 + 420 * rng.uniform();
        const double amp = 0.25 + 0.25 * rng.uniform();
        double phase = 0;
        const uint32_t length = framesOf(0.06);
        for (uint32_t i = 0; i < length; ++i) {
            const double t = i / kRate;
            // Rises to 1.8 times the starting pitch, for example from 400 to 720 Hz, over the
            // bubble's 60 ms.
            const double hz = f0 * (1 + 0.8 * t / 0.06);
            phase += 2 * kPi * hz / kRate;
            const double env = smoothstep(t / 0.003) * std::exp(-t / 0.018);
            // The modulo carries a bubble past the end on to the first frames. The bubbles are
            // added after the wobble, which leaves their level alone.
            s[(at + i) % n] += static_cast<float>(amp * env * std::sin(phase));
        }
    }
    return s;
}

// The steady pitch shared by the loop and both ramps. In the half-second loop it makes 400 whole
// cycles, so loopFrequency leaves it as it is and the ramps meet the loop at the same pitch; a
// value that gets rounded would open a small step there.
constexpr double kServoHz = 800;

Signal servoNoise(Rng& rng, uint32_t n, bool circular) {
    Signal gears = whiteNoise(rng, n);
    filter(gears, Pass::Band, 4500, 1.0, circular);
    return gears;
}

// A vector at namespace scope is built during static initialization, so synthesis should not be
// started from another file's static initializer.
const std::vector<double> kServoPartials = {0.5, 0.2, 0.12, 0.05};

Signal servoLoop(Rng& rng) {
    const uint32_t n = framesOf(0.5);
    Signal s(n, 0.0f);
    addLoopTone(s, kServoHz, kServoPartials);
    Signal gears = servoNoise(rng, n, true);
    addScaled(s, gears, 0.25);
    loopWobble(s, 40, 0.25);
    return s;
}

// The servo spinning up (start) or down to a stop with a clunk.
Signal servoRamp(bool start, Rng& rng) {
    const double seconds = start ? 0.2 : 0.25;
    const uint32_t n = framesOf(seconds);
    Signal s(n, 0.0f);
    auto hzAt = [&](double t) {
        // The start reaches 800 Hz after 0.16 s and holds it for the last 40 ms before the loop
        // takes over. The stop falls to 200 Hz by 0.18 s, just when the clunk sounds.
        const double x = smoothstep(t / (start ? 0.16 : 0.18));
        return start ? 250 + (kServoHz - 250) * x : kServoHz - (kServoHz - 200) * x;
    };
    addTone(s, 0, kServoPartials, hzAt);
    Signal gears = servoNoise(rng, n, false);
    addScaled(s, gears, 0.25);
    shape(s, [&](double t) { return start ? smoothstep(t / 0.01) : 1 - smoothstep((t - 0.12) / 0.08); });
    if (!start) {
        Signal clunk(n, 0.0f);
        addTone(clunk, 0, {1.0, 0.3}, [](double) { return 120.0; });
        shape(clunk, [&](double t) { return hit(t, 0.18, 0.001, 0.03); });
        Signal click = whiteNoise(rng, n);
        filter(click, Pass::Band, 2500, 1.0, false);
        shape(click, [&](double t) { return hit(t, 0.18, 0.0005, 0.005); });
        addScaled(s, clunk, 0.8);
        addScaled(s, click, 0.6);
    }
    return s;
}

// `n` is the length of the caller's buffer and `at` the time of the click within it, so the result
// can be mixed in without shifting.
Signal latchClick(Rng& rng, uint32_t n, double at) {
    Signal click = whiteNoise(rng, n);
    filter(click, Pass::Band, 3000, 1.2, false);
    shape(click, [&](double t) { return hit(t, at, 0.0005, 0.005); });
    Signal ping(n, 0.0f);
    addTone(ping, framesOf(at), {0.5}, [](double) { return 900.0; });
    shape(ping, [&](double t) { return hit(t, at, 0.0005, 0.015); });
    addScaled(click, ping, 1.0);
    return click;
}

Signal doorOpen(Rng& rng) {
    const double seconds = 0.6;
    const uint32_t n = framesOf(seconds);
    Signal s = latchClick(rng, n, 0.0);
    Signal hiss = whiteNoise(rng, n);
    filter(hiss, Pass::Band, 1800, 0.9, false);
    // The hiss opens between 0.06 and 0.18 s, stays full until 0.35 s and is gone by 0.57 s,
    // before the buffer ends.
    shape(hiss, [&](double t) { return smoothstep((t - 0.06) / 0.12) * (1 - smoothstep((t - 0.35) / 0.22)); });
    addScaled(s, hiss, 0.7);
    Signal hum(n, 0.0f);
    addTone(hum, 0, {0.12, 0.05}, [](double t) { return 150 + 40 * smoothstep(t / 0.5); });
    shape(hum, [&](double t) { return smoothstep((t - 0.05) / 0.1) * (1 - smoothstep((t - 0.4) / 0.18)); });
    addScaled(s, hum, 1.0);
    return s;
}

Signal doorClose(Rng& rng) {
    const double seconds = 0.5;
    const uint32_t n = framesOf(seconds);
    Signal s(n, 0.0f);
    Signal hiss = whiteNoise(rng, n);
    filter(hiss, Pass::Band, 1500, 0.9, false);
    // The hiss has faded out by 0.35 s, leaving 10 ms before the thud at 0.36 s; the latch follows
    // 4 ms after that.
    shape(hiss, [&](double t) { return smoothstep(t / 0.05) * (1 - smoothstep((t - 0.2) / 0.15)); });
    addScaled(s, hiss, 0.5);
    const double at = 0.36;
    Signal thud(n, 0.0f);
    addTone(thud, framesOf(at), {1.0, 0.2}, [](double t) { return 85 - 15 * std::min(1.0, t / 0.1); });
    shape(thud, [&](double t) { return hit(t, at, 0.002, 0.06); });
    addScaled(s, thud, 1.0);
    Signal body = whiteNoise(rng, n);
    filter(body, Pass::Low, 500, 0.7, false);
    shape(body, [&](double t) { return hit(t, at, 0.001, 0.03); });
    addScaled(s, body, 0.8);
    addScaled(s, latchClick(rng, n, at + 0.004), 0.6);
    return s;
}

// An electric drive: a pulse-like motor tone with a slow beat against a
// second tone 1 Hz above, the inverter's whine and the tyres' road noise.
Signal driveLoop(double motorHz, double roadHz, Rng& rng) {
    const uint32_t n = framesOf(1.0);
    Signal s(n, 0.0f);
    addLoopTone(s, motorHz, sawAmplitudes(12, 1.0), 0.0);
    Signal second(n, 0.0f);
    // The 1 Hz beat needs the full one-second loop: 55 and 56 Hz then fit as 55 and 56 cycles and
    // beat once per repeat. In half a second both would round to 28 cycles and the beat would
    // vanish.
    addLoopTone(second, motorHz + 1.0, sawAmplitudes(6, 1.5), 0.7);
    addScaled(s, second, 0.35);
    // Scales the two motor tones together; the whine and the road noise are added later and keep
    // their own gains.
    for (float& x : s) x *= 0.3f;
    addLoopTone(s, motorHz * 8, {0.015});
    Signal road = whiteNoise(rng, n);
    filter(road, Pass::Low, roadHz, 0.7, true);
    addScaled(s, road, 0.6);
    loopWobble(s, 3, 0.05);
    return s;
}

Signal hornLoop(Rng&) {
    const uint32_t n = framesOf(0.5);
    Signal tones(n, 0.0f);
    // 410 and 512 Hz make 205 and 256 whole cycles in half a second, so neither note is moved. The
    // horn draws no noise, so the seed has no effect on it.
    addLoopTone(tones, 410, sawAmplitudes(14, 0.9));
    addLoopTone(tones, 512, sawAmplitudes(12, 0.9), 0.9);
    // The horn's body: a resonance near 1.6 kHz over a darker whole.
    Signal formant = tones;
    filter(formant, Pass::Band, 1600, 1.0, true);
    Signal body = tones;
    filter(body, Pass::Low, 3000, 0.7, true);
    Signal s(n, 0.0f);
    addScaled(s, formant, 1.0);
    addScaled(s, body, 0.6);
    return s;
}

// --- the pack ---------------------------------------------------------------------------

constexpr double kJetLoopSeconds = 1.0;
// jetTransient fades a start over its last 80 ms and a release over its last 60 ms, so these
// lengths must stay well above that.
constexpr double kStartSeconds = 0.45;
constexpr double kReleaseSeconds = 0.55;

// The starts and releases of each family in bank order (boost, lift,
// lateral) share the bright high-intensity character, which the swell and
// the tail sweep through.
const Jet& jetOfFamily(int family) {
    // The index is not checked; render passes 0 to 2.
    static const Jet* const families[] = {&kBoostHi, &kLiftHi, &kLateralHi};
    return *families[family];
}

// Variations are computed as the distance from the first row of a group, so the rows of a group
// must stay consecutive in the bank's enumeration. A recipe for a loop row has to be seamless by
// itself, since finish adds no fades to it.
Signal render(uint32_t index, Rng& rng) {
    switch (index) {
        case kSoundJetBoostLo:
            return jetLoop(kBoostLo, kJetLoopSeconds, rng);
        case kSoundJetBoostHi:
            return jetLoop(kBoostHi, kJetLoopSeconds, rng);
        case kSoundJetLiftLo:
            return jetLoop(kLiftLo, kJetLoopSeconds, rng);
        case kSoundJetLiftHi:
            return jetLoop(kLiftHi, kJetLoopSeconds, rng);
        case kSoundJetLateralLo:
            return jetLoop(kLateralLo, kJetLoopSeconds, rng);
        case kSoundJetLateralHi:
            return jetLoop(kLateralHi, kJetLoopSeconds, rng);
        case kSoundFlightHoverLoop: {
            const uint32_t n = framesOf(1.0);
            Signal s = whiteNoise(rng, n);
            filter(s, Pass::Low, 900, 0.7, true);
            for (float& x : s) x *= 0.6f;
            Signal air = whiteNoise(rng, n);
            filter(air, Pass::Band, 550, 0.9, true);
            addScaled(s, air, 0.5);
            addLoopTone(s, 70, {0.5, 0.35, 0.25, 0.15, 0.1, 0.06, 0.04, 0.02});
            addLoopTone(s, 1400, {0.02});
            loopWobble(s, 2, 0.15);
            return s;
        }
        case kSoundHopPop1:
        case kSoundHopPop2:
        case kSoundHopPop3:
            return hopPop(index - kSoundHopPop1, rng);
        case kSoundKickflipSnap1:
        case kSoundKickflipSnap2:
            return kickflipSnap(index - kSoundKickflipSnap1, rng);
        case kSoundFlipWhoosh1:
        case kSoundFlipWhoosh2:
            return flipWhoosh(index - kSoundFlipWhoosh1, rng);
        case kSoundLandFlare:
            return landFlare(rng);
        case kSoundAirBlastBoom1:
        case kSoundAirBlastBoom2:
            return airBlastBoom(index - kSoundAirBlastBoom1, rng);
        case kSoundArmOn:
            // Arming rises from 659.25 to 880 Hz, and disarming falls from 880 to 587.33 Hz.
            return chime(659.25, 880.0, 0.12);
        case kSoundArmOff:
            return chime(880.0, 587.33, 0.12);
        case kSoundGasEmpty:
            return beeps(3, 0.2, 0.13, 0.6, squareAmplitudes(13), 311.0);
        case kSoundGasLow:
            return beeps(2, 0.18, 0.1, 0.45, {1.0, 0.0, 0.2}, 988.0);
        case kSoundFanLoop:
            return fanLoop(rng);
        case kSoundRefillLoop:
            return refillLoop(rng);
        case kSoundWingServoStart:
            return servoRamp(true, rng);
        case kSoundWingServoLoop:
            return servoLoop(rng);
        case kSoundWingServoStop:
            return servoRamp(false, rng);
        case kSoundDoorOpen:
            return doorOpen(rng);
        case kSoundDoorClose:
            return doorClose(rng);
        case kSoundDriveLow:
            return driveLoop(55, 700, rng);
        case kSoundDriveMid:
            return driveLoop(85, 1000, rng);
        case kSoundDriveHigh:
            return driveLoop(130, 1500, rng);
        case kSoundHornLoop:
            return hornLoop(rng);
        default:
            break;
    }
    if (index >= kSoundJetStartBoost1 && index <= kSoundJetStartLateral3) {
        // Three variations per family: k = 4 gives family 1, the lift jet, with variation 1. The
        // range has to hold nine rows in that layout, because a tenth would index past the end of
        // jetOfFamily's table. The releases work the same way.
        const int k = static_cast<int>(index - kSoundJetStartBoost1);
        return jetTransient(jetOfFamily(k / 3), kStartSeconds, true, k % 3, rng);
    }
    if (index >= kSoundJetReleaseBoost1 && index <= kSoundJetReleaseLateral3) {
        const int k = static_cast<int>(index - kSoundJetReleaseBoost1);
        return jetTransient(jetOfFamily(k / 3), kReleaseSeconds, false, k % 3, rng);
    }
    // An index without a recipe yields a tenth of a second of silence, which stays silent through
    // finish thanks to the floor in loudness.
    return Signal(framesOf(0.1), 0.0f);
}

// Bytes are written low end first, as WAV requires, whatever the byte order of the host. put32
// builds on this: 0x12345678 comes out as 78 56 34 12.
void put16(std::string& s, uint32_t v) {
    s.push_back(static_cast<char>(v & 0xFF));
    s.push_back(static_cast<char>((v >> 8) & 0xFF));
}
void put32(std::string& s, uint32_t v) {
    put16(s, v & 0xFFFF);
    put16(s, v >> 16);
}

}  // namespace

Sound synthesize(uint32_t index) {
    // The seed comes from the row's name, not its index, so a sound keeps its
    // bytes if rows are ever reordered.
    uint64_t seed = 0xCBF29CE484222325ull;
    // An FNV-1a hash over the name's bytes. Renaming a row therefore changes its noise, and an
    // index beyond the bank hashes "?" instead of reading past the table.
    for (const char* c = index < kSoundBankRows ? kSoundBank[index].name : "?"; *c; ++c) {
        seed = (seed ^ static_cast<unsigned char>(*c)) * 0x100000001B3ull;
    }
    Rng rng{seed};
    // This flag chooses the fades, the level measure and the loop chunk in the file, so it has to
    // agree with how the row's recipe builds its signal.
    const bool loop = index < kSoundBankRows && (kSoundBank[index].flags & SOUND_LOOP);
    return finish(render(index, rng), loop);
}

std::string encodeWav(const Sound& sound) {
    const uint32_t frames = static_cast<uint32_t>(sound.samples.size());
    // The RIFF size counts what follows the size field, and that includes "WAVE". Starting the
    // body with it makes body.size() the right number: 1000 frames give 2036 bytes for a one-shot
    // and 2104 for a loop.
    std::string body = "WAVE";
    body += "fmt ";
    put32(body, 16);
    put16(body, 1);  // PCM
    put16(body, 1);  // mono
    put32(body, kRateHz);
    put32(body, kRateHz * 2);
    put16(body, 2);   // block align
    put16(body, 16);  // bits per sample
    body += "data";
    // Two bytes per frame keep the chunk's size even, so no padding byte is needed before the next
    // chunk.
    put32(body, frames * 2);
    for (int16_t x : sound.samples) put16(body, static_cast<uint16_t>(x));
    if (sound.loop) {
        body += "smpl";
        // Nine four-byte fields and one loop record of 24 bytes make 60; a second loop record
        // would have to raise both this size and the loop count.
        put32(body, 60);
        put32(body, 0);                                                    // manufacturer
        put32(body, 0);                                                    // product
        put32(body, static_cast<uint32_t>(1000000000.0 / kRateHz + 0.5));  // sample period [ns]
        put32(body, 60);                                                   // MIDI unity note
        put32(body, 0);                                                    // pitch fraction
        put32(body, 0);                                                    // SMPTE format
        put32(body, 0);                                                    // SMPTE offset
        put32(body, 1);                                                    // one loop
        put32(body, 0);                                                    // sampler data
        put32(body, 0);                                                    // cue id
        put32(body, 0);                                                    // forward loop
        put32(body, 0);                                                    // start frame
        // Needs at least one frame, as zero would wrap around to the largest 32-bit value.
        put32(body, frames - 1);                                           // end frame, inclusive
        put32(body, 0);                                                    // fraction
        put32(body, 0);                                                    // play count: forever
    }
    std::string file = "RIFF";
    put32(file, static_cast<uint32_t>(body.size()));
    return file + body;
}

// Measures finished samples with the weighting and window that finish uses, so the result can be
// compared with kLoudnessTargetDb. `loop` must match the sound, because it selects the window and
// the filtering. The samples must not be empty, since loudness divides by the window length.
float loudnessDb(const std::vector<int16_t>& samples, bool loop) {
    Signal s(samples.size());
    for (size_t i = 0; i < samples.size(); ++i) s[i] = samples[i] / 32768.0f;
    return static_cast<float>(20.0 * std::log10(loudness(s, loop)));
}

}  // namespace sfx
