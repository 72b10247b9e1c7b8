// Passenger boarding through the plug-in in the simulated world: one named
// pedestrian boards one named seat of the player's car, step by step, and
// each step the log reports is checked against what the world did; the
// refusals and failures of a request leave the pedestrian and the car alone.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "sim/native_table.h"
#include "support/json_check.h"
#include "support/sim_plugin.h"

namespace {

using sim_plugin::GameFolder;

// Drives boarding requests from the settings file to a seated passenger, one simulated frame at a
// time. Each test builds a BoardingWorld, arranges the world, writes the settings through start()
// and moves time on with play(). It then compares what the log lines and the status output say
// with the state of the simulated world itself. Later changes reach the running plug-in through
// that world or through a rewritten Skyvette.ini with a new [Live] Serial. The refusal and failure
// tables build a new BoardingWorld for each row, so one row's pedestrian, car and door never serve
// the next.
constexpr float kFrameS = 1.0f / 60.0f;
// With the car at the origin and heading 0, this lies about 3.68 from the door point (1.45, 0.35),
// as hypot(2.55, 2.65), so a pedestrian found at the door must have walked there.
const Vec3 kPedStart{4.0f, 3.0f, 0.0f};

// The world, settings folder and actors of one test. `car` may be pointed at another car before
// start(); settings(), door() and the seat checks then follow the new one.
struct BoardingWorld {
    sim::World world;
    GameFolder folder{"boarding"};
    sim::Car* car = nullptr;
    sim::Ped* ped = nullptr;

    // Leaves the plug-in stopped, so that a test can still remove natives, change passenger places
    // or set the mission flag before start().
    BoardingWorld() {
        car = sim_plugin::worldWithPlayerInCar(world);
        ped = sim::spawnPed(world, kPedStart, 0.0f);
    }
    // A destructor's body runs before the members are destroyed, so the plug-in stops while its
    // world and folder still exist, also when an ASSERT ends the test early.
    ~BoardingWorld() { sim::stopPlugin(); }

    // `more` may name the car and the player as {car} and {player}.
    std::string settings(bool validation, int32_t serial, int32_t seat = 0, std::string more = "") const {
        for (const auto& [name, handle] : {std::pair<std::string, uint32_t>{"{car}", car->handle},
                                           std::pair<std::string, uint32_t>{"{player}", world.player.character}}) {
            // Searching from the beginning each time still ends, because the digits put in can
            // never form a {car} or {player} again.
            for (size_t at = more.find(name); at != std::string::npos; at = more.find(name))
                more.replace(at, name.size(), std::to_string(handle));
        }
        // These two switches are found by their text in `more` and are on unless it turns them
        // off. A `more` that begins with [Boarding] serves for this alone and is not appended, so
        // the section is written once; any other text, such as a [Debug] section, goes at the end.
        const bool exclusive = more.find("ExclusiveWriter=0") == std::string::npos;
        const bool rear = more.find("RearPlacement=0") == std::string::npos;
        // Without downforce: the fans of the car armed on entry would squat it
        // for half a second, moving it too fast for the boarding's standing check.
        return std::string("[Rules]\nRequireHostMenuState=0\n[Live]\nSerial=1\n[Features]\nDownforce=0\n"
                           "[Boarding]\nValidation=") +
               (validation ? "1" : "0") + "\nExclusiveWriter=" + (exclusive ? "1" : "0") +
               "\nRearPlacement=" + (rear ? "1" : "0") + "\nPed=" + std::to_string(ped->handle) +
               "\nCar=" + std::to_string(car->handle) + "\nSeat=" + std::to_string(seat) +
               "\nRequestSerial=" + std::to_string(serial) + "\n" + (more.find("[Boarding]") == 0 ? "" : more);
    }
    // A failed ASSERT here leaves this helper but not the calling test, which goes on to its own
    // checks.
    void start(const std::string& ini) {
        folder.write("Skyvette.ini", ini);
        ASSERT_TRUE(sim::startPlugin(world, folder.c_str()));
    }
    // Frames until `done` (checked after each) or `seconds` of world time.
    void play(float seconds, const std::function<bool()>& done = nullptr) {
        // Running out of time is no failure here, so callers check afterwards that what they
        // waited for has happened. play(40.0f) runs up to 2400 frames, and at least one frame
        // passes even if `done` already holds.
        for (int i = 0; i < static_cast<int>(seconds / kFrameS); ++i) {
            sim::runGameFrame(kFrameS);
            if (done && done()) return;
        }
    }
    // Rebuilt from the whole log on each call, in log order. The adapter's own line is left out,
    // so that index 0 is the BEFORE ARM line and index 1 the TEST_VALIDATION line.
    std::vector<std::string> boardingLines() const {
        std::vector<std::string> lines;
        for (const std::string& line : sim_plugin::logLines())
            if (line.rfind("Boarding ", 0) == 0 && line.rfind("Boarding adapter", 0) != 0) lines.push_back(line);
        return lines;
    }
    bool logged(const std::string& prefix) const {
        for (const std::string& line : sim_plugin::logLines())
            if (line.rfind(prefix, 0) == 0) return true;
        return false;
    }
    // Door 1 is the one that belongs to seat 0 in these tests; its ratio runs from about 0 when
    // shut to about 1 when open.
    float door(int32_t index) const { return car->doors[index].ratio; }
    sim::PedTask& task() { return *sim::pedTask(world, ped); }
    // The distance on the ground, with height left out.
    float fromFrontRightDoor() const {
        // The door-side point of seat 0 with the car at the origin, heading 0.
        const Vec3 point = sim::carToWorld(*car, Vec3{1.45f, 0.35f, 0.0f});
        return std::hypot(ped->position.x - point.x, ped->position.y - point.y);
    }
    // The status text can be up to a second old, so tests play a little over a second after an
    // event before they read it.
    json_check::Parsed status() const { return json_check::parseAll({std::string(sim::pluginOutput().status)})[0]; }
};

TEST(BoardingWorld, APedestrianBoardsTheNamedSeatStepByStep) {
    BoardingWorld w;
    w.start(w.settings(true, 1));
    // Each step the log reports, checked in the frame it is reported.
    std::vector<std::string> seen;
    std::vector<std::string> worldSays;
    // The `done` callback doubles as an observer: it runs after each frame, so a step is compared
    // with the world as it stands in the frame that logged it, before later steps change it.
    w.play(40.0f, [&] {
        const auto lines = w.boardingLines();
        // boardingLines() returns the old lines too, so the loop starts at the number already
        // seen. If one frame logs several lines, each of them is handled.
        for (size_t i = seen.size(); i < lines.size(); ++i) {
            const std::string& line = lines[i];
            seen.push_back(line);
            if (line.rfind("Boarding STEP route done", 0) == 0)
                worldSays.push_back(w.fromFrontRightDoor() <= 0.08f ? "at the door" : "away from the door");
            if (line.rfind("Boarding STEP door-open done", 0) == 0)
                worldSays.push_back(w.door(1) >= 0.98f ? "door open" : "door not open");
            // The task must still be the animation at its end: a step reported before the clip has
            // played through, or with another clip, gives \"no get-in\".
            if (line.rfind("Boarding STEP animation done", 0) == 0)
                worldSays.push_back(w.task().kind == sim::PedTaskKind::PlayAnim && w.task().animTime >= 0.99f &&
                                            w.task().animName.c_str() == std::string("get_in_ds")
                                        ? "get-in played"
                                        : "no get-in");
            if (line.rfind("Boarding STEP seat done", 0) == 0)
                worldSays.push_back(w.car->passengers[0] == w.ped->handle ? "seated" : "not seated");
            if (line.rfind("Boarding STEP door-shut done", 0) == 0)
                worldSays.push_back(w.door(1) <= 0.02f ? "door shut" : "door not shut");
        }
        // Any result ends the wait, a failure as well; whether it was the seated one is asserted
        // below.
        return w.logged("Boarding RESULT");
    });
    // Guards the indexing of seen[0] and seen[1] that follows.
    ASSERT_GE(seen.size(), 3u);
    EXPECT_EQ(seen[0], "Boarding BEFORE ARM capacity=3 ped=" + std::to_string(w.ped->handle) +
                           " car=" + std::to_string(w.car->handle) + " seat=0 model=" +
                           std::to_string(w.car->modelHash));
    EXPECT_EQ(seen[1], "Boarding TEST_VALIDATION capacity=3 ped=" + std::to_string(w.ped->handle) +
                           " car=" + std::to_string(w.car->handle) + " seat=0 model=" +
                           std::to_string(w.car->modelHash) + " gate=1 reason=armed-awaiting-guarded-admission");
    std::vector<std::string> steps;
    // \"Boarding STEP \" is 14 characters long. In \"Boarding STEP door-open done\" the \" done\"
    // stands at 23, so 23 - 14 = 9 characters are taken, giving \"door-open\".
    for (const std::string& line : seen)
        if (line.rfind("Boarding STEP ", 0) == 0) steps.push_back(line.substr(14, line.find(" done") - 14));
    // Comparing the whole list makes a missing, repeated or misplaced step fail.
    EXPECT_EQ(steps, (std::vector<std::string>{"clear", "route", "area", "door-open", "animation", "seat", "settle",
                                               "door-shut", "verify"}));
    EXPECT_EQ(worldSays, (std::vector<std::string>{"at the door", "door open", "get-in played", "seated", "door shut"}));
    ASSERT_TRUE(w.logged("Boarding RESULT seated"));
    EXPECT_EQ(sim_plugin::countLogLines(
                  "Boarding adapter hooked; route/occupancy/clip and shared ownership approval required"),
              1u)
        << "the ready step's boarding line";
    // The seat is recorded on both sides, in the car's passenger list and in the pedestrian, and
    // the two must agree.
    EXPECT_EQ(w.car->passengers[0], w.ped->handle);
    EXPECT_EQ(w.ped->car, w.car->handle);
    EXPECT_EQ(w.world.diag.misuseCount, 0u) << w.world.diag.misuse[0].c_str();

    w.play(1.2f);
    const auto status = w.status();
    EXPECT_EQ(status.value("boardingGate"), "1");
    EXPECT_EQ(status.value("boarding.requestAccepted"), "true");
    EXPECT_EQ(status.value("boarding.validationConsumed"), "true");
    EXPECT_EQ(status.value("boarding.lastSeatedExact"), "true");
    EXPECT_EQ(status.value("boarding.maxPassengers"), "3");
    EXPECT_EQ(status.value("boarding.routeMode"), "1");
    EXPECT_EQ(status.value("boarding.missingNatives"), "0");
    EXPECT_EQ(status.value("boarding.phase"), "10");
    EXPECT_EQ(status.value("boarding.result"), "1");
    EXPECT_FALSE(status.has("boarding.actualRatio")) << "rendered only while a validation runs";
}

// What a refused request leaves: the pedestrian where it stood, no task,
// no door command, nobody seated.
void expectUntouched(BoardingWorld& w) {
    // Compares the final state and also the number of door commands, so a door opened and shut
    // again would still be noticed.
    EXPECT_FLOAT_EQ(w.ped->position.x, kPedStart.x);
    EXPECT_FLOAT_EQ(w.ped->position.y, kPedStart.y);
    EXPECT_EQ(w.task().kind, sim::PedTaskKind::None);
    EXPECT_EQ(w.world.boarding.doorCommands, 0u);
    EXPECT_EQ(w.car->passengers[0], 0u);
    EXPECT_EQ(w.ped->car, 0u);
}

// One request that must be turned down: what differs from an acceptable request, and the refusal
// text and gate number expected for it.
struct RefusalCase {
    const char* name;
    bool validation;
    int32_t seat;
    std::string more;                               // "ExclusiveWriter=0", "RearPlacement=0"
    std::function<void(BoardingWorld&)> arrange;    // before the start
    const char* refusal;
    int32_t gate;
};

// Two and four passenger places stand on either side of three, so the capacity is tested as an
// exact value and not as a minimum. Gate 2 belongs to the row with the missing native; the other
// rows expect 1.
const RefusalCase kRefusals[] = {
    {"validation off", false, 0, "", nullptr, "validation-or-exclusive-disabled", 1},
    {"exclusive writer off", true, 0, "[Boarding]\nExclusiveWriter=0\n", nullptr, "validation-or-exclusive-disabled",
     1},
    {"two passenger places", true, 0, "", [](BoardingWorld& w) { w.world.boarding.passengerPlaces[0] = 2; },
     "capacity-must-be-3", 1},
    {"four passenger places", true, 0, "", [](BoardingWorld& w) { w.world.boarding.passengerPlaces[0] = 4; },
     "capacity-must-be-3", 1},
    {"another car", true, 0, "",
     [](BoardingWorld& w) {
         // Since w.car now is the taxi, expectUntouched looks at the taxi's seat.
         sim::Car* other = sim::spawnCar(w.world, "taxi", Vec3{20.0f, 0.0f, 0.0f}, 0.0f);
         w.car = other;  // the request names it; the player still drives his Skyvette
     },
     "car-mismatch", 1},
    {"a rear seat without rear placement", true, 1, "[Boarding]\nRearPlacement=0\n", nullptr, "adapter-refused", 1},
    {"a boarding native missing", true, 0, "",
     [](BoardingWorld& w) { sim::setNativeAvailability(w.world, "OPEN_CAR_DOOR", sim::NativeAvailability::Missing); },
     "adapter-refused", 2},
    // The force calibration and a replay own the car while they run.
    {"a calibration runs", true, 0, "[Debug]\nCalibrate=1\n", nullptr, "safety-gate", 1},
    {"a replay runs", true, 0,
     "[Replay]\nEnabled=1\nClearanceConfirmed=1\nRequestSerial=1\nScenario=1\nCar={car}\nPed={player}\n"
     "Model=skyvette\n",
     nullptr, "safety-gate", 1},
};

TEST(BoardingWorld, RefusedRequestsLeaveThePedestrianAlone) {
    for (const RefusalCase& c : kRefusals) {
        SCOPED_TRACE(c.name);
        BoardingWorld w;
        // Has to come before settings(), which writes the handle of whatever w.car is at that
        // moment.
        if (c.arrange) c.arrange(w);
        w.start(w.settings(c.validation, 1, c.seat, c.more));
        w.play(3.0f);
        const auto lines = w.boardingLines();
        // Exactly the BEFORE ARM and TEST_VALIDATION lines: a STEP or RESULT line would make a
        // third and show that the request went further.
        ASSERT_EQ(lines.size(), 2u) << ::testing::PrintToString(lines);
        EXPECT_NE(lines[1].find(std::string(" reason=") + c.refusal), std::string::npos) << lines[1];
        // The space after the number keeps gate=1 from matching a longer number such as gate=10.
        EXPECT_NE(lines[1].find(" gate=" + std::to_string(c.gate) + " "), std::string::npos) << lines[1];
        const auto status = w.status();
        // Status values are compared as JSON text, so a string keeps its quotes while numbers and
        // booleans have none.
        EXPECT_EQ(status.value("boarding.refusal"), std::string("\"") + c.refusal + "\"");
        EXPECT_EQ(status.value("boarding.requestAccepted"), "false");
        expectUntouched(w);
    }
}

// The status gives the number of missing natives, while their names are read from the process
// context. The names come in another order than the one in which the test removes them.
TEST(BoardingWorld, AnInertAdapterNamesItsMissingNatives) {
    BoardingWorld w;
    sim::setNativeAvailability(w.world, "OPEN_CAR_DOOR", sim::NativeAvailability::Missing);
    sim::setNativeAvailability(w.world, "GET_CHAR_MODEL", sim::NativeAvailability::Missing);
    w.start(w.settings(true, 1));
    w.play(1.2f);
    const auto status = w.status();
    EXPECT_EQ(status.value("boarding.missingNatives"), "2");
    EXPECT_EQ(status.value("boardingGate"), "2");
    EXPECT_STREQ(processContext().boarding.missingNatives.c_str(), "GET_CHAR_MODEL, OPEN_CAR_DOOR");
}

TEST(BoardingWorld, ARepeatedSerialIsNotHandledAgain) {
    BoardingWorld w;
    // Validation is off, so the request ends in a refusal, and each request handled adds one
    // TEST_VALIDATION line to count.
    w.start(w.settings(false, 5));
    w.play(1.0f);
    // A reload with the same request serial (only [Live] Serial changes).
    std::string ini = w.settings(false, 5);
    // Finds the [Live] entry because that section is written before [Boarding], where
    // RequestSerial also contains \"Serial=\".
    ini.replace(ini.find("Serial=1"), 8, "Serial=2");
    w.folder.write("Skyvette.ini", ini);
    w.play(1.5f);
    EXPECT_EQ(sim_plugin::countLogLinesStartingWith("Boarding TEST_VALIDATION"), 1u);
    // A new serial is a new request.
    ini = w.settings(false, 6);
    // settings() starts again from Serial=1, and 2 has been used by the reload before, so this one
    // takes 3.
    ini.replace(ini.find("Serial=1"), 8, "Serial=3");
    w.folder.write("Skyvette.ini", ini);
    w.play(1.5f);
    EXPECT_EQ(sim_plugin::countLogLinesStartingWith("Boarding TEST_VALIDATION"), 2u);
    EXPECT_EQ(w.status().value("boarding.requestSerial"), "6");
}

TEST(BoardingWorld, AnArmedRequestNotAdmittedWithin60SecondsExpires) {
    BoardingWorld w;
    // A mission runs: the request is armed but the adapter never admits it.
    w.world.frame.missionFlag = true;
    w.start(w.settings(true, 1));
    // With a status up to a second old, the reading at 58 s shows a moment before the 60 s limit,
    // and the one at 62 s a moment after it.
    w.play(58.0f);
    EXPECT_EQ(w.status().value("boarding.refusal"), "\"armed-awaiting-guarded-admission\"");
    w.play(4.0f);  // the status file is up to a second old
    EXPECT_EQ(w.status().value("boarding.refusal"), "\"cancelled-or-expired\"");
    // Expiry does not use up the validation, unlike a failure in one of the boarding steps.
    EXPECT_EQ(w.status().value("boarding.validationConsumed"), "false");
    // The mission ends: an expired request is not taken up again.
    w.world.frame.missionFlag = false;
    w.play(3.0f);
    expectUntouched(w);
}

struct FailureCase {
    sim::BoardingFailure failAt;
    const char* result;  // the RESULT line's start
    int32_t code;        // the status file's result
    bool doorLeftOpen;   // the passenger door a second later: open only where the game refuses to shut it
};

// The codes match 10 plus the step's place in the step order: route is second and gives 12,
// door-open fourth and 14, door-shut eighth and 18.
const FailureCase kFailures[] = {
    {sim::BoardingFailure::Walk, "Boarding RESULT failed in route: its time limit ran out", 12, false},
    {sim::BoardingFailure::DoorOpen, "Boarding RESULT failed in door-open: its time limit ran out", 14, false},
    {sim::BoardingFailure::Animation, "Boarding RESULT failed in animation: its time limit ran out", 15, false},
    {sim::BoardingFailure::Seat, "Boarding RESULT failed in seat: its time limit ran out", 16, false},
    {sim::BoardingFailure::DoorShut, "Boarding RESULT failed in door-shut: its time limit ran out", 18, true},
};

TEST(BoardingWorld, EachStepThatFailsEndsTheAttemptThere) {
    for (const FailureCase& c : kFailures) {
        SCOPED_TRACE(c.result);
        BoardingWorld w;
        w.world.boarding.failAt = c.failAt;
        w.start(w.settings(true, 1));
        w.play(45.0f, [&] { return w.logged("Boarding RESULT"); });
        ASSERT_TRUE(w.logged(c.result));
        // Time for the door to be shut after the failure and for the status to be written again.
        w.play(1.2f);
        EXPECT_EQ(w.door(1) > 0.5f, c.doorLeftOpen) << "door ratio " << w.door(1);
        EXPECT_EQ(w.status().value("boarding.result"), std::to_string(c.code));
        EXPECT_EQ(w.status().value("boarding.validationConsumed"), "true");
        // The shutting of the door comes after the seat step, so in that row alone the pedestrian
        // is already seated when the attempt fails.
        const bool seated = c.failAt == sim::BoardingFailure::DoorShut;
        EXPECT_EQ(w.car->passengers[0] == w.ped->handle, seated);
        EXPECT_EQ(w.world.diag.misuseCount, 0u) << w.world.diag.misuse[0].c_str();
    }
}

TEST(BoardingWorld, APedestrianWhoDiesOnTheWayCancelsTheAttempt) {
    BoardingWorld w;
    w.start(w.settings(true, 1));
    w.play(10.0f, [&] { return w.task().kind == sim::PedTaskKind::GoStraight; });
    // Lets the walk get under way, so that the death falls in the middle of the route step.
    w.play(0.5f);
    w.ped->dead = true;
    w.play(2.0f, [&] { return w.logged("Boarding RESULT"); });
    EXPECT_TRUE(w.logged("Boarding RESULT cancelled in route"));
    EXPECT_EQ(w.world.boarding.doorCommands, 0u) << "no door was touched";
}

// The settings file of `w` with its [Live] Serial moved on, so that the
// plug-in reloads it.
std::string reloaded(std::string ini, int32_t liveSerial) {
    // The line breaks in the searched text keep \"RequestSerial=1\" from matching. The text must
    // still hold [Live] Serial=1, as settings() writes it; otherwise replace() throws.
    ini.replace(ini.find("\nSerial=1\n"), 10, "\nSerial=" + std::to_string(liveSerial) + "\n");
    return ini;
}

TEST(BoardingWorld, ValidationSwitchedOffByAReloadCancelsTheAttemptAndShutsItsDoor) {
    BoardingWorld w;
    w.start(w.settings(true, 1));
    // The door is open and the get-in animation plays.
    w.play(30.0f, [&] { return w.door(1) >= 0.98f && w.task().kind == sim::PedTaskKind::PlayAnim; });
    ASSERT_EQ(w.task().kind, sim::PedTaskKind::PlayAnim);
    // The request serial stays 1, so the cancelling comes from the validation switch and not from
    // a new request.
    w.folder.write("Skyvette.ini", reloaded(w.settings(false, 1), 2));
    w.play(3.0f, [&] { return w.logged("Boarding RESULT"); });
    EXPECT_TRUE(w.logged("Boarding RESULT cancelled in ")) << "cancelled, not seated";
    // Long enough to show that the cancelled attempt does not go on to seat the pedestrian later.
    w.play(20.0f);
    EXPECT_FALSE(w.logged("Boarding RESULT seated"));
    EXPECT_EQ(w.car->passengers[0], 0u);
    EXPECT_EQ(w.ped->car, 0u);
    EXPECT_LE(w.door(1), 0.02f) << "the door the attempt opened is shut";
    EXPECT_EQ(w.world.diag.misuseCount, 0u) << w.world.diag.misuse[0].c_str();
}

TEST(BoardingWorld, AnArmedRequestIsNotAdmittedOnceValidationIsOff) {
    BoardingWorld w;
    // A mission holds the armed request back.
    w.world.frame.missionFlag = true;
    w.start(w.settings(true, 1));
    w.play(2.0f);
    // Shows that the request really was armed; without this the later checks could pass for a
    // request that never got so far.
    ASSERT_EQ(w.status().value("boarding.refusal"), "\"armed-awaiting-guarded-admission\"");
    w.folder.write("Skyvette.ini", reloaded(w.settings(false, 1), 2));
    // The mission still runs while the reload is read, so validation is already off when the way
    // becomes free.
    w.play(2.0f);
    // The mission ends within the arming window: nothing is admitted.
    w.world.frame.missionFlag = false;
    w.play(5.0f);
    expectUntouched(w);
    EXPECT_EQ(w.status().value("boarding.refusal"), "\"cancelled-or-expired\"");
    EXPECT_EQ(sim_plugin::countLogLinesStartingWith("Boarding STEP"), 0u);
}

TEST(BoardingWorld, LeavingTheCarShutsTheDoorOfAnAttemptUnderWay) {
    BoardingWorld w;
    w.start(w.settings(true, 1));
    w.play(30.0f, [&] { return w.door(1) >= 0.98f && w.task().kind == sim::PedTaskKind::PlayAnim; });
    ASSERT_GE(w.door(1), 0.98f);
    // Takes the player out of the car while the passenger door stands open in the middle of the
    // attempt.
    sim::unseatPed(w.world, sim::playerPed(w.world));
    w.play(2.0f);
    EXPECT_TRUE(w.logged("Boarding RESULT cancelled in "));
    EXPECT_LE(w.door(1), 0.02f);
    EXPECT_EQ(w.world.diag.misuseCount, 0u) << w.world.diag.misuse[0].c_str();
}

TEST(BoardingWorld, APauseHoldsThePedestrianAndTheBoardingGoesOnAfter) {
    BoardingWorld w;
    w.start(w.settings(true, 1));
    w.play(10.0f, [&] { return w.task().kind == sim::PedTaskKind::GoStraight; });
    w.play(0.5f);
    // A copy, taken before the pause: the pedestrian must stop without another step and stay there
    // for the two seconds.
    const Vec3 held = w.ped->position;
    w.world.frame.pauseMenu = true;
    w.play(2.0f);
    EXPECT_EQ(w.task().kind, sim::PedTaskKind::StandStill) << "held where it is";
    EXPECT_FLOAT_EQ(w.ped->position.x, held.x);
    w.world.frame.pauseMenu = false;
    // The same attempt goes on to its end after the pause, without a new request or reload.
    w.play(20.0f, [&] { return w.logged("Boarding RESULT"); });
    EXPECT_TRUE(w.logged("Boarding RESULT seated"));
    EXPECT_EQ(w.car->passengers[0], w.ped->handle);
}

}  // namespace
