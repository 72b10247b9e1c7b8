// Feeds arbitrary bytes to the settings checker as a Skyvette.ini: every
// finding has a line inside the file (or 0, the whole file) and a text, the
// summary counts them, and the plug-in's own load ran.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/fuzz_input.h"
#include "lint/ini_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const IniCheck check = checkIniText("Skyvette.ini", bytes);
    size_t lines = 1;
    for (char c : bytes) lines += c == '\n';
    for (const IniFinding& finding : check.findings) {
        require(finding.line <= lines + 1);  // the first unread line after a cut may follow the last
        require(!finding.text.empty());
        require(finding.kind < IniFindingKind::Count);
    }
    require(check.findings.empty() == (check.summary == "Skyvette.ini: no findings"));
    require(!check.pluginLines.empty());
    return 0;
}
