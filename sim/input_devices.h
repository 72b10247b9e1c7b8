// The player's devices as inputs of the world: plain state a test or a
// scenario sets (keys by virtual-key code, four XInput-style pads, which
// window has the focus), read by the plug-in's input sampler through its
// device interface, and by the game itself, which turns them into its own
// control values (GET_CONTROL_VALUE, IS_CONTROL_PRESSED) and drives the car
// with them.
#pragma once

#include <cstdint>

struct PadState;  // the plug-in's XINPUT_STATE record (input/pad_state.h)

namespace sim {

constexpr uint32_t kPadCount = 4;
constexpr uint32_t kGameControlCount = 200;
constexpr uint32_t kPadNotConnected = 1167;  // what XInputGetState returns without a pad

// One pad in the layout of XINPUT_STATE.
struct PadState {
    bool connected = false;
    uint32_t packet = 0;   // grows with every change the world sees
    uint16_t buttons = 0;  // XInput bit order
    uint8_t leftTrigger = 0;
    uint8_t rightTrigger = 0;
    int16_t leftX = 0, leftY = 0;    // up positive
    int16_t rightX = 0, rightY = 0;
};

enum class Foreground : uint8_t { Game, OtherWindow, NoWindow };

struct InputDevices {
    bool keyDown[256] = {};  // by virtual-key code
    PadState pads[kPadCount];
    Foreground foreground = Foreground::Game;
};

// The game's own controls of pad 0, 0…255 each.
struct GameControls {
    uint8_t value[kGameControlCount] = {};
    // When set, stepWorld leaves `value` alone and a test writes it directly;
    // otherwise every frame derives it from the devices (keyboard only while
    // the game has the focus).
    bool manual = false;
    bool usingController = false;  // the last device the player touched was a pad
};

// Game control ids the game's driving reads (the game's own layout).
enum GameControlId : uint32_t {
    kControlSteerLeft = 30,
    kControlSteerRight = 31,
    kControlLeanForward = 32,
    kControlLeanBack = 33,
    kControlAccelerate = 40,
    kControlBrake = 41,
    kControlExitVehicle = 43,
    kControlHandbrake = 44,
};

// The reader of the plug-in's device interface: 0 and a copy of the pad when
// connected, else kPadNotConnected.
uint32_t readPad(const InputDevices& devices, uint32_t index, PadState* out);
// The same reading in the layout of XINPUT_STATE, as XInputGetState (or a
// Switch pad module's SwitchGetRawState) gives it to the plug-in.
uint32_t readPadAsXInput(const InputDevices& devices, uint32_t index, ::PadState* out);
// Key down now, as GetAsyncKeyState's sign bit reports it.
bool isKeyDown(const InputDevices& devices, uint32_t virtualKey);
// Sets a pad's fields through these so the packet number moves.
void setPadButtons(InputDevices& devices, uint32_t index, uint16_t buttons);
void setPadSticks(InputDevices& devices, uint32_t index, int16_t leftX, int16_t leftY, int16_t rightX, int16_t rightY);
void setPadTriggers(InputDevices& devices, uint32_t index, uint8_t left, uint8_t right);

// Derives the game's control values from the devices (unless manual).
void updateGameControls(GameControls& controls, const InputDevices& devices);

}  // namespace sim
