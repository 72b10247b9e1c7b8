// The synthesized sound pack that ships in the package: every row loads, no
// sound clips, loops are seamless and never heard to repeat, levels are
// comparable, each family has its own spectrum, the events are shaped as
// events, and the whole pack stays inside its size aim.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <numeric>
#include <string>
#include <vector>

#include "sfx/sfx_synth.h"
#include "sound/sound_bank.h"
#include "sound_measures.h"

namespace {

// The pack's sounds and files, each synthesized when a test first asks for
// it (the whole pack takes about half a second).
const sfx::Sound& packSound(uint32_t row) {
    static std::unique_ptr<sfx::Sound> made[kSoundBankRows];
    if (!made[row]) made[row] = std::make_unique<sfx::Sound>(sfx::synthesize(row));
    return *made[row];
}

const std::string& packFile(uint32_t row) {
    static std::unique_ptr<std::string> made[kSoundBankRows];
    if (!made[row]) made[row] = std::make_unique<std::string>(sfx::encodeWav(packSound(row)));
    return *made[row];
}

// --- the files through the plug-in's own load pass -------------------------------------

const std::string* gServed = nullptr;

SoundFileHandle openPackFile(const char* path) {
    for (uint32_t i = 0; i < kSoundBankRows; ++i) {
        if (std::string("pack/") + kSoundBank[i].file == path) {
            gServed = &packFile(i);
            return i;
        }
    }
    return kNoSoundFile;
}
bool packFileSize(SoundFileHandle, uint64_t* size) {
    *size = gServed->size();
    return true;
}
uint32_t readPackFile(SoundFileHandle, void* destination, uint32_t count) {
    const uint32_t n = std::min<uint32_t>(count, static_cast<uint32_t>(gServed->size()));
    std::memcpy(destination, gServed->data(), n);
    return n;
}
void closePackFile(SoundFileHandle) {}
const SoundFileAccess kPackFiles = {openPackFile, packFileSize, readPackFile, closePackFile};

alignas(16) uint8_t gMemory[kDefaultSampleMemoryBytes];

void keepLine(void* lines, const char* text) { static_cast<std::vector<std::string>*>(lines)->push_back(text); }

TEST(SoundPack, EverySoundLoadsAndLoopsCarryTheirSmplPoints) {
    std::vector<std::string> lines;
    SoundSample samples[kSoundBankRows];
    SoundBankStatus status{};
    SoundBankLoad load{kSoundBank,
                       kSoundBankRows,
                       "pack/",
                       &kPackFiles,
                       gMemory,
                       kDefaultSampleMemoryBytes,
                       SoundLog{&keepLine, &lines},
                       48000,
                       48000,
                       12};
    LoadBank(load, samples, status);
    EXPECT_EQ(status.loadedCount, 50u);
    EXPECT_EQ(status.failedCount, 0u);
    ASSERT_EQ(lines.size(), 51u);
    for (uint32_t i = 0; i < kSoundBankRows; ++i) {
        SCOPED_TRACE(kSoundBank[i].name);
        EXPECT_EQ(samples[i].rate, sfx::kRateHz);
        EXPECT_EQ(samples[i].channels, 1u);
        const bool loop = kSoundBank[i].flags & SOUND_LOOP;
        EXPECT_EQ(lines[i].find(" (smpl)") != std::string::npos, loop) << lines[i];
        if (loop) {
            EXPECT_EQ(samples[i].loopStart, 0u);
            EXPECT_EQ(samples[i].loopEnd, samples[i].frames);
        }
    }
    EXPECT_EQ(lines[50].rfind("sfx: bank loaded: 50/50 sounds, ", 0), 0u) << lines[50];
}

// --- the pack's figures ---------------------------------------------------------------------

TEST(SoundPack, StaysWellInsideTheMemoryBudget) {
    size_t total = 0;
    for (uint32_t i = 0; i < kSoundBankRows; ++i) total += (packFile(i).size() + 15) / 16 * 16;
    // Whole files at 16-byte offsets, as the bank holds them: the aim is
    // 6.5 MiB or less at 48 kHz (the fourteen loops of 3 s and more take
    // about 4.3 MiB), which leaves 1.5 MiB of the 8 MiB of sample memory to a
    // modder's longer sounds.
    EXPECT_LE(total, kDefaultSampleMemoryBytes / 16 * 13);
}

TEST(SoundPack, IsTheSameEveryTime) {
    for (uint32_t i : {0u, 9u, 33u, 40u, 49u}) {
        EXPECT_EQ(sfx::encodeWav(sfx::synthesize(i)), packFile(i)) << kSoundBank[i].name;
    }
}

TEST(SoundPack, NoSoundClipsAndOneShotsStartAndEndInSilence) {
    const int ceiling = static_cast<int>(sfx::kPeakCeiling * 32767.0f);
    for (uint32_t i = 0; i < kSoundBankRows; ++i) {
        const sfx::Sound& sound = packSound(i);
        int peak = 0;
        for (int16_t x : sound.samples) peak = std::max(peak, std::abs(static_cast<int>(x)));
        EXPECT_LE(peak, ceiling) << kSoundBank[i].name << ": no sample above -1 dBFS";
        EXPECT_GT(peak, ceiling / 10) << kSoundBank[i].name << ": not silent";
        if (!sound.loop) {
            EXPECT_LE(std::abs(sound.samples.front()), 64) << kSoundBank[i].name;
            EXPECT_LE(std::abs(sound.samples.back()), 64) << kSoundBank[i].name;
        }
    }
}

TEST(SoundPack, LevelsAreComparableAcrossTheLayers) {
    // Every sound is levelled to the same weighted loudness, so the table's
    // gains alone set the balance; only the headroom limit may take a little
    // off the most sudden sounds.
    for (uint32_t i = 0; i < kSoundBankRows; ++i) {
        const sfx::Sound& sound = packSound(i);
        const float db = sfx::loudnessDb(sound.samples, sound.loop);
        EXPECT_NEAR(db, sfx::kLoudnessTargetDb, 2.0f) << kSoundBank[i].name;
    }
}

// --- seams -----------------------------------------------------------------------------------

// How far the seam of a loop stands out: the step and the change of slope
// from the last frame to the first, each as a share of the 99.9th percentile
// of the same measure over every frame inside the loop. A seamless loop
// scores at most about 1 (its seam is just one more ordinary step); a click
// is a step many times larger than any the sound takes on its own.
struct SeamScore {
    double step;
    double slope;
};

double percentile999(std::vector<double> values) {
    const size_t k = values.size() * 999 / 1000;
    std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(k), values.end());
    return std::max(values[k], 1e-9);
}

SeamScore seamScore(const std::vector<int16_t>& s, uint32_t loopStart, uint32_t loopEnd) {
    auto at = [&](int64_t i) {
        const int64_t n = loopEnd - loopStart;
        return static_cast<double>(s[loopStart + ((i % n) + n) % n]);
    };
    std::vector<double> steps, slopes;
    for (int64_t i = 1; i + 1 < static_cast<int64_t>(loopEnd - loopStart); ++i) {
        steps.push_back(std::fabs(at(i) - at(i - 1)));
        slopes.push_back(std::fabs(at(i + 1) - 2 * at(i) + at(i - 1)));
    }
    const int64_t end = loopEnd - loopStart;
    const double seamStep = std::fabs(at(end) - at(end - 1));  // first frame after the last
    const double seamSlope = std::max(std::fabs(at(end) - 2 * at(end - 1) + at(end - 2)),
                                      std::fabs(at(end + 1) - 2 * at(end) + at(end - 1)));
    return {seamStep / percentile999(steps), seamSlope / percentile999(slopes)};
}

TEST(SoundPack, EveryLoopIsSeamless) {
    for (uint32_t i = 0; i < kSoundBankRows; ++i) {
        const sfx::Sound& sound = packSound(i);
        if (!sound.loop) continue;
        const SeamScore score = seamScore(sound.samples, 0, static_cast<uint32_t>(sound.samples.size()));
        EXPECT_LE(score.step, 1.0) << kSoundBank[i].name;
        EXPECT_LE(score.slope, 1.0) << kSoundBank[i].name;
    }
}

TEST(SoundPack, TheSeamMeasureCatchesAClick) {
    // A 100 Hz tone cut after 100.25 cycles jumps from its crest back to zero.
    std::vector<int16_t> cut;
    for (int i = 0; i < 48120; ++i) cut.push_back(static_cast<int16_t>(8000 * std::sin(2 * M_PI * 100 * i / 48000.0)));
    EXPECT_GT(seamScore(cut, 0, static_cast<uint32_t>(cut.size())).step, 3.0);
    // Cut after whole cycles it is seamless.
    cut.resize(48000);
    const SeamScore whole = seamScore(cut, 0, 48000);
    EXPECT_LE(whole.step, 1.0);
    EXPECT_LE(whole.slope, 1.0);
}

// --- loops that are never heard to repeat ------------------------------------------------

std::vector<uint32_t> loopRows() {
    std::vector<uint32_t> rows;
    for (uint32_t i = 0; i < kSoundBankRows; ++i) {
        if (kSoundBank[i].flags & SOUND_LOOP) rows.push_back(i);
    }
    return rows;
}

constexpr uint32_t kRate = 48000;

TEST(SoundPack, EveryLoopLastsThreeSecondsAndNoTwoLoopsRepeatTogether) {
    const std::vector<uint32_t> rows = loopRows();
    ASSERT_EQ(rows.size(), 14u);
    for (uint32_t row : rows) EXPECT_GE(packSound(row).samples.size(), 3u * kRate) << kSoundBank[row].name;
    // Loops that play together (a family's two layers, the hover loop under
    // them) come back into step only after both have run whole times: never
    // within a minute.
    for (size_t a = 0; a < rows.size(); ++a) {
        for (size_t b = a + 1; b < rows.size(); ++b) {
            const uint64_t na = packSound(rows[a]).samples.size(), nb = packSound(rows[b]).samples.size();
            EXPECT_GE(std::lcm(na, nb), 60u * kRate) << kSoundBank[rows[a]].name << " and " << kSoundBank[rows[b]].name;
        }
    }
}

TEST(SoundPack, NoLoopRepeatsAStretchOfItself) {
    for (uint32_t row : loopRows()) {
        const double worst = sound_measure::worstRepeat(sound_measure::toFloat(packSound(row).samples), kRate / 2);
        EXPECT_LE(worst, 0.5) << kSoundBank[row].name << ": two of its half seconds correlate at " << worst;
    }
}

// Seeded noise, 3 s of it fresh and 1 s of it three times.
TEST(SoundPack, TheRepeatMeasureCatchesARepeatedStretch) {
    uint64_t state = 1;
    auto noise = [&] {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<float>(static_cast<int64_t>(state >> 11) - (1ll << 52)) / static_cast<float>(1ll << 52);
    };
    std::vector<float> fresh(3 * kRate), repeated(3 * kRate);
    for (float& x : fresh) x = noise();
    for (size_t i = 0; i < repeated.size(); ++i) repeated[i] = fresh[i % kRate];
    EXPECT_LT(sound_measure::worstRepeat(fresh, kRate / 2), 0.1);
    EXPECT_GT(sound_measure::worstRepeat(repeated, kRate / 2), 0.95);
}

// --- what the layers are made of ----------------------------------------------------------

sound_measure::Spectrum spectrumOf(uint32_t row) {
    return sound_measure::powerSpectrum(sound_measure::toFloat(packSound(row).samples));
}

TEST(SoundPack, TheJetLayersAreShapedNoiseWithTheToneAMinorLayer) {
    for (uint32_t row : {kSoundJetBoostLo, kSoundJetBoostHi, kSoundJetLiftLo, kSoundJetLiftHi, kSoundJetLateralLo,
                         kSoundJetLateralHi, kSoundFlightHoverLoop}) {
        double hz = 0.0;
        const double tonal = sound_measure::harmonicShare(spectrumOf(row), &hz);
        EXPECT_LE(tonal, 0.15) << kSoundBank[row].name << ": " << 100.0 * tonal << " % in the " << hz << " Hz series";
    }
    // Under the hover loop's roar the car's 70 Hz body is a layer, and a minor one.
    const sound_measure::Spectrum hover = spectrumOf(kSoundFlightHoverLoop);
    const double body = sound_measure::seriesShare(hover, sound_measure::peaksAboveFloor(hover), 70.0);
    EXPECT_GT(body, 0.002);
    EXPECT_LT(body, 0.08);
}

// How much one octave of a sound rises and falls, half a second by half a
// second: the spread (standard deviation) of its level [dB].
double octaveMovementDb(const std::vector<float>& x, double octaveHz) {
    std::vector<double> levels;
    for (size_t from = 0; from + kRate / 2 <= x.size(); from += kRate / 4) {
        const std::vector<float> window(x.begin() + static_cast<std::ptrdiff_t>(from),
                                        x.begin() + static_cast<std::ptrdiff_t>(from + kRate / 2));
        const sound_measure::Spectrum part = sound_measure::powerSpectrum(window, 2048);
        const double share = sound_measure::bandShare(part, octaveHz / std::sqrt(2.0), octaveHz * std::sqrt(2.0));
        levels.push_back(10.0 * std::log10(share * sound_measure::totalPower(part) + 1e-30));
    }
    double mean = 0.0, square = 0.0;
    for (double v : levels) mean += v / double(levels.size());
    for (double v : levels) square += (v - mean) * (v - mean) / double(levels.size());
    return std::sqrt(square);
}

// The same sound held still: the same power at every frequency, the phases
// at random, so that nothing in it rises or falls but by chance.
std::vector<float> stillCopy(const std::vector<float>& x) {
    std::vector<sound_measure::Complex> a(sound_measure::powerOfTwoAtLeast(x.size()), 0.0);
    for (size_t i = 0; i < x.size(); ++i) a[i] = x[i];
    sound_measure::fft(a, false);
    uint64_t state = 7;
    for (size_t k = 1; k < a.size() / 2; ++k) {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        const double phase = 2.0 * M_PI * static_cast<double>(state >> 11) / 9007199254740992.0;
        a[k] = std::polar(std::abs(a[k]), phase);
        a[a.size() - k] = std::conj(a[k]);
    }
    sound_measure::fft(a, true);
    std::vector<float> still(x.size());
    for (size_t i = 0; i < x.size(); ++i) still[i] = static_cast<float>(a[i].real() / double(a.size()));
    return still;
}

TEST(SoundPack, TheJetLayersBandsBreathe) {
    // Every octave of the roar from 500 Hz up that holds a tenth of its
    // energy rises and falls over the loop at least twice as much as the
    // same noise held still does by chance: the bands breathe, each on its
    // own slow curve. (Below 500 Hz half a second holds too few cycles of
    // noise to tell breathing from chance.)
    for (uint32_t row : {kSoundJetBoostLo, kSoundJetBoostHi, kSoundJetLiftLo, kSoundJetLiftHi, kSoundJetLateralLo,
                         kSoundJetLateralHi, kSoundFlightHoverLoop}) {
        SCOPED_TRACE(kSoundBank[row].name);
        const std::vector<float> x = sound_measure::toFloat(packSound(row).samples);
        const std::vector<float> still = stillCopy(x);
        const sound_measure::Spectrum whole = sound_measure::powerSpectrum(x);
        int octaves = 0;
        for (double hz = 504.0; hz < 12000.0; hz *= 2.0) {
            if (sound_measure::bandShare(whole, hz / std::sqrt(2.0), hz * std::sqrt(2.0)) < 0.1) continue;
            ++octaves;
            const double moving = octaveMovementDb(x, hz), chance = octaveMovementDb(still, hz);
            EXPECT_GE(moving, 2.0 * chance) << "the " << hz << " Hz octave moves " << moving << " dB, by chance "
                                            << chance;
        }
        EXPECT_GE(octaves, 1);
    }
}

TEST(SoundPack, TheHoverLoopsTurbineWhineDriftsInPitch) {
    const std::vector<float> x = sound_measure::toFloat(packSound(kSoundFlightHoverLoop).samples);
    double lowest = 1e9, highest = 0.0;
    for (size_t from = 0; from + kRate / 4 <= x.size(); from += kRate / 4) {
        const std::vector<float> window(x.begin() + static_cast<std::ptrdiff_t>(from),
                                        x.begin() + static_cast<std::ptrdiff_t>(from + kRate / 4));
        const double hz = sound_measure::peakHz(window, 1100.0, 1260.0, 65536);
        lowest = std::min(lowest, hz);
        highest = std::max(highest, hz);
    }
    // The blade tone near 1.18 kHz wanders by some hertz, never far.
    EXPECT_GE(highest - lowest, 6.0) << lowest << " to " << highest << " Hz";
    EXPECT_LE(highest - lowest, 60.0) << lowest << " to " << highest << " Hz";
}

TEST(SoundPack, EachFamilyAndLayerHasItsOwnSpectrum) {
    const uint32_t rows[] = {kSoundJetBoostLo,   kSoundJetBoostHi,      kSoundJetLiftLo, kSoundJetLiftHi,
                             kSoundJetLateralLo, kSoundJetLateralHi,    kSoundDriveLow,  kSoundDriveMid,
                             kSoundDriveHigh,    kSoundFlightHoverLoop, kSoundFanLoop};
    std::vector<sound_measure::Spectrum> spectra;
    for (uint32_t row : rows) spectra.push_back(spectrumOf(row));
    auto centroid = [&](uint32_t row) {
        for (size_t i = 0; i < spectra.size(); ++i) {
            if (rows[i] == row) return sound_measure::centroidHz(spectra[i]);
        }
        return 0.0;
    };
    // Within a family the high layer is the brighter; the small lateral jets
    // hiss above the big boost and lift jets; the drive layers rise.
    const uint32_t darkerBrighter[][2] = {
        {kSoundJetBoostLo, kSoundJetBoostHi}, {kSoundJetLiftLo, kSoundJetLiftHi},
        {kSoundJetLateralLo, kSoundJetLateralHi}, {kSoundJetBoostHi, kSoundJetLateralLo},
        {kSoundJetLiftHi, kSoundJetLateralLo}, {kSoundJetBoostLo, kSoundJetLiftLo},
        {kSoundDriveLow, kSoundDriveMid}, {kSoundDriveMid, kSoundDriveHigh},
    };
    for (const auto& pair : darkerBrighter) {
        EXPECT_LT(centroid(pair[0]), centroid(pair[1]))
            << kSoundBank[pair[0]].name << " below " << kSoundBank[pair[1]].name;
    }
    // And no two of them share a spectrum's shape.
    for (size_t a = 0; a < spectra.size(); ++a) {
        for (size_t b = a + 1; b < spectra.size(); ++b) {
            EXPECT_GE(sound_measure::spectralDistanceDb(spectra[a], spectra[b]), 3.0)
                << kSoundBank[rows[a]].name << " and " << kSoundBank[rows[b]].name;
        }
    }
}

// The drive layers' level, RMS over each millisecond.
std::vector<float> envelopeOf(const std::vector<int16_t>& samples) {
    std::vector<float> envelope;
    for (size_t from = 0; from + 48 <= samples.size(); from += 48) {
        double sum = 0.0;
        for (size_t i = from; i < from + 48; ++i) sum += double(samples[i]) * samples[i];
        envelope.push_back(static_cast<float>(std::sqrt(sum / 48.0)));
    }
    return envelope;
}

TEST(SoundPack, TheDriveLayersPulseLikeAnEngine) {
    double previousPulse = 0.0;
    for (uint32_t row : {kSoundDriveLow, kSoundDriveMid, kSoundDriveHigh}) {
        SCOPED_TRACE(kSoundBank[row].name);
        const std::vector<float> envelope = envelopeOf(packSound(row).samples);
        double mean = 0.0, square = 0.0;
        for (float e : envelope) mean += e;
        mean /= double(envelope.size());
        for (float e : envelope) square += (e - mean) * (e - mean);
        // The level swings with every firing, as an engine's does.
        EXPECT_GT(std::sqrt(square / double(envelope.size())) / mean, 0.3);
        // Its strongest swing is the firing rate, which rises from layer to layer.
        std::vector<sound_measure::Complex> a(sound_measure::powerOfTwoAtLeast(envelope.size()), 0.0);
        for (size_t i = 0; i < envelope.size(); ++i) a[i] = envelope[i] - mean;
        sound_measure::fft(a, false);
        const double binHz = 1000.0 / double(a.size());
        size_t best = 0;
        for (size_t b = static_cast<size_t>(20.0 / binHz); b < static_cast<size_t>(200.0 / binHz); ++b) {
            if (best == 0 || std::norm(a[b]) > std::norm(a[best])) best = b;
        }
        const double pulseHz = best * binHz;
        EXPECT_GT(pulseHz, previousPulse * 1.3) << pulseHz << " Hz";
        previousPulse = pulseHz;
        // Not a tone: most of it is the firings' noise.
        EXPECT_LE(sound_measure::harmonicShare(spectrumOf(row)), 0.5);
    }
}

// --- events --------------------------------------------------------------------------------

std::vector<float> stretchOf(uint32_t row, double fromS, double toS) {
    const std::vector<int16_t>& s = packSound(row).samples;
    const size_t from = static_cast<size_t>(fromS * kRate), to = std::min(s.size(), static_cast<size_t>(toS * kRate));
    std::vector<float> x;
    for (size_t i = from; i < to; ++i) x.push_back(s[i] / 32768.0f);
    return x;
}

TEST(SoundPack, TheArmingChimesRiseAndFallThroughThreeNotes) {
    const struct {
        uint32_t row;
        double notesHz[3];
    } chimes[] = {{kSoundArmOn, {659.25, 880.0, 1318.5}}, {kSoundArmOff, {880.0, 587.33, 440.0}}};
    const double windows[3][2] = {{0.01, 0.11}, {0.14, 0.29}, {0.33, 0.5}};
    for (const auto& chime : chimes) {
        for (int note = 0; note < 3; ++note) {
            const std::vector<float> x = stretchOf(chime.row, windows[note][0], windows[note][1]);
            EXPECT_NEAR(sound_measure::peakHz(x, 300, 2000), chime.notesHz[note], chime.notesHz[note] * 0.01)
                << kSoundBank[chime.row].name << " note " << note;
        }
    }
}

TEST(SoundPack, TheGasWarningsAreTwoToneCues) {
    const struct {
        uint32_t row;
        double firstHz, secondHz;
        double first[2], second[2];  // [s] inside each note
    } cues[] = {{kSoundGasLow, 987.77, 783.99, {0.02, 0.17}, {0.22, 0.37}},
                {kSoundGasEmpty, 587.33, 466.16, {0.02, 0.11}, {0.17, 0.26}}};
    for (const auto& cue : cues) {
        SCOPED_TRACE(kSoundBank[cue.row].name);
        const std::vector<float> first = stretchOf(cue.row, cue.first[0], cue.first[1]);
        const std::vector<float> second = stretchOf(cue.row, cue.second[0], cue.second[1]);
        EXPECT_NEAR(sound_measure::peakHz(first, 200, 2000), cue.firstHz, cue.firstHz * 0.01);
        EXPECT_NEAR(sound_measure::peakHz(second, 200, 2000), cue.secondHz, cue.secondHz * 0.01);
        // Each note a tone with its overtones, not a noise.
        for (const std::vector<float>* note : {&first, &second}) {
            EXPECT_GE(sound_measure::harmonicShare(sound_measure::powerSpectrum(*note, 2048)), 0.6);
        }
    }
}

TEST(SoundPack, PopsAndSnapsHitAtOnceAndHaveABody) {
    for (uint32_t row : {kSoundHopPop1, kSoundHopPop2, kSoundHopPop3, kSoundKickflipSnap1, kSoundKickflipSnap2}) {
        SCOPED_TRACE(kSoundBank[row].name);
        const std::vector<int16_t>& s = packSound(row).samples;
        const auto louder = [](int16_t a, int16_t b) { return std::abs(a) < std::abs(b); };
        const auto loudest = std::max_element(s.begin(), s.end(), louder);
        EXPECT_LT(loudest - s.begin(), static_cast<std::ptrdiff_t>(0.015 * kRate)) << "the hit comes first";
        // A quarter or more of the energy below 300 Hz: a thump, not only a click.
        const sound_measure::Spectrum spectrum = sound_measure::powerSpectrum(stretchOf(row, 0.0, 0.25), 2048);
        EXPECT_GE(sound_measure::bandShare(spectrum, 0, 300), 0.25);
    }
}

TEST(SoundPack, WhooshesMoveInPitch) {
    for (uint32_t row : {kSoundFlipWhoosh1, kSoundFlipWhoosh2}) {
        SCOPED_TRACE(kSoundBank[row].name);
        const double seconds = packSound(row).samples.size() / double(kRate);
        auto centroid = [&](double from, double to) {
            const std::vector<float> x = stretchOf(row, from * seconds, to * seconds);
            return sound_measure::centroidHz(sound_measure::powerSpectrum(x, 2048));
        };
        const double early = centroid(0.05, 0.25), middle = centroid(0.35, 0.55), late = centroid(0.75, 0.95);
        EXPECT_GT(middle, 1.8 * early) << early << " -> " << middle << " -> " << late << " Hz";
        EXPECT_GT(middle, 1.8 * late) << early << " -> " << middle << " -> " << late << " Hz";
    }
}

// --- sounds that fit their names -----------------------------------------------------------

// Zero crossings per second over frames [from, to): twice the frequency of a
// clean tone, and a measure of brightness for noise.
double crossingsPerSecond(const std::vector<int16_t>& s, size_t from, size_t to) {
    int crossings = 0;
    for (size_t i = from + 1; i < to && i < s.size(); ++i) crossings += (s[i - 1] < 0) != (s[i] < 0);
    return crossings * 48000.0 / static_cast<double>(std::min(to, s.size()) - from);
}

double brightness(uint32_t index) {
    const auto& s = packSound(index).samples;
    return crossingsPerSecond(s, 0, s.size());
}

TEST(SoundPack, SoundsFitTheirNames) {
    // The high-intensity jet layers are brighter than the low ones; the small
    // lateral jets hiss above the big boost and lift jets.
    EXPECT_LT(brightness(kSoundJetBoostLo), brightness(kSoundJetBoostHi));
    EXPECT_LT(brightness(kSoundJetLiftLo), brightness(kSoundJetLiftHi));
    EXPECT_LT(brightness(kSoundJetLateralLo), brightness(kSoundJetLateralHi));
    EXPECT_LT(brightness(kSoundJetBoostHi), brightness(kSoundJetLateralLo));
    // The three drive layers rise in pitch.
    EXPECT_LT(brightness(kSoundDriveLow), brightness(kSoundDriveMid));
    EXPECT_LT(brightness(kSoundDriveMid), brightness(kSoundDriveHigh));
    // Booms are deep.
    EXPECT_LT(brightness(kSoundAirBlastBoom1), 400.0);
    // The arming chime rises (659 Hz, then 880 Hz), the disarming one falls.
    const auto& on = packSound(kSoundArmOn).samples;
    const auto& off = packSound(kSoundArmOff).samples;
    EXPECT_NEAR(crossingsPerSecond(on, 480, 4800) / 2, 659.0, 30.0);
    EXPECT_NEAR(crossingsPerSecond(on, 9600, 14400) / 2, 880.0, 30.0);
    EXPECT_NEAR(crossingsPerSecond(off, 480, 4800) / 2, 880.0, 30.0);
    EXPECT_NEAR(crossingsPerSecond(off, 9600, 14400) / 2, 587.0, 30.0);
    // Starts swell, releases fade: compare the level of the first and last fifths.
    auto level = [](const std::vector<int16_t>& s, size_t from, size_t to) {
        double sum = 0;
        for (size_t i = from; i < to; ++i) sum += static_cast<double>(s[i]) * s[i];
        return std::sqrt(sum / static_cast<double>(to - from));
    };
    for (uint32_t i = kSoundJetStartBoost1; i <= kSoundJetReleaseLateral3; ++i) {
        const auto& s = packSound(i).samples;
        const size_t fifth = s.size() / 5;
        const double first = level(s, fifth / 4, fifth), last = level(s, s.size() - fifth, s.size() - fifth / 4);
        if (i <= kSoundJetStartLateral3) {
            EXPECT_GT(last, first) << kSoundBank[i].name << " swells";
        } else {
            EXPECT_LT(last * 4, first) << kSoundBank[i].name << " fades";
        }
    }
    // The three variations of a start are different sounds.
    EXPECT_NE(packFile(kSoundJetStartBoost1), packFile(kSoundJetStartBoost2));
}

}  // namespace
