// The HUD tests' fixture over the table double of the game
// (tests/unit/host/tick_game.h): only the natives the HUD calls are
// resolved, to the double, which records every call with its decoded
// arguments and answers the few questions the HUD asks (does a label exist,
// is a help text shown, is a pad in use).
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/settings.h"
#include "hud/hud_state.h"
#include "natives/native_call.h"
#include "unit/host/tick_game.h"

namespace hud_test {

using Call = tick_test::Call;
using FakeHudGame = tick_test::TickGame;

// Every native the HUD calls.
inline const MainNative kHudNatives[] = {
    MainNative::SET_TEXT_FONT,
    MainNative::SET_TEXT_SCALE,
    MainNative::SET_TEXT_COLOUR,
    MainNative::SET_TEXT_EDGE,
    MainNative::SET_TEXT_CENTRE,
    MainNative::DISPLAY_TEXT_WITH_LITERAL_STRING,
    MainNative::PRINT_STRING_WITH_LITERAL_STRING_NOW,
    MainNative::CLEAR_HELP,
    MainNative::IS_THIS_HELP_MESSAGE_BEING_DISPLAYED,
    MainNative::PRINT_HELP,
    MainNative::DOES_TEXT_LABEL_EXIST,
    MainNative::IS_USING_CONTROLLER,
};

// Log lines the HUD wrote.
inline std::vector<std::string>* activeLog = nullptr;
inline void recordLog(const char* text) { activeLog->push_back(text); }

// Settings, natives and HUD state with every HUD native resolved to the
// double, as the ready step would leave them.
class HudFixture : public ::testing::Test {
protected:
    void SetUp() override {
        tick_test::activeGame = &game;
        activeLog = &log;
        natives.main.resolution.resolved = true;
        for (const MainNative id : kHudNatives) {
            const uint32_t index = static_cast<uint32_t>(id);
            natives.main.addresses[index] = reinterpret_cast<void*>(tick_test::kMainNativeFunctions[index]);
        }
    }
    void TearDown() override {
        tick_test::activeGame = nullptr;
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
