// `skyvette check-ini [--quiet] FILE`: checks a Skyvette.ini as the plug-in
// will read it. Prints one line per mistake with its line number
// ("Skyvette.ini:12: unknown key ArmedOnEnterr in [Rules] (did you mean
// ArmedOnEnter?)"), a summary, then what the plug-in itself logs when its
// first settings load reads the file. The checks are lint/ini_check.h, which
// touches no file; this command only reads FILE and prints.
#include <cstdio>
#include <cstring>
#include <string>

#include "lint/ini_check.h"
#include "tool_command.h"
#include "tool_files.h"

namespace {

constexpr const char kName[] = "check-ini";
// Heads the plug-in's own lines, so that a reader (and a test) can tell them
// from the findings.
constexpr const char kPluginLinesHeader[] = "What the plug-in logs when it loads the file:";

int runCheckIni(int argc, char** argv) {
    bool quiet = false;
    const char* path = nullptr;
    for (int i = 0; i < argc; ++i) {
        if (std::strcmp(argv[i], "--quiet") == 0 || std::strcmp(argv[i], "-q") == 0) {
            quiet = true;
        } else if (argv[i][0] == '-' && argv[i][1] != 0) {
            return toolUsageError(kName, (std::string("unknown option ") + argv[i]).c_str());
        } else if (path) {
            return toolUsageError(kName, "give one FILE");
        } else {
            path = argv[i];
        }
    }
    if (!path) return toolUsageError(kName, "give the FILE to check");

    std::string bytes;
    std::string error;
    if (!readWholeFile(path, &bytes, &error)) {
        std::fprintf(stderr, "skyvette check-ini: cannot read %s: %s\n", path, error.c_str());
        return 2;
    }
    const IniCheck check = checkIniText(path, bytes);
    if (!quiet) {
        for (const IniFinding& finding : check.findings) std::printf("%s\n", formatFinding(path, finding).c_str());
    }
    std::printf("%s\n", check.summary.c_str());
    if (!quiet) {
        std::printf("\n%s\n", kPluginLinesHeader);
        for (const std::string& line : check.pluginLines) std::printf("%s\n", line.c_str());
    }
    return check.findings.empty() ? 0 : 1;
}

constexpr const char kHelp[] =
    "Reads FILE as the plug-in reads Skyvette.ini and names every mistake with\n"
    "its line: unknown sections and keys (with the nearest name), keys before\n"
    "any [section], values out of range (and the value used), invalid values\n"
    "(and the default used), duplicates (and which one wins), reserved key and\n"
    "pad bindings, lines that are not settings, and encoding problems (UTF-16,\n"
    "CR line ends, NUL bytes). Keys and pad buttons are named (F6, LB+A).\n"
    "\n"
    "Prints one line per finding (FILE:LINE: what), a summary line, then the\n"
    "lines the plug-in itself logs when its first settings load reads FILE\n"
    "(binding removals, the load summary, the settings dump when [Debug] Log\n"
    "and LogNatives are on, the input poller's start).\n"
    "\n"
    "options:\n"
    "  --quiet, -q   print the summary line only\n"
    "\n"
    "exit code: 0 no findings, 1 findings, 2 FILE cannot be read or a wrong argument\n";

const ToolCommandRegistration registration{
    {kName, "[--quiet] FILE", "check a Skyvette.ini: every mistake with its line, then what the plug-in logs",
     kHelp, &runCheckIni}};

}  // namespace
