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

// Slow curves (modulation, pitch drift) are computed every kControlStep
// frames and drawn straight between; every loop is a whole number of steps,
// so a curve of whole cycles closes exactly at the loop's seam.
constexpr uint32_t kControlStep = 32;

uint32_t loopFramesOf(double seconds) {
    return static_cast<uint32_t>(std::max(1L, std::lround(seconds * kRate / kControlStep))) * kControlStep;
}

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
struct SvfCoefficients {
    double g = 0, k = 0, a1 = 0;
};

SvfCoefficients svfCoefficients(double cutoffHz, double q) {
    SvfCoefficients c;
    c.g = std::tan(kPi * std::clamp(cutoffHz, 10.0, 0.45 * kRate) / kRate);
    c.k = 1.0 / q;
    c.a1 = 1.0 / (1.0 + c.g * (c.g + c.k));
    return c;
}

enum class Pass { Low, Band, High };

struct Svf {
    double ic1 = 0, ic2 = 0;
    double step(double x, const SvfCoefficients& c, Pass pass) {
        const double v3 = x - ic2;
        const double v1 = c.a1 * ic1 + c.g * c.a1 * v3;
        const double v2 = ic2 + c.g * v1;
        ic1 = 2 * v1 - ic1;
        ic2 = 2 * v2 - ic2;
        return pass == Pass::Low ? v2 : pass == Pass::Band ? v1 : x - c.k * v1 - v2;
    }
};

// Filters `s` in place with a fixed cut-off. A loop is filtered circularly:
// the pass over it starts from the state the filter reaches at the loop's
// end, so the result is the filter's periodic answer and has no seam. That
// state is found by running the filter over the loop's last stretch first,
// long enough for anything before it to have died away to below 1e-8
// (the filter's ringing decays as e^(-pi f t / q)).
void filter(Signal& s, Pass pass, double cutoffHz, double q, bool circular) {
    const SvfCoefficients c = svfCoefficients(cutoffHz, q);
    Svf f;
    if (circular) {
        const double settleS = std::log(1e8) * std::max(q, 0.5) / (kPi * std::clamp(cutoffHz, 10.0, 0.45 * kRate));
        const size_t settle = std::min(s.size(), static_cast<size_t>(std::ceil(settleS * kRate)));
        for (size_t i = s.size() - settle; i < s.size(); ++i) f.step(s[i], c, pass);
    }
    for (float& x : s) x = static_cast<float>(f.step(x, c, pass));
}

// A filter whose cut-off follows cutoffAt(t) [Hz] over t in seconds
// (one-shots); the coefficients are renewed every 8 frames.
template <typename CutoffAt>
void sweep(Signal& s, Pass pass, double q, CutoffAt cutoffAt) {
    Svf f;
    SvfCoefficients c;
    for (size_t i = 0; i < s.size(); ++i) {
        if (i % 8 == 0) c = svfCoefficients(cutoffAt(i / kRate), q);
        s[i] = static_cast<float>(f.step(s[i], c, pass));
    }
}

// Mixes over the shorter of the two lengths; `into` never grows.
void addScaled(Signal& into, const Signal& s, double gain) {
    for (size_t i = 0; i < into.size() && i < s.size(); ++i) into[i] += static_cast<float>(gain * s[i]);
}

// Scales `s` to an RMS of 1 (a silent signal stays silent), so that a
// recipe's mix factors are the layers' levels.
Signal& normalized(Signal& s) {
    double sums[4] = {};  // four running sums, so the additions need not wait on one another
    size_t i = 0;
    for (; i + 4 <= s.size(); i += 4) {
        for (size_t k = 0; k < 4; ++k) sums[k] += static_cast<double>(s[i + k]) * s[i + k];
    }
    for (; i < s.size(); ++i) sums[0] += static_cast<double>(s[i]) * s[i];
    const double rms = std::sqrt((sums[0] + sums[1] + sums[2] + sums[3]) / std::max<size_t>(1, s.size()));
    if (rms > 1e-12) {
        const float scale = static_cast<float>(1.0 / rms);
        for (float& x : s) x *= scale;
    }
    return s;
}

// --- slow curves ----------------------------------------------------------------------

// A smooth random curve over `frames`, peak 1: the sum of `count` sines
// between minHz and maxHz (log-uniformly drawn), each a whole number of
// cycles in `frames`, with random phases and falling amplitudes. Over a
// loop of whole control steps it closes at the seam and sums to zero.
Signal randomCurve(Rng& rng, uint32_t frames, double minHz, double maxHz, int count) {
    const double seconds = frames / kRate;
    std::vector<double> cycles, amplitudes, phases;
    for (int j = 0; j < count; ++j) {
        const double hz = minHz * std::pow(maxHz / minHz, rng.uniform());
        cycles.push_back(std::max(1.0, std::round(hz * seconds)));
        amplitudes.push_back((0.6 + 0.4 * rng.uniform()) / std::sqrt(1.0 + j));
        phases.push_back(2 * kPi * rng.uniform());
    }
    const uint32_t points = (frames + kControlStep - 1) / kControlStep + 1;
    std::vector<double> control(points, 0.0);
    for (int j = 0; j < count; ++j) {
        // Each sine by a phasor turned point to point.
        const double step = 2 * kPi * cycles[j] * kControlStep / frames;
        const double stepC = std::cos(step), stepS = std::sin(step);
        double c = std::cos(phases[j]), si = std::sin(phases[j]);
        for (uint32_t k = 0; k < points; ++k) {
            control[k] += amplitudes[j] * si;
            const double turnedC = c * stepC - si * stepS;
            si = si * stepC + c * stepS;
            c = turnedC;
        }
    }
    double peak = 1e-9;
    for (double v : control) peak = std::max(peak, std::fabs(v));
    Signal c(frames);
    for (uint32_t i = 0; i < frames; ++i) {
        const uint32_t k = i / kControlStep;
        const double f = static_cast<double>(i % kControlStep) / kControlStep;
        c[i] = static_cast<float>((control[k] + (control[k + 1] - control[k]) * f) / peak);
    }
    return c;
}

// Multiplies `s` by 1 + depth * curve: a level that breathes.
void modulate(Signal& s, const Signal& curve, double depth) {
    for (size_t i = 0; i < s.size() && i < curve.size(); ++i) s[i] *= static_cast<float>(1.0 + depth * curve[i]);
}

// --- tones --------------------------------------------------------------------------

// The nearest frequency with a whole number of cycles (at least one) in `frames`.
double loopFrequency(double hz, uint32_t frames) {
    // In a one-second loop 18.9 Hz becomes 19 cycles and so 19 Hz, and 0.4 Hz is raised to 1 Hz.
    // The shorter the loop, the coarser the steps: half a second allows only multiples of 2 Hz.
    const double cycles = std::max(1.0, std::round(hz * frames / kRate));
    return cycles * kRate / frames;
}

// The sum of amplitudes[k] * sin((k + 1) x) over `count` partials, given
// sin x and cos x, by the recurrence sin((k + 1) x) = 2 cos x sin(k x) -
// sin((k - 1) x): no more trigonometry whatever the number of partials.
double harmonics(const double* amplitudes, size_t count, double sine, double cosine) {
    if (count == 0) return 0.0;
    const double twoCos = 2.0 * cosine;
    double previous = 0.0, current = sine, v = amplitudes[0] * sine;
    for (size_t k = 1; k < count; ++k) {
        const double next = twoCos * current - previous;
        previous = current;
        current = next;
        v += amplitudes[k] * current;
    }
    return v;
}

// The running phase [rad] of a tone of hz * (1 + drift * pitchCurve), one
// value per frame and one past the end; the frequency is taken once a
// control step and holds for its frames. For a loop hz is moved to whole
// cycles and what the drift leaves over is taken off evenly step by step,
// so the phase ends on a whole number of turns and the tone meets itself at
// the seam.
std::vector<double> driftingPhase(double hz, uint32_t frames, const Signal* pitchCurve, double drift, bool loop) {
    const double f0 = loop ? loopFrequency(hz, frames) : hz;
    const uint32_t steps = (frames + kControlStep - 1) / kControlStep;
    std::vector<double> increments(steps);  // [rad] per frame within each step
    double total = 0.0;
    for (uint32_t k = 0; k < steps; ++k) {
        const double f = f0 * (1.0 + (pitchCurve ? drift * (*pitchCurve)[k * kControlStep] : 0.0));
        increments[k] = 2 * kPi * f / kRate;
        total += increments[k] * std::min(kControlStep, frames - k * kControlStep);
    }
    if (loop) {
        const double perFrame = (total - 2 * kPi * std::round(total / (2 * kPi))) / frames;
        for (double& increment : increments) increment -= perFrame;
    }
    std::vector<double> phase(frames + 1);
    phase[0] = 0;
    for (uint32_t i = 0; i < frames; ++i) phase[i + 1] = phase[i] + increments[i / kControlStep];
    return phase;
}

// Adds a tone whose pitch drifts (see driftingPhase); partial k has
// amplitude amplitudes[k - 1] (none above 16 kHz), and its level follows
// levelCurve when one is given. The phase's sine and cosine come from a
// phasor set exactly at each control step and turned by one fixed step a
// frame between, so a frame costs a complex product, not a sine.
void addDriftingTone(Signal& s, double hz, const std::vector<double>& amplitudes, const Signal* pitchCurve,
                     double drift, const Signal* levelCurve, bool loop) {
    const uint32_t n = static_cast<uint32_t>(s.size());
    const std::vector<double> phase = driftingPhase(hz, n, pitchCurve, drift, loop);
    size_t partials = 0;
    while (partials < amplitudes.size() && hz * (partials + 1) * (1 + drift) < 16000.0) ++partials;
    double c = 1, si = 0, stepC = 1, stepS = 0;
    for (uint32_t i = 0; i < n; ++i) {
        if (i % kControlStep == 0) {
            c = std::cos(phase[i]);
            si = std::sin(phase[i]);
            const double step = phase[i + 1] - phase[i];
            stepC = std::cos(step);
            stepS = std::sin(step);
        }
        const double v = harmonics(amplitudes.data(), partials, si, c);
        s[i] += static_cast<float>(v * (levelCurve ? (*levelCurve)[i] : 1.0));
        const double turnedC = c * stepC - si * stepS;
        si = si * stepC + c * stepS;
        c = turnedC;
    }
}

// Adds harmonics of a tone whose frequency follows hzAt(t) from frame
// `from` (one-shots); harmonic k has amplitude amplitudes[k - 1]; partials
// above 16 kHz are left out so nothing folds over. The frequency is taken
// every 16 frames (a third of a millisecond) and a phasor turns between.
template <typename HzAt>
void addTone(Signal& s, uint32_t from, const std::vector<double>& amplitudes, HzAt hzAt) {
    constexpr size_t kStep = 16;
    double phase = 0, c = 1, si = 0, stepC = 1, stepS = 0;
    size_t partials = 0;
    for (size_t i = from; i < s.size(); ++i) {
        if ((i - from) % kStep == 0) {
            const double hz = hzAt((i - from) / kRate);
            partials = 0;
            while (partials < amplitudes.size() && hz * (partials + 1) < 16000.0) ++partials;
            const double step = 2 * kPi * hz / kRate;
            c = std::cos(phase);
            si = std::sin(phase);
            stepC = std::cos(step);
            stepS = std::sin(step);
            phase = std::fmod(phase + kStep * step, 2 * kPi);
        }
        s[i] += static_cast<float>(harmonics(amplitudes.data(), partials, si, c));
        const double turnedC = c * stepC - si * stepS;
        si = si * stepC + c * stepS;
        c = turnedC;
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

// Adds `grain` at frame `at`, wrapping round the end for a loop.
void place(Signal& s, const Signal& grain, uint32_t at, double gain, bool loop) {
    const size_t n = s.size();
    for (size_t i = 0; i < grain.size(); ++i) {
        const size_t j = at + i;
        if (j >= n && !loop) break;
        s[j % n] += static_cast<float>(gain * grain[i]);
    }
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

// --- the layers of a jet --------------------------------------------------------------

// The roar: white noise split into octave bands round peakHz, each band
// weighted by the slopes (dB per octave below and above the peak) and
// breathing on its own slow random curve, so the spectrum moves the way a
// real exhaust's turbulence does and never settles into a pattern.
Signal roar(Rng& rng, uint32_t n, bool loop, double peakHz, double lowSlopeDb, double highSlopeDb, double breathHz,
            double breathDepth) {
    const Signal noise = whiteNoise(rng, n);
    Signal out(n, 0.0f);
    for (int k = -6; k <= 6; ++k) {
        const double hz = peakHz * std::pow(2.0, k);
        const double db = k < 0 ? lowSlopeDb * k : highSlopeDb * k;
        if (hz < 35.0 || hz > 17000.0 || db < -40.0) continue;
        Signal band = noise;
        filter(band, Pass::Band, hz, 1.2, loop);
        normalized(band);
        modulate(band, randomCurve(rng, n, 0.3, breathHz, 4), breathDepth);
        addScaled(out, band, std::pow(10.0, db / 20.0));
    }
    return normalized(out);
}

// Combustion rumble: noise below hz, roiling at a few hertz.
Signal rumble(Rng& rng, uint32_t n, bool loop, double hz) {
    Signal r = whiteNoise(rng, n);
    filter(r, Pass::Low, hz, 0.9, loop);
    filter(r, Pass::High, hz * 0.3, 0.7, loop);
    normalized(r);
    modulate(r, randomCurve(rng, n, 1.5, 8.0, 5), 0.5);
    return normalized(r);
}

// Combustion crackle: short bursts of noise at random times, `perSecond` of
// them, band-passed round hz.
Signal crackle(Rng& rng, uint32_t n, bool loop, double perSecond, double hz) {
    Signal s(n, 0.0f);
    const int count = std::max(1, static_cast<int>(std::lround(perSecond * n / kRate)));
    for (int b = 0; b < count; ++b) {
        const uint32_t at = static_cast<uint32_t>(rng.uniform() * n);
        const double tau = 0.0008 + 0.0025 * rng.uniform();
        const double level = 0.3 + 0.7 * rng.uniform() * rng.uniform();
        Signal grain(framesOf(tau * 5));
        for (size_t i = 0; i < grain.size(); ++i) {
            grain[i] = static_cast<float>(rng.bipolar() * std::exp(-static_cast<double>(i) / (tau * kRate)));
        }
        place(s, grain, at, level, loop);
    }
    filter(s, Pass::Band, hz, 0.8, loop);
    return normalized(s);
}

// A turbine's whine: its blade tone and two overtones, drifting slowly in
// pitch (by `drift`, a fraction) and level, with a breath of narrow-band
// noise round it.
Signal whine(Rng& rng, uint32_t n, bool loop, double hz, double drift) {
    Signal s(n, 0.0f);
    const Signal pitch = randomCurve(rng, n, 0.15, 1.2, 4);
    Signal level = randomCurve(rng, n, 0.3, 2.5, 3);
    for (float& x : level) x = 1.0f + 0.35f * x;
    addDriftingTone(s, hz, {1.0, 0.3, 0.1}, &pitch, drift, &level, loop);
    normalized(s);
    Signal breath = whiteNoise(rng, n);
    filter(breath, Pass::Band, hz, 18.0, loop);
    addScaled(s, normalized(breath), 0.6);
    return normalized(s);
}

// The car's 70 Hz body: a low hum with its first overtones, drifting a little.
Signal body70(Rng& rng, uint32_t n, bool loop) {
    Signal s(n, 0.0f);
    const Signal pitch = randomCurve(rng, n, 0.1, 0.8, 3);
    Signal level = randomCurve(rng, n, 0.5, 3.0, 3);
    for (float& x : level) x = 1.0f + 0.4f * x;
    addDriftingTone(s, 70.0, {1.0, 0.5, 0.25}, &pitch, 0.01, &level, loop);
    return normalized(s);
}

// A jet's character. The mixes are levels relative to the roar's.
struct JetVoice {
    double peakHz;       // where the roar is loudest
    double lowSlopeDb;   // [dB/octave] its rise below the peak
    double highSlopeDb;  // [dB/octave] its fall above the peak (negative)
    double breathHz;     // the fastest of the bands' slow movements
    double breathDepth;  // how far they move, 0..1
    double rumbleHz;     // the combustion rumble's top
    double rumbleMix;
    double cracklePerSecond;
    double crackleHz;
    double crackleMix;
    double whineHz;  // the turbine's blade tone
    double whineDrift;
    double whineMix;
    double bodyMix;  // the 70 Hz body
};

// Boost: the big rear jets. Low: a deep, heavy roar over the combustion
// rumble; high: the full blast, broad and bright, crackling.
const JetVoice kBoostLo{200, 4.0, -8.0, 2.0, 0.35, 110, 0.8, 14, 1600, 0.12, 2100, 0.012, 0.18, 0.12};
const JetVoice kBoostHi{900, 3.0, -3.0, 3.5, 0.30, 150, 0.3, 40, 2600, 0.4, 3500, 0.010, 0.15, 0.07};
// Lift: the downward jets that carry the car. Low: a rounded whoosh of
// downwash in the middle of the range; high: a narrower, brighter rush, each
// with its turbine's whine.
const JetVoice kLiftLo{550, 10.0, -12.0, 1.5, 0.45, 80, 0.2, 0, 0, 0, 1500, 0.015, 0.3, 0.08};
const JetVoice kLiftHi{1700, 9.0, -10.0, 2.5, 0.35, 95, 0.15, 0, 0, 0, 2700, 0.012, 0.25, 0.05};
// Lateral: the small side thrusters, a hiss with a valve's flutter.
const JetVoice kLateralLo{3200, 12.0, -6.0, 5.0, 0.40, 0, 0, 0, 0, 0, 0, 0, 0, 0};
const JetVoice kLateralHi{6500, 10.0, -4.0, 6.0, 0.45, 0, 0, 0, 0, 0, 0, 0, 0, 0};

// The jet as a loop of about `seconds`.
Signal jetLoop(const JetVoice& v, double seconds, Rng& rng) {
    const uint32_t n = loopFramesOf(seconds);
    Signal s = roar(rng, n, true, v.peakHz, v.lowSlopeDb, v.highSlopeDb, v.breathHz, v.breathDepth);
    if (v.rumbleMix > 0) addScaled(s, rumble(rng, n, true, v.rumbleHz), v.rumbleMix);
    if (v.crackleMix > 0) addScaled(s, crackle(rng, n, true, v.cracklePerSecond, v.crackleHz), v.crackleMix);
    if (v.whineMix > 0) addScaled(s, whine(rng, n, true, v.whineHz, v.whineDrift), v.whineMix);
    if (v.bodyMix > 0) addScaled(s, body70(rng, n, true), v.bodyMix);
    return s;
}

// The turbines holding the car in the air: a rushing roar, the combustion
// rumble, the turbine's whine drifting round 1.2 kHz over the compressor's
// faint 4.7 kHz, and the car's 70 Hz body underneath.
Signal hoverLoop(double seconds, Rng& rng) {
    const uint32_t n = loopFramesOf(seconds);
    Signal s = roar(rng, n, true, 380, 3.0, -5.0, 1.2, 0.6);
    addScaled(s, rumble(rng, n, true, 90), 0.7);
    addScaled(s, whine(rng, n, true, 1180, 0.014), 0.35);
    addScaled(s, whine(rng, n, true, 4700, 0.008), 0.12);
    addScaled(s, body70(rng, n, true), 0.16);
    return s;
}

// The jet lighting up (start: it swells as its turbine spools up) or dying
// away (release: the roar closes and the whine winds down), `seconds` long.
// `variation` 0..2 changes the timing, pitch and noise.
Signal jetTransient(const JetVoice& v, double seconds, bool start, int variation, Rng& rng) {
    const uint32_t n = framesOf(seconds);
    const double pitch = 1.0 + 0.04 * (variation - 1);
    const double span = seconds * (start ? 0.72 + 0.08 * variation : 1.0);
    // progress 0 -> 1 for a start (rising), 1 -> 0 for a release (falling).
    auto progress = [=](double t) {
        const double x = std::clamp(t / span, 0.0, 1.0);
        return start ? smoothstep(x) : std::exp(-4.0 * x);
    };
    Signal s = roar(rng, n, false, v.peakHz * pitch, v.lowSlopeDb, v.highSlopeDb, v.breathHz, v.breathDepth);
    sweep(s, Pass::Low, 0.7, [&](double t) { return v.peakHz * pitch * (1.0 + 9.0 * progress(t)); });
    normalized(s);
    if (v.rumbleMix > 0) addScaled(s, rumble(rng, n, false, v.rumbleHz), v.rumbleMix);
    if (v.whineMix > 0) {
        Signal spool(n, 0.0f);
        addTone(spool, 0, {1.0, 0.3}, [&](double t) { return v.whineHz * pitch * (0.45 + 0.55 * progress(t)); });
        addScaled(s, normalized(spool), v.whineMix * 1.4);
    }
    shape(s, [&](double t) {
        // A start hands over to its loop: it swells, then gives way over its last 80 ms.
        if (start) return (0.12 + 0.88 * progress(t)) * (1.0 - smoothstep((t - (seconds - 0.08)) / 0.08));
        return progress(t) * (1.0 - smoothstep((t - (seconds - 0.06)) / 0.06));
    });
    if (start) {
        // The ignition: a soft whump and a crackle for the big jets, a valve's tick for the small ones.
        Signal tick = whiteNoise(rng, n);
        filter(tick, Pass::Band, (v.rumbleMix > 0 ? 1800 : 3200) * pitch, 0.9, false);
        shape(tick, [&](double t) { return hit(t, 0.002 * variation, 0.001, 0.012); });
        addScaled(s, normalized(tick), 0.9);
        if (v.rumbleMix > 0) {
            Signal whump = whiteNoise(rng, n);
            filter(whump, Pass::Low, 260 * pitch, 0.8, false);
            normalized(whump);
            addTone(whump, 0, {1.5}, [&](double t) { return (75 - 25 * std::min(1.0, t / 0.06)) * pitch; });
            shape(whump, [&](double t) { return hit(t, 0.001, 0.004, 0.04); });
            addScaled(s, whump, 0.5);
        }
    } else {
        // The air the jet leaves behind: a soft puff as it cuts.
        Signal puff = whiteNoise(rng, n);
        sweep(puff, Pass::Low, 0.7, [&](double t) { return 300 + 2500 * std::exp(-t / 0.08); });
        shape(puff, [&](double t) { return hit(t, 0.0, 0.01, 0.07); });
        addScaled(s, normalized(puff), 0.35);
    }
    return s;
}

// --- events -----------------------------------------------------------------------------

// The hop: a pressure pop with a body (a low thump dropping fast in pitch),
// the jets' burst and the air rushing out under the car.
Signal hopPop(int variation, Rng& rng) {
    const uint32_t n = framesOf(0.35);
    Signal s(n, 0.0f);
    const double top = 190 + 20 * variation, bottom = 55 + 5 * variation;
    addTone(s, 0, {1.0, 0.35, 0.1}, [&](double t) { return bottom + (top - bottom) * std::exp(-t / 0.03); });
    shape(s, [&](double t) { return hit(t, 0, 0.0015, 0.07); });
    Signal burst = whiteNoise(rng, n);
    filter(burst, Pass::Band, 1100 + 200 * variation, 0.8, false);
    normalized(burst);
    shape(burst, [&](double t) { return hit(t, 0, 0.0005, 0.014); });
    addScaled(s, burst, 1.6);
    Signal air = whiteNoise(rng, n);
    sweep(air, Pass::Low, 0.7, [&](double t) { return 400 + 2200 * std::exp(-t / 0.06); });
    normalized(air);
    shape(air, [&](double t) { return hit(t, 0.004, 0.01, 0.09); });
    addScaled(s, air, 0.5);
    return s;
}

// The kick-flip's snap: a sharp crack, the ringing of the car's body (three
// modes) and a low thunk under it.
Signal kickflipSnap(int variation, Rng& rng) {
    const uint32_t n = framesOf(0.25);
    const double tune = 1.0 + 0.07 * variation;
    Signal s = whiteNoise(rng, n);
    filter(s, Pass::High, 2500, 0.7, false);
    normalized(s);
    shape(s, [&](double t) { return hit(t, 0, 0.0002, 0.003); });
    const double modes[3][3] = {{520, 1.0, 0.05}, {1370, 0.6, 0.03}, {2650, 0.35, 0.018}};
    for (const auto& mode : modes) {
        Signal ring(n, 0.0f);
        addTone(ring, 0, {mode[1]}, [&](double) { return mode[0] * tune; });
        shape(ring, [&](double t) { return hit(t, 0, 0.0005, mode[2]); });
        addScaled(s, ring, 0.7);
    }
    Signal thunk(n, 0.0f);
    addTone(thunk, 0, {1.0, 0.3}, [&](double t) { return (125 - 35 * std::min(1.0, t / 0.08)) * tune; });
    shape(thunk, [&](double t) { return hit(t, 0, 0.001, 0.045); });
    addScaled(s, thunk, 1.1);
    Signal knock = whiteNoise(rng, n);
    filter(knock, Pass::Band, 700 * tune, 1.5, false);
    normalized(knock);
    shape(knock, [&](double t) { return hit(t, 0.0005, 0.001, 0.02); });
    addScaled(s, knock, 0.6);
    return s;
}

// A flip's whoosh: air rushing past, its pitch rising to the middle of the
// flip and falling away, with a thin whistle gliding along an octave above.
Signal flipWhoosh(int variation, Rng& rng) {
    const double seconds = variation == 0 ? 0.6 : 0.55;
    const uint32_t n = framesOf(seconds);
    const double low = variation == 0 ? 300 : 260, high = variation == 0 ? 2400 : 1800,
                 end = variation == 0 ? 450 : 380;
    auto centre = [&](double t) {
        const double x = t / seconds;
        return x < 0.45 ? low * std::pow(high / low, smoothstep(x / 0.45))
                        : high * std::pow(end / high, smoothstep((x - 0.45) / 0.55));
    };
    Signal s = whiteNoise(rng, n);
    sweep(s, Pass::Band, 2.2, centre);
    normalized(s);
    Signal whistle = whiteNoise(rng, n);
    sweep(whistle, Pass::Band, 9.0, [&](double t) { return 2.2 * centre(t); });
    addScaled(s, normalized(whistle), 0.35);
    Signal air = whiteNoise(rng, n);
    filter(air, Pass::Low, 900, 0.7, false);
    addScaled(s, normalized(air), 0.25);
    shape(s, [&](double t) {
        const double x = std::clamp(t / seconds, 0.0, 1.0);
        return std::pow(std::sin(kPi * std::pow(x, 0.8)), 3.0);
    });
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

// A struck bell: the note, its octave and twelfth ringing shorter, and a
// bright inharmonic strike that dies within a few milliseconds.
void addBell(Signal& s, double hz, double at, double level, double ringTau) {
    const double partials[4][3] = {{1.0, 1.0, 1.0}, {2.0, 0.28, 0.5}, {3.0, 0.12, 0.35}, {4.16, 0.15, 0.06}};
    for (const auto& partial : partials) {
        Signal tone(s.size(), 0.0f);
        addTone(tone, framesOf(at), {partial[1]}, [&](double) { return hz * partial[0]; });
        shape(tone, [&](double t) { return hit(t, at, 0.003, ringTau * partial[2]); });
        addScaled(s, tone, level);
    }
}

// The arming chimes: notes struck one after the other, each ringing on
// under the next (each note a little louder than the one before, so the
// newest one leads).
Signal chime(const std::vector<double>& notesHz, const std::vector<double>& atS, double seconds) {
    Signal s(framesOf(seconds), 0.0f);
    for (size_t i = 0; i < notesHz.size(); ++i) addBell(s, notesHz[i], atS[i], 1.0 + 0.3 * i, 0.3);
    shape(s, [&](double t) { return 1.0 - smoothstep((t - (seconds - 0.2)) / 0.2); });
    return s;
}

// A two-tone warning: `count` notes alternating between two pitches, each
// `length` seconds every `period`, with a soft attack and release; the
// timbre from `partials`, softened above `topHz`.
Signal twoTone(double firstHz, double secondHz, int count, double period, double length, double seconds,
               const std::vector<double>& partials, double topHz, Rng& rng) {
    const uint32_t n = framesOf(seconds);
    Signal s(n, 0.0f);
    for (int k = 0; k < count; ++k) {
        const double hz = k % 2 == 0 ? firstHz : secondHz;
        const double at = k * period;
        Signal note(n, 0.0f);
        addTone(note, framesOf(at), partials, [&](double t) { return hz * (1.0 + 0.004 * std::sin(2 * kPi * 6 * t)); });
        shape(note, [&](double t) {
            const double u = t - at;
            if (u < 0 || u > length) return 0.0;
            return smoothstep(u / 0.008) * (1 - smoothstep((u - (length - 0.03)) / 0.03)) * (1.0 - 0.3 * u / length);
        });
        addScaled(s, note, 1.0);
    }
    filter(s, Pass::Low, topHz, 0.9, false);
    // A breath of air under the tones, so they sit in the car, not on top of it.
    Signal air = whiteNoise(rng, n);
    filter(air, Pass::Band, firstHz, 4.0, false);
    normalized(air);
    shape(air, [&](double t) { return t < count * period ? 0.04 : 0.0; });
    addScaled(s, air, 1.0);
    return s;
}

// --- mechanics ---------------------------------------------------------------------------

// The downforce fan: air chopped by the blades about 36 times a second (the
// fan's speed drifts a little), its body and the motor's hum.
Signal fanLoop(double seconds, Rng& rng) {
    const uint32_t n = loopFramesOf(seconds);
    Signal s = whiteNoise(rng, n);
    filter(s, Pass::Low, 2000, 0.7, true);
    normalized(s);
    Signal air = whiteNoise(rng, n);
    filter(air, Pass::Band, 320, 1.2, true);
    addScaled(s, normalized(air), 0.8);
    const Signal speed = randomCurve(rng, n, 0.2, 1.0, 3);
    const std::vector<double> blade = driftingPhase(36, n, &speed, 0.03, true);
    for (uint32_t i = 0; i < n; ++i) {
        const double c = 0.5 + 0.5 * std::cos(blade[i]);
        s[i] *= static_cast<float>(0.75 + 0.5 * c * c * c * c);
    }
    normalized(s);
    Signal hum(n, 0.0f);
    addDriftingTone(hum, 120, {1.0, 0.6}, &speed, 0.03, nullptr, true);
    addScaled(s, normalized(hum), 0.08);
    return s;
}

// Gas flowing in: a rushing flow, wobbling, with bubbles rising in it.
Signal refillLoop(double seconds, Rng& rng) {
    const uint32_t n = loopFramesOf(seconds);
    Signal s = whiteNoise(rng, n);
    filter(s, Pass::Band, 3000, 0.7, true);
    normalized(s);
    Signal flow = whiteNoise(rng, n);
    filter(flow, Pass::Low, 600, 0.7, true);
    addScaled(s, normalized(flow), 1.2);
    modulate(s, randomCurve(rng, n, 1.0, 5.0, 4), 0.2);
    normalized(s);
    // Bubbles: short rising tones at seeded times, placed round the loop so
    // one that starts near the end finishes at the start.
    const int bubbles = static_cast<int>(14 * seconds);
    for (int b = 0; b < bubbles; ++b) {
        const uint32_t at = static_cast<uint32_t>(rng.uniform() * n);
        const double f0 = 380 + 420 * rng.uniform();
        const double amp = 0.4 + 0.4 * rng.uniform();
        Signal bubble(framesOf(0.06), 0.0f);
        addTone(bubble, 0, {1.0}, [&](double t) { return f0 * (1 + 0.8 * t / 0.06); });
        shape(bubble, [&](double t) { return smoothstep(t / 0.003) * std::exp(-t / 0.018); });
        place(s, bubble, at, amp, true);
    }
    return s;
}

constexpr double kServoHz = 800;
// A vector at namespace scope is built during static initialization, so synthesis should not be
// started from another file's static initializer.
const std::vector<double> kServoPartials = {0.5, 0.2, 0.12, 0.05};

Signal servoNoise(Rng& rng, uint32_t n, bool circular) {
    Signal gears = whiteNoise(rng, n);
    filter(gears, Pass::Band, 4500, 1.0, circular);
    return gears;
}

// The wing's servo running: the motor's whine wandering with its load, the
// gears' rasp meshing 40 times a second.
Signal servoLoop(double seconds, Rng& rng) {
    const uint32_t n = loopFramesOf(seconds);
    Signal s(n, 0.0f);
    const Signal load = randomCurve(rng, n, 0.4, 3.0, 4);
    Signal level = randomCurve(rng, n, 1.0, 6.0, 3);
    for (float& x : level) x = 1.0f + 0.2f * x;
    addDriftingTone(s, kServoHz, kServoPartials, &load, 0.035, &level, true);
    normalized(s);
    Signal gears = servoNoise(rng, n, true);
    normalized(gears);
    const std::vector<double> mesh = driftingPhase(40, n, &load, 0.035, true);
    for (uint32_t i = 0; i < n; ++i) gears[i] *= static_cast<float>(0.75 + 0.25 * std::sin(mesh[i]));
    addScaled(s, gears, 0.7);
    // The motor's brushes: a soft hiss under the whine.
    Signal brushes = whiteNoise(rng, n);
    filter(brushes, Pass::Band, 1600, 0.8, true);
    addScaled(s, normalized(brushes), 0.35);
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


// A combustion engine's note: one pressure pulse per firing (a knock of
// noise and the exhaust pipe ringing), at a rate that wanders with the
// engine's load, each firing a little early or late and stronger or weaker
// than the last, the cylinders never quite alike; the exhaust's roar pulsing
// with them, the intake's hiss and a faint mechanical whine above.
struct Engine {
    double firingHz;    // firings per second at the layer's own pitch
    double pipeHz;      // the exhaust pipe's ringing
    double pipeTau;     // [s] how long it rings
    double exhaustHz;   // the exhaust roar's top
    double intakeHz;
    double intakeMix;
    double whineHz;     // gears and accessories
    double whineMix;
};

const Engine kDriveLow{38, 170, 0.012, 900, 1400, 0.25, 1900, 0.05};
const Engine kDriveMid{64, 260, 0.009, 1600, 2200, 0.3, 2700, 0.06};
const Engine kDriveHigh{104, 380, 0.007, 2600, 3300, 0.35, 3900, 0.07};

Signal driveLoop(const Engine& e, double seconds, Rng& rng) {
    const uint32_t n = loopFramesOf(seconds);
    const Signal load = randomCurve(rng, n, 0.2, 1.5, 4);
    const std::vector<double> firing = driftingPhase(e.firingHz, n, &load, 0.02, true);
    const double period = 1.0 / e.firingHz;
    // The firings: each a knock (a burst of noise) and the pipe ringing.
    Signal pulses(n, 0.0f);
    Signal envelope(n, 0.0f);
    const double cylinders[4] = {1.0, 0.82, 0.93, 0.76};
    const uint32_t grainFrames = framesOf(std::max(5 * e.pipeTau, 0.03));
    Signal grain(grainFrames), puff(grainFrames);
    int64_t count = 0;
    for (uint32_t i = 0; i < n; ++i) {
        const int64_t turns = static_cast<int64_t>(std::floor(firing[i + 1] / (2 * kPi)));
        if (turns <= static_cast<int64_t>(std::floor(firing[i] / (2 * kPi)))) continue;
        const double jitter = 0.05 * period * rng.bipolar();
        const uint32_t at = static_cast<uint32_t>((i + n + static_cast<int64_t>(std::lround(jitter * kRate))) % n);
        const double level = cylinders[count++ % 4] * (0.8 + 0.4 * rng.uniform());
        const double ring = e.pipeHz * (0.95 + 0.1 * rng.uniform());
        for (uint32_t j = 0; j < grainFrames; ++j) {
            const double t = j / kRate;
            grain[j] = static_cast<float>(std::sin(2 * kPi * ring * t) * hit(t, 0, 0.0008, e.pipeTau) +
                                          0.6 * rng.bipolar() * hit(t, 0, 0.0003, 0.002));
            puff[j] = static_cast<float>(hit(t, 0, 0.002, period * 0.35));
        }
        place(pulses, grain, at, level, true);
        place(envelope, puff, at, level, true);
    }
    filter(pulses, Pass::Low, std::min(4000.0, 8 * e.pipeHz), 0.7, true);
    Signal s = normalized(pulses);
    // The exhaust's roar, pushed out by each firing.
    Signal exhaust = whiteNoise(rng, n);
    filter(exhaust, Pass::Low, e.exhaustHz, 0.8, true);
    filter(exhaust, Pass::High, e.firingHz, 0.7, true);
    for (uint32_t i = 0; i < n; ++i) exhaust[i] *= 0.3f + envelope[i];
    addScaled(s, normalized(exhaust), 0.8);
    Signal intake = whiteNoise(rng, n);
    filter(intake, Pass::Band, e.intakeHz, 1.5, true);
    addScaled(s, normalized(intake), e.intakeMix);
    addScaled(s, whine(rng, n, true, e.whineHz, 0.02), e.whineMix);
    return s;
}

// The horn: two tones a major third apart through the horn's bell, each
// wavering on its own, with the rasp of its diaphragm.
Signal hornLoop(double seconds, Rng& rng) {
    const uint32_t n = loopFramesOf(seconds);
    Signal tones(n, 0.0f);
    // Each tone from two diaphragms a few cents apart, beating slowly.
    const double pitches[4][2] = {{410, 1.0}, {411.6, 0.6}, {512, 1.0}, {513.7, 0.6}};
    std::vector<double> partials;
    for (int k = 1; k <= 14; ++k) partials.push_back(std::pow(1.0 / k, 0.9));
    for (const auto& pitch : pitches) {
        const Signal waver = randomCurve(rng, n, 0.5, 6.0, 5);
        Signal level = randomCurve(rng, n, 1.0, 6.0, 3);
        for (float& x : level) x = pitch[1] * (1.0f + 0.12f * x);
        addDriftingTone(tones, pitch[0], partials, &waver, 0.008, &level, true);
    }
    // The bell: a resonance near 1.6 kHz over a darker whole.
    Signal formant = tones;
    filter(formant, Pass::Band, 1600, 1.0, true);
    Signal s = tones;
    filter(s, Pass::Low, 3000, 0.7, true);
    for (float& x : s) x *= 0.6f;
    addScaled(s, formant, 1.0);
    normalized(s);
    Signal rasp = whiteNoise(rng, n);
    filter(rasp, Pass::Band, 1600, 2.0, true);
    normalized(rasp);
    for (uint32_t i = 0; i < n; ++i) rasp[i] *= static_cast<float>(0.5 + 0.5 * std::fabs(tones[i]) / 4.0);
    addScaled(s, normalized(rasp), 0.75);
    return s;
}

// --- the pack ---------------------------------------------------------------------------

// [s] the loops' lengths: all at least 3 s and all different, so no two
// loops that play together repeat together.
constexpr double kBoostLoSeconds = 3.41;
constexpr double kBoostHiSeconds = 3.17;
constexpr double kLiftLoSeconds = 3.53;
constexpr double kLiftHiSeconds = 3.29;
constexpr double kLateralLoSeconds = 3.07;
constexpr double kLateralHiSeconds = 3.23;
constexpr double kHoverSeconds = 3.97;
constexpr double kFanSeconds = 3.11;
constexpr double kRefillSeconds = 3.13;
constexpr double kServoSeconds = 3.03;
constexpr double kDriveLowSeconds = 3.37;
constexpr double kDriveMidSeconds = 3.19;
constexpr double kDriveHighSeconds = 3.01;
constexpr double kHornSeconds = 3.05;

// jetTransient fades a start over its last 80 ms and a release over its last 60 ms, so these
// lengths must stay well above that.
constexpr double kStartSeconds = 0.45;
constexpr double kReleaseSeconds = 0.55;

// The starts and releases of each family in bank order (boost, lift,
// lateral) share the bright high-intensity character, which the swell and
// the tail sweep through.
const JetVoice& jetOfFamily(int family) {
    static const JetVoice* const families[] = {&kBoostHi, &kLiftHi, &kLateralHi};
    return *families[family];
}

Signal render(uint32_t index, Rng& rng) {
    switch (index) {
        case kSoundJetBoostLo:
            return jetLoop(kBoostLo, kBoostLoSeconds, rng);
        case kSoundJetBoostHi:
            return jetLoop(kBoostHi, kBoostHiSeconds, rng);
        case kSoundJetLiftLo:
            return jetLoop(kLiftLo, kLiftLoSeconds, rng);
        case kSoundJetLiftHi:
            return jetLoop(kLiftHi, kLiftHiSeconds, rng);
        case kSoundJetLateralLo:
            return jetLoop(kLateralLo, kLateralLoSeconds, rng);
        case kSoundJetLateralHi:
            return jetLoop(kLateralHi, kLateralHiSeconds, rng);
        case kSoundFlightHoverLoop:
            return hoverLoop(kHoverSeconds, rng);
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
        case kSoundArmOn:  // rising: E5, A5, E6
            return chime({659.25, 880.0, 1318.5}, {0.0, 0.12, 0.30}, 0.75);
        case kSoundArmOff:  // falling: A5, D5, A4
            return chime({880.0, 587.33, 440.0}, {0.0, 0.12, 0.30}, 0.75);
        case kSoundGasEmpty:  // urgent: D5 and A#4 twice, reedy
            return twoTone(587.33, 466.16, 4, 0.15, 0.12, 0.6, {1.0, 0.0, 0.33, 0.0, 0.2, 0.0, 0.14, 0.0, 0.11}, 2400,
                           rng);
        case kSoundGasLow:  // a soft ding-dong: B5, then G5
            return twoTone(987.77, 783.99, 2, 0.2, 0.19, 0.45, {1.0, 0.25, 0.08}, 5000, rng);
        case kSoundFanLoop:
            return fanLoop(kFanSeconds, rng);
        case kSoundRefillLoop:
            return refillLoop(kRefillSeconds, rng);
        case kSoundWingServoStart:
            return servoRamp(true, rng);
        case kSoundWingServoLoop:
            return servoLoop(kServoSeconds, rng);
        case kSoundWingServoStop:
            return servoRamp(false, rng);
        case kSoundDoorOpen:
            return doorOpen(rng);
        case kSoundDoorClose:
            return doorClose(rng);
        case kSoundDriveLow:
            return driveLoop(kDriveLow, kDriveLowSeconds, rng);
        case kSoundDriveMid:
            return driveLoop(kDriveMid, kDriveMidSeconds, rng);
        case kSoundDriveHigh:
            return driveLoop(kDriveHigh, kDriveHighSeconds, rng);
        case kSoundHornLoop:
            return hornLoop(kHornSeconds, rng);
        default:
            break;
    }
    if (index >= kSoundJetStartBoost1 && index <= kSoundJetStartLateral3) {
        const int k = static_cast<int>(index - kSoundJetStartBoost1);
        return jetTransient(jetOfFamily(k / 3), kStartSeconds, true, k % 3, rng);
    }
    if (index >= kSoundJetReleaseBoost1 && index <= kSoundJetReleaseLateral3) {
        const int k = static_cast<int>(index - kSoundJetReleaseBoost1);
        return jetTransient(jetOfFamily(k / 3), kReleaseSeconds, false, k % 3, rng);
    }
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
