/*
 * Turns a settings file's bytes into the text to check and looks for byte patterns that spoil
 * reading it line by line. The conversion has to come first: raw UTF-16 is full of NUL bytes, so
 * the diagnosis would take even a marked file for an unmarked one. The diagnosis tries the two
 * whole-file faults, each of which ends it with a single finding, and only then scans byte by
 * byte.
 */
#include "lint/ini_encoding.h"

#include <cstdint>

#include "config/settings_encoding.h"

namespace {

constexpr size_t kNulLinesReported = 5;  // a binary file would give thousands

bool startsWith(const std::string& bytes, const char* prefix, size_t length) {
    return bytes.size() >= length && bytes.compare(0, length, prefix, length) == 0;
}

// Many NUL bytes at every second position: UTF-16 saved without a mark.
bool looksLikeUtf16(const std::string& bytes) {
    const size_t pairs = bytes.size() / 2;
    if (pairs < 4) return false;
    size_t evenNul = 0;
    size_t oddNul = 0;
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
        evenNul += bytes[i] == 0;
        oddNul += bytes[i + 1] == 0;
    }
    // More than three quarters of the pairs must have their NUL on the same side: even for
    // big-endian, odd for little-endian. With 4 pairs, 4 NULs pass (16 > 12) and 3 do not (12 >
    // 12).
    return evenNul * 4 > pairs * 3 || oddNul * 4 > pairs * 3;
}

}  // namespace

std::string iniTextOf(const std::string& bytes) {
    const SettingsEncoding encoding = detectSettingsEncoding(bytes.data(), static_cast<uint32_t>(bytes.size()));
    if (!isUtf16(encoding)) return bytes;
    // At most three UTF-8 bytes for each two of UTF-16.
    std::string text(bytes.size() / 2 * 3 + 1, '\0');
    bool cut = false;
    const uint32_t length = utf16ToUtf8(reinterpret_cast<const uint8_t*>(bytes.data()),
                                        static_cast<uint32_t>(bytes.size()), encoding == SettingsEncoding::kUtf16Be,
                                        &text[0], static_cast<uint32_t>(text.size()), &cut);
    // Drops the unused tail of the worst-case buffer; its zero bytes would otherwise be reported
    // as NULs in the file.
    text.resize(length);
    return text;
}

bool diagnoseIniEncoding(const std::string& bytes, std::vector<IniFinding>& findings) {
    if (looksLikeUtf16(bytes)) {
        findings.push_back({0, IniFindingKind::Encoding,
                            "the file looks like UTF-16 text without its byte-order mark, which the plug-in cannot "
                            "read: every key keeps its default; save it as UTF-8, or as UTF-16 with its mark"});
        return true;
    }

    size_t lineFeeds = 0;
    size_t carriageReturns = 0;
    for (char c : bytes) {
        lineFeeds += c == '\n';
        carriageReturns += c == '\r';
    }
    // A single CR without any LF is let through, since one line may simply end that way.
    if (lineFeeds == 0 && carriageReturns > 1) {
        findings.push_back({0, IniFindingKind::Encoding,
                            "the lines end in CR alone, so the plug-in reads the whole file as one line and finds "
                            "no settings; save it with Windows (CR LF) line ends"});
        return true;
    }

    // A mark at the very start is legitimate. Columns count bytes from behind it, not characters.
    const size_t textStart = startsWith(bytes, "\xEF\xBB\xBF", 3) ? 3 : 0;
    uint32_t line = 1;
    uint32_t column = 1;
    uint32_t lastNulLine = 0;
    size_t nulLines = 0;
    for (size_t i = textStart; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (c == '\n') {
            ++line;
            column = 1;
            continue;
        }
        if (c == 0 && line != lastNulLine) {
            lastNulLine = line;
            // Counts on past the limit, so that 8 such lines give 5 findings and "3 more".
            if (++nulLines <= kNulLinesReported) {
                findings.push_back({line, IniFindingKind::Encoding,
                                    "a NUL byte at column " + std::to_string(column) +
                                        ": the plug-in does not use the line"});
            }
        }
        // compare() shortens the range at the end of the string, so the last two bytes need no
        // check of their own.
        if (bytes.compare(i, 3, "\xEF\xBB\xBF") == 0) {
            findings.push_back({line, IniFindingKind::Encoding,
                                "a byte-order mark in the middle of the file (two files joined?): the line is "
                                "not read as written"});
        }
        ++column;
    }
    if (nulLines > kNulLinesReported) {
        findings.push_back({0, IniFindingKind::Encoding,
                            std::to_string(nulLines - kNulLinesReported) + " more lines hold NUL bytes"});
    }
    return false;
}
