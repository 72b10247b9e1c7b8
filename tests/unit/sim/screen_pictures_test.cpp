// Pictures of the recorded screen: one SVG per asked moment, holding what the
// plug-in drew in that frame at the screen's own coordinates.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "sim/host/scenario_run.h"
#include "sim/screen_svg.h"
#include "support/sim_plugin.h"

namespace {

// Checks the SVG pictures of the screen at two levels. The ScreenSvg tests fill a Screen by hand
// and compare the text writeScreenSvg produces, down to pixel positions. The ScreenPictures tests
// run built-in scenarios through runPluginScenario, which writes picture files into a temporary
// game folder and lists them in the run's screens; the tests then read the files back and search
// them for the expected texts.
std::string svgOf(const sim::Screen& screen) {
    std::string out;
    const sim::TextSink sink{&out, [](void* c, const char* bytes, uint32_t length) {
                                 static_cast<std::string*>(c)->append(bytes, length);
                             }};
    sim::writeScreenSvg(screen, "caption", sink);
    return out;
}

// A file that cannot be opened gives an empty string, so the searches that expect a text fail
// instead of crashing.
std::string readFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(ScreenSvg, DrawsRectanglesAndTextsWhereTheScreenHasThem) {
    sim::Screen screen;
    // Position is the centre and size is a fraction of the screen. The alpha of 150 out of 255
    // becomes the opacity 0.588 expected below.
    screen.rects[0] = {0.5f, 0.25f, 0.2f, 0.1f, sim::Rgba{8, 12, 18, 150}};
    screen.rectCount = 1;
    sim::ScreenText& text = screen.texts[0];
    text.x = 0.25f;
    text.y = 0.5f;
    text.style.scaleX = 0.2f;
    text.style.scaleY = 0.5f;
    text.style.centred = true;
    text.style.edge = true;
    text.style.colour = sim::Rgba{255, 190, 60, 255};
    text.label.set("STRING");
    // Holds the characters that have a meaning in markup, so the picture must write them as
    // entities.
    text.literal.set("A<B & C");
    screen.textCount = 1;
    const std::string svg = svgOf(screen);
    EXPECT_EQ(svg.rfind("<svg", 0), 0u);
    EXPECT_NE(svg.find("viewBox=\"0 0 1280 720\""), std::string::npos);
    // Centre (0.5, 0.25), size (0.2, 0.1): left 0.4 x 1280, top 0.2 x 720.
    EXPECT_NE(svg.find("<rect x=\"512.00\" y=\"144.00\" width=\"256.00\" height=\"72.00\" fill=\"rgb(8,12,18)\" "
                       "fill-opacity=\"0.588\"/>"),
              std::string::npos)
        << svg;
    // 0.055 x 0.5 x 720 = 19.8 px high, the top at 360 px: baseline 375.84.
    EXPECT_NE(svg.find("<text x=\"320.00\" y=\"375.84\" font-size=\"19.80\""), std::string::npos) << svg;
    // Centred text keeps x at its own position, 0.25 x 1280 = 320, and leaves the centring to the
    // anchor. No text width has to be known.
    EXPECT_NE(svg.find("text-anchor=\"middle\""), std::string::npos);
    EXPECT_NE(svg.find("fill=\"rgb(255,190,60)\""), std::string::npos);
    EXPECT_NE(svg.find("paint-order=\"stroke\""), std::string::npos);
    EXPECT_NE(svg.find(">A&lt;B &amp; C</text>"), std::string::npos);
    EXPECT_NE(svg.find("caption"), std::string::npos);
    EXPECT_EQ(svg.substr(svg.size() - 7), "</svg>\n");
}

TEST(ScreenSvg, ShowsTheGamesMessageAndHelp) {
    sim::Screen screen;
    screen.message.text.set("Skyvette systems ON");
    // Time left above zero marks the message as still showing; the help text below is set up the
    // same way.
    screen.message.secondsLeft = 1.0f;
    screen.help.label.set("SV_V9_PAD");
    screen.help.secondsLeft = 1.0f;
    const std::string svg = svgOf(screen);
    EXPECT_NE(svg.find(">Skyvette systems ON</text>"), std::string::npos);
    // The help holds a label and no literal text, so the picture shows the label's name behind a
    // fixed prefix.
    EXPECT_NE(svg.find(">help text SV_V9_PAD</text>"), std::string::npos);
}

TEST(ScreenPictures, EachAskedMomentOnceInTimeOrder) {
    sim_plugin::GameFolder folder("screens");
    // Out of order, with a duplicate, a moment past the end and a negative one. Three should
    // remain: 0.8, 1.4 and 99.
    const float moments[] = {1.4f, 0.8f, 0.8f, 99.0f, -1.0f};
    sim::ScenarioRunOptions options;
    options.outputFolder = folder.c_str();
    options.screenTimesGiven = true;
    options.screenTimes = moments;
    options.screenTimeCount = 5;
    sim::World world;
    std::vector<sim::TrackSample> samples(1000);
    sim::TrackRecorder track{samples.data(), 1000, 0, 0};
    sim::ScenarioRun run;
    // A picture an earlier run left goes.
    std::ofstream(std::string(folder.c_str()) + "/screen-07.00s.svg") << "old";
    ASSERT_TRUE(sim::runPluginScenario(world, *sim::findBuiltinScenario("hop"), options, track, run));
    // Asserted, not just expected, because the lines below index three entries.
    ASSERT_EQ(run.screenCount, 3u);
    EXPECT_STREQ(run.screens[0].fileName.c_str(), "screen-00.80s.svg");
    EXPECT_STREQ(run.screens[1].fileName.c_str(), "screen-01.40s.svg");
    // A moment the run does not reach keeps its entry and file name, and its written flag stays
    // false.
    EXPECT_STREQ(run.screens[2].fileName.c_str(), "screen-99.00s.svg");
    EXPECT_TRUE(run.screens[0].written);
    EXPECT_TRUE(run.screens[1].written);
    EXPECT_FALSE(run.screens[2].written);  // the run ends at 4 s
    // The picture belongs to the first frame ending at or after the asked moment, so its time may
    // lie a little later but not earlier, apart from rounding.
    EXPECT_GE(run.screens[0].frameEndS, 0.8f - 1e-3f);  // summed frame times
    EXPECT_LT(run.screens[0].frameEndS, 0.8f + 1.0f / 30.0f);
    EXPECT_FALSE(std::filesystem::exists(std::string(folder.c_str()) + "/screen-07.00s.svg"));
    // The TEXT style's lines, as the plug-in drew them in those frames.
    EXPECT_NE(readFile(std::string(folder.c_str()) + "/screen-00.80s.svg").find(">SKYVETTE   SYSTEMS ON   READY</text>"),
              std::string::npos);
    EXPECT_NE(readFile(std::string(folder.c_str()) + "/screen-01.40s.svg").find(">SKYVETTE   SYSTEMS ON   HOP</text>"),
              std::string::npos);
}

// What the panel scenario's pictures must show, moment by moment: the title
// row's status (none on the compact panel, which shows the message instead),
// the other texts that tell the state, and the charge line.
struct PanelMoment {
    const char* name;                   // the scenario's name for the moment
    const char* status;                 // the title row's status; null: the compact panel
    std::vector<std::string> texts;     // more texts the picture holds
    bool chargeLine;
};

// The charge line: an amber rectangle 0.0016 of the screen high (1.15 px of 720).
bool hasChargeLine(const std::string& svg) {
    // 0.0016 x 720 = 1.152, printed as 1.15. Height and colour are matched together because amber
    // also appears in other drawings, such as texts.
    return svg.find("height=\"1.15\" fill=\"rgb(255,190,60)\"") != std::string::npos;
}

// Matches from the closing bracket of the opening tag to the end tag, so the text must be
// complete: "HOP" is not found inside a longer line.
bool hasText(const std::string& svg, const std::string& text) { return svg.find(">" + text + "</text>") != std::string::npos; }

TEST(ScreenPictures, ThePanelScenarioShowsEachStateItNames) {
    // Rows are matched to the pictures by index, so they must stay in the order of the scenario's
    // own moments.
    const std::vector<PanelMoment> expected = {
        {"systems off", "SYSTEMS OFF", {"HOLD", "R3", "SYSTEMS ON"}, false},
        {"the systems-on message: the compact panel", nullptr, {"Skyvette systems ON", "THRUST"}, false},
        {"ready", "READY", {"HOP", "FLY"}, false},
        {"charging a jump: JUMP and the charge line", "JUMP", {"HOP"}, true},
        {"jumping: HOP", "HOP", {"HOVER"}, false},
        {"the flight message: the compact panel", nullptr, {"Flight ON - double tap to DROP"}, false},
        {"climbing: FLYING", "FLYING", {"UP/DOWN", "DROP"}, false},
        {"hovering", "HOVERING", {"DROP"}, false},
        {"dropping: FREE FALL", "FREE FALL", {"CATCH"}, false},
        {"caught: AUTO CATCH", "AUTO CATCH", {"CATCH"}, false},
        {"the tank ran dry: LANDING, the tank refilling", "LANDING", {"DRIVE OFF"}, false},
        {"landed: ready, the tank still refilling", "READY", {"HOP"}, false},
    };
    const sim::BuiltinScenario& scenario = *sim::findBuiltinScenario("panel");
    // Catches a moment added to the scenario without a row here, before the run is spent and
    // before the loop indexes the table.
    ASSERT_EQ(scenario.screenTimeCount, expected.size());
    ASSERT_NE(scenario.screenNames, nullptr);
    sim_plugin::GameFolder folder("panel-screens");
    sim::ScenarioRunOptions options;
    // No moments are given in the options, so the pictures are taken at the times the scenario
    // itself lists.
    options.outputFolder = folder.c_str();
    sim::World world;
    std::vector<sim::TrackSample> samples(2000);
    sim::TrackRecorder track{samples.data(), 2000, 0, 0};
    sim::ScenarioRun run;
    ASSERT_TRUE(sim::runPluginScenario(world, scenario, options, track, run));
    EXPECT_TRUE(run.result.passed);
    ASSERT_EQ(run.screenCount, expected.size());
    for (uint32_t i = 0; i < run.screenCount; ++i) {
        const PanelMoment& moment = expected[i];
        // Adds the moment's name to failure messages, which would otherwise not tell which of the
        // twelve pictures is wrong.
        SCOPED_TRACE(moment.name);
        ASSERT_TRUE(run.screens[i].written);
        EXPECT_STREQ(run.screens[i].name, moment.name);
        const std::string svg = readFile(folder.file(run.screens[i].fileName.c_str()));
        // The caption ends with a colon and the moment's name. The search uses the raw name, which
        // works as long as names hold no characters that get escaped.
        EXPECT_NE(svg.find(std::string(": ") + moment.name + "</text>"), std::string::npos) << "the caption names it";
        if (moment.status) {
            EXPECT_TRUE(hasText(svg, "SKYVETTE"));
            EXPECT_TRUE(hasText(svg, moment.status)) << svg;
        } else {
            EXPECT_FALSE(hasText(svg, "SKYVETTE")) << "compact: no title row";
        }
        for (const std::string& text : moment.texts) EXPECT_TRUE(hasText(svg, text)) << text;
        // Compared in both directions, so a charge line showing in any other state fails as well.
        EXPECT_EQ(hasChargeLine(svg), moment.chargeLine);
        // The tank refills after it ran dry: its value says so.
        const bool refilling = i + 2 >= run.screenCount;
        // True for the last two of the twelve pictures, i = 10 and 11: landing and landed. The
        // other ten must not show a refill value.
        EXPECT_EQ(svg.find(">REFILL ") != std::string::npos, refilling);
    }
}

}  // namespace
