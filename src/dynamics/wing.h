// The boot door (door 5) as a rear wing: a target angle from the wing mode
// and the driving situation, slewed at a limited rate, sent to the door when
// it moved or a second has passed.
#pragma once

#include <cstdint>

#include "base/text.h"

struct Settings;
struct CarKinematics;
struct VehicleFrameView;

enum WingMode : int32_t { kWingAuto = 0, kWingDown = 1, kWingBrake = 2, kWingStow = 3 };
constexpr int32_t kWingModeCount = 4;

constexpr int32_t kWingDoor = 5;          // the game's door index of the boot
constexpr float kWingReadBackS = 1.0f;    // [s] period of the door-angle read-back

struct WingState {
    int32_t mode = kWingAuto;        // WingMode the player chose; [Wing] StartMode at session start
    bool cruiseLatched = false;      // AUTO: above the cruise speed (with hysteresis)
    float angleDeg = 0.0f;           // [deg] current wing angle
    float targetDeg = 0.0f;          // [deg] where the wing is heading
    float cornerHoldS = 0.0f;        // [s] time the corner angle is still held
    float openingRatio = 0.0f;       // 0 ... 1, this step's door opening
    float lastSentRatio = 0.0f;      // 0 ... 1, the opening last sent to the door
    float sinceSendS = 0.0f;         // [s] since the last send
    float readBackRatio = 0.0f;      // 0 ... 1, the door's opening as the game reports it
    bool readBackTaken = false;      // the game has answered a read-back in this session
    float readBackTimerS = 0.0f;     // [s] until the next read-back
};

// A car just left whose boot door the wing had opened: kept shut for a
// while, as long as the car exists (the game may open a door it does not
// know to be driven).
constexpr float kLeftCarWatchS = 120.0f;  // [s] how long the door of a car just left is kept shut
constexpr float kLeftCarRetryS = 0.5f;    // [s] between two door-shut commands

struct LeftCarWatch {
    uint32_t car = 0;       // 0 = nothing watched
    float watchS = 0.0f;    // [s] the car is still watched
    float retryS = 0.0f;    // [s] until the next door-shut command
};

struct WingInputs {
    int32_t mode = kWingAuto;    // WingMode in force this frame (AUTO while disarmed)
    float speedKmh = 0.0f;       // [km/h] 3.6 x CarKinematics speed
    float forwardSpeedMps = 0.0f;  // [m/s] y of the local velocity
    float slipMps = 0.0f;        // [m/s] |x| of the local velocity
    float steer = 0.0f;          // stick x, -1 ... 1
    float brake = 0.0f;          // 0 ... 1
    bool boosting = false;
    bool flying = false;         // flight mode FLIGHT, LANDING or CATCH
};

// Display names of the modes, "AUTO", "DOWNFORCE", "AIRBRAKE", "STOWED";
// "AUTO" for an index out of range.
const char* wingModeName(int32_t mode);

// The next mode after `mode`, wrapping from STOWED to AUTO.
int32_t nextWingMode(int32_t mode);

// A new car session: the mode from [Wing] StartMode, the wing closed.
void startWingSession(WingState& wing, const Settings& settings);

// The wing key: while armed it advances the mode and writes "Wing: " + the
// mode's name; while disarmed the mode stays and the message says the wing
// runs a passive AUTO.
void cycleWingMode(WingState& wing, bool armed, FixedText<64>& message);

// Speeds and slip from the frame's car sample; the controls and flight flags
// stay for the caller.
WingInputs wingInputsFromKinematics(const CarKinematics& kinematics, int32_t mode);

// The wing's inputs of the frame: the sample, the steering and brake of the
// frame's controls, the boost and flying flags of the flight state, and the
// chosen mode while armed (AUTO while disarmed).
WingInputs wingInputsFromView(const VehicleFrameView& view, int32_t chosenMode);

// One frame of the wing; true when the door is to be sent this frame's
// opening (wing.openingRatio) with CONTROL_CAR_DOOR(car, 5, 0, opening).
bool wingStep(WingState& wing, const WingInputs& inputs, const Settings& settings, float dt);

// Counts the read-back period down; true once a second, when the caller is
// to read GET_DOOR_ANGLE_RATIO and hand it to storeWingReadBack.
bool wingReadBackDue(WingState& wing, float dt);
void storeWingReadBack(WingState& wing, float ratio);
