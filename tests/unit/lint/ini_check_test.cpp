/*
 * Feeds small settings texts to checkIniText and compares the findings, the summary and the
 * plug-in's own lines with the exact wording expected. Most mistakes sit in one table, whose texts
 * go through findingLines to become printable lines in the order the checker returned them.
 * Separate tests then cover the order of findings, the two size limits and the lines the plug-in
 * logs for the same bytes. The texts are built in memory, and the defaults and ranges quoted in
 * the expected lines, such as 8 and 0 to 40 for ClimbSpeed, are part of what is checked.
 */
#include "lint/ini_check.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/settings_reader.h"

namespace {

using Lines = std::vector<std::string>;

// Runs the checker on one text and formats its findings one by one. Nothing is sorted or filtered
// here, so a comparison with the result also checks the checker's own order. An empty result means
// that the text gave no finding.
Lines findingLines(const std::string& text) {
    const IniCheck check = checkIniText("Skyvette.ini", text);
    Lines lines;
    for (const IniFinding& finding : check.findings) lines.push_back(formatFinding("Skyvette.ini", finding));
    return lines;
}

// One modder's mistake per case, with every line the checker prints for it.
TEST(IniCheck, EachMistakeIsNamedWithItsLine) {
    struct Case {
        // Printed when the case fails, since the table runs as one test and the failing entry must
        // be told from the others.
        const char* what;
        // A std::string, because some texts hold NUL bytes and are built with an explicit length;
        // a plain literal would end at the first NUL. The marked UTF-16 text is 36 bytes: 2 for
        // the mark, 14 for "[Rules]", 12 for "Arm=on" and 4 for each of its two line ends.
        std::string text;
        // All lines expected, in order; {} demands that the text gives none. One mistake can need
        // several lines: the joined files give three, because the second mark keeps [Flight] from
        // being read as a section and ClimbSpeed is then judged under [Rules].
        Lines findings;
    };
    // Some cases rest on defaults that their text does not write. SystemsClick = LB+R3 clashes
    // because Button, left out, keeps its default LB, and Button = R3 clashes because SystemsClick
    // keeps R3; both times SystemsClick gives way. A number past its range and a value that cannot
    // be read end differently: ClimbSpeed = 80 is clamped to 40, while ClimbSpeed = fast falls
    // back to the default 8. Changing a default, a range or a message means changing the expected
    // lines here too.
    const Case cases[] = {
        {"a clean file", "; notes\r\n[Rules]\r\nArmedOnEnter = off\r\n\r\n[Flight]\r\nClimbSpeed = 12 ; faster\r\n", {}},
        {"an empty value keeps the default on purpose", "[Flight]\nClimbSpeed =\n", {}},
        {"a misspelt key",
         "[Rules]\nArmedOnEnterr = off\n",
         {"Skyvette.ini:2: unknown key ArmedOnEnterr in [Rules] (did you mean ArmedOnEnter?)"}},
        {"a key of another section",
         "[Rules]\nClimbSpeed = 3\n",
         {"Skyvette.ini:2: unknown key ClimbSpeed in [Rules] (did you mean [Flight] ClimbSpeed?)"}},
        {"a key like no other", "[Rules]\nFrobnicate = 3\n", {"Skyvette.ini:2: unknown key Frobnicate in [Rules]"}},
        {"a misspelt section",
         "[Flihgt]\nClimbSpeed = 9\nMaxSpeed = 80\n",
         {"Skyvette.ini:1: unknown section [Flihgt] (did you mean [Flight]?): its 2 keys are not read"}},
        {"an unknown, empty section", "[Extras]\n", {"Skyvette.ini:1: unknown section [Extras]: it holds no keys"}},
        {"a key before any section",
         "ArmedOnEnter = off\n[Rules]\n",
         {"Skyvette.ini:1: ArmedOnEnter = off comes before any [section] and is not read (it belongs in [Rules])"}},
        {"a key of two sections before any section",
         "Hover = 1\n",
         {"Skyvette.ini:1: Hover = 1 comes before any [section] and is not read (a key of [Keys] and [Pad])"}},
        {"a whole number out of range",
         "[Hud]\nMessageMs = 99999\n",
         {"Skyvette.ini:2: [Hud] MessageMs = 99999 is outside 200 to 20000: clamped to 20000"}},
        {"a key code out of range",
         "[Keys]\nArm = 300\n",
         {"Skyvette.ini:2: [Keys] Arm = 300 is outside 0 to 255: clamped to 255"}},
        {"a number out of range",
         "[Flight]\nClimbSpeed = 80\n",
         {"Skyvette.ini:2: [Flight] ClimbSpeed = 80 is outside 0 to 40: clamped to 40"}},
        {"a vector out of range",
         "[Physics]\nComOffset = 0, 0, -3\n",
         {"Skyvette.ini:2: [Physics] ComOffset = 0, 0, -3 is outside -1.5 to 1.5: clamped to 0, 0, -1.5"}},
        {"a word where a number goes",
         "[Flight]\nClimbSpeed = fast\n",
         {"Skyvette.ini:2: invalid value \"fast\" for [Flight] ClimbSpeed, which takes a number from 0 to 40: the "
          "default 8 is used"}},
        {"a note glued to a switch",
         "[Rules]\nArmedOnEnter = off;no arming\n",
         {"Skyvette.ini:2: invalid value \"off;no arming\" for [Rules] ArmedOnEnter, which takes on or off: the "
          "default on is used (a ; or # note needs a blank before it)"}},
        {"a word that is not one of the key's",
         "[Hud]\nStyle = BOX\n",
         {"Skyvette.ini:2: invalid value \"BOX\" for [Hud] Style, which takes one of TEXT, PANEL: the default TEXT "
          "is used"}},
        {"an unknown key name",
         "[Keys]\nArm = KK\n",
         {"Skyvette.ini:2: invalid value \"KK\" for [Keys] Arm, which takes a key name (K, SPACE, F1, ...) or a key "
          "code from 0 to 255: the default 75 (K) is used"}},
        {"an unknown pad button",
         "[Pad]\nButton = LB+ZR\n",
         {"Skyvette.ini:2: invalid value \"LB+ZR\" for [Pad] Button, which takes pad buttons by name (LB, R3, LB+RB, "
          "...) or a button mask from 0 to 65535: the default 256 (LB) is used"}},
        {"a default that follows another key",
         "[Flight]\nBackPitchDeg = steep\n",
         {"Skyvette.ini:2: invalid value \"steep\" for [Flight] BackPitchDeg, which takes a number from 0 to 85: the "
          "value of [Flight] PitchDeg is used"}},
        {"a vector of two numbers",
         "[Physics]\nComOffset = 0, 0.1\n",
         {"Skyvette.ini:2: invalid value \"0, 0.1\" for [Physics] ComOffset, which takes three numbers separated by "
          "commas, each from -1.5 to 1.5: the default 0, 0, -0.3 is used"}},
        {"a nozzle without a direction",
         "[Nozzles]\nT9 = 0, 0, 0, 0, 0, 0, lateral\n",
         {"Skyvette.ini:2: invalid value \"0, 0, 0, 0, 0, 0, lateral\" for [Nozzles] T9, which takes six numbers and "
          "boost, lift or lateral, separated by commas (the direction at least 0.5 long): the default nozzle is used"}},
        {"a nozzle rotation of two numbers",
         "[Nozzles]\nT3Rot = 0, 90\n",
         {"Skyvette.ini:2: invalid value \"0, 90\" for [Nozzles] T3Rot, which takes three numbers separated by "
          "commas: no rotation is used"}},
        {"a duplicate, the first wins",
         "[Debug]\nLog = off\n[debug]\nLOG = on\n",
         {"Skyvette.ini:4: duplicate [Debug] Log: ignored, line 2's entry (off) is the one read"}},
        {"a reserved key by name",
         "[Keys]\nTrick = F6\n",
         {"Skyvette.ini:2: reserved key F6 in [Keys] Trick: unbound (F5 to F11 and TAB belong to the game)"}},
        {"a reserved key by number",
         "[Keys]\nHover = 116\n",
         {"Skyvette.ini:2: reserved key F5 in [Keys] Hover: unbound (F5 to F11 and TAB belong to the game)"}},
        {"a reserved pad button beside a good one",
         "[Pad]\nButton = A+LB\n",
         {"Skyvette.ini:2: reserved pad button A in [Pad] Button = LB+A: LB is kept (the game owns A, B, X, Y, "
          "DPADDOWN and START)"}},
        {"a cancel button alone",
         "[Pad]\nHover = 0x0004\n",
         {"Skyvette.ini:2: reserved pad button DPADLEFT in [Pad] Hover = DPADLEFT: unbound (DPADLEFT and DPADRIGHT "
          "cancel the gestures)"}},
        {"the systems click on the Skyvette button",
         "[Pad]\nSystemsClick = LB+R3\n",
         {"Skyvette.ini:2: [Pad] SystemsClick = LB+R3 shares LB with [Pad] Button: SystemsClick keeps R3"}},
        {"the Skyvette button moved onto the systems click",
         "[Pad]\nButton = R3\n",
         {"Skyvette.ini:2: [Pad] SystemsClick = R3 shares R3 with [Pad] Button: SystemsClick is left unbound"}},
        {"a line without \"=\"",
         "[Rules]\nArmedOnEnter off\n",
         {"Skyvette.ini:2: the line \"ArmedOnEnter off\" has no \"=\" and is not read"}},
        {"a decimal comma",
         "[Flight]\nClimbSpeed = 5,5\n",
         {"Skyvette.ini:2: [Flight] ClimbSpeed = 5,5 reads as 5: a \",\" ends the number (decimals take a \".\")"}},
        {"a vector of four numbers",
         "[Physics]\nComOffset = 0, 0, 0, 1\n",
         {"Skyvette.ini:2: [Physics] ComOffset has more than three numbers: only the first three are used"}},
        {"a model name too long",
         "[Model]\nName = abcdefghijklmnopqrstuvwxyz0123456789\n",
         {"Skyvette.ini:2: [Model] Name is longer than 31 characters: cut to \"abcdefghijklmnopqrstuvwxyz01234\""}},
        {"a model name outside ASCII",
         "[Model]\nName = sk\xC3\xBDvette\n",
         {"Skyvette.ini:2: [Model] Name holds a character outside plain ASCII: the game's names are plain ASCII"}},
        {"a UTF-16 file with its mark is read as the plug-in reads it",
         std::string("\xFF\xFE[\0R\0u\0l\0e\0s\0]\0\r\0\n\0A\0r\0m\0=\0o\0n\0\r\0\n\0", 36),
         {"Skyvette.ini:2: unknown key Arm in [Rules] (did you mean [Keys] Arm?)"}},
        {"a UTF-16 file without its mark",
         std::string("[\0R\0u\0l\0e\0s\0]\0\r\0\n\0", 18),
         {"Skyvette.ini: the file looks like UTF-16 text without its byte-order mark, which the plug-in cannot read: "
          "every key keeps its default; save it as UTF-8, or as UTF-16 with its mark"}},
        {"lines that end in CR alone",
         "[Rules]\rArmedOnEnter = off\r",
         {"Skyvette.ini: the lines end in CR alone, so the plug-in reads the whole file as one line and finds no "
          "settings; save it with Windows (CR LF) line ends"}},
        {"a NUL byte",
         std::string("[Rules]\nArmed\0OnEnter = off\n", 27),
         {"Skyvette.ini:2: a NUL byte at column 6: the plug-in does not use the line"}},
        {"two files joined",
         "\xEF\xBB\xBF[Rules]\nArmedOnEnter = off\n\xEF\xBB\xBF[Flight]\nClimbSpeed = 9\n",
         {"Skyvette.ini:3: a byte-order mark in the middle of the file (two files joined?): the line is not read as "
          "written",
          "Skyvette.ini:3: the line \"\xEF\xBB\xBF[Flight]\" has no \"=\" and is not read",
          "Skyvette.ini:4: unknown key ClimbSpeed in [Rules] (did you mean [Flight] ClimbSpeed?)"}},
        {"a long value is shown cut",
         "[Flight]\nClimbSpeed = " + std::string(50, 'f') + "\n",
         {"Skyvette.ini:2: invalid value \"" + std::string(40, 'f') + "...\" for [Flight] ClimbSpeed, which takes a "
          "number from 0 to 40: the default 8 is used"}},
        {"bindings by name are no mistake",
         "[Keys]\nArm = K\nHover = space\nExit = NONE\n[Pad]\nButton = LB\nSystemsClick = R3\nAerial = Y\n",
         {}},
    };
    // Whole lists are compared, so a surplus line fails a case just as a lacking one does. EXPECT
    // rather than ASSERT lets the cases after a failure still run.
    for (const Case& c : cases) EXPECT_EQ(findingLines(c.text), c.findings) << c.what;
}

TEST(IniCheck, FindingsComeInLineOrderWithASummaryByKind) {
    const std::string text =
        "Hover = 1\n"              // 1: before any section
        "[Keys]\n"
        "Trick = F6\n"             // 3: reserved
        "Arm = KK\n"               // 4: invalid
        "[Flihgt]\n"               // 5: unknown section
        "ClimbSpeed = 9\n"
        "[Rules]\n"
        "ArmedOnEnterr = off\n"    // 8: unknown key
        "[keys]\n"
        "trick = T\n";             // 10: duplicate
    const IniCheck check = checkIniText("my.ini", text);
    std::vector<uint32_t> lines;
    for (const IniFinding& f : check.findings) lines.push_back(f.line);
    EXPECT_EQ(lines, (std::vector<uint32_t>{1, 3, 4, 5, 8, 10}));
    EXPECT_EQ(check.summary,
              "my.ini: 6 findings (1 unknown section, 1 unknown key, 1 key before any section, 1 invalid value, "
              "1 duplicate, 1 reserved binding)");
    EXPECT_EQ(checkIniText("my.ini", "[Rules]\n").summary, "my.ini: no findings");
    // One finding takes the singular, and kinds without a finding are left out of the brackets.
    EXPECT_EQ(checkIniText("my.ini", "[Rules]\nX = 1\n").summary, "my.ini: 1 finding (1 unknown key)");
}

TEST(IniCheck, TheSizeLimitsOfTheReaderAreNamed) {
    std::string many = "[Extras]\n";
    for (int i = 0; i < 513; ++i) many += "K" + std::to_string(i) + " = 1\n";
    many += "[Rules]\nArmedOnEnter = off\n";  // the 514th entry: dropped too
    Lines lines = findingLines(many);
    // ASSERT, because the checks below index both elements and must not run on a shorter list.
    ASSERT_EQ(lines.size(), 2u);
    // The count is 513, not 512: the key dropped at the limit still counts among the keys of its
    // section.
    EXPECT_EQ(lines[0], "Skyvette.ini:1: unknown section [Extras]: its 513 keys are not read");
    EXPECT_EQ(lines[1],
              "Skyvette.ini:514: the file already holds 512 settings: this one and every later new key are not read");

    std::string longFile = "[Rules]\n";
    while (longFile.size() < kSettingsUsedBytes + 100) longFile += "; a long note to fill the file up with\n";
    // The loop has already gone at least 100 bytes past the limit, so this key lies wholly in the
    // part that is not read, and the single finding has to cover it.
    longFile += "ArmedOnEnter = off\n";
    lines = findingLines(longFile);
    ASSERT_EQ(lines.size(), 1u);
    const uint32_t cutLine = static_cast<uint32_t>(kSettingsUsedBytes / 39) + 1;  // 39 bytes per note line
    EXPECT_EQ(lines[0], "Skyvette.ini:" + std::to_string(cutLine + 1) +
                            ": the file is longer than the 49151 bytes the plug-in reads: this line and the rest are "
                            "not read");
}

TEST(IniCheck, ThePluginsOwnLinesFollowForTheSameBytes) {
    // Three entries with three fates: LogNatives is valid, F5 is reserved and "fast" is not a
    // number. All three count as keys in the expected line.
    const IniCheck check = checkIniText("x.ini", "[Debug]\nLogNatives = off\n[Keys]\nHover = F5\n[Flight]\nClimbSpeed = fast\n");
    // The reserved key comes first, then the load line with the totals. It says Skyvette.ini
    // although the check was given x.ini, so the name passed in does not reach these lines. 0x74
    // is 116, the code that the table above reports as F5. The 372 is a fixed number and has to
    // follow when the count of defaulted settings changes.
    EXPECT_EQ(check.pluginLines,
              (Lines{"Reserved key 0x74 in [Keys] ignored (F5-F11, Tab are never bound)",
                     "Config loaded from Skyvette.ini: 3 keys, 372 defaulted, 1 invalid (last: Flight.ClimbSpeed), 1 "
                     "reserved input(s) unbound"}));
}

}  // namespace
