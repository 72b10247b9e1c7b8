// The menu state from the companion modules: which module is asked, what
// each answer means and which source wins.
#include <gtest/gtest.h>

#include <string>

#include "companions/companion_modules.h"
#include "fake_modules.h"

namespace {

using fake_modules::Process;

// Checks three uses of companion modules against fake ones: the menu state, the input prompt and
// the handing over of overlay frames. A Process must be alive during each call, because the
// functions from fake_modules::access() look modules up in the list it installs. The fake exports
// are plain functions without state of their own, so tests set their answers and read what they
// recorded through variables at file level. Those outlive a test and are set or cleared where they
// matter. Most tests end by checking that no module reference is still held.
int32_t gAnswer[4] = {};  // what the menu exports of the four fakes answer
// An export takes no argument that could tell the fakes apart, so each slot has a function of its
// own.
int32_t answer0() { return gAnswer[0]; }
int32_t answer1() { return gAnswer[1]; }
int32_t answer2() { return gAnswer[2]; }
int32_t answer3() { return gAnswer[3]; }
int32_t (*const kAnswers[4])() = {answer0, answer1, answer2, answer3};

// A heritage image large enough to hold its menu flag.
std::vector<uint8_t> heritageImage(bool supported, uint32_t flag) {
    // The header states kHeritageImageSize, but the bytes end right behind the flag, so cutting
    // off four bytes is enough to lose it.
    std::vector<uint8_t> image = fake_modules::peImage(supported ? kHeritageTimeStamp : 0x12345678u,
                                                       kHeritageImageSize, kHeritageMenuFlagOffset + 4);
    std::memcpy(image.data() + kHeritageMenuFlagOffset, &flag, 4);
    return image;
}

// One module of a row: a name, and the answer of its menu export (or none).
struct Loaded {
    const char* name;
    bool exportsMenu;
    // Without the export this value is out of reach: \"host without export\" carries 2 and still
    // expects a raw answer of 0.
    int32_t answer;
};

// Supported means that the header carries the known time stamp. The menu flag is 1 for
// SupportedOpen and 0 for the other images.
enum class Heritage { Absent, SupportedClosed, SupportedOpen, Unsupported };

// query() uses the modules, heritage and switchPlatform; the fields after them are expectations.
// In `sources`, HelmInput and HarborCore share bit 1, PadRelay is 2, HushRide 4 and the heritage
// module 8. `capabilities` uses the same bits, but just for modules whose menu state can be read.
struct Row {
    const char* what;
    std::vector<Loaded> modules;
    Heritage heritage;
    bool switchPlatform;
    int32_t state;
    const char* reason;
    bool knownOpen;
    uint32_t sources;
    uint32_t capabilities;
    int32_t hostRaw;
};

// Loads the modules of a row into `process` and asks for the menu state. A row can name at most
// four modules, the number of answer slots.
MenuState query(const Row& row, Process& process) {
    int slot = 0;
    for (const Loaded& m : row.modules) {
        gAnswer[slot] = m.answer;
        std::vector<std::pair<std::string, void*>> exports;
        // Slot and function go together: the module loaded second answers through answer1, which
        // reads gAnswer[1].
        if (m.exportsMenu) exports.push_back({"HC_GetMenuStateV1", reinterpret_cast<void*>(kAnswers[slot])});
        process.load(m.name, exports);
        ++slot;
    }
    // The heritage module has no exports; its state comes from the flag in its image, and the
    // header decides whether that flag counts.
    if (row.heritage != Heritage::Absent) {
        process.load("Harbor Heritage.asi", {},
                     heritageImage(row.heritage != Heritage::Unsupported, row.heritage == Heritage::SupportedOpen));
    }
    MenuState out{};
    const CompanionModules modules = fake_modules::access();
    // The query returns the pointer it was given.
    EXPECT_EQ(queryCompanionMenuState(modules, row.switchPlatform, &out), &out);
    return out;
}

TEST(MenuStateDecision, EveryCombinationGivesItsStateAndReason) {
    // States are 0 unknown, 1 closed and 2 open. In \"two hosts and heritage open\" the sources
    // are 1 + 2 + 8 = 11, and the capabilities 1 + 8 = 9, as PadRelay lacks the export. Several
    // hosts make the state 0 even then, while knownOpen still reports the open menu. With a single
    // host an open heritage menu wins, and an unsupported heritage build turns a closed host into
    // unknown but leaves an open one open.
    const Row rows[] = {
        {"nothing loaded", {}, Heritage::Absent, false, 0, "expected-host-absent", false, 0, 0, 0},
        {"host open", {{"HarborCore.asi", true, 2}}, Heritage::Absent, false, 2, "host-open", true, 1, 1, 2},
        {"host closed", {{"HarborCore.asi", true, 1}}, Heritage::Absent, false, 1, "host-closed", false, 1, 1, 1},
        {"host unknown", {{"HarborCore.asi", true, 0}}, Heritage::Absent, false, 0, "host-unknown", false, 1, 1, 0},
        {"host out of range", {{"HarborCore.asi", true, 7}}, Heritage::Absent, false, 0, "host-invalid-value", false, 1, 1, 7},
        {"host negative", {{"HelmInput.asi", true, -1}}, Heritage::Absent, false, 0, "host-invalid-value", false, 1, 1, -1},
        {"host without export", {{"HarborCore.asi", false, 2}}, Heritage::Absent, false, 0, "host-export-missing", false, 1, 0, 0},
        {"helm preferred to harbor", {{"HelmInput.asi", true, 1}, {"HarborCore.asi", true, 2}}, Heritage::Absent, false, 1, "host-closed", false, 1, 1, 1},
        {"switch module on helm platform", {{"PadRelay.asi", true, 1}}, Heritage::Absent, false, 0, "unexpected-host-module", false, 2, 2, 1},
        {"switch module open on helm platform", {{"PadRelay.asi", true, 2}}, Heritage::Absent, false, 0, "unexpected-host-module", true, 2, 2, 2},
        {"host open on switch platform", {{"HarborCore.asi", true, 2}}, Heritage::Absent, true, 0, "unexpected-host-module", true, 1, 1, 2},
        {"switch module closed on switch", {{"PadRelay.asi", true, 1}}, Heritage::Absent, true, 1, "host-closed", false, 2, 2, 1},
        {"quiet module closed on switch", {{"HushRide.asi", true, 1}}, Heritage::Absent, true, 1, "host-closed", false, 4, 4, 1},
        {"quiet module without export", {{"HushRide.asi", false, 0}}, Heritage::Absent, true, 0, "host-export-missing", false, 4, 0, 0},
        {"two hosts", {{"HelmInput.asi", true, 1}, {"PadRelay.asi", true, 1}}, Heritage::Absent, false, 0, "multiple-host-modules", false, 3, 3, 0},
        {"two hosts, one open", {{"HarborCore.asi", true, 1}, {"HushRide.asi", true, 2}}, Heritage::Absent, false, 0, "multiple-host-modules", true, 5, 5, 0},
        {"two hosts and heritage open", {{"HarborCore.asi", true, 1}, {"PadRelay.asi", false, 0}}, Heritage::SupportedOpen, false, 0, "multiple-host-modules", true, 11, 9, 0},
        {"heritage open alone", {}, Heritage::SupportedOpen, false, 2, "heritage-open", true, 8, 8, 0},
        {"heritage closed alone", {}, Heritage::SupportedClosed, false, 0, "expected-host-absent", false, 8, 8, 0},
        {"heritage unsupported alone", {}, Heritage::Unsupported, false, 0, "expected-host-absent", false, 8, 0, 0},
        {"host closed, heritage closed", {{"HarborCore.asi", true, 1}}, Heritage::SupportedClosed, false, 1, "host-closed", false, 9, 9, 1},
        {"host closed, heritage open", {{"HarborCore.asi", true, 1}}, Heritage::SupportedOpen, false, 2, "heritage-open", true, 9, 9, 1},
        {"host closed, heritage unsupported", {{"HarborCore.asi", true, 1}}, Heritage::Unsupported, false, 0, "heritage-unsupported-or-unknown", false, 9, 1, 1},
        {"heritage open beats a wrong host", {{"PadRelay.asi", true, 1}}, Heritage::SupportedOpen, false, 2, "heritage-open", true, 10, 10, 1},
        {"host open, heritage unsupported", {{"HarborCore.asi", true, 2}}, Heritage::Unsupported, false, 2, "host-open", true, 9, 1, 2},
    };
    for (const Row& row : rows) {
        // A new module list for each row, so that modules of the row before are not found.
        Process process;
        const MenuState out = query(row, process);
        SCOPED_TRACE(row.what);
        EXPECT_EQ(out.state, row.state);
        EXPECT_STREQ(out.reason, row.reason);
        EXPECT_EQ(out.knownOpen != 0, row.knownOpen);
        EXPECT_EQ(out.sources, row.sources);
        EXPECT_EQ(out.capabilities, row.capabilities);
        EXPECT_EQ(out.hostRaw, row.hostRaw);
        // 6 is 2 + 4, PadRelay or HushRide, the hosts expected on the switch platform; otherwise
        // bit 1 is expected, for HelmInput or HarborCore.
        EXPECT_EQ(out.expectedMask, row.switchPlatform ? 6u : 1u);
        EXPECT_EQ(out.heritageLoaded != 0, row.heritage != Heritage::Absent);
        EXPECT_EQ(out.heritageSupported != 0, row.heritage == Heritage::SupportedClosed || row.heritage == Heritage::SupportedOpen);
        // The flag is reported on the same scale as the hosts' answers: flag 1 becomes 2 for open,
        // flag 0 becomes 1 for closed, and 0 means that there is no usable answer.
        EXPECT_EQ(out.heritageRaw, row.heritage == Heritage::SupportedOpen ? 2 : row.heritage == Heritage::SupportedClosed ? 1 : 0);
        EXPECT_EQ(process.heldReferences(), 0) << "every module taken is given back";
    }
}

TEST(MenuStateDecision, EachKindKeepsItsOwnRawAnswer) {
    Process process;
    // The expectations are left at zero because this test makes its own checks. HushRide's 5 is
    // out of range and must still be reported as it came.
    const Row row{"three kinds", {{"HelmInput.asi", true, 1}, {"PadRelay.asi", true, 2}, {"HushRide.asi", true, 5}},
                  Heritage::Absent, false, 0, "", false, 0, 0, 0};
    const MenuState out = query(row, process);
    EXPECT_EQ(out.helmRaw, 1);
    EXPECT_EQ(out.switchRaw, 2);
    EXPECT_EQ(out.hushRaw, 5);
    EXPECT_EQ(out.hostRaw, 0) << "no single host";
    EXPECT_EQ(out.sources, 7u);
}

TEST(MenuStateDecision, AHeritageBuildOfTheRightStampButAnotherSizeIsUnsupported) {
    Process process;
    // The flag says open, so reading it in spite of the wrong size would show up in knownOpen.
    std::vector<uint8_t> image = heritageImage(true, 1);
    const uint32_t otherSize = 0x001D3000u;
    // 0x80 + 24 + 56 is where peImage() writes the image size; the time stamp stays the right one.
    std::memcpy(image.data() + 0x80 + 24 + 56, &otherSize, 4);
    process.load("Harbor Heritage.asi", {}, image);
    MenuState out{};
    queryCompanionMenuState(fake_modules::access(), false, &out);
    EXPECT_EQ(out.heritageLoaded, 1);
    EXPECT_EQ(out.heritageSupported, 0);
    EXPECT_EQ(out.knownOpen, 0) << "an unsupported build's flag is never read";
}

TEST(MenuStateDecision, ABrokenHeaderIsAnUnsupportedBuildNotACrash) {
    struct Case {
        const char* what;
        void (*damage)(std::vector<uint8_t>&);
    };
    // Each case spoils one thing in an otherwise supported image whose flag says open. The last
    // one removes exactly the four flag bytes, so the header is still good and it is the read of
    // the flag that fails.
    const Case cases[] = {
        {"no MZ", [](std::vector<uint8_t>& i) { i[0] = 'X'; }},
        {"header offset beyond the image", [](std::vector<uint8_t>& i) { const uint32_t far = 0x0FFFFFF0u; std::memcpy(i.data() + 0x3C, &far, 4); }},
        {"no PE", [](std::vector<uint8_t>& i) { i[0x80] = 'X'; }},
        {"image too short for the flag", [](std::vector<uint8_t>& i) { i.resize(kHeritageMenuFlagOffset); }},
    };
    for (const Case& c : cases) {
        Process process;
        std::vector<uint8_t> image = heritageImage(true, 1);
        // The damage has to be done before load(), which takes a copy of the image.
        c.damage(image);
        process.load("Harbor Heritage.asi", {}, image);
        MenuState out{};
        queryCompanionMenuState(fake_modules::access(), false, &out);
        // The module is found by its name, so it counts as loaded whatever its header holds.
        EXPECT_EQ(out.heritageLoaded, 1) << c.what;
        EXPECT_EQ(out.heritageSupported, 0) << c.what;
        EXPECT_EQ(process.heldReferences(), 0) << c.what;
    }
}

int32_t gPrompt = 0;
int32_t promptAnswer() { return gPrompt; }

TEST(InputPrompt, HelmInputElseHarborCoreElseZero) {
    // A table of function pointers, which may be made before a Process exists; the list of modules
    // is looked at when they are called.
    const CompanionModules modules = fake_modules::access();
    {
        Process process;
        EXPECT_EQ(companionInputPromptState(modules), 0);
    }
    {
        Process process;
        gPrompt = 3;
        process.load("HarborCore.asi", {{"HC_GetInputPromptStateV1", reinterpret_cast<void*>(promptAnswer)}});
        EXPECT_EQ(companionInputPromptState(modules), 3);
        // A loaded HelmInput is the one asked, even without the export.
        process.load("HelmInput.asi");
        EXPECT_EQ(companionInputPromptState(modules), 0);
        EXPECT_EQ(process.heldReferences(), 0);
    }
}

// The module answering the prompt query must not unload in the middle of
// the call: it is held for the call, as the menu query and the overlay are.
int gReferencesDuringCall = -1;
int32_t promptCountingReferences() {
    // byName() reads the count without taking a reference, so looking does not change the number.
    // HelmInput must be loaded, or there is nothing to read from.
    gReferencesDuringCall = fake_modules::byName("HelmInput.asi")->references;
    return 1;
}

TEST(InputPrompt, TheModuleIsHeldForTheCall) {
    Process process;
    process.load("HelmInput.asi", {{"HC_GetInputPromptStateV1", reinterpret_cast<void*>(promptCountingReferences)}});
    EXPECT_EQ(companionInputPromptState(fake_modules::access()), 1);
    // The variable starts at -1, so an export that was never called fails here too.
    EXPECT_EQ(gReferencesDuringCall, 1) << "a reference taken for the call";
    EXPECT_EQ(process.heldReferences(), 0) << "and given back after it";
}

std::vector<const void*> gFrames;
int32_t gOverlayAnswer = 1;
// Keeps the pointer alone, which is enough to check that the caller's frame arrives unchanged.
int32_t overlay(const void* frame) {
    gFrames.push_back(frame);
    return gOverlayAnswer;
}
std::vector<std::string> gLines;
void recordLine(const char* text) { gLines.emplace_back(text); }

TEST(OverlayHandOff, LooksUpAtMostEveryFiveSecondsAndLogsTheFindOnce) {
    Process process;
    gFrames.clear();
    gLines.clear();
    const CompanionModules modules = fake_modules::access();
    OverlayLink link;
    const int frame = 0;
    EXPECT_EQ(passOverlayFrame(link, modules, 100, recordLine, &frame), 0) << "no SlimPanel";
    // Taken after the first lookup, so the check below does not depend on how many modules one
    // lookup asks for.
    const int lookups = fake_modules::gAcquires;
    process.load("SlimPanel.asi", {{"HC_SetOverlayV1", reinterpret_cast<void*>(overlay)}});
    // The first lookup was at 100 ms, so the next is due at 100 + 5000 = 5100; at 5099 the module
    // is loaded but not yet noticed.
    EXPECT_EQ(passOverlayFrame(link, modules, 5099, recordLine, &frame), 0) << "the next lookup waits 5 s";
    EXPECT_EQ(fake_modules::gAcquires, lookups) << "no module lookup in between";
    EXPECT_EQ(passOverlayFrame(link, modules, 5100, recordLine, &frame), 1);
    EXPECT_EQ(passOverlayFrame(link, modules, 5116, recordLine, &frame), 1) << "once known, every call goes through";
    gOverlayAnswer = 0;
    // A 0 can also come from the module itself. The frame has been passed on all the same, which
    // makes three frames with those at 5100 and 5116.
    EXPECT_EQ(passOverlayFrame(link, modules, 5132, recordLine, &frame), 0) << "the module's own answer";
    gOverlayAnswer = 1;
    EXPECT_EQ(gFrames.size(), 3u);
    EXPECT_EQ(gFrames[0], &frame);
    EXPECT_EQ(gLines, std::vector<std::string>{kOverlayFoundLine});
    EXPECT_EQ(process.heldReferences(), 0);

    process.unload("SlimPanel.asi");
    // The module is gone, so the kept export must not be called, although the last lookup is just
    // 48 ms old.
    EXPECT_EQ(passOverlayFrame(link, modules, 5148, recordLine, &frame), 0);
    EXPECT_EQ(link.setOverlay, nullptr) << "forgotten once the module is gone";
    process.load("SlimPanel.asi", {{"HC_SetOverlayV1", reinterpret_cast<void*>(overlay)}});
    // The wait counts from the lookup at 5100, so 9000 is too early and 10100 is the first time
    // that finds the module again.
    EXPECT_EQ(passOverlayFrame(link, modules, 9000, recordLine, &frame), 0) << "5 s after the last lookup";
    EXPECT_EQ(passOverlayFrame(link, modules, 10100, recordLine, &frame), 1);
    EXPECT_EQ(gLines.size(), 2u) << "found again, said again";
}

// SlimPanel unloaded and loaded again (elsewhere, with another module
// perhaps at its old base) between two frames: the export kept from the
// first load belongs to memory that is no longer SlimPanel's.
std::vector<const void*> gSecondFrames;
// Records into a list of its own, so the test can tell which load's export received a frame.
int32_t secondOverlay(const void* frame) {
    gSecondFrames.push_back(frame);
    return 1;
}

TEST(OverlayHandOff, AModuleLoadedAgainIsAskedForItsOwnExport) {
    Process process;
    gFrames.clear();
    gLines.clear();
    gSecondFrames.clear();
    gOverlayAnswer = 1;
    const CompanionModules modules = fake_modules::access();
    OverlayLink link;
    const int frame = 0;
    process.load("SlimPanel.asi", {{"HC_SetOverlayV1", reinterpret_cast<void*>(overlay)}});
    ASSERT_EQ(passOverlayFrame(link, modules, 0, recordLine, &frame), 1);
    process.unload("SlimPanel.asi");
    // Takes the first place in the module list, where SlimPanel was before, so the new SlimPanel
    // differs in both place and handle.
    process.load("Other.asi");
    process.load("SlimPanel.asi", {{"HC_SetOverlayV1", reinterpret_cast<void*>(secondOverlay)}});
    // Unlike after a frame without the module, there is no wait of 5 s here: SlimPanel is loaded
    // at both frames, and its new export is used 16 ms after the first lookup.
    EXPECT_EQ(passOverlayFrame(link, modules, 16, recordLine, &frame), 1);
    EXPECT_EQ(passOverlayFrame(link, modules, 32, recordLine, &frame), 1);
    EXPECT_EQ(gFrames.size(), 1u) << "nothing more through the first load's export";
    EXPECT_EQ(gSecondFrames.size(), 2u) << "the new load's own export takes the frames at once";
    EXPECT_EQ(gLines.size(), 2u) << "found again, said again";
    EXPECT_EQ(process.heldReferences(), 0);

    // Loaded again without the export: nothing is called, the plug-in draws.
    process.unload("SlimPanel.asi");
    process.load("SlimPanel.asi");
    EXPECT_EQ(passOverlayFrame(link, modules, 48, recordLine, &frame), 0);
    EXPECT_EQ(gSecondFrames.size(), 2u);
    // The export of the load before must be dropped as well, and not kept because the new load
    // offers none.
    EXPECT_EQ(link.setOverlay, nullptr);
    EXPECT_EQ(process.heldReferences(), 0);
}

TEST(OverlayHandOff, SlimPanelWithoutTheExportDrawsNothing) {
    Process process;
    process.load("SlimPanel.asi");
    OverlayLink link;
    const int frame = 0;
    EXPECT_EQ(passOverlayFrame(link, fake_modules::access(), 0, recordLine, &frame), 0);
    // The reference taken for the lookup is given back also when the export is not found.
    EXPECT_EQ(process.heldReferences(), 0);
}

}  // namespace
