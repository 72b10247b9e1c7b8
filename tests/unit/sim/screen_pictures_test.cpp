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

// Renders screens to SVG and checks the text that comes out. Two tests fill a screen by hand and
// search the string that svgOf collects; its sink appends every piece it is handed, so the writer
// may deliver the picture in several parts. The last test runs a built-in scenario into a folder,
// then checks the run's list of pictures and reads the written files back with readFile.
std::string svgOf(const sim::Screen& screen) {
    std::string out;
    const sim::TextSink sink{&out, [](void* c, const char* bytes, uint32_t length) {
                                 static_cast<std::string*>(c)->append(bytes, length);
                             }};
    sim::writeScreenSvg(screen, "caption", sink);
    return out;
}

std::string readFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(ScreenSvg, DrawsRectanglesAndTextsWhereTheScreenHasThem) {
    sim::Screen screen;
    // Colour and alpha part ways in the picture: the three colour bytes stay whole numbers, while
    // alpha 150 becomes an opacity of 150 / 255 = 0.588.
    screen.rects[0] = {0.5f, 0.25f, 0.2f, 0.1f, sim::Rgba{8, 12, 18, 150}};
    screen.rectCount = 1;
    sim::ScreenText& text = screen.texts[0];
    text.x = 0.25f;
    text.y = 0.5f;
    text.style.scaleX = 0.2f;
    // The expected font size follows from this vertical scale, not from scaleX. The baseline lies
    // 0.8 of the 19.8 px height below the top: 360 + 15.84 = 375.84.
    text.style.scaleY = 0.5f;
    text.style.centred = true;
    text.style.edge = true;
    text.style.colour = sim::Rgba{255, 190, 60, 255};
    text.label.set("STRING");
    text.literal.set("A<B & C");
    screen.textCount = 1;
    const std::string svg = svgOf(screen);
    // rfind limited to position 0 can match at the start only, so this demands that nothing comes
    // before the tag.
    EXPECT_EQ(svg.rfind("<svg", 0), 0u);
    EXPECT_NE(svg.find("viewBox=\"0 0 1280 720\""), std::string::npos);
    // Centre (0.5, 0.25), size (0.2, 0.1): left 0.4 x 1280, top 0.2 x 720.
    EXPECT_NE(svg.find("<rect x=\"512.00\" y=\"144.00\" width=\"256.00\" height=\"72.00\" fill=\"rgb(8,12,18)\" "
                       "fill-opacity=\"0.588\"/>"),
              std::string::npos)
        << svg;
    // 0.055 x 0.5 x 720 = 19.8 px high, the top at 360 px: baseline 375.84.
    EXPECT_NE(svg.find("<text x=\"320.00\" y=\"375.84\" font-size=\"19.80\""), std::string::npos) << svg;
    EXPECT_NE(svg.find("text-anchor=\"middle\""), std::string::npos);
    EXPECT_NE(svg.find("fill=\"rgb(255,190,60)\""), std::string::npos);
    EXPECT_NE(svg.find("paint-order=\"stroke\""), std::string::npos);
    // SVG is XML, where a raw < or & in the literal would break the document, so both must arrive
    // as entities.
    EXPECT_NE(svg.find(">A&lt;B &amp; C</text>"), std::string::npos);
    EXPECT_NE(svg.find("caption"), std::string::npos);
    EXPECT_EQ(svg.substr(svg.size() - 7), "</svg>\n");
}

TEST(ScreenSvg, ShowsTheGamesMessageAndHelp) {
    sim::Screen screen;
    screen.message.text.set("Skyvette systems ON");
    screen.message.secondsLeft = 1.0f;
    screen.help.label.set("SV_V9_PAD");
    screen.help.secondsLeft = 1.0f;
    const std::string svg = svgOf(screen);
    EXPECT_NE(svg.find(">Skyvette systems ON</text>"), std::string::npos);
    // The help box carries a label rather than its wording, so the picture names that label.
    EXPECT_NE(svg.find(">help text SV_V9_PAD</text>"), std::string::npos);
}

TEST(ScreenPictures, EachAskedMomentOnceInTimeOrder) {
    sim_plugin::GameFolder folder("screens");
    // Out of order, with a duplicate, a time past the end and a negative one. Three pictures
    // remain: 0.80, 1.40 and 99.00; the second 0.8 and the -1 are dropped.
    const float moments[] = {1.4f, 0.8f, 0.8f, 99.0f, -1.0f};
    sim::ScenarioRunOptions options;
    options.outputFolder = folder.c_str();
    options.screenTimesGiven = true;
    options.screenTimes = moments;
    options.screenTimeCount = 5;
    sim::World world;
    std::vector<sim::TrackSample> samples(1000);
    // The recorder points into the vector above, which therefore has to outlive the run and hold
    // at least the 1000 samples named here.
    sim::TrackRecorder track{samples.data(), 1000, 0, 0};
    sim::ScenarioRun run;
    // A picture an earlier run left goes.
    std::ofstream(std::string(folder.c_str()) + "/screen-07.00s.svg") << "old";
    ASSERT_TRUE(sim::runPluginScenario(world, *sim::findBuiltinScenario("hop"), options, track, run));
    ASSERT_EQ(run.screenCount, 3u);
    EXPECT_STREQ(run.screens[0].fileName.c_str(), "screen-00.80s.svg");
    EXPECT_STREQ(run.screens[1].fileName.c_str(), "screen-01.40s.svg");
    EXPECT_STREQ(run.screens[2].fileName.c_str(), "screen-99.00s.svg");
    EXPECT_TRUE(run.screens[0].written);
    EXPECT_TRUE(run.screens[1].written);
    EXPECT_FALSE(run.screens[2].written);  // the run ends at 4 s
    // The picture belongs to the frame that reaches the asked time, so its end lies less than a
    // thirtieth of a second later; the millisecond below allows for rounding in the sum.
    EXPECT_GE(run.screens[0].frameEndS, 0.8f - 1e-3f);  // summed frame times
    EXPECT_LT(run.screens[0].frameEndS, 0.8f + 1.0f / 30.0f);
    EXPECT_FALSE(std::filesystem::exists(std::string(folder.c_str()) + "/screen-07.00s.svg"));
    // The TEXT style's lines, as the plug-in drew them in those frames.
    EXPECT_NE(readFile(std::string(folder.c_str()) + "/screen-00.80s.svg").find(">SKYVETTE   SYSTEMS ON   READY</text>"),
              std::string::npos);
    EXPECT_NE(readFile(std::string(folder.c_str()) + "/screen-01.40s.svg").find(">SKYVETTE   SYSTEMS ON   HOP</text>"),
              std::string::npos);
}

}  // namespace
