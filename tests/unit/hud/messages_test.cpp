/*
 * Checks how showMessage handles a text: it prints it through the game's native, keeps it in the
 * four-entry ring of the HUD state and starts its countdown. The fixture's fake game records
 * native calls, so a test can compare what reached the screen with what stayed in hud. GoogleTest
 * builds a new fixture for every test, so counts and timers start over each time.
 */
#include "hud/messages.h"

#include <string>

#include "fake_hud_game.h"

namespace hud_test {
namespace {

class MessagesTest : public HudFixture {};

TEST_F(MessagesTest, ShownMessageIsPrintedStoredAndTimed) {
    settings.hud.messageMs = 4000;

    showMessage(hud, natives, settings, "Skyvette systems ON", true);

    const std::vector<Call> prints = game.callsTo(MainNative::PRINT_STRING_WITH_LITERAL_STRING_NOW);
    ASSERT_EQ(prints.size(), 1u);
    EXPECT_EQ(prints[0].texts, (std::vector<std::string>{"STRING", "Skyvette systems ON"}));
    EXPECT_EQ(prints[0].ints, (std::vector<int32_t>{4000, 1}));
    EXPECT_STREQ(latestMessage(hud), "Skyvette systems ON");
    // The setting is in milliseconds and goes to the native unchanged, while the HUD counts down
    // in seconds: 4000 becomes 4.0.
    EXPECT_FLOAT_EQ(hud.messageSecondsLeft, 4.0f);
}

TEST_F(MessagesTest, MessagesOffOrNotAllowedShowNothing) {
    struct Case {
        bool featureOn;
        bool allowed;
    };
    // The same hud serves all three cases, so a message let through by one would also show in the
    // checks of the next.
    for (const Case& c : {Case{false, true}, Case{true, false}, Case{false, false}}) {
        settings.features.messages = c.featureOn;
        showMessage(hud, natives, settings, "Skyvette systems OFF", c.allowed);
        EXPECT_TRUE(game.calls.empty()) << c.featureOn << c.allowed;
        EXPECT_EQ(hud.messageCount, 0u);
        EXPECT_STREQ(latestMessage(hud), "");
        EXPECT_EQ(hud.messageSecondsLeft, 0.0f);
    }
}

TEST_F(MessagesTest, FiveMessagesLeaveTheLastFourInTheRing) {
    const char* texts[] = {"one", "two", "three", "four", "five"};
    for (const char* text : texts) showMessage(hud, natives, settings, text, true);

    // The count runs on past the ring's size: message 5 lands in slot (5 - 1) % 4 = 0, which is
    // where latestMessage has to look.
    EXPECT_EQ(hud.messageCount, 5u);
    EXPECT_STREQ(latestMessage(hud), "five");
    // Round-robin: the fifth overwrote the first entry, the rest stay in place.
    EXPECT_STREQ(hud.messages[0].c_str(), "five");
    EXPECT_STREQ(hud.messages[1].c_str(), "two");
    EXPECT_STREQ(hud.messages[2].c_str(), "three");
    EXPECT_STREQ(hud.messages[3].c_str(), "four");
}

TEST_F(MessagesTest, MissingPrintNativeStillStoresAndTimesTheMessage) {
    makeMissing(MainNative::PRINT_STRING_WITH_LITERAL_STRING_NOW);

    showMessage(hud, natives, settings, "Wing: DOWNFORCE", true);

    EXPECT_TRUE(game.calls.empty());
    EXPECT_STREQ(latestMessage(hud), "Wing: DOWNFORCE");
    EXPECT_FLOAT_EQ(hud.messageSecondsLeft, 2.5f);
}

TEST_F(MessagesTest, LongMessageIsCutAt95CharactersInTheRingAndOnScreen) {
    const std::string longText(120, 'x');

    showMessage(hud, natives, settings, longText.c_str(), true);

    EXPECT_EQ(std::string(latestMessage(hud)), std::string(95, 'x'));
    const std::vector<Call> prints = game.callsTo(MainNative::PRINT_STRING_WITH_LITERAL_STRING_NOW);
    ASSERT_EQ(prints.size(), 1u);
    EXPECT_EQ(prints[0].texts[1], std::string(95, 'x'));
}

TEST_F(MessagesTest, NullTextShowsAnEmptyMessage) {
    showMessage(hud, natives, settings, nullptr, true);

    EXPECT_EQ(hud.messageCount, 1u);
    EXPECT_STREQ(latestMessage(hud), "");
    // An assertion, because the next line indexes the first recorded call.
    ASSERT_EQ(game.count(MainNative::PRINT_STRING_WITH_LITERAL_STRING_NOW), 1u);
    EXPECT_EQ(game.callsTo(MainNative::PRINT_STRING_WITH_LITERAL_STRING_NOW)[0].texts[1], "");
}

}  // namespace
}  // namespace hud_test
