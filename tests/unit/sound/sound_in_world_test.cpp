// What a player hears: the plug-in in the simulated world with the sound
// engine running offline. The built-in scenarios' sound.wav is measured
// (silence before arming, onsets at the hops and jet starts, the hover loop,
// clicks, peaks); the camera going into the cockpit and the game's volume
// setting are checked on the commands the engine took; a game that stops
// ticking fades out and comes back.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "dynamics/flight_state.h"
#include "sfx/sfx_synth.h"
#include "sim/frame_step.h"
#include "sim/host/offline_audio.h"
#include "sim/host/scenario_run.h"
#include "sound/sound_def.h"
#include "sound_measures.h"
#include "support/sim_plugin.h"

namespace {

constexpr float kRate = 48000.0f;

// The synthesized pack, written once for the whole binary, whole or
// without one of its files.
const std::string& soundPack(const char* leaveOut = nullptr) {
    static std::map<std::string, std::string> folders;
    std::string& folder = folders[leaveOut ? leaveOut : ""];
    if (!folder.empty()) return folder;
    static sim_plugin::GameFolder packs("sfx-pack");
    folder = packs.file(leaveOut ? std::string("without-") + leaveOut : std::string("whole")) + "/";
    std::filesystem::create_directories(folder);
    for (uint32_t row = 0; row < kSoundBankRows; ++row) {
        if (leaveOut && std::strcmp(kSoundBank[row].file, leaveOut) == 0) continue;
        std::ofstream(folder + kSoundBank[row].file, std::ios::binary) << sfx::encodeWav(sfx::synthesize(row));
    }
    return folder;
}

struct Wav {
    std::vector<int16_t> left;
    std::vector<int16_t> right;
};

Wav readWav(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Wav wav;
    if (bytes.size() < 44 || std::memcmp(bytes.data(), "RIFF", 4) != 0) return wav;
    const size_t frames = (bytes.size() - 44) / 4;
    const int16_t* samples = reinterpret_cast<const int16_t*>(bytes.data() + 44);
    for (size_t i = 0; i < frames; ++i) {
        wav.left.push_back(samples[2 * i]);
        wav.right.push_back(samples[2 * i + 1]);
    }
    return wav;
}

// RMS over [fromS, toS) of both channels, in LSB.
double rms(const Wav& wav, double fromS, double toS) {
    const size_t from = static_cast<size_t>(std::max(0.0, fromS) * kRate);
    const size_t to = std::min(wav.left.size(), static_cast<size_t>(std::max(0.0, toS) * kRate));
    double sum = 0.0;
    for (size_t i = from; i < to; ++i) sum += double(wav.left[i]) * wav.left[i] + double(wav.right[i]) * wav.right[i];
    return to > from ? std::sqrt(sum / (2.0 * double(to - from))) : 0.0;
}

// The log's stamps [ms] of the lines whose text is `text`.
std::vector<uint32_t> logStamps(const std::string& logFile, const std::string& text) {
    std::vector<uint32_t> stamps;
    std::istringstream in(logFile);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const size_t end = line.find("] ");
        if (line.empty() || line[0] != '[' || end == std::string::npos || line.substr(end + 2) != text) continue;
        stamps.push_back(static_cast<uint32_t>(std::stoul(line.substr(1, end - 1))));
    }
    return stamps;
}

struct ScenarioSound {
    Wav wav;
    std::string log;
    uint32_t startNowMs = 0;                // capture frame 0 sounds at this nowMs
    std::vector<sim::SentCommand> commands;  // what the engine took from the ring
    std::vector<sim::TrackSample> track;     // the car's track
    bool ran = false;
};

ScenarioSound runWithSound(const char* name, const std::string& pack) {
    ScenarioSound out;
    const sim::BuiltinScenario* scenario = sim::findBuiltinScenario(name);
    if (!scenario) return out;
    sim_plugin::GameFolder folder(name);
    auto world = std::make_unique<sim::World>();
    std::vector<sim::TrackSample> samples(4096);
    sim::TrackRecorder track{samples.data(), static_cast<uint32_t>(samples.size()), 0, 0};
    auto run = std::make_unique<sim::ScenarioRun>();
    sim::ScenarioRunOptions options;
    options.outputFolder = folder.c_str();
    options.soundFolder = pack.c_str();
    if (!sim::runPluginScenario(*world, *scenario, options, track, *run) || !run->soundWritten) return out;
    out.wav = readWav(folder.file(sim::kSoundWavName));
    out.log = folder.read("Skyvette.log");
    out.startNowMs = sim::offlineAudio().startNowMs;
    out.commands.assign(sim::sentCommands(), sim::sentCommands() + sim::sentCommandCount());
    out.track.assign(samples.begin(), samples.begin() + track.count);
    out.ran = run->result.passed && !out.wav.left.empty();
    return out;
}

// [s] capture time of a nowMs stamp.
double captureTime(const ScenarioSound& sound, uint32_t nowMs) { return (double(nowMs) - sound.startNowMs) / 1000.0; }

// Where the level rises at an event expected at atS: the first 1 ms step
// from three frames before it whose next 4 ms are `factor` times louder,
// and kRiseFloor more, than the 50 ms that ended 30 ms before the event; -1 when none within
// three frames after it.
// A rise smaller than this [LSB RMS, -40 dBFS] is the sound's own flutter.
constexpr double kRiseFloor = 300.0;

double onsetNear(const Wav& wav, double atS, double factor) {
    const double frameS = 1.0 / 60.0;
    const double before = rms(wav, atS - 0.08, atS - 0.03);
    for (double t = atS - 3.0 * frameS; t < atS + 3.0 * frameS; t += 0.001) {
        if (rms(wav, t, t + 0.004) > factor * before + kRiseFloor) return t;
    }
    return -1.0;
}

// Below -44 dBFS: nothing a player would hear over the game's own sounds.
constexpr double kSilentRms = 200.0;

// ---- The demo phase by phase ----

// A stretch of the demo [s of capture time], made of one or more spans.
struct Phase {
    const char* name;
    std::vector<std::pair<double, double>> spans;
    double seconds() const {
        double total = 0.0;
        for (const auto& span : spans) total += span.second - span.first;
        return total;
    }
};

// The highest gain the engine was last given for any voice of the sounds
// first..last, at `atS` [s of capture time]: plays, gain updates and stops.
double loopGainAt(const ScenarioSound& sound, uint32_t first, uint32_t last, double atS) {
    std::vector<std::pair<uint32_t, double>> gains;  // handle, gain
    for (const sim::SentCommand& sent : sound.commands) {
        if (sent.atMs / 1000.0 > atS) break;
        const SoundCommand& c = sent.command;
        if (c.type == kCommandPlay && c.value >= first && c.value <= last) {
            gains.emplace_back(c.handle, c.payload[3]);
            continue;
        }
        for (auto& held : gains) {
            if (held.first != c.handle) continue;
            if (c.type == kCommandUpdate && (c.value & kUpdateGain)) held.second = c.payload[0];
            if (c.type == kCommandStop) held.second = 0.0;
        }
    }
    double highest = 0.0;
    for (const auto& held : gains) highest = std::max(highest, held.second);
    return highest;
}

// The demo's phases from the car's track (its flight mode and speed) and
// what the engine was told to play (the boost jets' loops): each span
// leaves out the first 0.25 s after the phase began and the last 0.05 s.
std::vector<Phase> demoPhases(const ScenarioSound& sound) {
    const double offsetS = sound.startNowMs / 1000.0;  // track time of capture frame 0
    const std::vector<uint32_t> armed = logStamps(sound.log, "Systems ARMED");
    const double armS = armed.empty() ? 0.0 : captureTime(sound, armed[0]);
    const std::vector<uint32_t> entered =
        logStamps(sound.log, "Entered Skyvette car=00000101 model=E19E29EE mass=1400 kg");
    const double enterS = entered.empty() ? 0.0 : captureTime(sound, entered[0]);
    auto kindAt = [&](const sim::TrackSample& t) -> int {
        const double at = t.timeS - offsetS;
        const double horizontal = std::hypot(t.velocity.x, t.velocity.y);
        if (at < armS) return at > enterS ? 0 : -1;  // parked, before arming
        if (t.mode == kModeHop) return 1;
        if (t.mode == kModeFreefall) return 5;
        if (t.mode == kModeFlight) {
            if (loopGainAt(sound, kSoundJetBoostLo, kSoundJetBoostHi, at) > 0.05) return 4;
            if (horizontal > 4.0) return 3;
            if (horizontal < 2.0) return 2;
            return -1;
        }
        if (t.mode == kModeGround && t.speedMps < 0.3f && at > armS + 2.0) return 6;  // landed
        return -1;
    };
    const char* const names[] = {"parked", "hop", "hover", "cruise", "boost", "free fall", "landed"};
    std::vector<Phase> phases;
    for (const char* name : names) phases.push_back(Phase{name, {}});
    int current = -1;
    double began = 0.0;
    auto close = [&](double endS) {
        if (current >= 0 && endS - 0.05 > began + 0.25) phases[current].spans.emplace_back(began + 0.25, endS - 0.05);
    };
    for (const sim::TrackSample& t : sound.track) {
        const int kind = kindAt(t);
        if (kind == current) continue;
        close(t.timeS - offsetS);
        current = kind;
        began = t.timeS - offsetS;
    }
    if (!sound.track.empty()) close(sound.track.back().timeS - offsetS);
    return phases;
}

// The mono sum of the spans, as floats of full scale 1.
std::vector<float> phaseSamples(const Wav& wav, const Phase& phase) {
    std::vector<float> x;
    for (const auto& span : phase.spans) {
        const size_t from = static_cast<size_t>(std::max(0.0, span.first) * kRate);
        const size_t to = std::min(wav.left.size(), static_cast<size_t>(span.second * kRate));
        for (size_t i = from; i < to; ++i) x.push_back((wav.left[i] + wav.right[i]) / 65536.0f);
    }
    return x;
}

double dbfs(double rmsOfFullScale1) { return 20.0 * std::log10(std::max(rmsOfFullScale1, 1e-9)); }

// [dBFS] the RMS of the phase.
double phaseLevelDb(const std::vector<float>& x) {
    double sum = 0.0;
    for (float v : x) sum += double(v) * v;
    return dbfs(x.empty() ? 0.0 : std::sqrt(sum / double(x.size())));
}

struct PhaseFigures {
    std::string name;
    double seconds = 0.0;
    double levelDb = -180.0;     // [dBFS] RMS
    double tonalShare = 0.0;     // of the energy in the strongest harmonic series
    double fundamentalHz = 0.0;  // of that series
    double centroidHz = 0.0;
};

std::vector<PhaseFigures> phaseFigures(const ScenarioSound& sound) {
    std::vector<PhaseFigures> figures;
    for (const Phase& phase : demoPhases(sound)) {
        PhaseFigures f;
        f.name = phase.name;
        f.seconds = phase.seconds();
        const std::vector<float> x = phaseSamples(sound.wav, phase);
        f.levelDb = phaseLevelDb(x);
        const sound_measure::Spectrum spectrum = sound_measure::powerSpectrum(x);
        f.tonalShare = sound_measure::harmonicShare(spectrum, &f.fundamentalHz);
        f.centroidHz = sound_measure::centroidHz(spectrum);
        std::printf("[ phase    ] %-9s %5.2f s  %6.1f dBFS  tonal %4.1f %% (%.0f Hz series)  centroid %5.0f Hz\n",
                    f.name.c_str(), f.seconds, f.levelDb, 100.0 * f.tonalShare, f.fundamentalHz, f.centroidHz);
        figures.push_back(f);
    }
    return figures;
}

// The figures of one phase, which must have been found and be long enough
// to measure.
const PhaseFigures& figuresOf(const std::vector<PhaseFigures>& all, const char* name) {
    for (const PhaseFigures& f : all) {
        if (f.name != name) continue;
        EXPECT_GE(f.seconds, 0.7) << name << ": too short to measure";
        return f;
    }
    ADD_FAILURE() << "no phase " << name;
    static const PhaseFigures none;
    return none;
}

class SoundInWorld : public ::testing::Test {
protected:
    static void SetUpTestSuite() { demo = new ScenarioSound(runWithSound("demo", soundPack())); }
    static void TearDownTestSuite() {
        delete demo;
        demo = nullptr;
    }
    static ScenarioSound* demo;
};
ScenarioSound* SoundInWorld::demo = nullptr;

TEST_F(SoundInWorld, TheDemoIsSilentUntilTheSystemsAreArmed) {
    ASSERT_TRUE(demo->ran);
    const std::vector<uint32_t> armed = logStamps(demo->log, "Systems ARMED");
    ASSERT_EQ(armed.size(), 1u);
    const double armS = captureTime(*demo, armed[0]);
    EXPECT_LT(rms(demo->wav, 0.0, armS), kSilentRms);
    // And clearly audible once the jets vent.
    EXPECT_GT(rms(demo->wav, armS, armS + 0.5), 5.0 * kSilentRms);
}

TEST_F(SoundInWorld, EachHopAndJetStartRaisesTheLevelWithinOneFrame) {
    ASSERT_TRUE(demo->ran);
    // One frame, plus the 1 ms step the onset is looked for in.
    const double frameS = 1.0 / 60.0 + 0.001;
    const std::vector<uint32_t> hops = logStamps(demo->log, "Hop");
    ASSERT_GE(hops.size(), 2u);
    for (uint32_t stamp : hops) {
        const double at = captureTime(*demo, stamp);
        const double onset = onsetNear(demo->wav, at, 2.0);
        ASSERT_GE(onset, 0.0) << "hop at " << at << " s";
        EXPECT_LE(std::fabs(onset - at), frameS) << "hop at " << at << " s, onset " << onset;
    }
    // Jet starts, as the engine took them, each a rise at its time.
    int32_t starts = 0;
    double last = -1.0;
    for (const sim::SentCommand& sent : demo->commands) {
        const SoundCommand& c = sent.command;
        if (c.type != kCommandPlay || c.value < kSoundJetStartBoost1 || c.value > kSoundJetStartLateral3) continue;
        const double at = sent.atMs / 1000.0;
        if (at - last < 0.3) continue;  // starts close together are one rise
        last = at;
        // A start under the loud jets of a flight adds less than their own
        // flutter; the starts from a quiet car are the ones a player hears stand out.
        if (rms(demo->wav, at - 0.08, at - 0.03) > 1000.0) continue;
        ++starts;
        const double onset = onsetNear(demo->wav, at, 1.25);
        ASSERT_GE(onset, 0.0) << "jet start at " << at << " s";
        EXPECT_LE(std::fabs(onset - at), frameS) << "jet start at " << at << " s, onset " << onset;
    }
    EXPECT_GE(starts, 1);
}

TEST_F(SoundInWorld, TheHoverLoopIsHeardWhileTheCarHovers) {
    ASSERT_TRUE(demo->ran);
    const ScenarioSound without = runWithSound("demo", soundPack("flight_hover_loop.wav"));
    ASSERT_TRUE(without.ran);
    // While the car hovers (from Flight ON until the climb: the boost's
    // climb that follows is the boost jets' to carry).
    Phase hover;
    for (const Phase& phase : demoPhases(*demo)) {
        if (std::string(phase.name) == "hover") hover = phase;
    }
    ASSERT_GE(hover.seconds(), 0.7);
    const std::vector<float> with = phaseSamples(demo->wav, hover), alone = phaseSamples(without.wav, hover);
    const double withDb = phaseLevelDb(with), aloneDb = phaseLevelDb(alone);
    EXPECT_GT(withDb, aloneDb + 20.0 * std::log10(1.2))
        << "with the hover loop " << withDb << " dBFS, without " << aloneDb;
}

// A click is a step between samples far larger than the sound's own steps
// around it: the jets and loops are noise-like, whose steps stay within
// about 5 times their local RMS step; a seam that jumped by even a quarter
// of the level would be 8 times or more.
TEST_F(SoundInWorld, NoClicksWhileTheLoopsRunAndNoPeakAtFullScale) {
    ASSERT_TRUE(demo->ran);
    const std::vector<uint32_t> on = logStamps(demo->log, "Flight ON");
    ASSERT_FALSE(on.empty());
    const double from = captureTime(*demo, on[0]) + 3.0;  // steady hovering: only loops
    const std::vector<int16_t>& x = demo->wav.left;
    const size_t a = static_cast<size_t>(from * kRate);
    const size_t b = std::min(x.size(), static_cast<size_t>((from + 5.0) * kRate));
    ASSERT_GT(b, a + 1000);
    std::vector<double> steps;
    for (size_t i = a + 1; i < b; ++i) steps.push_back(std::fabs(double(x[i]) - x[i - 1]));
    std::vector<double> sums(steps.size() + 1, 0.0);
    for (size_t i = 0; i < steps.size(); ++i) sums[i + 1] = sums[i] + steps[i] * steps[i];
    const size_t w = 960;  // 20 ms either side
    double worst = 0.0;
    for (size_t i = 0; i < steps.size(); ++i) {
        const size_t lo = i > w ? i - w : 0;
        const size_t hi = std::min(steps.size(), i + w);
        const double local = std::sqrt((sums[hi] - sums[lo] - steps[i] * steps[i]) / double(hi - lo - 1));
        worst = std::max(worst, steps[i] / (local + 20.0));
    }
    EXPECT_LT(worst, 8.0);
    int32_t peak = 0;
    for (size_t i = 0; i < x.size(); ++i) peak = std::max({peak, std::abs(int32_t(x[i])), std::abs(int32_t(demo->wav.right[i]))});
    EXPECT_LT(peak, 32440);  // below -0.09 dBFS: the limiter and soft clip hold it off full scale
}

// ---- The demo phase by phase ----

TEST_F(SoundInWorld, NoFlightPhaseIsMostlyOneTone) {
    ASSERT_TRUE(demo->ran);
    const std::vector<PhaseFigures> figures = phaseFigures(*demo);
    for (const char* flight : {"hop", "hover", "cruise", "boost", "free fall"}) {
        const PhaseFigures& f = figuresOf(figures, flight);
        EXPECT_LE(f.tonalShare, 0.40) << flight << ": " << 100.0 * f.tonalShare << " % of the energy in the "
                                      << f.fundamentalHz << " Hz series";
    }
}

TEST_F(SoundInWorld, TheLoudnessFollowsTheStory) {
    ASSERT_TRUE(demo->ran);
    const std::vector<PhaseFigures> figures = phaseFigures(*demo);
    const double hover = figuresOf(figures, "hover").levelDb;
    // The jets cut in the drop: the turbines idle, well below powered hover.
    EXPECT_LE(figuresOf(figures, "free fall").levelDb, hover - 6.0) << "hover " << hover << " dBFS";
    // Boost is the loudest the car gets.
    EXPECT_GE(figuresOf(figures, "boost").levelDb, hover + 3.0) << "hover " << hover << " dBFS";
    // On its wheels the car is quiet: parked silent, landed and armed no more than an idle fan.
    EXPECT_LE(figuresOf(figures, "parked").levelDb, dbfs(kSilentRms / 32768.0));
    EXPECT_LE(figuresOf(figures, "landed").levelDb, hover - 15.0) << "hover " << hover << " dBFS";
}

TEST_F(SoundInWorld, TheArmingChimeStandsAboveTheVent) {
    ASSERT_TRUE(demo->ran);
    const ScenarioSound without = runWithSound("demo", soundPack("arm_on.wav"));
    ASSERT_TRUE(without.ran);
    const std::vector<uint32_t> armed = logStamps(demo->log, "Systems ARMED");
    ASSERT_EQ(armed.size(), 1u);
    const double armS = captureTime(*demo, armed[0]);
    // The chime alone is what the run with it adds to the run without it.
    const size_t from = static_cast<size_t>(armS * kRate), to = static_cast<size_t>((armS + 0.3) * kRate);
    ASSERT_LE(to, std::min(demo->wav.left.size(), without.wav.left.size()));
    double chime = 0.0, vent = 0.0;
    for (size_t i = from; i < to; ++i) {
        const double with[2] = {double(demo->wav.left[i]), double(demo->wav.right[i])};
        const double alone[2] = {double(without.wav.left[i]), double(without.wav.right[i])};
        for (int c = 0; c < 2; ++c) {
            chime += (with[c] - alone[c]) * (with[c] - alone[c]);
            vent += alone[c] * alone[c];
        }
    }
    const double chimeDb = 10.0 * std::log10(std::max(chime, 1e-9) / vent);
    std::printf("[ arming   ] the chime %.1f dB above the vent in its first 300 ms (chime %.1f dBFS, vent %.1f dBFS)\n",
                chimeDb, dbfs(std::sqrt(chime / (2.0 * double(to - from))) / 32768.0),
                dbfs(std::sqrt(vent / (2.0 * double(to - from))) / 32768.0));
    EXPECT_GE(chimeDb, 6.0);
}

// ---- Frame by frame in the world ----

struct HearingWorld {
    std::unique_ptr<sim::World> world = std::make_unique<sim::World>();
    sim_plugin::GameFolder folder{"hearing"};

    explicit HearingWorld(const char* settings = "[Rules]\nRequireHostMenuState=0\nArmedOnEnter=1\n") {
        folder.write("Skyvette.ini", settings);
        sim_plugin::worldWithPlayerInCar(*world);
        sim::PluginHostOptions options;
        options.soundFolder = soundPack().c_str();
        sim::startPlugin(*world, folder.c_str(), options);
    }
    ~HearingWorld() { sim::stopPlugin(); }
    void frames(float seconds) {
        for (int32_t i = 0; i < static_cast<int32_t>(std::lround(seconds * 60.0f)); ++i) sim::runGameFrame(1.0f / 60.0f);
    }
    AudioShared& audio() { return processContext().audio; }
    // The capture's RMS over [fromS, toS) of capture time.
    double captured(double fromS, double toS) {
        const int16_t* samples = sim::offlineCapture();
        const uint32_t frames = sim::offlineAudio().framesCaptured;
        const uint32_t a = static_cast<uint32_t>(std::max(0.0, fromS) * kRate);
        const uint32_t b = std::min(frames, static_cast<uint32_t>(toS * kRate));
        double sum = 0.0;
        for (uint32_t i = 2 * a; i < 2 * b; ++i) sum += double(samples[i]) * samples[i];
        return b > a ? std::sqrt(sum / (2.0 * (b - a))) : 0.0;
    }
    double nowS() { return sim::offlineAudio().framesCaptured / kRate; }
};

TEST(SoundInWorldFrames, TheCockpitCameraMuffleTheJetsWithinHalfASecond) {
    HearingWorld game;
    game.frames(1.0f);
    EXPECT_LT(game.audio().mixer.blend, 0.01f);
    game.world->camera.view = sim::CameraView::Cockpit;
    game.frames(0.5f);
    EXPECT_GT(game.audio().mixer.blend, 0.95f);
    // The jets' group as the mixer holds it: 0.55 and 2500 Hz at full blend.
    EXPECT_FLOAT_EQ(game.audio().groups[0].gainAtBlend1, 0.55f);
    EXPECT_FLOAT_EQ(game.audio().groups[0].lowpassAtBlend1, 2500.0f);
    game.world->camera.view = sim::CameraView::BehindCar;
    game.frames(0.5f);
    EXPECT_LT(game.audio().mixer.blend, 0.05f);
    // The status file names the camera the listener followed: the game camera.
    EXPECT_TRUE(sim::pluginStatusContains("\"camSource\":2")) << sim::pluginOutput().status;
}

TEST(SoundInWorldFrames, TheGameVolumeAtFiveOfTenGivesAQuarterOfTheMasterVolume) {
    HearingWorld game;
    game.frames(0.5f);
    EXPECT_NEAR(game.audio().mixer.masterVolume, 0.9f, 1e-6f);
    game.world->profileSettings[sim::kEffectsVolumeSetting] = 5;
    game.frames(2.5f);  // read every 2 s
    EXPECT_NEAR(game.audio().mixer.masterVolume, 0.9f * 0.25f, 1e-6f);
}

TEST(SoundInWorldFrames, AGameThatStopsTickingFadesOutAndTheNextCommitFadesBackIn) {
    HearingWorld game;
    game.frames(1.5f);  // armed on entering: the vent, the fan, the jets' loops
    const double before = game.captured(game.nowS() - 0.3, game.nowS());
    ASSERT_GT(before, 20.0);
    // 400 ms of world time without a tick: the engine renders on, without commits.
    const double stallS = game.nowS();
    for (int32_t i = 0; i < 24; ++i) {
        sim::stepWorld(*game.world, 1.0f / 60.0f);
        sim::renderDueAudio();
    }
    EXPECT_EQ(game.audio().heartbeatTimeouts.load(), 1u);
    // Silent from the timeout plus the 60 ms fade on.
    EXPECT_LT(game.captured(stallS + 0.3 + 0.07, stallS + 0.4), 1.0);
    // Ticking again: the first commit ends the timeout, the fade brings the mix back.
    game.frames(0.1f);
    EXPECT_FLOAT_EQ(game.audio().mixer.muteLevel, 1.0f);
    game.frames(0.2f);
    const double after = game.captured(game.nowS() - 0.2, game.nowS());
    EXPECT_GT(after, 20.0) << "before " << before << ", after " << after;
}

TEST(SoundInWorldFrames, LeavingTheCarStopsItsLoopsAndTheDriversSeatLostDoesToo) {
    for (const bool passenger : {false, true}) {
        HearingWorld game;
        game.frames(1.5f);
        ASSERT_GT(loopsHeld(processContext().soundCues), 0);
        ASSERT_TRUE(processContext().session.changes.soundLoopsRunning);
        sim::Ped* player = sim::playerPed(*game.world);
        ASSERT_NE(player, nullptr);
        sim::Car* car = &game.world->cars[0];
        sim::unseatPed(*game.world, player);
        if (passenger) sim::seatPed(*game.world, player, car, 0);
        game.frames(0.05f);
        // Every loop voice the car held is stopping or gone, none is held for it.
        uint32_t playing = 0;
        for (const Voice& voice : game.audio().voices) playing += voice.state == kVoicePlaying;
        if (!passenger) {
            EXPECT_EQ(loopsHeld(processContext().soundCues), 0);
            EXPECT_EQ(playing, 0u);
        }
        game.frames(0.3f);
        EXPECT_LT(game.captured(game.nowS() - 0.2, game.nowS()), kSilentRms) << (passenger ? "passenger" : "on foot");
    }
}

// ---- The fly-by: the camera stays where it is while the car flies past ----

// (R - L) / (R + L) of the RMS over [fromS, toS): -1 all left, +1 all right.
double balance(const Wav& wav, double fromS, double toS) {
    const size_t from = static_cast<size_t>(std::max(0.0, fromS) * kRate);
    const size_t to = std::min(wav.left.size(), static_cast<size_t>(std::max(0.0, toS) * kRate));
    double left = 0.0, right = 0.0;
    for (size_t i = from; i < to; ++i) {
        left += double(wav.left[i]) * wav.left[i];
        right += double(wav.right[i]) * wav.right[i];
    }
    left = std::sqrt(left);
    right = std::sqrt(right);
    return left + right > 0.0 ? (right - left) / (right + left) : 0.0;
}

// The strongest frequency between lowHz and highHz [Hz] of both channels
// over [fromS, toS).
double strongestHz(const Wav& wav, double fromS, double toS, double lowHz, double highHz) {
    std::vector<float> x;
    const size_t to = std::min(wav.left.size(), static_cast<size_t>(toS * kRate));
    for (size_t i = static_cast<size_t>(std::max(0.0, fromS) * kRate); i < to; ++i) {
        x.push_back((wav.left[i] + wav.right[i]) / 65536.0f);
    }
    return sound_measure::peakHz(x, lowHz, highHz);
}

TEST(SoundInWorldFlyBy, TheJetsPanFromLeftToRightAndTheirPitchFallsAsTheCarPasses) {
    const ScenarioSound flyBy = runWithSound("fly-by", soundPack());
    ASSERT_TRUE(flyBy.ran);
    // The moment it passes: the frame it crosses the camera's line of sight,
    // 15 m west of the camera, which looks west.
    double passS = -1.0;
    for (size_t i = 1; i < flyBy.track.size(); ++i) {
        if (flyBy.track[i - 1].position.y < 0.0f && flyBy.track[i].position.y >= 0.0f) passS = flyBy.track[i].timeS;
    }
    ASSERT_GT(passS, 4.0) << "the car passes the camera";
    ASSERT_LT(passS, 18.0);
    const double pass = captureTime(flyBy, static_cast<uint32_t>(passS * 1000.0));
    // Heard from the left while it comes, from the right as it goes, across
    // the middle as it passes.
    const double coming = balance(flyBy.wav, pass - 3.0, pass - 2.0);
    const double near = balance(flyBy.wav, pass - 1.0, pass - 0.5);
    const double going = balance(flyBy.wav, pass + 2.0, pass + 3.0);
    EXPECT_LT(coming, -0.4);
    EXPECT_LT(near, -0.2);
    EXPECT_GT(going, 0.4);
    EXPECT_LT(std::fabs(balance(flyBy.wav, pass - 0.1, pass + 0.1)), 0.35) << "in the middle as it passes";
    EXPECT_GT(balance(flyBy.wav, pass + 0.5, pass + 1.0), 0.2);
    // The hover loop's turbine whine, near 1.2 kHz: higher while the car
    // comes than while it goes, by about what its speed (some 20 m/s) gives.
    const double comingHz = strongestHz(flyBy.wav, pass - 3.0, pass - 1.0, 1100.0, 1260.0);
    const double goingHz = strongestHz(flyBy.wav, pass + 1.0, pass + 3.0, 1100.0, 1260.0);
    EXPECT_GT(comingHz / goingHz, 1.03) << comingHz << " Hz coming, " << goingHz << " Hz going";
    EXPECT_LT(comingHz / goingHz, 1.12) << comingHz << " Hz coming, " << goingHz << " Hz going";
}

}  // namespace
