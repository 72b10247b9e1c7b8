/*
 * Drives a whole settings load from a text held in memory to the finished record, the counters and
 * the log lines. Each test passes a text to load or loadQuiet, then looks at the settings, at
 * stats() and at the lines that FakeFiles collected. The tests cover the summary line and the
 * order of the log, how values are read and clamped, defaults taken from another key, overrides
 * laid over the file, the nozzle block, the dump, and a file longer than the reader takes. Later
 * loads in one test reuse the same state, so some tests reset it in between.
 */
#include "config/settings_load.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "config/settings_catalogue.h"
#include "config/settings_dump.h"
#include "settings_test_support.h"

namespace {

using settings_test::FakeFiles;
using settings_test::LoadFixture;
using Lines = std::vector<std::string>;

// Catalogue reads per load: every key (the catalogue's entries but the
// nozzle block) plus T1 ... T10 and T1Rot ... T10Rot.
constexpr int kCatalogueKeys = kSettingCount - 1;
// Comes to 375, the total behind the summaries written out below: 4 keys found and 371 defaulted,
// or 1 found and 374 defaulted.
constexpr int kCatalogueReads = kCatalogueKeys + 2 * kNozzleCount;
// Dump lines of a load: the summary, every key, one line per nozzle.
constexpr size_t kDumpLines = 1u + kCatalogueKeys + kNozzleCount;

std::string absentFileSummary() {
    return "Config loaded (Skyvette.ini absent; defaults): 0 keys, " + std::to_string(kCatalogueReads) +
           " defaulted, 0 invalid";
}

// loadQuiet switches the dump off through Debug.LogNatives, so just the summary and any warnings
// are left. That key is counted like the others: a text with one key of its own reports 2 keys,
// and the expected counts below include it.
class SettingsLoad : public ::testing::Test, protected LoadFixture {};

TEST_F(SettingsLoad, AbsentFileGivesDefaultsAndSaysSo) {
    FakeFiles::present = false;
    const Lines lines = load("");
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], absentFileSummary());
    // A load without a file is still a completed load; fileAbsent is what tells the two apart.
    EXPECT_TRUE(state->loaded);
    EXPECT_TRUE(state->fileAbsent);
    EXPECT_FLOAT_EQ(settings.flight.climbSpeed, 8.0f);
}

TEST_F(SettingsLoad, MissingReadServiceCountsAsAbsentFile) {
    platform.readSettingsFile = nullptr;
    // The text is there but nothing can read it, so ClimbSpeed stays at 8 instead of becoming 3.
    const Lines lines = load("[Flight]\nClimbSpeed = 3\n");
    EXPECT_EQ(lines[0], absentFileSummary());
    EXPECT_FLOAT_EQ(settings.flight.climbSpeed, 8.0f);
}

TEST_F(SettingsLoad, MissingLogServiceIsHarmless) {
    platform.log = nullptr;
    // Both settings would produce a log line, one for the reserved key and one for the backend.
    // The reserved key must still be unbound when there is no log to report it to.
    load("[Keys]\nHover = 116\n[Physics]\nBackend = direct\n");
    EXPECT_EQ(settings.keys.hover, 0);
}

TEST_F(SettingsLoad, SummaryReportsInvalidDuplicatesAndUnboundInputs) {
    const Lines lines = loadQuiet(
        "[Keys]\nHover = 116\nArm = KK\n[Flight]\nClimbSpeed = fast\n[keys]\nhover = 32\n");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "Reserved key 0x74 in [Keys] ignored (F5-F11, Tab are never bound)");
    // The 4 keys are Hover, Arm, ClimbSpeed and LogNatives; the second hover is a duplicate and
    // not a new entry, and 375 - 4 gives 371. Invalid are Arm = KK and ClimbSpeed = fast. The
    // reserved key, 116 or 0x74, is a readable number, so it is counted apart from the invalid
    // values.
    EXPECT_EQ(lines[1],
              "Config loaded from Skyvette.ini: 4 keys, 371 defaulted, 2 invalid (last: Flight.ClimbSpeed), "
              "1 duplicate, 1 reserved input(s) unbound");
    EXPECT_EQ(settings.keys.hover, 0);
    // KK is not a number, so Arm keeps its default of 75, whereas a reserved key ends up as 0,
    // unbound.
    EXPECT_EQ(settings.keys.arm, 75);
}

TEST_F(SettingsLoad, ReloadSaysReloadedAndNeverDumps) {
    EXPECT_GT(load("").size(), 300u);  // the first load dumps every setting
    const Lines lines = load("[Live]\nSerial = 2\n", true);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "Config reloaded from Skyvette.ini: 1 keys, 374 defaulted, 0 invalid");
    EXPECT_EQ(settings.live.serial, 2);
}

TEST_F(SettingsLoad, ReloadForgetsWhatTheFileNoLongerSays) {
    loadQuiet("[Flight]\nClimbSpeed = 3\n");
    EXPECT_FLOAT_EQ(settings.flight.climbSpeed, 3.0f);
    // A reload starts from the defaults and not from the previous record, or the 3 would survive
    // here.
    loadQuiet("[Flight]\n", true);
    EXPECT_FLOAT_EQ(settings.flight.climbSpeed, 8.0f);
}

TEST_F(SettingsLoad, DumpNeedsBothLogSwitchesOnTheFirstLoad) {
    EXPECT_EQ(load("[Debug]\nLog = off\n").size(), 1u);
    // Resetting the state makes the next load a first load again. Either switch alone is enough to
    // suppress the dump, and one line is logged even with Log off.
    resetSettingsLoadState(*state);
    EXPECT_EQ(load("[Debug]\nLogNatives = no\n").size(), 1u);
    resetSettingsLoadState(*state);
    EXPECT_EQ(load("").size(), kDumpLines);  // summary, every key, ten nozzle lines
}

TEST_F(SettingsLoad, ServiceClaimingMoreBytesThanTheBufferIsCut) {
    FakeFiles::forcedCount = 1 << 30;
    const Lines lines = loadQuiet("[Flight]\nClimbSpeed = 3\n");
    EXPECT_FLOAT_EQ(settings.flight.climbSpeed, 3.0f);
    // A count past the used bytes means the file goes on: the load says so.
    ASSERT_EQ(lines.size(), 2u);
    // rfind with position 0 looks at the start of the line alone, so this compares a prefix and
    // leaves the counts after it open.
    EXPECT_EQ(lines[0].rfind("Config loaded from Skyvette.ini: 2 keys", 0), 0u);
    EXPECT_EQ(lines[1].rfind("Skyvette.ini is longer than 49151 bytes", 0), 0u);
}

TEST_F(SettingsLoad, LinesComeInTheOrderOfTheLoadSteps) {
    const Lines lines = load("[Pad]\nButton = 0x1100\n[Physics]\nBackend = Direct\n");
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(lines[0], "Reserved pad button 0x1100 in [Pad] ignored (A, B, X, Y, D-pad Down, Start)");
    EXPECT_EQ(lines[1].rfind("Config loaded from Skyvette.ini: 2 keys", 0), 0u);
    EXPECT_EQ(lines[2], "Model.Name=skyvette");
    EXPECT_EQ(lines.back(), "Physics backend 'direct' is not built into this version; using the native backend");
    // 0x1100 is 0x1000, the A button, together with 0x0100. What remains is 0x0100, unlike a
    // reserved key, which becomes 0.
    EXPECT_EQ(settings.pad.button, 0x0100);
}

TEST_F(SettingsLoad, BackendLineNeedsDirectAndTheLog) {
    EXPECT_EQ(loadQuiet("[Physics]\nBackend = native\n").size(), 1u);
    // The word matches in any letter case, so it is Log = 0 that holds the backend line back here.
    EXPECT_EQ(loadQuiet("[Physics]\nBackend = DIRECT\n[Debug]\nLog = 0\n").size(), 1u);
    EXPECT_EQ(loadQuiet("[Physics]\nBackend = direct\n").size(), 2u);
}

// ---- Values through the whole catalogue ----

TEST_F(SettingsLoad, BooleanCommentNeedsABlankBeforeIt) {
    loadQuiet("[Rules]\nKidsFlight = yes ; allowed\nExitStops = yes;allowed\n");
    EXPECT_TRUE(settings.rules.kidsFlight);
    EXPECT_FALSE(settings.rules.exitStops);  // "yes;allowed" is unusable: the default stays
    EXPECT_STREQ(stats().lastInvalid, "Rules.ExitStops");
}

TEST_F(SettingsLoad, IntegersReadInHexadecimalAndAreClamped) {
    // Numbers outside a key's range are pulled to its nearest limit and not counted as invalid:
    // 300 becomes 255 and Kids = 5 becomes 1. Serial stops at -2147483647, one above the smallest
    // 32-bit integer.
    loadQuiet("[Keys]\nArm = 0x4B\nWingMode = 300\n[Rules]\nKids = 5\n[Live]\nSerial = -99999999999\n");
    EXPECT_EQ(settings.keys.arm, 75);
    EXPECT_EQ(settings.keys.wingMode, 255);
    EXPECT_EQ(settings.rules.kids, 1);
    EXPECT_EQ(settings.live.serial, -2147483647);
    EXPECT_EQ(stats().invalid, 0);
}

TEST_F(SettingsLoad, SectionsAndKeysMatchInAnyCase) {
    loadQuiet("[FLIGHT]\nclimbspeed = 3\n[catch]\nAUTO = on\n");
    EXPECT_FLOAT_EQ(settings.flight.climbSpeed, 3.0f);
    EXPECT_TRUE(settings.catch_.auto_);
}

TEST_F(SettingsLoad, SameKeyInTwoSectionsOfOneNameKeepsTheFirst) {
    // The second [Flight] continues the first one, so its ClimbSpeed = 9 is a duplicate and the 3
    // stays.
    const Lines lines = loadQuiet("[Flight]\nClimbSpeed = 3\n[Hop]\nUpDv = 5\n[Flight]\nClimbSpeed = 9\n");
    EXPECT_FLOAT_EQ(settings.flight.climbSpeed, 3.0f);
    EXPECT_NE(lines.back().find(", 1 duplicate"), std::string::npos);
}

TEST_F(SettingsLoad, ByteOrderMarkReadsTheSame) {
    loadQuiet("[Flight]\nClimbSpeed = 3\n");
    // A copy, because the next load replaces the collected lines.
    const Lines plain = FakeFiles::lines;
    // LogNatives is written out here, since the mark has to be the very first bytes of the text.
    // With the same keys as before, the log must match line for line.
    load("\xEF\xBB\xBF[Debug]\nLogNatives = off\n[Flight]\nClimbSpeed = 3\n");
    EXPECT_EQ(FakeFiles::lines, plain);
    EXPECT_FLOAT_EQ(settings.flight.climbSpeed, 3.0f);
}

TEST_F(SettingsLoad, RealsOutOfRangeAreClampedAndNonFiniteOnesRefused) {
    // 1e300 is finite as a double and is clamped to 40, and -5 is clamped to 0. 1e999 is beyond a
    // double, so it is refused, counted as invalid, and MaxSpeed keeps its default of 70.
    loadQuiet("[Flight]\nClimbSpeed = 1e300\nThrust = -5\nMaxSpeed = 1e999\n");
    EXPECT_FLOAT_EQ(settings.flight.climbSpeed, 40.0f);
    EXPECT_FLOAT_EQ(settings.flight.thrust, 0.0f);
    EXPECT_FLOAT_EQ(settings.flight.maxSpeed, 70.0f);
    EXPECT_EQ(stats().invalid, 1);
}

TEST_F(SettingsLoad, EmptyValueKeepsTheDefaultWithoutACount) {
    loadQuiet("[Flight]\nClimbSpeed =\n[Model]\nName =\n");
    EXPECT_FLOAT_EQ(settings.flight.climbSpeed, 8.0f);
    EXPECT_STREQ(settings.model.name, "");  // texts excepted: empty gives empty
    EXPECT_EQ(stats().defaulted, kCatalogueReads - 3);  // LogNatives, ClimbSpeed and Name were found
    EXPECT_EQ(stats().invalid, 0);
}

TEST_F(SettingsLoad, VectorWithTwoComponentsKeepsItsDefaults) {
    loadQuiet("[Physics]\nComOffset = 0.1, 0.2\n");
    // The two numbers that were given are dropped as well: x stays 0 and does not become 0.1.
    EXPECT_FLOAT_EQ(settings.physics.comOffset.x, 0.0f);
    EXPECT_FLOAT_EQ(settings.physics.comOffset.z, -0.3f);
    EXPECT_STREQ(stats().lastInvalid, "Physics.ComOffset");
}

// ---- Derived defaults ----

struct DerivedCase {
    const char* name;
    const char* text;
    float burstCooldown;
    int invalid;
};

// BurstCooldown takes the value of Hop.Cooldown when it has no usable value of its own. Each case
// gives a file text, the BurstCooldown expected from it and the number of invalid values.
class DerivedDefaults : public ::testing::TestWithParam<DerivedCase>, protected LoadFixture {};

TEST_P(DerivedDefaults, BurstCooldownFollowsTheValueReadForHopCooldown) {
    const DerivedCase& c = GetParam();
    loadQuiet(c.text);
    EXPECT_FLOAT_EQ(settings.flight.burstCooldown, c.burstCooldown) << c.name;
    EXPECT_EQ(stats().invalid, c.invalid) << c.name;
}

// The source is used as it was read, after clamping: Cooldown = 50 becomes 10, and so does
// BurstCooldown. An unusable source gives its own default, 0.8. An unusable value of BurstCooldown
// itself is counted, then the source's 2 is used. [Hop] comes after [Flight] in several texts, so
// the order within the file must not matter.
INSTANTIATE_TEST_SUITE_P(
    Cases, DerivedDefaults,
    ::testing::Values(DerivedCase{"absent", "[Hop]\nCooldown = 2\n", 2.0f, 0},
                      DerivedCase{"own value wins", "[Flight]\nBurstCooldown = 5\n[Hop]\nCooldown = 2\n", 5.0f, 0},
                      DerivedCase{"empty", "[Flight]\nBurstCooldown =\n[Hop]\nCooldown = 2\n", 2.0f, 0},
                      DerivedCase{"own value unusable", "[Flight]\nBurstCooldown = x\n[Hop]\nCooldown = 2\n", 2.0f, 1},
                      DerivedCase{"source clamped", "[Hop]\nCooldown = 50\n", 10.0f, 0},
                      DerivedCase{"source unusable", "[Hop]\nCooldown = x\n", 0.8f, 1},
                      DerivedCase{"neither", "[Hop]\n", 0.8f, 0}));

TEST_F(SettingsLoad, SourceKeyIsCountedOnlyByItsOwnRead) {
    loadQuiet("[Hop]\nCooldown = x\n");
    EXPECT_EQ(stats().invalid, 1);
    EXPECT_STREQ(stats().lastInvalid, "Hop.Cooldown");
    // Found were LogNatives and Hop.Cooldown. BurstCooldown is missing from the file, so it counts
    // as defaulted although its value comes from another key.
    EXPECT_EQ(stats().defaulted, kCatalogueReads - 2);
}

TEST_F(SettingsLoad, BackPitchAndCatchHoverFollowTheirSources) {
    loadQuiet("[Flight]\nPitchDeg = 60\nJumpHover = on\n");
    EXPECT_FLOAT_EQ(settings.flight.pitchDeg, 45.0f);
    EXPECT_FLOAT_EQ(settings.flight.backPitchDeg, 45.0f);  // the value read, clamped to PitchDeg's range
    EXPECT_TRUE(settings.hop.catchHover);
    loadQuiet("[Flight]\nPitchDeg = 20\nBackPitchDeg = 70\nJumpHover = on\n[Hop]\nCatchHover = off\n");
    // BackPitchDeg itself accepts 70, so the 45 above came from PitchDeg's range and not from its
    // own.
    EXPECT_FLOAT_EQ(settings.flight.backPitchDeg, 70.0f);
    EXPECT_FALSE(settings.hop.catchHover);
}

// ---- API overrides ----

TEST_F(SettingsLoad, SetOverridesOutliveTheFile) {
    // Several overrides are set to 0 and must take effect, so 0 is a set value and cannot stand
    // for "not set".
    state->overrides.armedOnEnter = 0;
    state->overrides.wingMode = 2;
    state->overrides.blast = 0;
    state->overrides.hud = 0;
    state->overrides.water = 2;
    state->overrides.downforce = kDownforceNormal;
    state->overrides.stick = 1;
    loadQuiet("[Rules]\nArmedOnEnter = on\n[Wing]\nStartMode = 1\n[Hud]\nShow = on\n[Water]\nRescue = 0\n");
    EXPECT_FALSE(settings.rules.armedOnEnter);
    EXPECT_EQ(settings.wing.startMode, 2);
    EXPECT_FALSE(settings.blast.enabled);
    EXPECT_FALSE(settings.hud.show);
    EXPECT_EQ(settings.water.rescue, 2);
    EXPECT_EQ(settings.downforce.mode, kDownforceNormal);
    EXPECT_TRUE(settings.downforce.surfaceStick);
}

TEST_F(SettingsLoad, UnsetOverridesLeaveTheFileAlone) {
    state->overrides.hud = 0;
    loadQuiet("[Wing]\nStartMode = 3\n[Downforce]\nMode = normal\n");
    EXPECT_EQ(settings.wing.startMode, 3);
    EXPECT_EQ(settings.downforce.mode, kDownforceNormal);
    EXPECT_FALSE(settings.hud.show);
}

TEST_F(SettingsLoad, OutOfRangeOverridesAreClampedToTheKey) {
    // Overrides pass through the same limits as the file's values: a wing mode of 9 becomes 3, and
    // a downforce mode of 7 becomes kDownforceCrazy.
    state->overrides.wingMode = 9;
    state->overrides.downforce = 7;
    loadQuiet("");
    EXPECT_EQ(settings.wing.startMode, 3);
    EXPECT_EQ(settings.downforce.mode, kDownforceCrazy);
}

// ---- Nozzles ----

TEST_F(SettingsLoad, NozzleKeysReplaceValidNozzlesAndKeepTheRest) {
    loadQuiet(
        "[Nozzles]\n"
        "T5 = -0.7, 1.0, -0.5, 0, 0, -3, Lift\n"
        "T9 = -0.9, 0.9, 0.1, 0, 0, 0, lateral\n"
        "T1 = 1, 2, 3, 4, 5, boost\n"
        "T2 =\n"
        "T3Rot = 10, 20, 30\n"
        "T4Rot = 10, 20\n");
    // Key T5 fills nozzles[4], as the keys count from 1. Its direction 0, 0, -3 is scaled to
    // length 1, which gives z = -1.
    EXPECT_FLOAT_EQ(settings.nozzles[4].position.x, -0.7f);
    EXPECT_FLOAT_EQ(settings.nozzles[4].direction.z, -1.0f);
    EXPECT_EQ(settings.nozzles[4].type, kNozzleLift);
    // T9 has a direction of length zero and T1 has five numbers where six are needed, so both
    // nozzles stay whole at their defaults. The empty T2 also keeps its default, but is not
    // counted as invalid.
    EXPECT_FLOAT_EQ(settings.nozzles[8].position.x, kDefaultNozzles[8].position.x);
    EXPECT_FLOAT_EQ(settings.nozzles[0].position.x, kDefaultNozzles[0].position.x);
    EXPECT_FLOAT_EQ(settings.nozzles[1].position.x, kDefaultNozzles[1].position.x);
    EXPECT_TRUE(settings.nozzles[2].hasRotation);
    EXPECT_FLOAT_EQ(settings.nozzles[2].rotationDeg.z, 30.0f);
    EXPECT_FALSE(settings.nozzles[3].hasRotation);
    // T9, T1 and T4Rot.
    EXPECT_EQ(stats().invalid, 3);
    EXPECT_STREQ(stats().lastInvalid, "Nozzles.T4Rot");
    // Missing: T3, T4, T6 ... T8, T10 and eight rotations, besides the other keys.
    EXPECT_EQ(stats().defaulted, kCatalogueReads - 1 - 6);
}

// A value finite as a double but beyond a float is refused and counted,
// never stored as infinity (the dump would show "inf").
TEST_F(SettingsLoad, NozzleValuesBeyondAFloatAreRefused) {
    const Lines lines = load(
        "[Debug]\nLog=1\nLogNatives=1\n"
        "[Nozzles]\n"
        "T3 = 1e39, 0, 0, 0, 0, 1, lift\n"
        "T1Rot = 0, -1e39, 0\n"
        "T2Rot = 1, 2, 3\n");
    // The largest float is about 3.4e38, so 1e39 does not fit. One such number refuses the whole
    // key: T1Rot sets no rotation at all, while the valid T2Rot beside it is taken.
    EXPECT_FLOAT_EQ(settings.nozzles[2].position.x, kDefaultNozzles[2].position.x);
    EXPECT_FALSE(settings.nozzles[0].hasRotation);
    EXPECT_FLOAT_EQ(settings.nozzles[0].rotationDeg.y, kDefaultNozzles[0].rotationDeg.y);
    EXPECT_TRUE(settings.nozzles[1].hasRotation);
    EXPECT_EQ(stats().invalid, 2);
    for (const std::string& line : lines) EXPECT_EQ(line.find("inf"), std::string::npos) << line;
}

TEST_F(SettingsLoad, ReloadDropsNozzleChangesTheFileNoLongerHas) {
    loadQuiet("[Nozzles]\nT1 = 0, 0, 0, 1, 0, 0, lateral\nT1Rot = 1, 2, 3\n");
    EXPECT_EQ(settings.nozzles[0].type, kNozzleLateral);
    loadQuiet("", true);
    // Nozzles go back to their defaults on a reload like the other settings, and the rotation flag
    // is cleared with them.
    EXPECT_EQ(settings.nozzles[0].type, kNozzleBoost);
    EXPECT_FALSE(settings.nozzles[0].hasRotation);
}

// ---- The dump ----

TEST_F(SettingsLoad, DumpPrintsEveryTypeInItsFormat) {
    const Lines lines = load("[Hud]\nStyle = panel\n[Model]\nExtraNames = a, b\n");
    // Compares whole lines, so the number of decimals is part of the check: four for a single
    // real, three for the parts of a vector or nozzle. The keyword given as panel is printed as
    // the catalogue's word, PANEL.
    auto has = [&](const std::string& line) {
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    };
    EXPECT_TRUE(has("Model.ExtraNames=a, b"));
    EXPECT_TRUE(has("Features.Downforce=1"));
    EXPECT_TRUE(has("Rules.KidsFlight=0"));
    EXPECT_TRUE(has("Rules.Kids=-1"));
    EXPECT_TRUE(has("Flight.ClimbSpeed=8.0000"));
    EXPECT_TRUE(has("Downforce.Coeff=0.0045"));
    EXPECT_TRUE(has("Physics.ComOffset=0.000,0.000,-0.300"));
    EXPECT_TRUE(has("Hud.Style=PANEL"));
    EXPECT_TRUE(has("Catch.Auto=0"));
    EXPECT_TRUE(has("Nozzles.T1=-0.355,-2.140,-0.016,0.000,-1.000,0.000,boost"));
    EXPECT_TRUE(has("Nozzles.T10=0.931,0.920,0.110,1.000,0.000,0.000,lateral"));
}

TEST_F(SettingsLoad, DumpFollowsTheCatalogueOrder) {
    const Lines lines = load("");
    ASSERT_EQ(lines.size(), kDumpLines);
    EXPECT_EQ(lines[1], "Model.Name=skyvette");
    const SettingDef& last = kSettingCatalogue[kSettingCount - 1];
    EXPECT_EQ(lines.back().rfind(std::string(last.section) + "." + last.key + "=", 0), 0u);
    // The ten nozzle lines stand between Thrusters.LightColour and Blast.Enabled. Indexing the
    // iterator counts lines from the one found, so light[11] being the Blast line proves that
    // there are exactly ten.
    const auto light = std::find(lines.begin(), lines.end(), "Thrusters.LightColour=200.000,220.000,255.000");
    ASSERT_NE(light, lines.end());
    EXPECT_EQ(light[1].rfind("Nozzles.T1=", 0), 0u);
    EXPECT_EQ(light[10].rfind("Nozzles.T10=", 0), 0u);
    EXPECT_EQ(light[11], "Blast.Enabled=1");
}

TEST(SettingsDump, ShowsValuesNoFileCanGiveAsTheyAre) {
    // The record is filled by hand, since a load would clamp or refuse these values. The dump must
    // not look up a word for an index outside its table and prints "?" instead. 3e38 is still a
    // finite float, but it is shown as "big".
    Settings settings;
    settings.hud.style = 7;
    settings.spin.mode = -1;
    settings.flight.climbSpeed = std::numeric_limits<float>::quiet_NaN();
    settings.flight.thrust = std::numeric_limits<float>::infinity();
    settings.physics.comOffset.x = 3e38f;
    settings.nozzles[0].type = 5;
    FakeFiles::lines.clear();
    logSettingsDump(settings, &FakeFiles::log);
    const Lines& lines = FakeFiles::lines;
    auto has = [&](const std::string& line) {
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    };
    EXPECT_TRUE(has("Hud.Style=?"));
    EXPECT_TRUE(has("Spin.Mode=?"));
    EXPECT_TRUE(has("Flight.ClimbSpeed=nan"));
    EXPECT_TRUE(has("Flight.Thrust=inf"));
    EXPECT_TRUE(has("Physics.ComOffset=big,0.000,-0.300"));
    EXPECT_TRUE(has("Nozzles.T1=-0.355,-2.140,-0.016,0.000,-1.000,0.000,?"));
}

}  // namespace

namespace {

// "Arm=123" straddling the 49,151st byte would read as "Arm=12": the line is
// not taken (the key keeps its default), and the load says the file was cut.
TEST_F(SettingsLoad, ALineCutAtTheBufferEndIsNotTakenAndTheCutIsSaid) {
    const std::string head = "[Debug]\nLogNatives = off\n[Keys]\n";
    // The semicolons form one long comment line that fills the space without adding keys. With 7
    // bytes left, the line end, "Arm=" and "12" just fit, and the "3" is the first byte past the
    // limit.
    std::string text = head + std::string(kSettingsUsedBytes - head.size() - 7, ';') + "\nArm=123\n";
    ASSERT_EQ(text.find("123") + 2, kSettingsUsedBytes);  // the "3" is past the cut
    const Lines lines = load(text);
    EXPECT_EQ(settings.keys.arm, 75);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1], "Skyvette.ini is longer than 49151 bytes: the rest is ignored, and the line cut there is not used");
    EXPECT_EQ(stats().cutLines, 1);
}

TEST_F(SettingsLoad, AFileCutBetweenLinesSaysOnlyThatTheRestIsIgnored) {
    const std::string head = "[Debug]\nLogNatives = off\n[Keys]\nArm=0x4C\n";
    // With 1 byte left, the line end after the semicolons is the last byte used. The cut falls
    // between two lines, so none is shortened and the message leaves out its second half. Exit
    // lies wholly behind the cut and keeps its default, 0x46.
    std::string text = head + std::string(kSettingsUsedBytes - head.size() - 1, ';') + "\nExit=0x47\n";
    const Lines lines = load(text);
    EXPECT_EQ(settings.keys.arm, 0x4C);
    EXPECT_EQ(settings.keys.exit, 0x46);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1], "Skyvette.ini is longer than 49151 bytes: the rest is ignored");
}

}  // namespace
