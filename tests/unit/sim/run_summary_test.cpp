// The summary of a run, from tracks made frame by frame: what each figure
// says for a hop, a flight that settles into a hover, the gas, the water
// rescue's phases, the plug-in's log and status file, and the settings that
// differ from the defaults.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "config/settings.h"
#include "dynamics/flight_state.h"
#include "sim/scenario/run_summary.h"

namespace {

// Frame n of a track ends at n / 60 s, which is where the expected times come from: frame 61, the
// first after 60 frames on the ground, ends at 1.02 s.
constexpr float kDt = 1.0f / 60.0f;

// A track written a frame at a time.
class TrackBuilder {
public:
    // The track points into samples_, which keeps its size of 4000 so that the pointer stays
    // valid. add() writes by index and does not grow it, so one test's frames have to stay within
    // 4000, about 66 s.
    TrackBuilder() : samples_(4000) {
        track.samples = samples_.data();
        track.capacity = static_cast<uint32_t>(samples_.size());
    }
    struct Frame {
        float heightM = 0.0f;
        float vz = 0.0f;
        float speed = 0.0f;
        bool inAir = false;
        int32_t mode = kModeGround;
        // NAN stands for gas that is not known in the frame, and a null phase for no phase
        // published. A frame written as {} therefore says nothing about either.
        float gas = NAN;
        const char* phase = nullptr;
    };
    // `frames` frames like `f`, the height following the vertical speed.
    TrackBuilder& add(uint32_t frames, Frame f) {
        for (uint32_t i = 0; i < frames; ++i) {
            // The sample is counted here, before notePublishedState is called, because that call
            // gets the track and no index of the sample it is about.
            sim::TrackSample& s = samples_[track.count++];
            // Time moves on before it is stored, so a sample carries the end of its frame and the
            // first one reads 0.02 s, not 0.
            t_ += kDt;
            s = sim::TrackSample{};
            s.timeS = t_;
            s.heightM = f.heightM;
            s.velocity = Vec3{0.0f, f.speed, f.vz};
            s.speedMps = std::sqrt(f.speed * f.speed + f.vz * f.vz);
            s.inAir = f.inAir;
            s.mode = f.mode;
            s.rescuePhase = -1;
            sim::notePublishedState(track, f.gas, f.phase);
            // The height moves after it was stored, so the first frame has exactly the height
            // given. The frame is a copy, and the caller's value does not change.
            f.heightM += f.vz * kDt;
        }
        return *this;
    }
    float now() const { return t_; }
    sim::TrackRecorder track;

private:
    std::vector<sim::TrackSample> samples_;
    float t_ = 0.0f;
};

std::string figure(const sim::RunSummary& s, sim::SummaryFigure f) {
    char text[1024];
    TextBuilder out(text, sizeof text);
    sim::appendSummaryFigure(s, f, out);
    return text;
}

// A null log, status or settings means that the source was not given. Figures that depend on it
// then have to say so, as "not known" does for the settings.
sim::RunSummary summarize(const TrackBuilder& b, const char* log = nullptr, const char* status = nullptr,
                          const Settings* settings = nullptr) {
    sim::RunSummary s;
    sim::summarizeRun(sim::RunSummaryInput{&b.track, log, status, settings}, s);
    return s;
}

using F = sim::SummaryFigure;

TEST(RunSummary, AHopIsItsPeakItsAirTimeAndOneLandingWithItsSinkSpeed) {
    TrackBuilder b;
    b.add(60, {});
    // Frames 61 to 90 rise by 0.1 m each, from 0 to 2.9 m. The peak of 3.0 m is the first falling
    // frame, number 91, at 1.52 s, which also has the top speed: the root of 2.0 squared plus 6.5
    // squared is 6.8 m/s.
    b.add(30, {0.0f, 6.0f, 2.0f, true, kModeHop});     // up for 0.5 s
    b.add(30, {3.0f, -6.5f, 2.0f, true, kModeHop});    // and down
    b.add(60, {0.0f, 0.0f, 0.0f, false, kModeGround});
    const sim::RunSummary s = summarize(b);
    EXPECT_EQ(figure(s, F::PeakHeight), "3.0 m at 1.52 s");
    EXPECT_EQ(figure(s, F::TopSpeed), "6.8 m/s (24 km/h) at 1.52 s");
    EXPECT_EQ(figure(s, F::AirTime), "1.00 s in 1 spell");
    // Frame 121 is the first back on the ground, at 2.02 s. Its own vertical speed is 0, so the
    // 6.5 m/s has to come from the airborne frames before it.
    EXPECT_EQ(figure(s, F::Landings), "1: at 2.02 s, 6.5 m/s down");
    EXPECT_EQ(figure(s, F::TimeToHover), "never flew");
    EXPECT_EQ(figure(s, F::GasUsed), "not known");
    EXPECT_EQ(figure(s, F::Rescues), "none");
    EXPECT_EQ(figure(s, F::Settings), "not known");
}

TEST(RunSummary, AWheelSkippingOverABumpIsNoLanding) {
    TrackBuilder b;
    b.add(10, {});
    // The mode stays at ground here, so the spells in the air go by inAir alone. Both count
    // towards the air time, 12 and 30 frames making 0.70 s, but only the longer one ends in a
    // landing.
    b.add(12, {0.1f, -1.0f, 10.0f, true});  // 0.2 s in the air
    b.add(10, {});
    b.add(30, {0.1f, -2.0f, 10.0f, true});  // 0.5 s
    b.add(10, {});
    const sim::RunSummary s = summarize(b);
    EXPECT_EQ(s.airSpells, 2u);
    EXPECT_EQ(figure(s, F::Landings), "1: at 1.05 s, 2.0 m/s down");
    // A spell is timed from the end of the last ground frame: that is frame 32, at 0.53 s,
    // although the first airborne sample reads 0.55 s.
    EXPECT_EQ(figure(s, F::AirTime), "0.70 s in 2 spells, the longest 0.50 s from 0.53 s");
}

TEST(RunSummary, TimeToHoverRunsFromTheFlightsStartToItsHeightHeld) {
    TrackBuilder b;
    b.add(60, {});
    b.add(45, {0.5f, 3.0f, 0.0f, true, kModeFlight});  // rising, from 1.02 s
    b.add(6, {0.0f, 0.8f, 0.0f, true, kModeFlight});
    // Within the hover band, but not long enough.
    b.add(9, {0.0f, 0.3f, 0.0f, true, kModeFlight});
    // Sinking at 0.7 m/s breaks the steady spell after its 9 frames, or 0.15 s, so the wait for a
    // hover starts again with the next steady frame.
    b.add(6, {0.0f, -0.7f, 0.0f, true, kModeFlight});
    // Read before the steady frames are added: 126 frames are written so far, so the first steady
    // one ends one frame later, at 127 / 60 or 2.12 s. Less the start at 1.02 s, that makes 1.10 s
    // to hover.
    const float holdsFrom = b.now() + kDt;
    b.add(60, {0.0f, 0.1f, 0.0f, true, kModeFlight});
    const sim::RunSummary s = summarize(b);
    EXPECT_NEAR(s.flightFromS, 61 * kDt, 1e-4f);
    EXPECT_NEAR(s.hoverFromS, holdsFrom, 1e-4f);
    char expected[160];
    std::snprintf(expected, sizeof expected, "%.2f s (flying from 1.02 s, holding its height from %.2f s)",
                  holdsFrom - 61 * kDt, holdsFrom);
    EXPECT_EQ(figure(s, F::TimeToHover), expected);
}

TEST(RunSummary, AFlightThatEndsBeforeItHoversNeverHeldItsHeight) {
    TrackBuilder b;
    b.add(30, {});
    b.add(30, {1.0f, 4.0f, 0.0f, true, kModeFlight});
    // Leaving the flight mode ends the first flight. The 60 steady frames that follow are as many
    // as the test above needs for a hover, so only the change of mode keeps them from counting.
    b.add(30, {3.0f, -4.0f, 0.0f, true, kModeFreefall});
    // A later steady spell in another flight does not count for the first.
    b.add(60, {0.0f, 0.0f, 0.0f, true, kModeFlight});
    const sim::RunSummary s = summarize(b);
    EXPECT_EQ(figure(s, F::TimeToHover), "never held its height (flying from 0.52 s)");
}

TEST(RunSummary, GasUsedAddsEveryDropAndLeavesTheRefillsOut) {
    TrackBuilder b;
    // The drops are 100 to 80 and 90 to 70, which add up to 40. The rise from 80 to 90 takes
    // nothing off, and going from 70 over the unknown frame to 75 adds nothing. The lowest value
    // is in frame 4, at 0.07 s.
    b.add(1, {0, 0, 0, false, kModeGround, 100.0f});
    b.add(1, {0, 0, 0, false, kModeGround, 80.0f});
    b.add(1, {0, 0, 0, false, kModeGround, 90.0f});
    b.add(1, {0, 0, 0, false, kModeGround, 70.0f});
    b.add(1, {});  // the session ended: unknown
    b.add(1, {0, 0, 0, false, kModeGround, 75.0f});
    const sim::RunSummary s = summarize(b);
    EXPECT_EQ(figure(s, F::GasUsed), "40.0 % (100.0 % at the start, 75.0 % at the end, lowest 70.0 % at 0.07 s)");
}

TEST(RunSummary, WithoutGasInTheTrackTheStatusFileSaysWhatItLastHad) {
    TrackBuilder b;
    b.add(10, {});
    // The status file is only a fallback for a track whose frames all lack gas. It gives a last
    // value and no use, so the figure says "not measured"; a null there leaves it unknown.
    EXPECT_EQ(figure(summarize(b, nullptr, "{\"build\":\"x\",\"gas\":55.5,\"gasLocked\":false}\n"), F::GasUsed),
              "not measured; the last status file says 55.5 %");
    EXPECT_EQ(figure(summarize(b, nullptr, "{\"gas\":null}"), F::GasUsed), "not known");
}

TEST(RunSummary, ARescueIsARunOfPhasesOtherThanIdleAndTheLogSaysHowManyWereSetDown) {
    TrackBuilder b;
    b.add(30, {0, 0, 0, false, kModeGround, NAN, "IDLE"});
    b.add(20, {0, 0, 0, false, kModeGround, NAN, "POP"});
    // The rescue goes on across these five frames, so POP and CARRY belong to one rescue. It ends
    // with the first IDLE frame, number 116 at 1.93 s, while FLOAT is still running when the track
    // stops.
    b.add(5, {});  // a frame without a session says nothing
    b.add(40, {0, 0, 0, false, kModeGround, NAN, "CARRY"});
    b.add(20, {0, 0, 0, false, kModeGround, NAN, "SETDOWN"});
    b.add(30, {0, 0, 0, false, kModeGround, NAN, "IDLE"});
    b.add(10, {0, 0, 0, false, kModeGround, NAN, "FLOAT"});
    // Only a line that is exactly "Rescued" counts, so "Rescued here" leaves the number at 1.
    const sim::RunSummary s = summarize(b, "Water rescue: lifting out\nRescued\nRescued here\n");
    EXPECT_EQ(figure(s, F::Rescues),
              "2: from 0.52 s to 1.93 s: POP > CARRY > SETDOWN; from 2.43 s to the end: FLOAT; \"Rescued\" logged 1 time");
}

TEST(RunSummary, ASettingDiffersByItsValueAndAKeyThatFollowsAnotherOnlyWhenItDoesNot) {
    TrackBuilder b;
    b.add(10, {});
    Settings settings;
    EXPECT_EQ(figure(summarize(b, nullptr, nullptr, &settings), F::Settings), "all at their defaults");
    settings.hop.upDv = 4.0f;
    // [Flight] BackPitchDeg follows [Flight] PitchDeg when the file leaves it
    // empty, as the reader then gives it the same value: it does not differ.
    settings.flight.pitchDeg = 20.0f;
    settings.flight.backPitchDeg = 20.0f;
    settings.rules.armedOnEnter = false;
    // The array counts from 0 and the keys from 1, so nozzles[2] is T3 and nozzles[4] is T5. A
    // changed x lists the whole T3 line, as all its values share one key.
    settings.nozzles[2].position.x = 0.5f;
    settings.nozzles[4].hasRotation = true;
    settings.nozzles[4].rotationDeg = Vec3{0.0f, 90.0f, 0.0f};
    const sim::RunSummary s = summarize(b, nullptr, nullptr, &settings);
    // Five keys for the fields set above: the back pitch equals the pitch it follows, and the
    // rotation's flag and angles are one key.
    EXPECT_EQ(figure(s, F::Settings), "5 differ from the defaults");
    std::vector<std::string> listed;
    for (uint32_t i = 0; i < s.settingsDiffering; ++i) listed.push_back(s.settings[i].c_str());
    const std::vector<std::string> expected = {
        "[Rules] ArmedOnEnter=0 (default 1)",
        "[Flight] PitchDeg=20 (default 12)",
        "[Hop] UpDv=4 (default 7.5)",
        "[Nozzles] T3=0.500,-2.141,-0.016,0.000,-1.000,0.000,boost (default 0.118,-2.141,-0.016,0.000,-1.000,0.000,boost)",
        "[Nozzles] T5Rot=0,90,0 (default none)",
    };
    ASSERT_GE(listed.size(), 5u);
    for (const std::string& line : expected) {
        // Each line is looked up anywhere in the list, so the order of the settings is left open.
        EXPECT_NE(std::find(listed.begin(), listed.end(), line), listed.end()) << line;
    }
    // Set apart from the key it follows, it differs, by that key's value.
    settings.flight.backPitchDeg = 30.0f;
    const sim::RunSummary apart = summarize(b, nullptr, nullptr, &settings);
    EXPECT_EQ(apart.settingsDiffering, 6u);
    bool listedApart = false;
    for (uint32_t i = 0; i < apart.settingsDiffering; ++i)
        listedApart |= std::string(apart.settings[i].c_str()) == "[Flight] BackPitchDeg=30 (default 20)";
    EXPECT_TRUE(listedApart);
}

TEST(RunSummary, AnEmptyTrackSaysSoInEveryFigure) {
    TrackBuilder b;
    const sim::RunSummary s = summarize(b);
    // The bound i + 1 leaves the last figure out of the loop.
    for (uint32_t i = 0; i + 1 < sim::kSummaryFigureCount; ++i)
        EXPECT_EQ(figure(s, static_cast<F>(i)), "no samples") << sim::summaryFigureLabel(static_cast<F>(i));
    sim::RunSummary none;
    // An input with nothing filled in has no track to read, and has to give the same answer as an
    // empty one.
    sim::summarizeRun(sim::RunSummaryInput{}, none);
    EXPECT_EQ(figure(none, F::PeakHeight), "no samples");
}

// The sink hands its context back untyped, so it has to be the std::string given in the TextSink.
// The length is passed on to append, so the bytes need no terminator.
void appendTo(void* context, const char* bytes, uint32_t length) { static_cast<std::string*>(context)->append(bytes, length); }

TEST(RunSummary, IsPrintedOneFigureALineWithTheSettingsUnderneath) {
    TrackBuilder b;
    b.add(60, {});
    Settings settings;
    settings.hop.upDv = 4.0f;
    const sim::RunSummary s = summarize(b, nullptr, nullptr, &settings);
    std::string printed;
    // On a track that never moves, the peak height is still taken from the first sample, at 0.02
    // s, while a top speed of 0 keeps the time 0.00 s.
    sim::writeRunSummary(s, sim::TextSink{&printed, appendTo});
    EXPECT_EQ(printed,
              "summary:\n"
              "  peak height     0.0 m at 0.02 s\n"
              "  top speed       0.0 m/s (0 km/h) at 0.00 s\n"
              "  air time        never in the air\n"
              "  time to hover   never flew\n"
              "  gas used        not known\n"
              "  landings        none\n"
              "  rescues         none\n"
              "  settings        1 differs from the defaults\n"
              "                    [Hop] UpDv=4 (default 7.5)\n");
}

}  // namespace
