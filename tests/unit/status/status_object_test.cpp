/*
 * Checks the JSON text rendered from a status snapshot, both as raw characters and through a
 * parser. The object is built in two stages, and the buffer's capacity decides what comes out: the
 * whole object, stage one alone, a short object with the fault counts, or nothing. The tests walk
 * down these steps and ask that the text stays complete JSON whenever there is any. The others
 * start from a default snapshot, change a few members and look at their written form.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "status/status_object.h"
#include "support/json_check.h"

namespace {

// Renders into a buffer of exactly the given capacity and returns the text without its terminator.
std::string render(const StatusSnapshot& snapshot, uint32_t capacity = kStatusBufferBytes) {
    // The filler is not zero, so the check for '\0' at the returned length passes only if the
    // renderer wrote the terminator itself.
    std::string buffer(capacity, '\x7f');
    const uint32_t length = renderStatusObject(snapshot, buffer.data(), capacity);
    EXPECT_LT(length, capacity);
    EXPECT_EQ(buffer[length], '\0');
    return buffer.substr(0, length);
}

// Names are compared as ordered lists, so moving a member fails here just as dropping one does. A
// new member also needs its place in these lists or counts.
TEST(StatusObject, DefaultSnapshotHoldsEveryMemberInOrder) {
    const json_check::Parsed parsed = json_check::parse(render(StatusSnapshot{}));
    ASSERT_TRUE(parsed.ok) << parsed.error;
    EXPECT_EQ(parsed.topLevel(), json_check::kTopLevelMembers);
    EXPECT_EQ(parsed.membersOf("wing"), (std::vector<std::string>{"mode", "deg", "ratio", "readback"}));
    EXPECT_EQ(parsed.membersOf("buildingProximity"),
              (std::vector<std::string>{"enabled", "state", "coarseBuildingsOnly", "collisionFreeGuaranteed",
                                        "fresh", "forward", "overhead", "queriesThisTick", "queriesTotal",
                                        "probeReachM", "sampleAgeMs", "correctionWorld"}));
    EXPECT_EQ(parsed.membersOf("menu").size(), 18u);
    EXPECT_EQ(parsed.membersOf("replay").front(), "synthetic");
    EXPECT_EQ(parsed.membersOf("boarding").size(), 16u);
    // Members of subsystems that publish nothing keep their type.
    EXPECT_EQ(parsed.value("spawned"), "[]");
    EXPECT_EQ(parsed.value("door_ratio"), "null");
    EXPECT_EQ(parsed.value("boardingGate"), "-1");
    EXPECT_EQ(parsed.value("buildingProximity.sampleAgeMs"), "-1");
}

// The search for blanks covers the whole text, which works because the default snapshot has no
// text member containing one; a blank inside a value would be kept.
TEST(StatusObject, WrittenWithoutBlanksAndEndedByBraceAndLineFeed) {
    const std::string text = render(StatusSnapshot{});
    EXPECT_EQ(text.rfind("{\"build\":\"\",\"platform\":\"\",\"timeMs\":0,", 0), 0u) << text;
    EXPECT_EQ(text.find(' '), std::string::npos);
    EXPECT_EQ(text.substr(text.size() - 2), "}\n");
}

// One change to a fresh snapshot and the text it must produce. The member is searched for by its
// bare name with quotes, so "deg" finds the one inside "wing" without a path.
struct NumberCase {
    const char* name;
    void (*set)(StatusSnapshot&);
    const char* member;    // as written in the file
    const char* expected;  // the member's text
};

const float kNan = std::numeric_limits<float>::quiet_NaN();
const float kInf = std::numeric_limits<float>::infinity();

// The number of decimals belongs to the member: one for speedKmh, two for pos, three for upZ, four
// for dt. Halves round away from zero, so 12.25 degrees gives 12.3. Values JSON cannot hold, or
// too large to print, become null, and in a triple just the component concerned does. A door ratio
// of -0.5 is still a reading, while -0.6 means unknown.
const NumberCase kNumberCases[] = {
    {"speed 10 m/s", [](StatusSnapshot& s) { s.speedKmh = 10.0f * 3.6f; }, "speedKmh", "36.0"},
    {"height not a number", [](StatusSnapshot& s) { s.height = kNan; }, "height", "null"},
    {"dt at its upper clamp", [](StatusSnapshot& s) { s.dt = 0.0667f; }, "dt", "0.0667"},
    {"dt at its lower clamp", [](StatusSnapshot& s) { s.dt = 0.001f; }, "dt", "0.0010"},
    {"negative rounding to zero", [](StatusSnapshot& s) { s.upZ = -0.0004f; }, "upZ", "0.000"},
    {"negative value", [](StatusSnapshot& s) { s.upZ = -0.25f; }, "upZ", "-0.250"},
    {"infinite fps", [](StatusSnapshot& s) { s.fps = kInf; }, "fps", "null"},
    {"beyond 1e12", [](StatusSnapshot& s) { s.gas = 2e12f; }, "gas", "null"},
    {"triple with a NaN", [](StatusSnapshot& s) { s.pos = Vec3{1.0f, kNan, -kInf}; }, "pos", "[1.00,null,null]"},
    {"door ratio unknown", [](StatusSnapshot& s) { s.doorRatio = -0.6f; }, "door_ratio", "null"},
    {"door ratio read", [](StatusSnapshot& s) { s.doorRatio = -0.5f; }, "door_ratio", "-0.500"},
    {"door ratio NaN", [](StatusSnapshot& s) { s.doorRatio = kNan; }, "door_ratio", "null"},
    {"unsigned time", [](StatusSnapshot& s) { s.timeMs = 4294967295u; }, "timeMs", "4294967295"},
    {"signed jets", [](StatusSnapshot& s) { s.jets = -3; }, "jets", "-3"},
    {"wing degrees", [](StatusSnapshot& s) { s.wing.deg = 12.25f; }, "deg", "12.3"},
    {"correction", [](StatusSnapshot& s) { s.buildingProximity.correctionWorld = Vec3{0.5f, 0, 0}; },
     "correctionWorld", "[0.5000,0.0000,0.0000]"},
    {"menu raw below zero", [](StatusSnapshot& s) { s.menu.hostRaw = static_cast<uint32_t>(-1); }, "hostRaw",
     "4294967295"},
};

TEST(StatusObject, NumberFormats) {
    std::vector<std::string> texts;
    for (const NumberCase& c : kNumberCases) {
        StatusSnapshot snapshot;
        c.set(snapshot);
        texts.push_back(render(snapshot));
        const std::string expected = std::string("\"") + c.member + "\":" + c.expected;
        EXPECT_NE(texts.back().find(expected), std::string::npos) << c.name << ": " << expected << " in " << texts.back();
    }
    // The texts are gathered first and parsed together, so a result is tied to its case by index;
    // both lists must keep the same order.
    const std::vector<json_check::Parsed> parsed = json_check::parseAll(texts);
    for (size_t i = 0; i < parsed.size(); ++i) EXPECT_TRUE(parsed[i].ok) << kNumberCases[i].name << ": " << parsed[i].error;
}

TEST(StatusObject, TextsWithQuotesAndControlCharactersSurviveTheParser) {
    // The blank after \x01 ends the hex escape. Without it the 'e' of "end" would be taken as
    // another hex digit.
    const std::string event = std::string("say \"hi\"\tnow\\ back\nline\r\x01 end");
    StatusSnapshot snapshot;
    snapshot.lastEvent = event.c_str();
    snapshot.lastError = "A core native is missing: Skyvette stays idle";
    const std::string text = render(snapshot);
    EXPECT_NE(text.find("\"lastEvent\":\"say \\\"hi\\\"\\u0009now\\\\ back\\nline\\u000D\\u0001 end\""),
              std::string::npos)
        << text;
    const json_check::Parsed parsed = json_check::parse(text);
    ASSERT_TRUE(parsed.ok) << parsed.error;
    EXPECT_EQ(parsed.value("lastEvent"), "\"say \\\"hi\\\"\\tnow\\\\ back\\nline\\r\\u0001 end\"");
    EXPECT_EQ(parsed.value("lastError"), "\"A core native is missing: Skyvette stays idle\"");
}

// An unknown image state is written as null, so a reader can tell it from false. Handles are
// decimal in the file: 0x140 becomes 320.
TEST(StatusObject, SpawnedCarsWithUnknownImageState) {
    StatusSnapshot snapshot;
    snapshot.spawnedCount = 2;
    snapshot.spawned[0] = StatusSpawned{"svnoop", 0x120, StatusTristate::Unknown};
    snapshot.spawned[1] = StatusSpawned{"skyvette", 0x140, StatusTristate::True};
    const json_check::Parsed parsed = json_check::parse(render(snapshot));
    ASSERT_TRUE(parsed.ok) << parsed.error;
    EXPECT_EQ(parsed.value("spawned[0].in_cdimage"), "null");
    EXPECT_EQ(parsed.value("spawned[1].model"), "\"skyvette\"");
    EXPECT_EQ(parsed.value("spawned[1].handle"), "320");
    EXPECT_EQ(parsed.value("spawned[1].in_cdimage"), "true");
}

TEST(StatusObject, OptionalMembersAppearOnlyWhileTheyApply) {
    StatusSnapshot snapshot;
    snapshot.replayTravel.present = true;
    snapshot.replayTravel.turnDeg = 90.0f;
    snapshot.boarding.validationRunning = true;
    snapshot.boarding.actualRatio = 0.5f;
    const json_check::Parsed parsed = json_check::parse(render(snapshot));
    ASSERT_TRUE(parsed.ok) << parsed.error;
    std::vector<std::string> expected = json_check::kTopLevelMembers;
    // The optional object goes in before the last two top-level members, not at the end.
    expected.insert(expected.end() - 2, "replayTravel");
    EXPECT_EQ(parsed.topLevel(), expected);
    EXPECT_EQ(parsed.value("replayTravel.turnDeg"), "90.0");
    // Six members join the 16 of the default object while validation runs.
    EXPECT_EQ(parsed.membersOf("boarding").size(), 22u);
    EXPECT_EQ(parsed.value("boarding.actualRatio"), "0.5");
}

TEST(StatusObject, StageTwoThatDoesNotFitIsDroppedWholeAndTheObjectStaysComplete) {
    // Every control character grows sixfold when escaped.
    const std::string reason(2000, '\x02');
    StatusSnapshot snapshot;
    // The menu is part of stage two and lastEvent of stage one. The reason's 2000 characters grow
    // to 12000, which overflows stage two, yet lastEvent must survive.
    snapshot.menu.reason = reason.c_str();
    snapshot.lastEvent = "kept";
    const std::string text = render(snapshot);
    const json_check::Parsed parsed = json_check::parse(text);
    ASSERT_TRUE(parsed.ok) << parsed.error;
    EXPECT_EQ(parsed.topLevel(), json_check::kStageOneMembers);
    EXPECT_EQ(parsed.value("lastEvent"), "\"kept\"");
}

// The terminator counts against the capacity. A text of N characters is kept whole in N + 1 bytes;
// with N bytes all of stage two goes, not just its last character.
TEST(StatusObject, StageTwoThatJustFitsIsKept) {
    const std::string full = render(StatusSnapshot{});
    // The smallest buffer that holds the whole object keeps stage two.
    const std::string exact = render(StatusSnapshot{}, static_cast<uint32_t>(full.size() + 1));
    EXPECT_EQ(exact, full);
    // One byte less loses stage two but not the closing brace.
    const std::string cut = render(StatusSnapshot{}, static_cast<uint32_t>(full.size()));
    const json_check::Parsed parsed = json_check::parse(cut);
    ASSERT_TRUE(parsed.ok) << parsed.error;
    EXPECT_EQ(parsed.topLevel(), json_check::kStageOneMembers);
}

// A stage one too long for its buffer (texts grow with every subsystem) is
// never written cut, for instance inside an escape: a short object with the
// fault counts takes its place, and the renderer says so.
TEST(StatusObject, StageOneThatDoesNotFitGivesAShortCompleteObject) {
    // Two members with 95 backslashes add 380 characters to stage one, so many of the capacities
    // tried below end within an escape.
    const std::string longEvent(95, '\\');  // each backslash is written as two
    StatusSnapshot snapshot;
    snapshot.build = "Skyvette 0.1.0+20261018.0432";
    snapshot.timeMs = 4321;
    snapshot.lastEvent = longEvent.c_str();
    snapshot.lastError = longEvent.c_str();
    snapshot.faults.statusOverflows = 3;
    const std::string whole = render(snapshot);
    // Stage two begins at the comma before "blast", so this index is the length of stage one
    // without its ending. Closing it takes "}\n" and the terminator, three bytes more, and the
    // loop stays below that. Its step of 7 alternates odd and even capacities, so cuts fall both
    // between and inside the doubled backslashes.
    const uint32_t stageOneEnd = static_cast<uint32_t>(whole.find(",\"blast\":"));
    ASSERT_NE(stageOneEnd, std::string::npos);
    // Every capacity that cuts stage one, also the ones that cut it inside an escape.
    for (uint32_t capacity = 160; capacity < stageOneEnd + 2; capacity += 7) {
        std::string buffer(capacity, '\x7f');
        // Starts at a value the test does not expect, so a renderer that leaves the argument
        // untouched fails.
        StatusFit fit = StatusFit::kWhole;
        const uint32_t length = renderStatusObject(snapshot, buffer.data(), capacity, &fit);
        const std::string text = buffer.substr(0, length);
        ASSERT_EQ(fit, StatusFit::kShortObject) << capacity;
        const json_check::Parsed parsed = json_check::parse(text);
        ASSERT_TRUE(parsed.ok) << capacity << ": " << text;
        EXPECT_EQ(parsed.topLevel(), (std::vector<std::string>{"build", "platform", "timeMs", "faults"}));
        // The overflow count is carried into the short object, so a reader still learns of the
        // trouble when the rest is gone.
        EXPECT_EQ(parsed.value("faults.statusOverflows"), "3");
        EXPECT_EQ(parsed.value("timeMs"), "4321");
    }
}

TEST(StatusObject, ABufferTooSmallForEvenTheShortObjectGivesNothing) {
    // The short object needs 37 characters up to the comma after "timeMs":0, so its faults cannot
    // fit in 40 bytes. The result is then length 0 and an empty, terminated string.
    char buffer[40];
    StatusFit fit = StatusFit::kWhole;
    EXPECT_EQ(renderStatusObject(StatusSnapshot{}, buffer, sizeof buffer, &fit), 0u);
    EXPECT_EQ(fit, StatusFit::kNothing);
    EXPECT_STREQ(buffer, "");
}

TEST(StatusObject, TheRendererSaysWhichPartsFitted) {
    const std::string full = render(StatusSnapshot{});
    std::string buffer(full.size() + 1, '\0');
    StatusFit fit = StatusFit::kNothing;
    renderStatusObject(StatusSnapshot{}, buffer.data(), static_cast<uint32_t>(full.size() + 1), &fit);
    EXPECT_EQ(fit, StatusFit::kWhole);
    renderStatusObject(StatusSnapshot{}, buffer.data(), static_cast<uint32_t>(full.size()), &fit);
    EXPECT_EQ(fit, StatusFit::kStageOneOnly);
}

TEST(StatusObject, FaultsCloseStageOne) {
    StatusSnapshot snapshot;
    // The values are given by position: lost log lines, lost status writes, overflows. Three
    // different numbers reveal a swapped field.
    snapshot.faults = StatusFaults{7, 2, 1};
    const json_check::Parsed parsed = json_check::parse(render(snapshot));
    ASSERT_TRUE(parsed.ok) << parsed.error;
    EXPECT_EQ(parsed.value("faults.logLinesLost"), "7");
    EXPECT_EQ(parsed.value("faults.statusWritesLost"), "2");
    EXPECT_EQ(parsed.value("faults.statusOverflows"), "1");
}

}  // namespace
