#include "sim/scenario/builtin_scenarios.h"

#include "dynamics/flight_state.h"
#include "host/host_wait.h"
#include "sim/car_physics.h"
#include "input/input_snapshot.h"
#include "base/text.h"

namespace sim {
namespace {

constexpr uint16_t kButton = kPadLeftShoulder;    // [Pad] Button: the Skyvette button
constexpr uint16_t kSystems = kPadRightThumb;     // [Pad] SystemsClick: the arming chord's click

// No companion module runs in the simulated game to report the menu closed.
const RequiredSetting kNoCompanion = {"Rules", "RequireHostMenuState", "0",
                                      "the simulated game has no companion module that reports the menu closed"};
const RequiredSetting kArmsByHand = {"Rules", "ArmedOnEnter", "0",
                                     "the scenario arms the systems itself with the LB + R3 chord"};

// ---- demo: enter the car, arm, hop, fly, drop, catch, land --------------

const RequiredSetting kDemoRequired[] = {kNoCompanion, kArmsByHand};

constexpr char kDemoSettings[] =
    "; Skyvette.ini of the demonstration in the simulated game\r\n"
    "[Rules]\r\n"
    "RequireHostMenuState=0\r\n"
    "ArmedOnEnter=0\r\n"
    "[Debug]\r\n"
    "LogNatives=0\r\n"
    "[Live]\r\n"
    "Serial=1\r\n";

// The Skyvette parked on the open ground south of the ramp, facing north,
// the player on foot beside its driver's door, a pad in slot 0.
void setUpDemo(World& world) {
    buildTestGround(world);
    spawnCar(world, "skyvette", Vec3{0.0f, -100.0f, 0.0f}, 0.0f);
    if (Ped* player = playerPed(world)) player->position = Vec3{-2.5f, -100.0f, 0.0f};
    world.devices.pads[0].connected = true;
}

const TimelineEvent kDemoEvents[] = {
    enterCar(0.5f),
    // Arming: hold LB and click R3.
    padButtons(1.5f, 0, kButton), padButtons(1.6f, 0, kButton | kSystems), padButtons(1.7f, 0, kButton),
    padButtons(1.8f, 0, 0),
    // A tap hops.
    padButtons(3.0f, 0, kButton), padButtons(3.1f, 0, 0),
    // A double tap flies.
    padButtons(5.5f, 0, kButton), padButtons(5.58f, 0, 0), padButtons(5.75f, 0, kButton), padButtons(5.83f, 0, 0),
    // The right trigger climbs, the stick forward flies north.
    padTriggers(7.0f, 0, 0.0f, 1.0f), padTriggers(8.5f, 0, 0.0f, 0.0f),
    padSticks(9.0f, 0, 0.0f, 0.6f, 0.0f, 0.0f), padSticks(12.0f, 0, 0.0f, 0.0f, 0.0f, 0.0f),
    // A double tap in flight drops; the catch lands the car.
    padButtons(14.0f, 0, kButton), padButtons(14.08f, 0, 0), padButtons(14.25f, 0, kButton), padButtons(14.33f, 0, 0),
};

const ScenarioCheck kDemoChecks[] = {
    expectLog("enters the car", "Entered Skyvette car=", within(0.5f, 0.7f)),
    expectLog("arms the systems", "Systems ARMED", within(1.6f, 2.0f)),
    expectMode("hops", kModeHop, within(3.0f, 3.3f)),
    expectMode("flies", kModeFlight, within(5.75f, 6.2f)),
    expectHeightAboveGround("climbs", 8.0f, 40.0f, within(8.5f, 9.5f)),
    expectMode("drops", kModeFreefall, within(14.2f, 14.7f)),
    expectMode("is caught", kModeCatch, within(14.3f, 20.0f)),
    expectLog("lands", "Landed", within(14.5f, 24.0f)),
    expectMode("ends on the ground", kModeGround, atEnd()),
    expectOnAllWheels("stands on its wheels", true, atEnd()),
    expectStatus("reports the car", "\"inCar\":true", atEnd()),
};

// The screen: in the car with the systems off, just armed, hopping, climbing,
// flying north, dropping, caught, landed.
const float kDemoScreens[] = {1.2f, 2.0f, 3.3f, 8.0f, 11.0f, 14.5f, 16.0f, 23.5f};

// ---- hop: one tap of the Skyvette button ---------------------------------

const RequiredSetting kHopRequired[] = {kNoCompanion};

constexpr char kHopSettings[] =
    "[Rules]\r\n"
    "RequireHostMenuState=0\r\n"
    "[Debug]\r\n"
    "LogNatives=0\r\n";

void setUpHop(World& world) {
    buildTestGround(world);
    spawnPlayerInCar(world, "skyvette", Vec3{0.0f, -100.0f, 0.0f}, 0.0f);
    world.devices.pads[0].connected = true;
}

const TimelineEvent kHopEvents[] = {padButtons(1.0f, 0, kButton), padButtons(1.1f, 0, 0)};

const ScenarioCheck kHopChecks[] = {
    expectMode("hops", kModeHop, within(1.0f, 1.3f)),
    expectHeightAboveStart("rises", 2.0f, 4.0f, within(1.3f, 2.0f)),
    expectLog("lands", "Landed", within(1.5f, 4.0f)),
    expectMode("ends on the ground", kModeGround, atEnd()),
};

const float kHopScreens[] = {0.8f, 1.4f};

// ---- first-run and first-flight: the package's settings, no companion ------

// The player in the Skyvette with every setting at its default and no
// companion module: the plug-in waits for a host module and says so, in the
// log and the status file at once and on screen after 3 s in the car; the
// double tap at 4 s does nothing. first-flight is the same with
// [Rules] RequireHostMenuState off, as the README says: the double tap flies.
constexpr char kFirstRunSettings[] =
    "; every setting at its default\r\n"
    "[Rules]\r\n"
    "RequireHostMenuState = on\r\n";

// What the scenario shows needs the rule on, whatever a given file says.
const RequiredSetting kFirstRunRequired[] = {
    {"Rules", "RequireHostMenuState", "on", "the scenario shows the wait for a host module (the default)"}};

const TimelineEvent kFirstRunEvents[] = {
    padButtons(4.0f, 0, kButton), padButtons(4.08f, 0, 0), padButtons(4.25f, 0, kButton), padButtons(4.33f, 0, 0),
};

const ScenarioCheck kFirstRunChecks[] = {
    expectLog("says why in the log", kHostWaitText, within(0.0f, 0.5f)),
    expectMessage("says why on screen after 3 s in the car", kHostWaitText, within(3.0f, 3.3f)),
    expectMessage("still shows it at 8 s", kHostWaitText, within(8.0f, 8.2f)),
    expectHeightAboveStart("the double tap does nothing", -0.5f, 0.5f, throughout(0.5f, 9.0f)),
    expectStatus("the status file says it", "\"lastError\":\"Skyvette waits: no host module answers.", atEnd()),
};

const float kFirstRunScreens[] = {2.0f, 3.5f};

constexpr char kFirstFlightSettings[] =
    "[Rules]\r\n"
    "RequireHostMenuState = off\r\n";

const RequiredSetting kFirstFlightRequired[] = {kNoCompanion};

const TimelineEvent kFirstFlightEvents[] = {
    padButtons(1.0f, 0, kButton), padButtons(1.08f, 0, 0), padButtons(1.25f, 0, kButton), padButtons(1.33f, 0, 0),
};

const ScenarioCheck kFirstFlightChecks[] = {
    expectMode("flies", kModeFlight, within(1.25f, 1.8f)),
    expectHeightAboveGround("holds itself up", 1.5f, 6.0f, throughout(2.5f, 4.0f)),
};

// ---- panel: every state of the PANEL style, on the ground and in the air ----

constexpr uint16_t kHover = kPadRightShoulder;   // [Pad] Hover: held in flight, the car hovers

const RequiredSetting kPanelRequired[] = {
    kNoCompanion,
    {"Hud", "Style", "PANEL", "the scenario shows the panel"},
    kArmsByHand,
    {"Hop", "ChargeMs", "1000", "the scenario charges a jump: the status JUMP and the charge line"},
    {"Gas", "FlightPerS", "10", "the last flight runs the tank dry: the car lands and the tank refills"},
};

// Short messages, so that the full panel comes back between them; no hint
// over the panel.
constexpr char kPanelSettings[] =
    "; Skyvette.ini of the panel's run in the simulated game\r\n"
    "[Rules]\r\n"
    "RequireHostMenuState=0\r\n"
    "ArmedOnEnter=0\r\n"
    "[Features]\r\n"
    "Hint=0\r\n"
    "[Hud]\r\n"
    "Style=PANEL\r\n"
    "MessageMs=1000\r\n"
    "[Hop]\r\n"
    "ChargeMs=1000\r\n"
    "[Gas]\r\n"
    "FlightPerS=10\r\n"
    "[Debug]\r\n"
    "LogNatives=0\r\n";

// The player in the driver's seat with a pad he has been using.
void setUpPanel(World& world) {
    setUpHop(world);
    world.controls.usingController = true;
}

const TimelineEvent kPanelEvents[] = {
    // Arming: hold LB and click R3.
    padButtons(1.5f, 0, kButton), padButtons(1.6f, 0, kButton | kSystems), padButtons(1.7f, 0, kButton),
    padButtons(1.8f, 0, 0),
    // A held button charges a jump; letting go jumps.
    padButtons(4.0f, 0, kButton), padButtons(4.7f, 0, 0),
    // A double tap flies; the right trigger climbs.
    padButtons(7.0f, 0, kButton), padButtons(7.08f, 0, 0), padButtons(7.25f, 0, kButton), padButtons(7.33f, 0, 0),
    padTriggers(8.0f, 0, 0.0f, 1.0f), padTriggers(10.5f, 0, 0.0f, 0.0f),
    // Held, the hover button holds the car still in the air.
    padButtons(11.0f, 0, kHover), padButtons(12.5f, 0, 0),
    // A double tap in flight drops; the automatic catch lands the car.
    padButtons(13.0f, 0, kButton), padButtons(13.08f, 0, 0), padButtons(13.25f, 0, kButton), padButtons(13.33f, 0, 0),
    // Up again, flying until the tank runs dry: the car lands and the tank refills.
    padButtons(17.5f, 0, kButton), padButtons(17.58f, 0, 0), padButtons(17.75f, 0, kButton), padButtons(17.83f, 0, 0),
};

const ScenarioCheck kPanelChecks[] = {
    expectLog("arms the systems", "Systems ARMED", within(1.6f, 2.0f)),
    expectMode("jumps", kModeHop, within(4.7f, 5.0f)),
    expectMode("flies", kModeFlight, within(7.25f, 7.8f)),
    expectMode("drops", kModeFreefall, within(13.2f, 13.8f)),
    expectMode("is caught", kModeCatch, within(13.3f, 20.0f)),
    expectMode("ends on the ground", kModeGround, atEnd()),
};

// The moments, each with what the panel shows then.
const float kPanelScreens[] = {1.0f, 2.0f, 3.5f, 4.4f, 5.0f, 7.6f, 9.5f, 12.0f, 14.5f, 15.5f, 23.0f, 24.5f};
const char* const kPanelScreenNames[] = {
    "systems off",
    "the systems-on message: the compact panel",
    "ready",
    "charging a jump: JUMP and the charge line",
    "jumping: HOP",
    "the flight message: the compact panel",
    "climbing: FLYING",
    "hovering",
    "dropping: FREE FALL",
    "caught: AUTO CATCH",
    "the tank ran dry: LANDING, the tank refilling",
    "landed: ready, the tank still refilling",
};
static_assert(sizeof kPanelScreens / sizeof kPanelScreens[0] == sizeof kPanelScreenNames / sizeof kPanelScreenNames[0],
              "one name per moment");

// ---- ground-tricks: drive, drift, donut, turn on the spot, ride the wall ----

const RequiredSetting kGroundRequired[] = {
    kNoCompanion,
    {"Pad", "Aerial", "16384", "pad X is the scenario's boost"},
    {"Input", "AerialScheme", "3", "holding the aerial button boosts"},
    {"Drift", "StandstillSpeed", "2", "the car counts as standing below 2 m/s, so that it can turn on the spot"},
    {"Drift", "StandTurnRateDeg", "120", "the handbrake and the stick turn the standing car continuously"},
    {"Downforce", "SurfaceStick", "1", "the car sticks to the wall it is put on"},
    {"Debug", "Log", "1", "the checks read the stand turn's log line"},
};

constexpr char kGroundSettings[] =
    "; Skyvette.ini of the ground tricks in the simulated game\r\n"
    "[Rules]\r\n"
    "RequireHostMenuState=0\r\n"
    "[Pad]\r\n"
    "Aerial=16384\r\n"
    "[Input]\r\n"
    "AerialScheme=3\r\n"
    "[Drift]\r\n"
    "StandstillSpeed=2\r\n"
    "StandTurnRateDeg=120\r\n"
    "[Downforce]\r\n"
    "SurfaceStick=1\r\n"
    "[Debug]\r\n"
    "Log=1\r\n"
    "LogNatives=0\r\n";

constexpr uint16_t kHandbrake = kPadRightShoulder;  // [Pad] Hover: RB, also the game's handbrake
constexpr uint16_t kBoost = kPadX;                  // [Pad] Aerial of the scenario's settings

// The armed Skyvette far south on the open ground, facing north.
void setUpGroundTricks(World& world) {
    buildTestGround(world);
    spawnPlayerInCar(world, "skyvette", Vec3{0.0f, -300.0f, 0.0f}, 0.0f);
    world.devices.pads[0].connected = true;
}

// Beside the wall's west face (x 20), the floor against it, 2 m up.
Vec3 onTheWall() { return Vec3{20.0f - restHeight(CarParams{}), -25.0f, 2.0f}; }

const TimelineEvent kGroundEvents[] = {
    // Drive north on the right trigger.
    padTriggers(0.5f, 0, 0.0f, 1.0f),
    // A drift to the right: the handbrake and the stick; released, the
    // throttle alone holds it until the trigger lets go too.
    padButtons(3.0f, 0, kHandbrake), padSticks(3.0f, 0, 1.0f, 0.0f, 0.0f, 0.0f),
    padButtons(4.5f, 0, 0), padSticks(4.5f, 0, 0.0f, 0.0f, 0.0f, 0.0f),
    padTriggers(5.5f, 0, 0.0f, 0.0f),
    // Brake to a stop (held on, the brake would reverse the car).
    padTriggers(5.6f, 0, 1.0f, 0.0f), padTriggers(6.2f, 0, 0.0f, 0.0f),
    // A donut to the left: handbrake, boost and the stick.
    padButtons(8.5f, 0, kHandbrake | kBoost), padSticks(8.5f, 0, -1.0f, 0.0f, 0.0f, 0.0f),
    padButtons(11.0f, 0, 0), padSticks(11.0f, 0, 0.0f, 0.0f, 0.0f, 0.0f),
    // Brake to a stop again, then turn on the spot to the right.
    padTriggers(11.1f, 0, 1.0f, 0.0f), padTriggers(11.7f, 0, 0.0f, 0.0f),
    padButtons(13.5f, 0, kHandbrake), padSticks(13.5f, 0, 1.0f, 0.0f, 0.0f, 0.0f),
    padButtons(15.5f, 0, 0), padSticks(15.5f, 0, 0.0f, 0.0f, 0.0f, 0.0f),
    // On the wall at 20 m/s, the throttle held: it rides to the wall's end
    // (y 30) and drops back onto the ground.
    placeCarRolled(16.5f, onTheWall(), 0.0f, -90), carVelocity(16.5f, Vec3{0.0f, 20.0f, 0.0f}),
    padTriggers(16.5f, 0, 0.0f, 1.0f), padTriggers(21.0f, 0, 0.0f, 0.0f),
};

const ScenarioCheck kGroundChecks[] = {
    expectSpeed("drives", 12.0f, 40.0f, within(2.5f, 3.0f)),
    expectStatus("drifts", "\"drift\":{\"enabled\":true,\"active\":true", within(3.2f, 5.5f)),
    expectStatus("circles a donut", "\"donut\":true", within(8.8f, 11.0f)),
    expectLog("turns on the spot", "Pivot right", within(13.5f, 13.7f)),
    expectOnAllWheels("rides the wall on its wheels", true, throughout(16.6f, 18.5f)),
    expectHeightAboveGround("well up the wall", 1.0f, 3.0f, throughout(16.6f, 18.5f)),
    expectOnAllWheels("is back on the ground on its wheels", true, atEnd()),
    expectHeightAboveGround("after the wall's end", -0.5f, 0.5f, atEnd()),
};

// Driving with the downforce, drifting, a donut, turning on the spot, on the wall.
const float kGroundScreens[] = {2.5f, 4.0f, 10.0f, 14.5f, 17.5f};

// ---- blast: hover next to parked cars and pedestrians -------------------

const RequiredSetting kBlastRequired[] = {kNoCompanion};

constexpr char kBlastSettings[] =
    "; Skyvette.ini of the blast scenario in the simulated game\r\n"
    "[Rules]\r\n"
    "RequireHostMenuState=0\r\n"
    "[Debug]\r\n"
    "LogNatives=0\r\n"
    "[Live]\r\n"
    "Serial=1\r\n";

// The Skyvette armed on entry south of the ramp, facing north, with a sedan
// parked beside its right side, a van behind it and a taxi far off; one
// pedestrian stands under the lift jets, one behind the car, one far off.
void setUpBlast(World& world) {
    buildTestGround(world);
    spawnPlayerInCar(world, "skyvette", Vec3{0.0f, -100.0f, 0.0f}, 0.0f);
    spawnCar(world, "sedan", Vec3{3.2f, -100.5f, 0.0f}, 0.0f);
    spawnCar(world, "van", Vec3{0.0f, -107.0f, 0.0f}, 90.0f);
    spawnCar(world, "taxi", Vec3{25.0f, -100.0f, 0.0f}, 0.0f);
    spawnPed(world, Vec3{1.5f, -99.5f, 0.0f}, 0.0f);
    spawnPed(world, Vec3{-0.8f, -104.0f, 0.0f}, 0.0f);
    spawnPed(world, Vec3{-15.0f, -100.0f, 0.0f}, 0.0f);
    world.devices.pads[0].connected = true;
}

const TimelineEvent kBlastEvents[] = {
    // A double tap flies: the first tap hops, the flight holds about 3 m up.
    padButtons(1.0f, 0, kButton), padButtons(1.08f, 0, 0), padButtons(1.25f, 0, kButton), padButtons(1.33f, 0, 0),
    // A held press bursts forward: the boost jets blow back over the van.
    padButtons(5.0f, 0, kButton), padButtons(5.5f, 0, 0),
};

// Flying beside the parked cars and the people.
const float kBlastScreens[] = {3.0f};

const ScenarioCheck kBlastChecks[] = {
    expectMode("flies", kModeFlight, within(1.25f, 1.8f)),
    expectLog("dust rises under the lift jets", "Blast: ground dust (bang_dusty) under the lift jets", within(0.0f, 8.0f)),
    expectLog("knocks a pedestrian over", "Blast: first pedestrian knocked over: ped=", within(0.0f, 8.0f)),
    expectLog("pushes a parked car", "Blast: first car pushed: car=", within(0.0f, 8.0f)),
    expectStatus("reports the blast", "\"blast\":{\"cars\":", atEnd()),
};

// ---- lake-rescue: driven into the lake, lifted out and set down ashore ------

const RequiredSetting kRescueRequired[] = {kNoCompanion, {"Water", "Rescue", "1", "the rescue lifts the car by itself"}};

constexpr char kRescueSettings[] =
    "[Rules]\r\n"
    "RequireHostMenuState=0\r\n"
    "[Debug]\r\n"
    "Log=1\r\n"
    "LogNatives=0\r\n"
    "[Water]\r\n"
    "Rescue=1\r\n";

// The armed Skyvette 8 m west of the lake's shore (x 60), heading east.
void setUpLakeRescue(World& world) {
    buildTestGround(world);
    spawnPlayerInCar(world, "skyvette", Vec3{52.0f, 0.0f, 0.0f}, -90.0f);
}

const TimelineEvent kLakeRescueEvents[] = {carVelocity(0.5f, Vec3{12.0f, 0.0f, 0.0f})};

const ScenarioCheck kLakeRescueChecks[] = {
    expectLog("lifts out of the water", "Water rescue: lifting out", within(0.5f, 4.0f)),
    expectLog("flies to dry ground", "Water rescue: to dry ground", within(1.0f, 8.0f)),
    expectLog("is set down", "Rescued", within(2.0f, 28.0f)),
    expectOnAllWheels("stands on its wheels", true, atEnd()),
    expectStatus("the rescue is over", "\"phase\":\"IDLE\"", atEnd()),
};

// Lifting out (the rescue's text on the panel), flying ashore, set down.
const float kLakeRescueScreens[] = {2.0f, 8.0f, 29.0f};

// ---- open-sea: in water with no dry ground in reach -------------------------

// Sea as far as the rescue reaches, and no road.
void setUpOpenSea(World& world) {
    addWater(world.terrain, WaterArea{-3000.0f, 3000.0f, -3000.0f, 3000.0f, 0.0f, -30.0f});
    spawnPlayerInCar(world, "skyvette", Vec3{0.0f, 0.0f, 0.0f}, 0.0f);
}

const ScenarioCheck kOpenSeaChecks[] = {
    expectLog("lifts out of the water", "Water rescue: lifting out", within(0.0f, 4.0f)),
    expectLog("hands the car over", "No dry ground in reach: you fly", within(0.5f, 10.0f)),
    expectMode("the player flies", kModeFlight, within(0.5f, 12.0f)),
};

// ---- fly-by: the car flies past a camera that stays where it is ------------

const RequiredSetting kFlyByRequired[] = {kNoCompanion};

constexpr char kFlyBySettings[] =
    "; Skyvette.ini of the fly-by in the simulated game\r\n"
    "[Rules]\r\n"
    "RequireHostMenuState=0\r\n"
    "[Debug]\r\n"
    "LogNatives=0\r\n";

// Where the camera stands: 15 m east of the line the car flies north along,
// 3 m up, looking west across it, so the car comes in from the left and
// leaves to the right.
constexpr float kFlyByCameraX = 15.0f;
constexpr float kFlyByCameraY = 0.0f;

// The armed Skyvette far south on the open ground, facing north; the game's
// camera does not follow it.
void setUpFlyBy(World& world) {
    buildTestGround(world);
    spawnPlayerInCar(world, "skyvette", Vec3{0.0f, -160.0f, 0.0f}, 0.0f);
    world.devices.pads[0].connected = true;
    world.camera.chase = false;
    world.camera.position = Vec3{kFlyByCameraX, kFlyByCameraY, 28.0f};
    world.camera.rotationDeg = Vec3{0.0f, 0.0f, 90.0f};
}

const TimelineEvent kFlyByEvents[] = {
    // A double tap flies; the stick held forward flies north past the camera.
    padButtons(0.5f, 0, kButton), padButtons(0.58f, 0, 0), padButtons(0.75f, 0, kButton), padButtons(0.83f, 0, 0),
    padTriggers(1.5f, 0, 0.0f, 0.35f),
};

const ScenarioCheck kFlyByChecks[] = {
    expectMode("flies", kModeFlight, within(0.75f, 1.3f)),
    expectMode("still flies at the end", kModeFlight, atEnd()),
};

// ---- wide-lake: in the middle of a lake wider than the rescue's search ---------

// A 200 m lake in open ground, the car floating in its middle: every shore is
// 100 m away, four times the search's reach.
void setUpWideLake(World& world) {
    addWater(world.terrain, WaterArea{100.0f, 300.0f, -100.0f, 100.0f, 0.0f, -8.0f});
    spawnPlayerInCar(world, "skyvette", Vec3{200.0f, 0.0f, 0.0f}, 0.0f);
}

const TimelineEvent kWideLakeEvents[] = {placeCar(0.0f, Vec3{200.0f, 0.0f, -0.15f}, 0.0f)};

const ScenarioCheck kWideLakeChecks[] = {
    expectLog("lifts out of the water", "Water rescue: lifting out", within(0.0f, 2.0f)),
    expectLog("flies toward the world's origin", "Water rescue: to dry ground", within(0.3f, 4.0f)),
    expectStatus("carries the car", "\"phase\":\"CARRY\"", within(2.0f, 8.0f)),
    expectLog("is set down on the far shore", "Rescued", within(8.0f, 30.0f)),
    expectOnAllWheels("stands on its wheels", true, atEnd()),
    expectStatus("the rescue is over", "\"phase\":\"IDLE\"", atEnd()),
};

// The carry over the lake, the set-down.
const float kWideLakeScreens[] = {5.0f, 14.0f};

// ---- ford: driving through shallow water on the wheels ------------------------

const RequiredSetting kFordRequired[] = {kNoCompanion, {"Water", "Rescue", "1", "the rescue would lift the car by itself"}};

// The test ground with a ford across the open ground far east of the lake:
// 0.6 m of water over 24 m (y -520 ... -496), ramps down and up at its ends;
// the car 30 m south of it, facing north.
void setUpFord(World& world) {
    buildTestGround(world);
    addWater(world.terrain, WaterArea{280.0f, 320.0f, -528.0f, -488.0f, 0.0f, -0.6f});
    addRamp(world.terrain, Ramp{280.0f, 320.0f, -528.0f, -520.0f, RampRise::MinusY, -0.6f, 0.0f});
    addRamp(world.terrain, Ramp{280.0f, 320.0f, -496.0f, -488.0f, RampRise::PlusY, -0.6f, 0.0f});
    spawnPlayerInCar(world, "skyvette", Vec3{300.0f, -560.0f, 0.0f}, 0.0f);
    world.devices.pads[0].connected = true;
}

const TimelineEvent kFordEvents[] = {
    // The throttle a little over half: into the water at about 13 m/s, slowed to 9 in it.
    padTriggers(0.5f, 0, 0.0f, 0.6f),
    // In the middle of the ford, a tap of the Skyvette button: a hop.
    padButtons(6.8f, 0, kButton), padButtons(6.9f, 0, 0),
    // Out on the far side, braked to a stop.
    padTriggers(13.0f, 0, 0.0f, 0.0f), padTriggers(13.1f, 0, 1.0f, 0.0f), padTriggers(14.6f, 0, 0.0f, 0.0f),
};

const ScenarioCheck kFordChecks[] = {
    expectOnAllWheels("drives into the water on its wheels", true, throughout(5.8f, 6.8f)),
    expectMode("hops in the water", kModeHop, within(6.8f, 7.4f)),
    expectLog("lands", "Landed", within(7.2f, 10.0f)),
    expectStatus("the rescue leaves the car to the driver", "\"phase\":\"IDLE\"", throughout(0.0f, 18.0f)),
    expectOnAllWheels("stands on its wheels", true, atEnd()),
    expectMode("ends on the ground", kModeGround, atEnd()),
    expectSpeed("stopped", 0.0f, 2.0f, atEnd()),
};

// In the water, the hop.
const float kFordScreens[] = {6.5f, 7.2f};

// ---- calibrate: the force calibration on a car built off the settings ------

const RequiredSetting kCalibrateRequired[] = {kNoCompanion, {"Debug", "Calibrate", "1", "the calibration runs on entering the car"}};

constexpr char kCalibrateSettings[] =
    "[Rules]\r\n"
    "RequireHostMenuState=0\r\n"
    "[Debug]\r\n"
    "LogNatives=0\r\n"
    "Calibrate=1\r\n";

// The Skyvette with its centre of mass 0.25 m below [Physics] ComOffset and
// 30 % more yaw inertia than [Physics] InertiaK2 z: the calibration finds a
// positive roll change and suggests a larger InertiaK2 z.
void setUpCalibrate(World& world) {
    buildTestGround(world);
    Car* car = spawnPlayerInCar(world, "skyvette", Vec3{0.0f, -100.0f, 0.0f}, 0.0f);
    if (!car) return;
    car->params.comOffset.z -= 0.25f;
    car->params.gyrationSq.z *= 1.3f;
}

const ScenarioCheck kCalibrateChecks[] = {
    expectLog("pushes forward", "CAL forward: after 1 frame", within(0.0f, 3.0f)),
    expectLog("rolls the car in the air", "CAL lateral: roll rate after=", within(0.0f, 4.0f)),
    expectLog("reads the forward gain", " mass via scaleByMass ok=yes", within(0.0f, 5.0f)),
    expectMode("ends on the ground", kModeGround, atEnd()),
};

template <typename T, uint32_t N>
constexpr uint32_t countOf(const T (&)[N]) {
    return N;
}

const BuiltinScenario kScenarios[] = {
    {"demo", "enter the car, arm, hop, fly, climb, drop, catch and land (pad)", kDemoSettings, kDemoRequired,
     countOf(kDemoRequired), setUpDemo,
     Scenario{"demo", 24.0f, FrameTiming{}, kDemoEvents, countOf(kDemoEvents), kDemoChecks, countOf(kDemoChecks)},
     kDemoScreens, countOf(kDemoScreens)},
    {"hop", "one tap of the Skyvette button in the driver's seat (pad)", kHopSettings, kHopRequired,
     countOf(kHopRequired), setUpHop,
     Scenario{"hop", 4.0f, FrameTiming{}, kHopEvents, countOf(kHopEvents), kHopChecks, countOf(kHopChecks)},
     kHopScreens, countOf(kHopScreens)},
    {"first-run", "the package's settings and no companion module: the plug-in waits and says why (pad)",
     kFirstRunSettings, kFirstRunRequired, countOf(kFirstRunRequired), setUpHop,
     Scenario{"first-run", 9.0f, FrameTiming{}, kFirstRunEvents, countOf(kFirstRunEvents), kFirstRunChecks,
              countOf(kFirstRunChecks)},
     kFirstRunScreens, countOf(kFirstRunScreens)},
    {"first-flight", "the package's settings with [Rules] RequireHostMenuState off: a double tap flies (pad)",
     kFirstFlightSettings, kFirstFlightRequired, countOf(kFirstFlightRequired), setUpHop,
     Scenario{"first-flight", 4.0f, FrameTiming{}, kFirstFlightEvents, countOf(kFirstFlightEvents),
              kFirstFlightChecks, countOf(kFirstFlightChecks)}},
    {"panel",
     "every state of the systems panel (PANEL style), from systems off to an empty tank (pad)",
     kPanelSettings, kPanelRequired, countOf(kPanelRequired), setUpPanel,
     Scenario{"panel", 25.0f, FrameTiming{}, kPanelEvents, countOf(kPanelEvents), kPanelChecks, countOf(kPanelChecks)},
     kPanelScreens, countOf(kPanelScreens), kPanelScreenNames},
    {"ground-tricks", "drive, drift, circle a donut, turn on the spot and ride the wall (pad)", kGroundSettings,
     kGroundRequired, countOf(kGroundRequired), setUpGroundTricks,
     Scenario{"ground-tricks", 23.0f, FrameTiming{}, kGroundEvents, countOf(kGroundEvents), kGroundChecks,
              countOf(kGroundChecks)},
     kGroundScreens, countOf(kGroundScreens)},
    {"blast", "hover next to parked cars and pedestrians: the jets push cars and knock people over (pad)",
     kBlastSettings, kBlastRequired, countOf(kBlastRequired), setUpBlast,
     Scenario{"blast", 8.0f, FrameTiming{}, kBlastEvents, countOf(kBlastEvents), kBlastChecks,
              countOf(kBlastChecks)},
     kBlastScreens, countOf(kBlastScreens)},
    {"lake-rescue", "drive into the lake: the water rescue lifts the car out and sets it down ashore",
     kRescueSettings, kRescueRequired, countOf(kRescueRequired), setUpLakeRescue,
     Scenario{"lake-rescue", 30.0f, FrameTiming{}, kLakeRescueEvents, countOf(kLakeRescueEvents), kLakeRescueChecks,
              countOf(kLakeRescueChecks)},
     kLakeRescueScreens, countOf(kLakeRescueScreens)},
    {"open-sea", "in the water far from land: the rescue lifts the car and hands it to the player flying",
     kRescueSettings, kRescueRequired, countOf(kRescueRequired), setUpOpenSea,
     Scenario{"open-sea", 12.0f, FrameTiming{}, nullptr, 0, kOpenSeaChecks, countOf(kOpenSeaChecks)}},
    {"fly-by", "fly past a camera that stays still: hear the jets pan across and their pitch fall (pad)",
     kFlyBySettings, kFlyByRequired, countOf(kFlyByRequired), setUpFlyBy,
     Scenario{"fly-by", 20.0f, FrameTiming{}, kFlyByEvents, countOf(kFlyByEvents), kFlyByChecks,
              countOf(kFlyByChecks)}},
    {"wide-lake", "in the middle of a 200 m lake: the rescue carries the car 100 m to the shore", kRescueSettings,
     kRescueRequired, countOf(kRescueRequired), setUpWideLake,
     Scenario{"wide-lake", 30.0f, FrameTiming{}, kWideLakeEvents, countOf(kWideLakeEvents), kWideLakeChecks,
              countOf(kWideLakeChecks)},
     kWideLakeScreens, countOf(kWideLakeScreens)},
    {"ford", "drive through a ford on the wheels and hop in it: the rescue leaves the car to the driver (pad)",
     kRescueSettings, kFordRequired, countOf(kFordRequired), setUpFord,
     Scenario{"ford", 18.0f, FrameTiming{}, kFordEvents, countOf(kFordEvents), kFordChecks, countOf(kFordChecks)},
     kFordScreens, countOf(kFordScreens)},
    {"calibrate", "the force calibration on a car whose centre of mass and yaw inertia differ from the settings",
     kCalibrateSettings, kCalibrateRequired, countOf(kCalibrateRequired), setUpCalibrate,
     Scenario{"calibrate", 6.0f, FrameTiming{}, nullptr, 0, kCalibrateChecks, countOf(kCalibrateChecks)}},
};

}  // namespace

uint32_t builtinScenarioCount() { return countOf(kScenarios); }

const BuiltinScenario& builtinScenario(uint32_t index) {
    return kScenarios[index < builtinScenarioCount() ? index : 0];
}

const BuiltinScenario* findBuiltinScenario(const char* name) {
    if (!name) return nullptr;
    for (const BuiltinScenario& scenario : kScenarios)
        if (equalsIgnoreCase(scenario.name, name)) return &scenario;
    return nullptr;
}

void setUpScenarioWorld(World& world, const BuiltinScenario& scenario) {
    resetWorld(world);
    if (scenario.setUp) scenario.setUp(world);
}

ModeNames pluginModeNames() {
    static const char* names[kFlightModeCount] = {};
    for (int32_t mode = 0; mode < kFlightModeCount; ++mode) names[mode] = flightModeName(mode);
    return ModeNames{names, kFlightModeCount};
}

}  // namespace sim
