/*
 * Turns keyboard and pad state into the readings the plug-in asks for and the 0…255 values the
 * game drives with. The setPad functions store fields and raise the packet number, readPad copies
 * out a connected pad, and readPadAsXInput repacks that copy. updateGameControls merges the
 * keyboard with pad 0 through one binding table. The state lives in the caller's InputDevices and
 * GameControls.
 */
#include "sim/input_devices.h"

#include "input/pad_state.h"

namespace sim {
namespace {

enum class PadSource : uint8_t { None, StickLeft, StickRight, StickUp, StickDown, RightTrigger, LeftTrigger, ButtonY, ButtonRB };

// How the game maps the devices onto its driving controls.
struct ControlBinding {
    uint32_t control;
    uint32_t virtualKey;
    PadSource pad;
};

// One row per control: updateGameControls assigns the value, so a second row for the same control
// would overwrite the first.
constexpr ControlBinding kControlBindings[] = {
    {kControlSteerLeft, 0x41 /* A */, PadSource::StickLeft},
    {kControlSteerRight, 0x44 /* D */, PadSource::StickRight},
    {kControlLeanForward, 0x26 /* Up */, PadSource::StickUp},
    {kControlLeanBack, 0x28 /* Down */, PadSource::StickDown},
    {kControlAccelerate, 0x57 /* W */, PadSource::RightTrigger},
    {kControlBrake, 0x53 /* S */, PadSource::LeftTrigger},
    {kControlExitVehicle, 0x46 /* F */, PadSource::ButtonY},
    {kControlHandbrake, 0x20 /* Space */, PadSource::ButtonRB},
};

constexpr uint16_t kButtonY = 0x8000;
constexpr uint16_t kButtonRB = 0x0200;

// Scales the positive half of an axis to 0…255 and gives 0 for the negative half: 16384 * 255 /
// 32767 is 127. The 32-bit parameter has room for a negated -32768, which comes out as 255.
uint8_t stickValue(int32_t axis) {
    const int32_t v = axis * 255 / 32767;
    return static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v));
}

uint8_t padValue(const PadState& pad, PadSource source) {
    switch (source) {
        case PadSource::None: return 0;
        case PadSource::StickLeft: return stickValue(-static_cast<int32_t>(pad.leftX));
        case PadSource::StickRight: return stickValue(pad.leftX);
        case PadSource::StickUp: return stickValue(pad.leftY);
        case PadSource::StickDown: return stickValue(-static_cast<int32_t>(pad.leftY));
        case PadSource::RightTrigger: return pad.rightTrigger;
        case PadSource::LeftTrigger: return pad.leftTrigger;
        case PadSource::ButtonY: return (pad.buttons & kButtonY) ? 255 : 0;
        case PadSource::ButtonRB: return (pad.buttons & kButtonRB) ? 255 : 0;
    }
    return 0;
}

// Decides whether the pad counts as used, not what the controls read: leftX at 4000 is inside the
// deadzone, yet padValue still steers with 31.
bool padActive(const PadState& pad) {
    const int32_t deadzone = 8000;
    return pad.connected && (pad.buttons != 0 || pad.leftTrigger > 30 || pad.rightTrigger > 30 ||
                             pad.leftX > deadzone || pad.leftX < -deadzone || pad.leftY > deadzone ||
                             pad.leftY < -deadzone || pad.rightX > deadzone || pad.rightX < -deadzone ||
                             pad.rightY > deadzone || pad.rightY < -deadzone);
}

}  // namespace

// A failed reading leaves *out untouched; a null out still tells whether the pad is connected.
uint32_t readPad(const InputDevices& devices, uint32_t index, PadState* out) {
    if (index >= kPadCount || !devices.pads[index].connected) return kPadNotConnected;
    if (out) *out = devices.pads[index];
    return 0;
}

uint32_t readPadAsXInput(const InputDevices& devices, uint32_t index, ::PadState* out) {
    PadState pad;
    if (readPad(devices, index, &pad) != 0) return kPadNotConnected;
    if (out) {
        *out = ::PadState{};
        out->packetNumber = pad.packet;
        out->buttons = pad.buttons;
        out->leftTrigger = pad.leftTrigger;
        out->rightTrigger = pad.rightTrigger;
        out->thumbLX = pad.leftX;
        out->thumbLY = pad.leftY;
        out->thumbRX = pad.rightX;
        out->thumbRY = pad.rightY;
    }
    return 0;
}

bool isKeyDown(const InputDevices& devices, uint32_t virtualKey) {
    return virtualKey < 256 && devices.keyDown[virtualKey];
}

// The packet number rises even when the buttons stay the same. The connected flag is not touched,
// so readPad keeps refusing an unconnected pad.
void setPadButtons(InputDevices& devices, uint32_t index, uint16_t buttons) {
    if (index >= kPadCount) return;
    devices.pads[index].buttons = buttons;
    ++devices.pads[index].packet;
}

void setPadSticks(InputDevices& devices, uint32_t index, int16_t leftX, int16_t leftY, int16_t rightX, int16_t rightY) {
    if (index >= kPadCount) return;
    PadState& pad = devices.pads[index];
    pad.leftX = leftX;
    pad.leftY = leftY;
    pad.rightX = rightX;
    pad.rightY = rightY;
    ++pad.packet;
}

void setPadTriggers(InputDevices& devices, uint32_t index, uint8_t left, uint8_t right) {
    if (index >= kPadCount) return;
    devices.pads[index].leftTrigger = left;
    devices.pads[index].rightTrigger = right;
    ++devices.pads[index].packet;
}

void updateGameControls(GameControls& controls, const InputDevices& devices) {
    const bool keyboardReaches = devices.foreground == Foreground::Game;
    bool keyUsed = false;
    for (uint32_t vk = 0; vk < 256 && keyboardReaches; ++vk) keyUsed = keyUsed || devices.keyDown[vk];
    const PadState& pad = devices.pads[0];
    // The pad wins when both devices are in use, and with neither the last choice stays. This
    // comes before the manual check, so usingController follows the devices even while a test
    // writes the values.
    if (padActive(pad)) controls.usingController = true;
    else if (keyUsed) controls.usingController = false;
    if (controls.manual) return;
    for (const ControlBinding& binding : kControlBindings) {
        uint8_t value = pad.connected ? padValue(pad, binding.pad) : 0;
        // A held key replaces the pad's value: the right trigger at 100 gives 100, with W down as
        // well 255.
        if (keyboardReaches && devices.keyDown[binding.virtualKey]) value = 255;
        controls.value[binding.control] = value;
    }
}

}  // namespace sim
