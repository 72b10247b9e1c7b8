/*
 * Finds one integer in an INI text in a single forward pass, without copying or changing the text.
 * Each line is cut into spans that point into the caller's buffer; a header line switches
 * inSection, and the first matching key inside the section ends the search. parseValue then turns
 * the value's span into a number.
 */
#include "sim/host/profile_int.h"

#include "base/text.h"

namespace sim {
namespace {

struct Span {
    const char* begin;
    const char* end;
};

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

Span trimmed(const char* begin, const char* end) {
    while (begin < end && isBlank(*begin)) ++begin;
    while (end > begin && isBlank(end[-1])) --end;
    return {begin, end};
}

bool spanEquals(const Span& span, const char* name) {
    return equalsIgnoreCaseN(span.begin, static_cast<uint32_t>(span.end - span.begin), name);
}

int32_t digitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'z') return c - 'a' + 10;
    if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
    // 99 lies above every base used, so it ends the number just as a digit too large for the base
    // does.
    return 99;
}

// "-0x1F" selects base 16, sums 1 * 16 + 15 = 31 and gives -31; "08" has no base marker, stays
// decimal and gives 8.
int32_t parseValue(const Span& value) {
    const char* at = value.begin;
    bool negative = false;
    if (at < value.end && (*at == '+' || *at == '-')) negative = *at++ == '-';
    uint32_t base = 10;
    if (value.end - at >= 2 && at[0] == '0') {
        const char marker = at[1];
        base = marker == 'x' || marker == 'X' ? 16 : marker == 'o' || marker == 'O' ? 8 : marker == 'b' || marker == 'B' ? 2 : 10;
        if (base != 10) at += 2;
    }
    uint32_t result = 0;
    for (; at < value.end; ++at) {
        const int32_t digit = digitValue(*at);
        if (digit >= static_cast<int32_t>(base)) break;
        result = result * base + static_cast<uint32_t>(digit);
    }
    return static_cast<int32_t>(negative ? 0u - result : result);
}

}  // namespace

int32_t readProfileInt(const char* text, const char* section, const char* key, int32_t fallback) {
    if (!text || !section || !key) return fallback;
    bool inSection = false;
    const char* line = text;
    while (*line) {
        const char* end = line;
        while (*end && *end != '\n') ++end;
        const Span content = trimmed(line, end);
        // Moving on before the checks lets every continue below reach the next line.
        line = *end ? end + 1 : end;
        if (content.begin == content.end || *content.begin == ';') continue;
        if (*content.begin == '[') {
            const char* close = content.begin + 1;
            while (close < content.end && *close != ']') ++close;
            inSection = spanEquals(trimmed(content.begin + 1, close), section);
            continue;
        }
        if (!inSection) continue;
        const char* equals = content.begin;
        while (equals < content.end && *equals != '=') ++equals;
        if (equals == content.end || !spanEquals(trimmed(content.begin, equals), key)) continue;
        const Span value = trimmed(equals + 1, content.end);
        // An empty value ends the search too. Text without digits, such as "abc", gives 0 and not
        // the fallback.
        return value.begin == value.end ? fallback : parseValue(value);
    }
    return fallback;
}

}  // namespace sim
