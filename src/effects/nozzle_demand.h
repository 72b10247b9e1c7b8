// What each of the ten nozzles is asked to show this frame: its demand
// (0 ... 1) and the reason, from the frame's applied pushes and flight state.
// The jets choose their effects from these demands and the blast aims its
// rays with them, so both see the same numbers.
#pragma once

#include <cstdint>

#include "base/vec3.h"
#include "config/settings.h"

// Why a nozzle fires; the log prints the word.
enum JetReason : int32_t {
    kJetReasonNone = 0,
    kJetReasonBoost = 1,
    kJetReasonLift = 2,
    kJetReasonCouple = 3,
    kJetReasonLateral = 4,
    kJetReasonVent = 5,
    kJetReasonM1 = 6,
};

// "boost", "lift", "couple", "lateral", "vent", "m1"; "?" for anything else.
const char* jetReasonWord(int32_t reason);

constexpr float kOneSideJetMinDemand = 0.7f;
constexpr float kVentDemand = 0.8f;
constexpr uint32_t kAllNozzlesMask = (1u << kNozzleCount) - 1u;

// Filled by the frame update every frame just before the jets.
struct JetInputs {
    float boostShare = 0.0f;     // 0 ... 1
    float liftShare = 0.0f;      // 0 ... 1
    Vec3 angularDv;              // [rad/s] car frame (x pitch, y roll, z yaw): this frame's applied change
    float lateralShare = 0.0f;   // [m/s] signed: the applied linear change's x while a sideways push may show
    float coupleRefS = 1.0f / 60.0f;  // [s] the frame time the changes are measured over
    int32_t oneSideJet = 0;      // -1, 0, +1: only the lateral nozzle on this side fires
    float oneSideMinDemand = 0.0f;
    bool flying = false;         // a flight mode other than GROUND, a manoeuvre or a spin runs
    uint32_t forcedMask = 0;     // bit n: nozzle Tn+1 shows at least forcedDemand
    float forcedDemand = 0.0f;
    int32_t forcedReason = kJetReasonNone;
};

struct NozzleDemand {
    float demand = 0.0f;  // 0 ... 1
    int32_t reason = kJetReasonNone;
};

// The demand of every nozzle. `comOffset` is [Physics] ComOffset.
void nozzleDemands(const Nozzle (&nozzles)[kNozzleCount], const Vec3& comOffset, const JetInputs& in,
                   NozzleDemand (&out)[kNozzleCount]);

// [deg] the rotation (x, y, z) that points axis `axis` (0 ... 5; above 5 is
// 4) of an effect along `direction`, for the effect natives.
Vec3 effectRotation(const Vec3& direction, int32_t axis);
