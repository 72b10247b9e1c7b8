// The sound cues on their own: frames of a SoundFrameInput go in, the
// commands they write into the engine's ring come out. The test takes the
// ring's entries after every frame, as the audio thread would, and lets
// one-shot voices end so their slots free up.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "sound/sound_commands.h"
#include "sound/sound_cues.h"
#include "sound/sound_def.h"

namespace {

// One input lives across frames, so a test sets just the fields it cares about and then calls
// run() or runFor(). Jet levels, positions and states stay as set; the one-frame events have to be
// set again for each frame that needs them.
struct CueBench {
    std::unique_ptr<AudioShared> audio = std::make_unique<AudioShared>();
    SoundCues cues;
    SoundFrameInput input;
    // run() returns this vector by reference, so the result and pointers into it last until the
    // next run(). A test that needs them for longer copies the vector or reads all.
    std::vector<SoundCommand> frame;  // the last frame's commands
    std::vector<SoundCommand> all;

    CueBench() {
        initAudioShared(*audio, false, kSoundBank, kSoundBankRows);
        // Without this the cues send no commands, as the last test shows.
        audio->soundOn.store(1);
        input.carPresent = true;
        input.playerDriving = true;
        input.armed = true;
        input.frameLive = true;
        input.dt = 1.0f / 60.0f;
        input.forward = Vec3{0.0f, 1.0f, 0.0f};
        input.up = Vec3{0.0f, 0.0f, 1.0f};
        input.heightAboveGround = 0.0f;
        input.gameVolume = 10;
        // Jets 0 to 3 are boost, 4 to 7 lift and the rest lateral. Even indices sit on the left (x
        // = -0.5), odd ones on the right.
        for (int32_t i = 0; i < kSoundJets; ++i) {
            input.jets[i].kind = i < 4 ? kJetKindBoost : (i < 8 ? kJetKindLift : kJetKindLateral);
            input.jets[i].position = Vec3{i % 2 == 0 ? -0.5f : 0.5f, i < 4 ? -2.1f : 0.0f, 0.0f};
        }
    }

    // One frame; the input's one-frame flags are cleared afterwards.
    const std::vector<SoundCommand>& run() {
        UpdateSoundCues(cues, audio.get(), input);
        frame.clear();
        SoundCommandRing& ring = audio->ring;
        // head and tail keep counting past the ring's size; the modulo finds the slot, and tail
        // equal to head means empty.
        const uint32_t head = ring.head.load();
        for (uint32_t at = ring.tail.load(); at != head; ++at) {
            const SoundCommand& command = ring.slots[at % kCommandRingEntries];
            frame.push_back(command);
            all.push_back(command);
            // One-shots end at once; loops keep playing.
            if (command.type == kCommandPlay && (kSoundBank[command.value].flags & SOUND_LOOP) == 0) {
                // Marking the generation completed is what frees the slot, as when a voice ends in
                // the mixer. Otherwise tests with many one-shots, such as the 60 hop pops, would
                // run out of voices.
                audio->completedGeneration[voiceHandleSlot(command.handle)].store(voiceHandleGeneration(command.handle));
            }
        }
        // Moving the tail hands the entries back; without it the ring would fill and the next
        // frame would read the same commands again.
        ring.tail.store(head);
        input.hop = input.secondHop = input.kickFlip = input.flip = input.smallFlip = input.landed = false;
        input.armOnEdge = input.armOffEdge = input.armedWithEntering = input.gasEmptyEvent = false;
        input.blastCount = 0;
        return frame;
    }
    void runFor(float seconds) {
        // Rounds to the nearest frame, since a plain cast could lose one when the division lands
        // just below a whole number. 0.05 s is 3 frames, 0.27 s is 16.
        const int32_t frames = static_cast<int32_t>(std::lround(seconds / input.dt));
        for (int32_t i = 0; i < frames; ++i) run();
    }
};

// Counts plays of the rows from first up to, but not including, first + count. Variations in
// consecutive rows can so be counted as one sound.
int32_t plays(const std::vector<SoundCommand>& commands, uint32_t first, uint32_t count = 1) {
    int32_t n = 0;
    for (const SoundCommand& c : commands) n += c.type == kCommandPlay && c.value >= first && c.value < first + count;
    return n;
}

// The result points into the given vector and is null when no command has the type, so callers
// check it first and do not change the vector while using it.
const SoundCommand* lastOfType(const std::vector<SoundCommand>& commands, uint8_t type) {
    const SoundCommand* found = nullptr;
    for (const SoundCommand& c : commands) {
        if (c.type == type) found = &c;
    }
    return found;
}

TEST(SoundCueBudget, TheThirtiethCommandOfAFrameWaitsAndTheLoopsCatchUpLater) {
    CueBench bench;
    // Everything on the first frame, with the groups, the mixer, the listener,
    // the car and the first loops: every jet lights, a hop and a second hop,
    // a kick-flip, gas warnings and four blasts.
    for (SoundJetInput& jet : bench.input.jets) jet.level = 1.0f;
    bench.input.hop = bench.input.secondHop = bench.input.kickFlip = true;
    bench.input.gasEmptyEvent = true;
    bench.input.gasDraining = true;
    bench.input.gasLevel = 10.0f;
    bench.input.blastCount = 4;
    for (SoundBlastInput& blast : bench.input.blasts) blast.strength = 2.0f;
    bench.cues.counters.refusedWrites = 0;
    const std::vector<SoundCommand>& crowded = bench.run();
    // The frame fills the budget exactly, and the refused writes prove that more was asked for, so
    // the limit was really reached.
    EXPECT_EQ(crowded.size(), kCueCommandBudget);
    EXPECT_GT(bench.cues.counters.refusedWrites, 0u);
    EXPECT_LE(bench.cues.commandsThisFrame, kCueCommandBudget);
    // The following frames stay within the budget and every loop that keeps
    // running holds a voice again.
    for (int32_t i = 0; i < 3; ++i) EXPECT_LE(bench.run().size(), kCueCommandBudget);
    // The events were cleared after the first frame but the jet levels were not. Loops whose start
    // was refused must therefore be tried again until they hold a voice; a handle of 0 means none.
    for (int32_t slot = 0; slot < 8; ++slot) EXPECT_NE(bench.cues.loops[slot].handle, 0u) << "jet layer " << slot;
    EXPECT_NE(bench.cues.loops[kLoopHover].handle, 0u);
    EXPECT_NE(bench.cues.loops[kLoopFan].handle, 0u);
}

struct TapCase {
    const char* name;
    int32_t jet;             // the nozzle tapped
    float tapS;              // [s] how long it is held
    float gapS;              // [s] before the second tap
    int32_t startsExpected;  // start one-shots over both taps
    int32_t releasesExpected;
};

TEST(SoundCueJets, ShortTapsStartWithoutReleaseAndAQuickSecondTapPlaysNoStart) {
    // The cases bracket the limits: a second boost start returns with a gap between 0.05 and 0.2
    // s, a lateral one between 0.15 and 0.3 s. A release needs a hold longer than 0.1 s and is
    // there after 0.5 s.
    const TapCase cases[] = {
        {"boost tap 0.1 s, again after 0.05 s", 0, 0.1f, 0.05f, 1, 0},
        {"boost tap 0.1 s, again after 0.2 s", 0, 0.1f, 0.2f, 2, 0},
        {"boost held 0.5 s, again after 0.5 s", 0, 0.5f, 0.5f, 2, 2},
        {"lateral tap 0.05 s, again after 0.15 s", 8, 0.05f, 0.15f, 1, 0},
        {"lateral tap 0.05 s, again after 0.3 s", 8, 0.05f, 0.3f, 2, 0},
    };
    for (const TapCase& c : cases) {
        CueBench bench;
        bench.input.lowThreshold = true;
        bench.runFor(0.5f);
        // Commands from the settling half second are left out of the counts.
        const size_t before = bench.all.size();
        for (int32_t tap = 0; tap < 2; ++tap) {
            bench.input.jets[c.jet].level = 1.0f;
            bench.runFor(c.tapS);
            bench.input.jets[c.jet].level = 0.0f;
            // The second tap is followed by a full second, so that a late release would still be
            // counted.
            bench.runFor(tap == 0 ? c.gapS : 1.0f);
        }
        const std::vector<SoundCommand> taps(bench.all.begin() + static_cast<long>(before), bench.all.end());
        // Each family has three variations in consecutive rows, so lateral, family 2, starts 6
        // rows after boost. The choice covers only the nozzles used above, 0 and 8.
        const uint32_t family = c.jet < 4 ? 0 : 2;
        EXPECT_EQ(plays(taps, kSoundJetStartBoost1 + 3 * family, 3), c.startsExpected) << c.name;
        EXPECT_EQ(plays(taps, kSoundJetReleaseBoost1 + 3 * family, 3), c.releasesExpected) << c.name;
    }
}

TEST(SoundCueJets, TheArmingChimeLeadsAndTheVentFollowsWithItsStarts) {
    CueBench bench;
    // Some frames disarmed first, so that arming is a real change of state.
    bench.input.armed = false;
    bench.runFor(0.2f);
    // The systems arm and every jet vents at once.
    bench.input.armed = bench.input.armOnEdge = true;
    for (SoundJetInput& jet : bench.input.jets) jet.level = 0.8f;
    // A copy, because the frame vector is overwritten by the runs below while this frame is still
    // counted later.
    const std::vector<SoundCommand> arming = bench.run();
    EXPECT_EQ(plays(arming, kSoundArmOn), 1);
    // For the chime's first 0.3 s the jets are not heard: no start, their loops silent.
    const size_t before = bench.all.size();
    // 16 frames, 17 with the arming frame, or about 0.283 s: just inside the chime's lead.
    bench.runFor(0.27f);
    // Nine rows are three families of three variations. The arming frame is counted too, as a
    // start there would also be too early.
    EXPECT_EQ(plays(arming, kSoundJetStartBoost1, 9) +
                  plays(std::vector<SoundCommand>(bench.all.begin() + static_cast<long>(before), bench.all.end()),
                        kSoundJetStartBoost1, 9),
              0);
    for (int32_t slot = 0; slot < 8; ++slot) EXPECT_FLOAT_EQ(bench.cues.loops[slot].gain, 0.0f) << "jet layer " << slot;
    // Then the vent: each family starts (boost, lift, both lateral sides) and its loops rise.
    const size_t lead = bench.all.size();
    // Six more frames reach about 0.383 s after arming, which crosses the 0.3 s mark and leaves
    // the loops time to rise.
    bench.runFor(0.1f);
    const std::vector<SoundCommand> vent(bench.all.begin() + static_cast<long>(lead), bench.all.end());
    EXPECT_EQ(plays(vent, kSoundJetStartBoost1, 3), 1);
    EXPECT_EQ(plays(vent, kSoundJetStartLift1, 3), 1);
    EXPECT_EQ(plays(vent, kSoundJetStartLateral1, 3), 2);
    // The eight jet loops are two per family, with the two lateral sides as separate families; 2 x
    // family + 1 is the second of each pair.
    for (int32_t family = 0; family < 4; ++family) {
        EXPECT_GT(bench.cues.loops[2 * family + 1].gain, 0.5f) << "family " << family;
    }
}

TEST(SoundCueLoops, TheHoverLoopIdlesWhileTheCarFallsWithItsJetsCut) {
    const struct {
        const char* name;
        bool hovering, landing, hopping;
        float db;  // the hover loop at 2 m above the ground
    } cases[] = {
        {"hovering", true, false, false, 0.0f},
        {"caught", false, true, false, 0.0f},
        {"hopping", false, false, true, 0.0f},
        {"falling", false, false, false, -9.0f},
    };
    for (const auto& c : cases) {
        CueBench bench;
        // All cases share the same height and are off the ground, so only the three flags can make
        // the difference.
        bench.input.onGround = false;
        bench.input.heightAboveGround = 2.0f;
        bench.input.hovering = c.hovering;
        bench.input.landing = c.landing;
        bench.input.hopping = c.hopping;
        bench.runFor(1.0f);
        // Decibels to gain: 0 dB is 1.0, and -9 dB is 10^(-0.45), about 0.355.
        EXPECT_NEAR(bench.cues.loops[kLoopHover].gain, std::pow(10.0f, c.db / 20.0f), 0.011f) << c.name;
    }
}

TEST(SoundCueVariations, HopPopsInConsecutiveFramesNeverRepeatAVariation) {
    CueBench bench;
    bench.run();
    // Lies outside the hop-pop rows, so the first pop has nothing to repeat.
    uint32_t previous = 0xFFFF;
    int32_t pops = 0;
    for (int32_t i = 0; i < 60; ++i) {
        // Set again on each pass because run() clears it.
        bench.input.hop = true;
        for (const SoundCommand& c : bench.run()) {
            if (c.type != kCommandPlay || c.value < kSoundHopPop1 || c.value > kSoundHopPop3) continue;
            EXPECT_NE(c.value, previous) << "frame " << i;
            previous = c.value;
            ++pops;
        }
    }
    // One pop per frame: without this count the comparison above would also pass if pops were
    // skipped or none played.
    EXPECT_EQ(pops, 60);
}

TEST(SoundCueMix, TheGameVolumeScalesTheMasterVolumeByItsSquare) {
    const struct {
        int32_t gameVolume;
        float master;
    } cases[] = {{10, 0.9f}, {5, 0.9f * 0.25f}, {1, 0.9f * 0.01f}, {0, 0.0f}};
    for (const auto& c : cases) {
        CueBench bench;
        bench.input.gameVolume = c.gameVolume;
        const SoundCommand* mixer = lastOfType(bench.run(), kCommandMixerState);
        ASSERT_NE(mixer, nullptr);
        EXPECT_NEAR(mixer->payload[0], c.master, 1e-6f) << "volume " << c.gameVolume;
    }
    // A reading that is not available keeps the last valid one.
    CueBench bench;
    bench.input.gameVolume = 5;
    bench.run();
    // 11 lies outside the scale of 0 to 10. The volume for 5, 0.9 x 0.25 = 0.225, must stay;
    // treating 11 as 10 would give 0.9.
    bench.input.gameVolume = 11;
    bench.run();
    EXPECT_NEAR(bench.cues.sentVolume, 0.9f * 0.25f, 1e-6f);
}

TEST(SoundCueMix, GroupsGoOutOnceWithTheCabinAndKidsDriveLevels) {
    CueBench bench;
    bench.run();
    // The second frame is there to show that the groups are not sent again: the count of 7 below
    // spans both frames.
    bench.run();
    // These pointers go into all, so they are collected after the last run(); another frame could
    // grow the vector and leave them dangling.
    std::vector<const SoundCommand*> groups;
    for (const SoundCommand& c : bench.all) {
        if (c.type == kCommandSetGroup) groups.push_back(&c);
    }
    ASSERT_EQ(groups.size(), 7u);
    // The jets' group: 0.55 and 2500 Hz at full blend, silent in Kids Drive.
    EXPECT_FLOAT_EQ(groups[0]->payload[2], 0.55f);
    EXPECT_FLOAT_EQ(groups[0]->payload[3], 2500.0f);
    EXPECT_FLOAT_EQ(groups[0]->payload[4], 0.0f);
    // Arming and warnings quieter in Kids Drive, the drive layers at full level.
    EXPECT_FLOAT_EQ(groups[3]->payload[4], 0.6f);
    EXPECT_FLOAT_EQ(groups[4]->payload[4], 0.7f);
    EXPECT_FLOAT_EQ(groups[4]->payload[1], 0.35f);
    EXPECT_FLOAT_EQ(groups[6]->payload[4], 1.0f);
}

TEST(SoundCueMix, KidsDrivePlaysNoJetStuntOrFanSoundAndKeepsTheDriveLayers) {
    CueBench bench;
    bench.input.kidsDrive = true;
    bench.input.driveLayersAllowed = true;
    bench.input.speed = 20.0f;   // 72 km/h: low and mid layers
    bench.input.throttle = 1.0f;
    bench.run();
    for (SoundJetInput& jet : bench.input.jets) jet.level = 1.0f;
    // These events last for the first of the following frames only, while the jets stay at full
    // level for the whole second.
    bench.input.hop = bench.input.kickFlip = bench.input.armOnEdge = true;
    bench.runFor(1.0f);
    const std::vector<SoundCommand>& all = bench.all;
    // 18 rows take in the starts and the releases: three families of three variations each.
    EXPECT_EQ(plays(all, kSoundJetStartBoost1, 18), 0);
    EXPECT_EQ(plays(all, kSoundHopPop1, 3), 0);
    EXPECT_EQ(plays(all, kSoundKickflipSnap1, 4), 0);
    EXPECT_EQ(plays(all, kSoundArmOn), 0);
    EXPECT_EQ(bench.cues.gateMask, 0u);
    const SoundCommand* mixer = lastOfType(all, kCommandMixerState);
    ASSERT_NE(mixer, nullptr);
    EXPECT_NE(mixer->handle & kKidsMixBit, 0u);
    EXPECT_FLOAT_EQ(bench.cues.loops[kLoopFan].gain, 0.0f);
    for (int32_t slot = 0; slot < 8; ++slot) EXPECT_LE(bench.cues.loops[slot].gain, 0.0f);
    // The drive layers at their own full level: cos/sin of the crossfade at 72 km/h.
    const float a = (72.0f - 45.0f) / 30.0f * 3.14159265f / 2.0f;
    // The crossfade position is (72 - 45) / 30 = 0.9 of a quarter turn, so the low layer is at
    // about 0.156 and the mid layer at 0.988. The squares of the two add up to 1.
    EXPECT_NEAR(bench.cues.loops[kLoopDriveLow].gain, std::cos(a), 0.011f);
    EXPECT_NEAR(bench.cues.loops[kLoopDriveMid].gain, std::sin(a), 0.011f);
}

TEST(SoundCueLoops, StopLoopsFadesEveryHeldLoopAndAStopOverTheBudgetWaits) {
    CueBench bench;
    bench.runFor(0.2f);
    const int32_t held = loopsHeld(bench.cues);
    ASSERT_GE(held, 10);
    // Leaves room for three commands, so three loops are stopped and the others keep their handles
    // for a later call.
    bench.cues.commandsThisFrame = kCueCommandBudget - 3;
    StopLoops(bench.cues, bench.audio.get(), NAN);
    EXPECT_EQ(loopsHeld(bench.cues), held - 3);
    // Stands in for the start of the next frame, when the budget is free again.
    bench.cues.commandsThisFrame = 0;
    StopLoops(bench.cues, bench.audio.get(), 30.0f);
    EXPECT_EQ(loopsHeld(bench.cues), 0);
    // These stops were written outside run(), so they must be committed before head shows them,
    // and the ring is read here directly because all does not contain them.
    CommitCommands(*bench.audio);
    int32_t stops = 0;
    const uint32_t head = bench.audio->ring.head.load();
    for (uint32_t at = bench.audio->ring.tail.load(); at != head; ++at) {
        const SoundCommand& c = bench.audio->ring.slots[at % kCommandRingEntries];
        if (c.type != kCommandStop) continue;
        ++stops;
        EXPECT_FLOAT_EQ(c.payload[0], 30.0f);  // a non-finite fade means 30 ms
    }
    EXPECT_GE(stops, 10);
}

TEST(SoundCueListener, WithoutACameraTheListenerSitsBehindAndAboveTheCar) {
    CueBench bench;
    bench.input.carPosition = Vec3{10.0f, 20.0f, 1.0f};
    const SoundCommand* listener = lastOfType(bench.run(), kCommandSetListener);
    ASSERT_NE(listener, nullptr);
    // The car faces +y at (10, 20, 1), so the listener at (10, 14, 2.8) is 6 m behind it and 1.8 m
    // above.
    EXPECT_FLOAT_EQ(listener->payload[0], 10.0f);
    EXPECT_FLOAT_EQ(listener->payload[1], 14.0f);
    EXPECT_FLOAT_EQ(listener->payload[2], 2.8f);
    EXPECT_FLOAT_EQ(bench.cues.blend, 0.0f);
}

TEST(SoundCueListener, ACameraInTheCabinBlendsToOneWithinHalfASecond) {
    CueBench bench;
    bench.input.camera.valid = true;
    // A chase view, 6 m behind the car. Half a second of it must leave the blend near 0, so the
    // later rise comes from moving the camera into the cabin.
    bench.input.camera.position = Vec3{0.0f, -6.0f, 2.2f};
    bench.runFor(0.5f);
    EXPECT_LT(bench.cues.blend, 0.01f);
    bench.input.camera.position = Vec3{-0.35f, -0.1f, 0.45f};  // the driver's eyes
    bench.runFor(0.5f);
    EXPECT_GT(bench.cues.blend, 0.95f);
    const SoundCommand* mixer = lastOfType(bench.all, kCommandMixerState);
    ASSERT_NE(mixer, nullptr);
    // The mixer has to be told as well: the blend travels in the second payload value of the mixer
    // state.
    EXPECT_GT(mixer->payload[1], 0.95f);
}

TEST(SoundCueLoops, SoundOffSendsNothingButStillCommits) {
    CueBench bench;
    bench.audio->soundOn.store(0);
    const uint32_t beats = bench.audio->heartbeat.load();
    for (SoundJetInput& jet : bench.input.jets) jet.level = 1.0f;
    EXPECT_TRUE(bench.run().empty());
    // The heartbeat must still advance by one per frame, because the mixer fades out when commits
    // stop coming.
    EXPECT_EQ(bench.audio->heartbeat.load(), beats + 1);
}

}  // namespace
