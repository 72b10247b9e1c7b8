// A game double for the HUD natives: records every call with its decoded
// arguments and answers the few questions the HUD asks (does a label exist,
// is a help text shown, is a pad in use).
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "config/settings.h"
#include "hud/hud_state.h"
#include "natives/native_call.h"

namespace hud_test {

struct Call {
    MainNative id;
    std::vector<std::string> texts;  // 's' slots, in order ("<null>" for a null text)
    std::vector<int32_t> ints;       // 'i' and 'b' slots, in order
    std::vector<float> floats;       // 'f' slots, in order
};

struct FakeHudGame {
    std::vector<Call> calls;
    std::set<std::string> labels;  // labels the game's text tables hold
    std::string helpShown;         // label PRINT_HELP put up; "" = none
    bool usingController = false;

    NativeArgSlot answer(const Call& call) {
        switch (call.id) {
            case MainNative::DOES_TEXT_LABEL_EXIST: return labels.count(call.texts[0]) ? 1 : 0;
            case MainNative::IS_THIS_HELP_MESSAGE_BEING_DISPLAYED:
                return !helpShown.empty() && helpShown == call.texts[0] ? 1 : 0;
            case MainNative::IS_USING_CONTROLLER: return usingController ? 1 : 0;
            case MainNative::PRINT_HELP: helpShown = call.texts[0]; return 0;
            case MainNative::CLEAR_HELP: helpShown.clear(); return 0;
            default: return 0;
        }
    }

    std::vector<Call> callsTo(MainNative id) const {
        std::vector<Call> found;
        for (const Call& call : calls)
            if (call.id == id) found.push_back(call);
        return found;
    }
    size_t count(MainNative id) const { return callsTo(id).size(); }
};

inline FakeHudGame* activeGame = nullptr;

template <MainNative Id>
void fakeNative(NativeCallRecord* record) {
    Call call{Id, {}, {}, {}};
    const char* letters = nativeSlot(Id).arguments;
    for (uint32_t i = 0; letters[i] != 0; ++i) {
        const NativeArgSlot slot = record->arguments[i];
        if (letters[i] == 's') {
            const char* text = reinterpret_cast<const char*>(slot);
            call.texts.push_back(text != nullptr ? text : "<null>");
        } else if (letters[i] == 'f') {
            const uint32_t bits = static_cast<uint32_t>(slot);
            float value = 0.0f;
            std::memcpy(&value, &bits, sizeof value);
            call.floats.push_back(value);
        } else {
            call.ints.push_back(static_cast<int32_t>(slot));
        }
    }
    activeGame->calls.push_back(call);
    record->arguments[0] = activeGame->answer(call);
}

// Every native the HUD calls, resolved to the double.
struct HudNative {
    MainNative id;
    NativeFunction function;
};
inline const HudNative kHudNatives[] = {
    {MainNative::SET_TEXT_FONT, &fakeNative<MainNative::SET_TEXT_FONT>},
    {MainNative::SET_TEXT_SCALE, &fakeNative<MainNative::SET_TEXT_SCALE>},
    {MainNative::SET_TEXT_COLOUR, &fakeNative<MainNative::SET_TEXT_COLOUR>},
    {MainNative::SET_TEXT_EDGE, &fakeNative<MainNative::SET_TEXT_EDGE>},
    {MainNative::SET_TEXT_CENTRE, &fakeNative<MainNative::SET_TEXT_CENTRE>},
    {MainNative::DISPLAY_TEXT_WITH_LITERAL_STRING, &fakeNative<MainNative::DISPLAY_TEXT_WITH_LITERAL_STRING>},
    {MainNative::PRINT_STRING_WITH_LITERAL_STRING_NOW,
     &fakeNative<MainNative::PRINT_STRING_WITH_LITERAL_STRING_NOW>},
    {MainNative::CLEAR_HELP, &fakeNative<MainNative::CLEAR_HELP>},
    {MainNative::IS_THIS_HELP_MESSAGE_BEING_DISPLAYED,
     &fakeNative<MainNative::IS_THIS_HELP_MESSAGE_BEING_DISPLAYED>},
    {MainNative::PRINT_HELP, &fakeNative<MainNative::PRINT_HELP>},
    {MainNative::DOES_TEXT_LABEL_EXIST, &fakeNative<MainNative::DOES_TEXT_LABEL_EXIST>},
    {MainNative::IS_USING_CONTROLLER, &fakeNative<MainNative::IS_USING_CONTROLLER>},
};

// Log lines the HUD wrote.
inline std::vector<std::string>* activeLog = nullptr;
inline void recordLog(const char* text) { activeLog->push_back(text); }

// Settings, natives and HUD state with every HUD native resolved to the
// double, as the ready step would leave them.
class HudFixture : public ::testing::Test {
protected:
    void SetUp() override {
        activeGame = &game;
        activeLog = &log;
        natives.main.resolution.resolved = true;
        for (const HudNative& native : kHudNatives)
            natives.main.addresses[static_cast<uint32_t>(native.id)] = reinterpret_cast<void*>(native.function);
    }
    void TearDown() override {
        activeGame = nullptr;
        activeLog = nullptr;
    }

    // As resolution leaves a native no resolver found: null, its group off.
    void makeMissing(MainNative id) {
        natives.main.addresses[static_cast<uint32_t>(id)] = nullptr;
        natives.main.resolution.missingGroups |= nativeSlot(id).group;
    }

    FakeHudGame game;
    std::vector<std::string> log;
    Settings settings;
    NativeAccess natives;
    HudState hud;
};

}  // namespace hud_test
