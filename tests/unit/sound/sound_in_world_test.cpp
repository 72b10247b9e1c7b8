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
#include <memory>
#include <string>
#include <vector>

#include "sfx/sfx_synth.h"
#include "sim/frame_step.h"
#include "sim/host/offline_audio.h"
#include "sim/host/scenario_run.h"
#include "sound/sound_def.h"
#include "support/sim_plugin.h"

namespace {

constexpr float kRate = 48000.0f;

// The synthesized pack, written once for the whole binary.
const std::string& soundPack(const char* leaveOut = nullptr) {
    static std::string folders[2];
    std::string& folder = folders[leaveOut ? 1 : 0];
    if (!folder.empty()) return folder;
    static sim_plugin::GameFolder packs("sfx-pack");
    folder = packs.file(leaveOut ? "without" : "whole") + "/";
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

// Below -44 dBFS: nothing a player would hear over the game's own sounds.
constexpr double kSilentRms = 200.0;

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
    const std::vector<uint32_t> on = logStamps(demo->log, "Flight ON");
    ASSERT_FALSE(on.empty());
    // A second into the flight, for two seconds of hovering.
    const double from = captureTime(*demo, on[0]) + 1.0;
    const double with = rms(demo->wav, from, from + 2.0);
    const double alone = rms(without.wav, from, from + 2.0);
    EXPECT_GT(with, 1.2 * alone) << "with the hover loop " << with << ", without " << alone;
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
// over [fromS, toS), in steps of 0.25 Hz: a Hann-windowed Fourier sum over
// the sound taken down to 2 kHz (an average of every 24 samples, enough for
// the hover loop's hum at about 70 Hz).
double strongestHz(const Wav& wav, double fromS, double toS, double lowHz, double highHz) {
    constexpr size_t kDown = 24;
    const double rate = kRate / kDown;
    std::vector<double> x;
    for (size_t i = static_cast<size_t>(fromS * kRate); i + kDown <= static_cast<size_t>(toS * kRate) && i + kDown <= wav.left.size();
         i += kDown) {
        double sum = 0.0;
        for (size_t k = 0; k < kDown; ++k) sum += double(wav.left[i + k]) + wav.right[i + k];
        x.push_back(sum / kDown);
    }
    const size_t n = x.size();
    double best = 0.0, bestHz = 0.0;
    for (double hz = lowHz; hz <= highHz; hz += 0.25) {
        double re = 0.0, im = 0.0;
        for (size_t k = 0; k < n; ++k) {
            const double w = 0.5 - 0.5 * std::cos(2.0 * M_PI * double(k) / double(n - 1));
            const double phase = 2.0 * M_PI * hz * double(k) / rate;
            re += w * x[k] * std::cos(phase);
            im -= w * x[k] * std::sin(phase);
        }
        if (re * re + im * im > best) {
            best = re * re + im * im;
            bestHz = hz;
        }
    }
    return bestHz;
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
    // The hover loop's hum: higher while the car comes than while it goes,
    // by about what its speed (some 20 m/s) gives.
    const double comingHz = strongestHz(flyBy.wav, pass - 3.0, pass - 1.0, 55.0, 100.0);
    const double goingHz = strongestHz(flyBy.wav, pass + 1.0, pass + 3.0, 55.0, 100.0);
    EXPECT_GT(comingHz / goingHz, 1.03) << comingHz << " Hz coming, " << goingHz << " Hz going";
    EXPECT_LT(comingHz / goingHz, 1.12) << comingHz << " Hz coming, " << goingHz << " Hz going";
}

}  // namespace
