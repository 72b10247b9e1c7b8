// The synthesized sound pack that ships in the package: every row loads, no
// sound clips, loops are seamless, levels are comparable and the whole pack
// stays inside its size aim.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "sfx/sfx_synth.h"
#include "sound/sound_bank.h"

namespace {

struct Pack {
    std::vector<sfx::Sound> sounds;
    std::vector<std::string> files;
};

const Pack& pack() {
    static const Pack p = [] {
        Pack made;
        for (uint32_t i = 0; i < kSoundBankRows; ++i) {
            made.sounds.push_back(sfx::synthesize(i));
            made.files.push_back(sfx::encodeWav(made.sounds.back()));
        }
        return made;
    }();
    return p;
}

// --- the files through the plug-in's own load pass -------------------------------------

const std::string* gServed = nullptr;
const Pack* gPack = nullptr;

SoundFileHandle openPackFile(const char* path) {
    for (uint32_t i = 0; i < kSoundBankRows; ++i) {
        if (std::string("pack/") + kSoundBank[i].file == path) {
            gServed = &gPack->files[i];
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
    gPack = &pack();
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
    for (const std::string& file : pack().files) total += (file.size() + 15) / 16 * 16;
    // The aim is 3 MiB or less at 48 kHz, well under the 8 MiB of sample memory.
    EXPECT_LE(total, 3u * 1024 * 1024);
}

TEST(SoundPack, IsTheSameEveryTime) {
    for (uint32_t i : {0u, 9u, 33u, 40u, 49u}) {
        EXPECT_EQ(sfx::encodeWav(sfx::synthesize(i)), pack().files[i]) << kSoundBank[i].name;
    }
}

TEST(SoundPack, NoSoundClipsAndOneShotsStartAndEndInSilence) {
    const int ceiling = static_cast<int>(sfx::kPeakCeiling * 32767.0f);
    for (uint32_t i = 0; i < kSoundBankRows; ++i) {
        const sfx::Sound& sound = pack().sounds[i];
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
        const sfx::Sound& sound = pack().sounds[i];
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
        const sfx::Sound& sound = pack().sounds[i];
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

// --- sounds that fit their names -----------------------------------------------------------

// Zero crossings per second over frames [from, to): twice the frequency of a
// clean tone, and a measure of brightness for noise.
double crossingsPerSecond(const std::vector<int16_t>& s, size_t from, size_t to) {
    int crossings = 0;
    for (size_t i = from + 1; i < to && i < s.size(); ++i) crossings += (s[i - 1] < 0) != (s[i] < 0);
    return crossings * 48000.0 / static_cast<double>(std::min(to, s.size()) - from);
}

double brightness(uint32_t index) {
    const auto& s = pack().sounds[index].samples;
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
    const auto& on = pack().sounds[kSoundArmOn].samples;
    const auto& off = pack().sounds[kSoundArmOff].samples;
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
        const auto& s = pack().sounds[i].samples;
        const size_t fifth = s.size() / 5;
        const double first = level(s, fifth / 4, fifth), last = level(s, s.size() - fifth, s.size() - fifth / 4);
        if (i <= kSoundJetStartLateral3) {
            EXPECT_GT(last, first) << kSoundBank[i].name << " swells";
        } else {
            EXPECT_LT(last * 4, first) << kSoundBank[i].name << " fades";
        }
    }
    // The three variations of a start are different sounds.
    EXPECT_NE(pack().files[kSoundJetStartBoost1], pack().files[kSoundJetStartBoost2]);
}

}  // namespace
