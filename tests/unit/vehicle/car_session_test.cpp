/*
 * Runs the life of a car session against a small recorded game. Most tests set the game's state,
 * such as the seat, the car or the player being dead, advance it with tick or runFor, and then
 * read the log lines, the door and drive-by calls and the shared context. Seating the player in a
 * supported car opens a session at the next tick; leaving, dying or losing the car ends it with a
 * reason. A car whose wing door was driven is then watched through leftCar for a while. Two tests
 * call startCarSession directly to look at the start alone.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "../host/tick_game.h"
#include "status/status_object.h"
#include "host/status_report.h"
#include "vehicle/car_session.h"

namespace {

using tick_test::TickFixture;
using tick_test::TickGame;

// Eight upper-case digits with leading zeros, so 31 gives "0000001F"; with the terminator that is
// nine of the sixteen bytes.
std::string hex8(uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "%08X", value);
    return text;
}

// The mass is passed as text because the entry line may hold a word such as "nan" or "big" instead
// of a number.
std::string enteredLine(uint32_t car, const char* model, const char* mass) {
    return "Entered Skyvette car=" + hex8(car) + " model=" + hex8(TickGame::hashOf(model)) + " mass=" + mass + " kg";
}

class CarSessionTest : public TickFixture {
protected:
    void SetUp() override {
        TickFixture::SetUp();
        // Start-up is spent here, so the next tick of a test sees seating the player as an entry.
        tick();  // start-up, ready, on foot
    }
};

TEST_F(CarSessionTest, EnteringASupportedCarOpensTheSession) {
    const uint32_t car = game.addCar("skyvette");
    // Chosen to tell rounding from cutting off: the line must say 1500, where truncation would
    // give 1499.
    game.cars[car].massKg = 1499.6f;
    game.seatPlayer(car);
    tick();
    EXPECT_EQ(game.countLines(enteredLine(car, "skyvette", "1500")), 1u);
    EXPECT_EQ(context().session.car, car);
    EXPECT_TRUE(context().session.armed);  // [Rules] ArmedOnEnter is on by default
    // The session's first frame decides its hint.
    EXPECT_FALSE(context().session.hintPending);
    EXPECT_EQ(game.countLines("Hint shown (GXT)"), 1u);
    EXPECT_STREQ(context().lastEvent.c_str(), enteredLine(car, "skyvette", "1500").c_str());
    // Makes a status due on the next tick, so lastStatus() reads one written with the session
    // open.
    context().tick.statusCountdownS = 0.0f;
    tick();
    const json_check::Parsed status = lastStatus();
    EXPECT_EQ(status.value("inCar"), "true");
    EXPECT_EQ(status.value("playerDrives"), "true");
    EXPECT_EQ(status.value("armed"), "true");
    EXPECT_EQ(status.value("wing.mode"), "\"AUTO\"");
}

TEST_F(CarSessionTest, StatusShowsTheFlightModeAndTheAttitudeAssist) {
    game.seatPlayer(game.addCar("skyvette"));
    tick();
    // The expected texts keep their JSON quotes because value() hands back the raw text. The last
    // pair, 17 and 9, matches no named mode or maneuver and must fall back to "GROUND" and "none".
    const struct {
        int32_t mode;
        int32_t maneuver;
        const char* modeText;
        const char* flipText;
    } cases[] = {
        {kModeGround, kManeuverNone, "\"GROUND\"", "\"none\""},
        {kModeFlight, kManeuverFlip, "\"FLIGHT\"", "\"SPIN\""},
        {kModeFreefall, kManeuverLevel, "\"FREEFALL\"", "\"LEVEL\""},
        {kModeCatch, kManeuverRighting, "\"CATCH\"", "\"RIGHTING\""},
        {17, 9, "\"GROUND\"", "\"none\""},
    };
    // The snapshot is taken straight from the session: a tick would run the
    // flight controller first, which moves a car on the ground out of these modes.
    for (const auto& c : cases) {
        context().session.flight.mode = c.mode;
        context().session.flight.maneuver = c.maneuver;
        StatusSnapshot snapshot;
        takeStatusSnapshot(context(), game.nowMs, snapshot);
        char buffer[kStatusBufferBytes];
        const uint32_t length = renderStatusObject(snapshot, buffer, kStatusBufferBytes);
        // The string is built from the returned length, so the check does not depend on a
        // terminator in the buffer.
        const json_check::Parsed status = json_check::parse(std::string(buffer, length));
        EXPECT_EQ(status.value("mode"), c.modeText);
        EXPECT_EQ(status.value("flip"), c.flipText);
    }
}

TEST_F(CarSessionTest, OtherModelsOpenNoSession) {
    game.seatPlayer(game.addCar("turismo"));
    // Three ticks rather than one, so a session that opened late would be caught too.
    tick(3);
    EXPECT_EQ(context().session.car, 0u);
    EXPECT_TRUE(game.linesStartingWith("Entered").empty());
}

struct MassCase {
    float massKg;
    const char* text;
};

TEST_F(CarSessionTest, MassFormatsOfTheEntryLine) {
    // Values that are not finite are named, and 3e19 is printed as "big" instead of in digits.
    // 1234.5 must become 1235, so a half is rounded up; rounding to the even neighbour would give
    // 1234.
    const MassCase cases[] = {
        {std::numeric_limits<float>::quiet_NaN(), "nan"},
        {std::numeric_limits<float>::infinity(), "inf"},
        {-std::numeric_limits<float>::infinity(), "-inf"},
        {3e19f, "big"},
        {1234.5f, "1235"},
    };
    for (const MassCase& c : cases) {
        // A new car in each round gives the line a new handle, so a count of one belongs to this
        // round alone.
        const uint32_t car = game.addCar("skyvette");
        game.cars[car].massKg = c.massKg;
        game.seatPlayer(car);
        tick();
        EXPECT_EQ(game.countLines(enteredLine(car, "skyvette", c.text)), 1u) << c.text;
        // Leaving and one more tick close the session; without that the next round would be a
        // change of car rather than a plain entry.
        game.seatPlayer(0);
        tick();
    }
}

TEST_F(CarSessionTest, MissingMassNativePrintsZero) {
    // A fresh plug-in in a game without GET_CAR_MASS.
    resetProcessContext();
    // Set before the next tick, the first one of the reset plug-in. A car from addCar weighs 1500
    // kg by default, so the "0" in the line can only come from the missing native.
    game.missing = {"GET_CAR_MASS"};
    const uint32_t car = game.addCar("skyvette");
    game.seatPlayer(car);
    tick();
    EXPECT_EQ(game.countLines(enteredLine(car, "skyvette", "0")), 1u);
}

TEST_F(CarSessionTest, ChangingCarEndsTheOldSessionAndOpensTheNewOneInOneTick) {
    const uint32_t first = game.addCar("skyvette");
    const uint32_t second = game.addCar("skyvette");
    context().settings.debug.logJets = false;  // the jets' own lines are checked by the effects' tests
    game.seatPlayer(first);
    tick();
    // A position rather than an iterator, because the log grows during the tick and may move its
    // storage.
    const size_t before = game.log.size();
    game.seatPlayer(second);
    tick();
    const std::vector<std::string> added(game.log.begin() + static_cast<long>(before), game.log.end());
    const std::vector<std::string> expected = {
        "Left Skyvette car=" + hex8(first) + ": changed car",
        enteredLine(second, "skyvette", "1500"),
        "Seats: 0 passenger places (native)",  // the small game answers no passenger places
        "Hint shown (GXT)",  // the new session's first frame
    };
    // The whole slice is compared, so the old session must be closed before the new one is
    // announced, and any extra line in this tick fails the test.
    EXPECT_EQ(added, expected);
    EXPECT_EQ(context().session.car, second);
}

TEST_F(CarSessionTest, EndReasons) {
    const uint32_t car = game.addCar("skyvette");
    game.seatPlayer(car);
    tick();
    game.seatPlayer(0);
    tick();
    EXPECT_EQ(game.countLines("Left Skyvette car=" + hex8(car) + ": left the car"), 1u);
    EXPECT_EQ(context().session.car, 0u);
    EXPECT_FALSE(context().session.armed);

    game.seatPlayer(car);
    tick();
    // The player stays seated, so the death alone has to end the session.
    game.dead = true;
    tick();
    EXPECT_EQ(game.countLines("Left Skyvette car=" + hex8(car) + ": player dead or not playing"), 1u);
    game.dead = false;

    game.seatPlayer(car);
    tick();
    game.playing = false;
    tick();
    // Two, because the log still holds the line from the death above: being dead and not playing
    // share one reason text.
    EXPECT_EQ(game.countLines("Left Skyvette car=" + hex8(car) + ": player dead or not playing"), 2u);
    game.playing = true;
}

TEST_F(CarSessionTest, CarThatVanishedEndsWithCarGone) {
    const uint32_t car = game.addCar("skyvette");
    game.seatPlayer(car);
    tick();
    // The car disappears under a player who was never unseated; the reason must tell this apart
    // from an ordinary exit.
    game.cars[car].exists = false;
    tick();
    EXPECT_EQ(game.countLines("Left Skyvette car=" + hex8(car) + ": left the car (car gone)"), 1u);
    EXPECT_STREQ(context().lastEvent.c_str(), ("Left Skyvette car=" + hex8(car) + ": left the car (car gone)").c_str());
}

TEST_F(CarSessionTest, LeavingAfterTheWingMovedKeepsTheBootDoorShut) {
    const uint32_t car = game.addCar("skyvette");
    game.seatPlayer(car);
    // The wing needs some ticks of driving before it has moved the door; everything below rests on
    // that entry in the ledger.
    runFor(0.5f);
    ASSERT_TRUE(context().session.changes.wingDoorDriven);  // the wing drives the door while driving
    game.seatPlayer(0);
    const uint32_t leftAtMs = game.nowMs;
    // Also the index of the first door command given after leaving, which is how the slice and the
    // loop below use it.
    const size_t whileDriving = game.doorCommands.size();
    tick();
    ASSERT_GT(game.doorCommands.size(), whileDriving);
    const std::vector<tick_test::DoorCommand> after(game.doorCommands.begin() + static_cast<long>(whileDriving),
                                                    game.doorCommands.end());
    // Shut at once by the end of the session...
    EXPECT_EQ(after[0].car, car);
    EXPECT_EQ(after[0].door, 5);
    EXPECT_EQ(after[0].ratio, 0.0f);
    EXPECT_EQ(after[0].atMs, leftAtMs);
    // ...then every half second while the car exists.
    runFor(3.0f);
    const size_t afterLeaving = game.doorCommands.size() - whileDriving;
    // Three seconds at one command per half second make six, and the one given at once makes
    // seven. The range allows one either way for where the ticks fall.
    EXPECT_GE(afterLeaving, 6u);
    EXPECT_LE(afterLeaving, 8u);
    for (size_t i = whileDriving + 1; i < game.doorCommands.size(); ++i) {
        EXPECT_EQ(game.doorCommands[i].ratio, 0.0f);
        // A command can only be given on a tick, so the gap may miss 500 ms by about a frame.
        // Starting at whileDriving + 1 keeps the last command from driving out of the comparison.
        EXPECT_NEAR(static_cast<double>(game.doorCommands[i].atMs - game.doorCommands[i - 1].atMs), 500.0, 20.0);
    }
    game.cars[car].exists = false;
    const size_t commands = game.doorCommands.size();
    runFor(2.0f);
    EXPECT_EQ(game.doorCommands.size(), commands);
    // The watch forgets the car once it no longer exists, not only stops commanding its door.
    EXPECT_EQ(context().leftCar.car, 0u);
}

TEST_F(CarSessionTest, BootDoorWatchEndsAfterTwoMinutes) {
    const uint32_t car = game.addCar("skyvette");
    game.seatPlayer(car);
    tick();
    // Set by hand instead of waiting for the wing, since this entry is what makes the session's
    // end start the watch.
    context().session.changes.wingDoorDriven = true;
    game.seatPlayer(0);
    // Longer frames keep the run short: 119 seconds take 2380 ticks. The two checks at 119 and 121
    // seconds close in on the limit from both sides.
    game.frameTimeS = 0.05f;
    runFor(119.0f);
    EXPECT_EQ(context().leftCar.car, car);
    runFor(2.0f);
    EXPECT_EQ(context().leftCar.car, 0u);
    const size_t commands = game.doorCommands.size();
    runFor(2.0f);
    EXPECT_EQ(game.doorCommands.size(), commands);
}

TEST_F(CarSessionTest, NoDoorCommandWhenTheWingNeverMoved) {
    // With the wing off the door is never driven, so neither the end of the session nor the watch
    // has anything to shut.
    context().settings.features.wing = false;
    game.seatPlayer(game.addCar("skyvette"));
    tick();
    game.seatPlayer(0);
    runFor(1.0f);
    EXPECT_TRUE(game.doorCommands.empty());
}

// Each recorded call is a pair of player and allowed. The count goes 1 for off at entry, 2 for on
// at exit and 3 for off at the second entry, then stays at 3 once Kids Drive owns the setting.
TEST_F(CarSessionTest, DriveByGivenBackUnlessKidsDriveOwnsIt) {
    const uint32_t car = game.addCar("skyvette");
    game.seatPlayer(car);
    tick();
    ASSERT_EQ(game.driveByCalls.size(), 1u);  // taking the wheel switches it off
    EXPECT_EQ(game.driveByCalls[0].first, 1u);  // the Player, not the player id
    EXPECT_FALSE(game.driveByCalls[0].second);
    EXPECT_TRUE(context().session.changes.driveByDisabled);
    game.seatPlayer(0);
    tick();
    ASSERT_EQ(game.driveByCalls.size(), 2u);
    EXPECT_EQ(game.driveByCalls[1].first, 1u);
    EXPECT_TRUE(game.driveByCalls[1].second);

    game.seatPlayer(car);
    tick();
    ASSERT_EQ(game.driveByCalls.size(), 3u);
    // Changed in the middle of a session that has already switched drive-by off, so the exit has
    // to look at the rule as it stands then.
    context().settings.rules.kids = 1;  // Kids Drive came on meanwhile (the companion polling)
    game.seatPlayer(0);
    tick();
    EXPECT_EQ(game.driveByCalls.size(), 3u);
    EXPECT_EQ(game.countLines("Drive-by left off: Kids Drive owns it"), 1u);
    EXPECT_FALSE(context().session.changes.driveByDisabled);

    // Under Kids Drive taking the wheel leaves drive-by alone.
    game.seatPlayer(car);
    tick();
    EXPECT_EQ(game.driveByCalls.size(), 3u);
    EXPECT_FALSE(context().session.changes.driveByDisabled);
}

struct ArmingCase {
    bool armedOnEnter;
    bool kidsDrive;
    bool kidsFlight;
    bool armed;
    bool latch;
    bool vents;
};

// A car starts armed when armedOnEnter is set, or when Kids Drive and kidsFlight are both on. The
// latch needs both of those whatever armedOnEnter says, and the vents follow armed. In the fourth
// row armedOnEnter is off, yet the other two arm the car, set the latch and start the vents.
const ArmingCase kArmingCases[] = {
    {true, false, false, true, false, true},
    {true, true, false, true, false, true},
    {true, true, true, true, true, true},
    {false, true, true, true, true, true},
    {false, true, false, false, false, false},
    {false, false, true, false, false, false},
};

TEST_F(CarSessionTest, ArmingOnEntry) {
    for (const ArmingCase& c : kArmingCases) {
        context().settings.rules.armedOnEnter = c.armedOnEnter;
        context().settings.rules.kidsFlight = c.kidsFlight;
        // Written to the tick state directly, because startCarSession is called here without a
        // tick in between.
        context().tick.kidsDrive = c.kidsDrive;
        const uint32_t car = game.addCar("skyvette");
        startCarSession(vehicleContext(), car);
        const CarSession& session = context().session;
        EXPECT_EQ(session.armed, c.armed) << c.armedOnEnter << c.kidsDrive << c.kidsFlight;
        EXPECT_EQ(session.kidsFlightLatch, c.latch) << c.armedOnEnter << c.kidsDrive << c.kidsFlight;
        EXPECT_EQ(session.ventTimerS, c.vents ? context().settings.thrusters.armVentSeconds : 0.0f);
        EXPECT_TRUE(context().tick.kidsDrive == c.kidsDrive);  // belongs to the companion polling
        // Closes the session so that the next row starts from none.
        endCarSession(vehicleContext(), kSessionEndLeftCar);
    }
}

TEST_F(CarSessionTest, NothingOfThePreviousCarSurvivesTheStart) {
    const uint32_t first = game.addCar("skyvette");
    startCarSession(vehicleContext(), first);
    CarSession& session = context().session;
    session.changes.crashProofSet = true;
    session.disarmedInFlight = true;
    session.exitInProgress = true;
    session.wing.angleDeg = 20.0f;
    session.wing.mode = kWingBrake;
    // Set after the first start, so finding kWingStow below proves that the second start read the
    // setting anew.
    context().settings.wing.startMode = kWingStow;
    // The first session is not ended beforehand: the start itself must clear what the old car
    // left, from the ledger to the wing's angle.
    startCarSession(vehicleContext(), game.addCar("skyvette"));
    EXPECT_FALSE(session.changes.crashProofSet);
    EXPECT_FALSE(session.disarmedInFlight);
    EXPECT_FALSE(session.exitInProgress);
    EXPECT_EQ(session.wing.angleDeg, 0.0f);
    EXPECT_EQ(session.wing.mode, kWingStow);
}

}  // namespace
