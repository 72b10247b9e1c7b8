// Turns the frame's FlightEvents into HUD messages and log lines. The frame
// update fills the reporter with its show-message path (the HUD's
// showMessage with the messages permission) and its log writer.
#pragma once

#include "dynamics/flight_state.h"

struct Settings;

struct FlightReporter {
    void (*showMessage)(void* context, const char* text);  // may be null: no HUD messages
    void (*log)(void* context, const char* text);          // may be null: no log lines
    void* context;
};

// The texts the flight messages use, declared once.
namespace flight_text {
inline constexpr const char* kFlightOnMessage = "Flight ON - double tap to DROP";
inline constexpr const char* kFlightOnLog = "Flight ON";
inline constexpr const char* kFlightOnHeldLog = "Flight ON (held jump)";
inline constexpr const char* kGasEmptyMessage = "Gas empty - landing";
inline constexpr const char* kDropMessage = "DROP - auto catch armed";
inline constexpr const char* kFlightOffMessage = "Flight OFF - landing";
inline constexpr const char* kFlightOffLog = "Flight OFF: ";
inline constexpr const char* kNoReason = "?";
inline constexpr const char* kLandedLog = "Landed";
inline constexpr const char* kHopLog = "Hop";
inline constexpr const char* kBurstLog = "Burst";
inline constexpr const char* kKickFlipLog = "Kick-flip ";
inline constexpr const char* kFlipLog = "Flip ";
inline constexpr const char* kSpinLog = "Spin ";
inline constexpr const char* kSelfRighting = "Self-righting";
inline constexpr const char* kNotEnoughGasMessage = "Not enough gas";
inline constexpr const char* kNotEnoughGasLog = "Refused: not enough gas";
inline constexpr const char* kSwitchedOffMessage = "Flight is switched off";
inline constexpr const char* kSwitchedOffLog = "Refused: flight is switched off ([Features] Flight=0)";
}  // namespace flight_text

// "Not enough gas" and "Flight is switched off" show at most this often [s].
constexpr float kNotEnoughGasRepeatS = 1.0f;

// After the controllers, once per frame: messages through the reporter, log
// lines only with [Debug] Log on. `mode` is the flight mode after the frame;
// dt [s] runs the not-enough-gas limiter down.
void reportFlightEvents(const FlightEvents& events, int32_t mode, FlightMessageState& messages,
                        const FlightReporter& reporter, const Settings& settings, float dt);
