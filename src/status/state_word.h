// The packed state word that other modules read through SV_GetState, and the
// one-line state string rendered from it.
//
// The script thread composes the word at the end of every tick and after
// every settings load and publishes it as one aligned 32-bit atomic value;
// SV_GetState renders the string from the published word on any thread
// without a lock.
#pragma once

#include <atomic>
#include <cstdint>

// Bits of the word.
namespace state_bits {
constexpr uint32_t kValid = 1u << 0;        // always set once composed
constexpr uint32_t kInCar = 1u << 1;
constexpr uint32_t kArmed = 1u << 2;        // armed, or would be armed on entering
constexpr uint32_t kWingShift = 3;          // 2 bits: WingMode
constexpr uint32_t kWingDegShift = 5;       // 7 bits: wing angle [deg], 0 ... 127
constexpr uint32_t kBlast = 1u << 12;
constexpr uint32_t kHud = 1u << 13;
constexpr uint32_t kCrazyDownforce = 1u << 14;
constexpr uint32_t kFlightLowShift = 15;    // 2 bits: the flight mode index's bits 0-1
constexpr uint32_t kGasShift = 17;          // 7 bits: gas [%], 0 ... 100
constexpr uint32_t kKids = 1u << 24;
constexpr uint32_t kFlightHigh = 1u << 25;  // the flight mode index's bit 2
constexpr uint32_t kWaterShift = 26;        // 2 bits: [Water] Rescue
}  // namespace state_bits

// What the word is composed of; the caller gathers it from the session (or,
// without a session, from the settings).
struct StateWordInputs {
    bool inCar;
    bool armed;            // in a car: systems armed; else: would be armed on entering
    int32_t wingMode;      // WingMode: the session's, else [Wing] StartMode
    float wingDeg;         // [deg] the session's wing angle; ignored without a session
    bool blast;            // [Blast] Enabled
    bool hud;              // [Hud] Show
    bool crazyDownforce;   // [Downforce] Mode is CRAZY
    int32_t flightMode;    // FlightMode index; ignored without a session
    float gasPercent;      // [%] gas level; 0 when not finite
    bool kids;             // Kids Drive on
    int32_t water;         // [Water] Rescue: 0 OFF, 1 AUTO, 2 BUTTON
};

uint32_t composeStateWord(const StateWordInputs& in);

// The flight mode index held by bits 15-16 and 25.
int32_t stateWordFlightMode(uint32_t word);

// Size of the work buffer the string is rendered into; the longest string
// is well below it.
constexpr uint32_t kStateStringBytes = 224;

// Renders the string of `word` into `buffer` (kStateStringBytes); its length.
// `version` is the plug-in's version text ("Skyvette 0.1.0+..."): the string
// carries it without the product name, blanks, ";" and "=" made "_".
uint32_t renderStateString(uint32_t word, const char* version, char* buffer);

// SV_GetState's contract over `word`: with a null buffer or a capacity of 0
// or less, the full length and nothing written; otherwise at most
// capacity - 1 characters and a zero byte, and the number copied.
int32_t copyStateString(uint32_t word, const char* version, char* buffer, int32_t capacity);

// The word of this process, published by the script thread.
std::atomic<uint32_t>& processStateWord();
