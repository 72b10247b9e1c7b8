// The settings checker: every mistake in a Skyvette.ini, each with its line,
// and what the plug-in's own first load logs for the same bytes. It works on
// the file's name and bytes only and touches no file, so the command-line
// tool (`skyvette check-ini`) and a page in a web browser run the same code.
//
//     IniCheck check = checkIniText("Skyvette.ini", bytes);
//     for (const IniFinding& f : check.findings) puts(formatFinding("Skyvette.ini", f).c_str());
//     puts(check.summary.c_str());
//
// Not thread-safe: the plug-in's load runs on the process's one context.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

enum class IniFindingKind : uint8_t {
    UnknownSection,
    UnknownKey,
    KeyBeforeSection,
    OutOfRange,
    Invalid,
    Duplicate,
    ReservedBinding,
    Encoding,
    NotASetting,  // a line without "=", an entry past the 512th, the text past 49,151 bytes
    ValueCut,     // a text longer than its key takes, extra vector numbers, a number cut at ","
    Count
};

struct IniFinding {
    uint32_t line;        // 1 for the first line; 0 for the file as a whole
    IniFindingKind kind;
    std::string text;     // without the "FILE:LINE: " prefix
};

struct IniCheck {
    std::vector<IniFinding> findings;      // by line, the file's own findings first
    std::string summary;                   // "Skyvette.ini: 3 findings (1 unknown key, ...)"
    std::vector<std::string> pluginLines;  // the plug-in's first load of these bytes, without time stamps
};

IniCheck checkIniText(const char* fileName, const std::string& bytes);

// "FILE:LINE: text", or "FILE: text" for the file as a whole.
std::string formatFinding(const char* fileName, const IniFinding& finding);
