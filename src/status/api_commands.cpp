/*
 * Turns command texts into numbers and back, and applies the part of a command that lives in the
 * settings. A text is matched against one name table whose order must follow the ApiCommand enum,
 * since both directions convert by position alone. The resulting command then goes through a
 * switch that writes each new value twice, to the live setting and to its API override, so the two
 * agree afterwards. Wing commands also hand their mode back, so that the caller can pass it on to
 * an open session.
 */
#include "status/api_commands.h"

#include "config/api_overrides.h"
#include "config/settings.h"
#include "dynamics/wing.h"

namespace {

// In command order: the name of command k is kCommandNames[k - 1].
constexpr const char* kCommandNames[kApiCommandCount] = {
    "arm:on",           "arm:off",         "arm:toggle",       "wing:auto",  "wing:down",    "wing:brake",
    "wing:stow",        "wing:next",       "blast:on",         "blast:off",  "blast:toggle", "hud:on",
    "hud:off",          "hud:toggle",      "downforce:normal", "downforce:crazy",
    "downforce:toggle", "hint:show",       "kids:on",          "kids:off",   "water:auto",   "water:button",
    "water:off",        "stick:on",        "stick:off",        "stick:toggle",
};

// Stops at the first difference or at the end of a, and the last comparison then decides. A mere
// prefix fails: "arm:o" against "arm:on" ends with the terminator against 'n'.
bool sameText(const char* a, const char* b) {
    while (*a && *a == *b) {
        ++a;
        ++b;
    }
    return *a == *b;
}

// The toggles pass the negated setting as `on`, by value, so it is worked out before the first
// assignment changes the setting, and both targets get the same new state.
void setBool(bool& setting, int32_t& override, bool on) {
    setting = on;
    override = on ? 1 : 0;
}

int32_t setWing(Settings& settings, ApiOverrides& overrides, int32_t mode) {
    settings.wing.startMode = mode;
    overrides.wingMode = mode;
    return mode;
}

void setWater(Settings& settings, ApiOverrides& overrides, int32_t rescue) {
    settings.water.rescue = rescue;
    overrides.water = rescue;
}

void setDownforce(Settings& settings, ApiOverrides& overrides, int32_t mode) {
    settings.downforce.mode = mode;
    overrides.downforce = mode;
}

}  // namespace

ApiCommand findApiCommand(const char* text) {
    if (!text) return kApiNone;
    uint32_t length = 0;
    // The length first: a text may end right before memory that cannot be
    // read, so at most kApiCommandMaxChars + 1 bytes are looked at.
    while (length <= kApiCommandMaxChars && text[length]) ++length;
    // The scan stops at 33 for a longer text, so exactly 32 characters still pass. From here on
    // the text is known to be terminated, which sameText relies on.
    if (length > kApiCommandMaxChars) return kApiNone;
    for (int32_t k = 0; k < kApiCommandCount; ++k) {
        if (sameText(text, kCommandNames[k])) return static_cast<ApiCommand>(k + 1);
    }
    return kApiNone;
}

const char* apiCommandName(int32_t command) {
    // The range check comes before the index, so 0 (kApiNone) and negative numbers never reach the
    // table.
    return command >= 1 && command <= kApiCommandCount ? kCommandNames[command - 1] : "";
}

int32_t applyApiCommandSettings(ApiCommand command, Settings& settings, ApiOverrides& overrides,
                                bool sessionOpen, int32_t sessionWingMode) {
    switch (command) {
        case kApiArmOn: setBool(settings.rules.armedOnEnter, overrides.armedOnEnter, true); break;
        case kApiArmOff: setBool(settings.rules.armedOnEnter, overrides.armedOnEnter, false); break;
        case kApiArmToggle:
            // With a session it is "arm:on" or "arm:off" by the car's state, decided by the tick.
            if (!sessionOpen) setBool(settings.rules.armedOnEnter, overrides.armedOnEnter, !settings.rules.armedOnEnter);
            break;
        case kApiWingAuto: return setWing(settings, overrides, kWingAuto);
        case kApiWingDown: return setWing(settings, overrides, kWingDown);
        case kApiWingBrake: return setWing(settings, overrides, kWingBrake);
        case kApiWingStow: return setWing(settings, overrides, kWingStow);
        case kApiWingNext:
            // An open session's mode can differ from the start mode, so the step begins at the
            // mode in use; the result then becomes the start mode too.
            return setWing(settings, overrides, nextWingMode(sessionOpen ? sessionWingMode : settings.wing.startMode));
        case kApiBlastOn: setBool(settings.blast.enabled, overrides.blast, true); break;
        case kApiBlastOff: setBool(settings.blast.enabled, overrides.blast, false); break;
        case kApiBlastToggle: setBool(settings.blast.enabled, overrides.blast, !settings.blast.enabled); break;
        case kApiHudOn: setBool(settings.hud.show, overrides.hud, true); break;
        case kApiHudOff: setBool(settings.hud.show, overrides.hud, false); break;
        case kApiHudToggle: setBool(settings.hud.show, overrides.hud, !settings.hud.show); break;
        case kApiDownforceNormal: setDownforce(settings, overrides, kDownforceNormal); break;
        case kApiDownforceCrazy: setDownforce(settings, overrides, kDownforceCrazy); break;
        case kApiDownforceToggle:
            // Any mode other than crazy switches to crazy.
            setDownforce(settings, overrides,
                         settings.downforce.mode == kDownforceCrazy ? kDownforceNormal : kDownforceCrazy);
            break;
        case kApiWaterAuto: setWater(settings, overrides, 1); break;
        case kApiWaterButton: setWater(settings, overrides, 2); break;
        case kApiWaterOff: setWater(settings, overrides, 0); break;
        case kApiStickOn: setBool(settings.downforce.surfaceStick, overrides.stick, true); break;
        case kApiStickOff: setBool(settings.downforce.surfaceStick, overrides.stick, false); break;
        case kApiStickToggle:
            setBool(settings.downforce.surfaceStick, overrides.stick, !settings.downforce.surfaceStick);
            break;
        default: break;  // the hint and Kids Drive touch no setting
    }
    // Tells the caller that no wing mode was chosen.
    return -1;
}
