// Listening checks as measurements, for the sound pack and the rendered
// demo: a power spectrum, the share of the energy in one harmonic series
// (how much of a sound is a tone), the spectral centroid and band shares
// (what it sounds like: deep, bright, hissing), and the worst correlation
// between two windows of a loop (whether it is heard to repeat).
#pragma once

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace sound_measure {

constexpr double kRateHz = 48000.0;

using Complex = std::complex<double>;

// In-place radix-2 FFT; the size must be a power of two. The inverse is
// not scaled. (Products are written out: std::complex's own multiplication
// checks for infinities and is several times slower.)
inline void fft(std::vector<Complex>& a, bool inverse) {
    const size_t n = a.size();
    for (size_t i = 1, j = 0; i < n; ++i) {
        size_t bit = n >> 1;
        for (; j & bit; bit >>= 1) j ^= bit;
        j ^= bit;
        if (i < j) std::swap(a[i], a[j]);
    }
    std::vector<double> cosines(n / 2), sines(n / 2);
    for (size_t k = 0; k < n / 2; ++k) {
        const double angle = 2.0 * M_PI * static_cast<double>(k) / static_cast<double>(n);
        cosines[k] = std::cos(angle);
        sines[k] = inverse ? std::sin(angle) : -std::sin(angle);
    }
    double* d = reinterpret_cast<double*>(a.data());
    for (size_t length = 2; length <= n; length <<= 1) {
        const size_t half = length / 2, stride = n / length;
        for (size_t i = 0; i < n; i += length) {
            for (size_t k = 0; k < half; ++k) {
                const double wr = cosines[k * stride], wi = sines[k * stride];
                double* u = d + 2 * (i + k);
                double* v = d + 2 * (i + k + half);
                const double vr = v[0] * wr - v[1] * wi, vi = v[0] * wi + v[1] * wr;
                v[0] = u[0] - vr;
                v[1] = u[1] - vi;
                u[0] += vr;
                u[1] += vi;
            }
        }
    }
}

inline size_t powerOfTwoAtLeast(size_t n) {
    size_t m = 1;
    while (m < n) m <<= 1;
    return m;
}

// The mean power per bin of Hann-windowed segments of `size` frames, half
// overlapping (Welch); bins 0 .. size / 2.
struct Spectrum {
    std::vector<double> power;
    double binHz = 0.0;
};

inline Spectrum powerSpectrum(const std::vector<float>& x, size_t size = 8192) {
    Spectrum s;
    s.binHz = kRateHz / static_cast<double>(size);
    s.power.assign(size / 2 + 1, 0.0);
    std::vector<double> window(size);
    for (size_t i = 0; i < size; ++i) window[i] = 0.5 - 0.5 * std::cos(2.0 * M_PI * i / static_cast<double>(size));
    std::vector<Complex> a(size);
    int segments = 0;
    for (size_t from = 0; from + size <= x.size(); from += size / 2, ++segments) {
        for (size_t i = 0; i < size; ++i) a[i] = x[from + i] * window[i];
        fft(a, false);
        for (size_t b = 0; b <= size / 2; ++b) s.power[b] += std::norm(a[b]);
    }
    if (segments > 0) {
        for (double& p : s.power) p /= segments;
    }
    return s;
}

inline double totalPower(const Spectrum& s) {
    double total = 0.0;
    for (size_t b = 1; b < s.power.size(); ++b) total += s.power[b];
    return total;
}

// The share of the energy between loHz and hiHz.
inline double bandShare(const Spectrum& s, double loHz, double hiHz) {
    double in = 0.0;
    for (size_t b = 1; b < s.power.size(); ++b) {
        const double hz = b * s.binHz;
        if (hz >= loHz && hz < hiHz) in += s.power[b];
    }
    const double total = totalPower(s);
    return total > 0.0 ? in / total : 0.0;
}

// [Hz] the power-weighted mean frequency: where the sound's brightness sits.
inline double centroidHz(const Spectrum& s) {
    double weighted = 0.0;
    for (size_t b = 1; b < s.power.size(); ++b) weighted += b * s.binHz * s.power[b];
    const double total = totalPower(s);
    return total > 0.0 ? weighted / total : 0.0;
}

// The power of each bin above the spectrum's floor there (the median of
// the bins within 6 % of its frequency), where it stands 3 times (4.8 dB)
// above it; 0 elsewhere. Broadband noise has next to none, a tone's
// partials nearly all of theirs.
inline std::vector<double> peaksAboveFloor(const Spectrum& s) {
    const size_t bins = s.power.size();
    std::vector<double> excess(bins, 0.0);
    std::vector<double> neighbourhood;
    for (size_t b = 1; b < bins; ++b) {
        const size_t half = std::max<size_t>(6, static_cast<size_t>(0.06 * b));
        const size_t lo = b > half ? b - half : 1, hi = std::min(bins - 1, b + half);
        neighbourhood.assign(s.power.begin() + static_cast<std::ptrdiff_t>(lo),
                             s.power.begin() + static_cast<std::ptrdiff_t>(hi + 1));
        std::nth_element(neighbourhood.begin(), neighbourhood.begin() + neighbourhood.size() / 2, neighbourhood.end());
        const double floor = neighbourhood[neighbourhood.size() / 2];
        if (s.power[b] > 3.0 * floor) excess[b] = s.power[b] - floor;
    }
    return excess;
}

// The share of the energy in the harmonic series of f0: the peaks above the
// floor at its first 24 harmonics below 16 kHz (each within 0.6 % or a bin).
inline double seriesShare(const Spectrum& s, const std::vector<double>& excess, double f0) {
    const size_t bins = s.power.size();
    double sum = 0.0;
    for (int k = 1; k <= 24 && k * f0 < 16000.0; ++k) {
        const double centre = k * f0 / s.binHz;
        const double tolerance = std::max(1.0, 0.006 * centre);
        const size_t lo = static_cast<size_t>(std::max(1.0, std::ceil(centre - tolerance)));
        const size_t hi = std::min(bins - 1, static_cast<size_t>(std::floor(centre + tolerance)));
        for (size_t b = lo; b <= hi; ++b) sum += excess[b];
    }
    const double total = totalPower(s);
    return total > 0.0 ? sum / total : 0.0;
}

// The share of the energy in the strongest harmonic series, with a
// fundamental from 40 Hz to 1 kHz: near 0 for broadband noise, near 1 for a
// bare tone.
inline double harmonicShare(const Spectrum& s, double* fundamentalHz = nullptr) {
    const std::vector<double> excess = peaksAboveFloor(s);
    double best = 0.0, bestHz = 0.0;
    for (double f0 = 40.0; f0 <= 1000.0; f0 += s.binHz / 4.0) {
        const double share = seriesShare(s, excess, f0);
        if (share > best) {
            best = share;
            bestHz = f0;
        }
    }
    if (fundamentalHz) *fundamentalHz = bestHz;
    return best;
}

// [Hz] the strongest frequency between loHz and hiHz of x (one Hann window
// over all of it, zero-padded to at least `size` frames, the peak refined
// between its neighbours).
inline double peakHz(const std::vector<float>& x, double loHz, double hiHz, size_t size = 16384) {
    const size_t n = powerOfTwoAtLeast(std::max(size, x.size()));
    std::vector<Complex> a(n, 0.0);
    for (size_t i = 0; i < x.size(); ++i) a[i] = x[i] * (0.5 - 0.5 * std::cos(2.0 * M_PI * i / double(x.size())));
    fft(a, false);
    const double binHz = kRateHz / double(n);
    size_t best = 0;
    for (size_t b = static_cast<size_t>(loHz / binHz) + 1; b < n / 2 && b * binHz < hiHz; ++b) {
        if (best == 0 || std::norm(a[b]) > std::norm(a[best])) best = b;
    }
    if (best == 0) return 0.0;
    const double l = std::log(std::norm(a[best - 1]) + 1e-30), c = std::log(std::norm(a[best]) + 1e-30),
                 r = std::log(std::norm(a[best + 1]) + 1e-30);
    const double shift = (l - 2 * c + r) != 0.0 ? 0.5 * (l - r) / (l - 2 * c + r) : 0.0;
    return (best + shift) * binHz;
}

// The level [dB of the total] in each third of an octave from 50 Hz to 16 kHz.
inline std::vector<double> thirdOctaveLevels(const Spectrum& s) {
    std::vector<double> levels;
    const double total = totalPower(s);
    for (double centre = 50.0; centre < 16500.0; centre *= std::pow(2.0, 1.0 / 3.0)) {
        double in = 0.0;
        const double lo = centre / std::pow(2.0, 1.0 / 6.0), hi = centre * std::pow(2.0, 1.0 / 6.0);
        for (size_t b = 1; b < s.power.size(); ++b) {
            if (b * s.binHz >= lo && b * s.binHz < hi) in += s.power[b];
        }
        levels.push_back(10.0 * std::log10(std::max(in / total, 1e-6)));
    }
    return levels;
}

// [dB] how far apart two spectra's shapes are: the RMS difference of their
// third-octave levels.
inline double spectralDistanceDb(const Spectrum& a, const Spectrum& b) {
    const std::vector<double> la = thirdOctaveLevels(a), lb = thirdOctaveLevels(b);
    double sum = 0.0;
    for (size_t i = 0; i < la.size(); ++i) sum += (la[i] - lb[i]) * (la[i] - lb[i]);
    return std::sqrt(sum / double(la.size()));
}

// The highest normalised correlation between a window of `window` frames
// at 0, window, 2 window, ... into the loop and any other window of the
// loop (read round its seam) that starts at least `window` frames away:
// a loop that repeats a stretch of itself scores near 1, noise near 0.
inline double worstRepeat(const std::vector<float>& loop, size_t window) {
    const size_t n = loop.size();
    if (n < 2 * window) return 1.0;
    const size_t size = powerOfTwoAtLeast(n + window);
    std::vector<Complex> y(size, 0.0);
    for (size_t i = 0; i < n + window; ++i) y[i] = loop[i % n];
    // Energy of the window starting at each lag, by running sums.
    std::vector<double> energy(n);
    double e = 0.0;
    for (size_t i = 0; i < window; ++i) e += double(loop[i]) * loop[i];
    for (size_t l = 0; l < n; ++l) {
        energy[l] = e;
        const double out = loop[l], in = loop[(l + window) % n];
        e += in * in - out * out;
    }
    fft(y, false);
    double worst = 0.0;
    // Two windows a transform: one as the real part, the next as the
    // imaginary part (the loop is real, so their correlations come back
    // apart in the real and imaginary parts of one inverse transform).
    std::vector<size_t> starts;
    for (size_t from = 0; from + window <= n; from += window) starts.push_back(from);
    std::vector<Complex> w(size), c(size);
    for (size_t pair = 0; pair < starts.size(); pair += 2) {
        const bool two = pair + 1 < starts.size();
        std::fill(w.begin(), w.end(), Complex(0.0));
        for (size_t i = 0; i < window; ++i) {
            w[i] = Complex(loop[starts[pair] + i], two ? loop[starts[pair + 1] + i] : 0.0f);
        }
        fft(w, false);
        for (size_t k = 0; k < size; ++k) {
            // The spectra of the two windows, taken apart, and Y times their conjugates.
            const Complex mirror = std::conj(w[(size - k) % size]);
            const Complex a = 0.5 * (w[k] + mirror), b = Complex(0.0, -0.5) * (w[k] - mirror);
            const Complex ya(y[k].real() * a.real() + y[k].imag() * a.imag(),
                             y[k].imag() * a.real() - y[k].real() * a.imag());
            const Complex yb(y[k].real() * b.real() + y[k].imag() * b.imag(),
                             y[k].imag() * b.real() - y[k].real() * b.imag());
            c[k] = Complex(ya.real() - yb.imag(), ya.imag() + yb.real());
        }
        fft(c, true);
        for (size_t which = 0; which < (two ? 2u : 1u); ++which) {
            const size_t from = starts[pair + which];
            const double own = energy[from];
            for (size_t l = 0; l < n; ++l) {
                const size_t apart = l > from ? l - from : from - l;
                if (std::min(apart, n - apart) < window) continue;
                const double denominator = std::sqrt(own * energy[l]);
                if (denominator <= 0.0) continue;
                const double value = which == 0 ? c[l].real() : c[l].imag();
                worst = std::max(worst, value / static_cast<double>(size) / denominator);
            }
        }
    }
    return worst;
}

inline std::vector<float> toFloat(const std::vector<int16_t>& samples) {
    std::vector<float> x(samples.size());
    for (size_t i = 0; i < samples.size(); ++i) x[i] = samples[i] / 32768.0f;
    return x;
}

}  // namespace sound_measure
