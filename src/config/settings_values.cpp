/*
 * Turns one zero-terminated value text into a number, truth value, word index, vector or nozzle,
 * and reports whether the text was usable. The integer and real scanners walk the text once with a
 * moving pointer; the real one also returns where it stopped, which lets scanRealList chain
 * numbers across commas for vectors and nozzles. The public parsers write the caller's output only
 * after their last check, so a default already stored there survives a bad text. Clamping is a
 * separate step on the wide parsed value.
 */
#include "config/settings_values.h"

#include <cmath>

#include "base/text.h"  // equalsIgnoreCase

namespace {

constexpr uint64_t kSaturatedMagnitude = 1ull << 62;
// Digits beyond this many carry no more precision in a double; further
// integer digits only scale the value.
constexpr int kSignificantDigits = 19;
// An exponent this large already overflows or underflows any double.
constexpr int kExponentLimit = 100000;
constexpr uint32_t kNozzleWordCapacity = 16;  // 15 characters and the terminator

bool isBlank(char c) { return c == ' ' || c == '\t'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

int hexDigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

const char* skipBlanks(const char* p) {
    while (isBlank(*p)) ++p;
    return p;
}

// A comma ends single numbers too, so "5,7" read as an integer gives 5, while "5x" and "5 7" are
// refused.
bool endsNumber(char c) { return c == 0 || c == ','; }

// Reads an optional sign; returns true for "-".
bool readSign(const char*& p) {
    if (*p == '+' || *p == '-') return *p++ == '-';
    return false;
}

uint64_t accumulate(uint64_t magnitude, int base, int digit) {
    if (magnitude >= kSaturatedMagnitude) return kSaturatedMagnitude;
    return magnitude * static_cast<uint64_t>(base) + static_cast<uint64_t>(digit);
}

double powerOfTen(int exponent) {
    double result = 1.0;
    for (int i = 0; i < exponent && std::isfinite(result); ++i) result *= 10.0;
    return result;
}

}  // namespace

bool parseSettingInteger(const char* text, int64_t* value) {
    const char* p = skipBlanks(text);
    const bool negative = readSign(p);
    uint64_t magnitude = 0;
    int digits = 0;
    // p[1] is read only once p[0] is known to be '0', so an empty text is not read past its
    // terminator. A bare "0x" counts no digits and is refused below.
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
        p += 2;
        for (int d; (d = hexDigitValue(*p)) >= 0; ++p, ++digits) magnitude = accumulate(magnitude, 16, d);
    } else {
        for (; isDigit(*p); ++p, ++digits) magnitude = accumulate(magnitude, 10, *p - '0');
    }
    if (digits == 0) return false;
    p = skipBlanks(p);
    if (!endsNumber(*p)) return false;
    if (magnitude > kSaturatedMagnitude) magnitude = kSaturatedMagnitude;
    // At most 2^62 here, so both the cast and the negation fit.
    const int64_t signedMagnitude = static_cast<int64_t>(magnitude);
    *value = negative ? -signedMagnitude : signedMagnitude;
    return true;
}

// Collects the digits as one whole number, tracks the decimal point in exponent and scales once at
// the end: "12.5e1" gives mantissa 125 and exponent -1 + 1 = 0, hence 125.
const char* scanSettingReal(const char* text, double* value) {
    const char* p = skipBlanks(text);
    const bool negative = readSign(p);
    double mantissa = 0.0;
    int significant = 0;  // digits taken into the mantissa, leading zeros excluded
    int exponent = 0;     // power of ten the mantissa is scaled by
    int digits = 0;
    for (; isDigit(*p); ++p, ++digits) {
        if (significant < kSignificantDigits) {
            mantissa = mantissa * 10.0 + (*p - '0');
            if (mantissa > 0.0) ++significant;
        } else {
            // The digit is dropped but its place still counts. Surplus digits after the point
            // change neither mantissa nor exponent.
            ++exponent;
        }
    }
    if (*p == '.') {
        ++p;
        for (; isDigit(*p); ++p, ++digits) {
            if (significant < kSignificantDigits) {
                mantissa = mantissa * 10.0 + (*p - '0');
                // Zeros before the first nonzero digit use up none of the 19 digits but still move
                // the point: "0.0005" ends as mantissa 5, exponent -4.
                if (mantissa > 0.0) ++significant;
                --exponent;
            }
        }
    }
    if (digits == 0) return nullptr;
    if (*p == 'e' || *p == 'E') {
        ++p;
        const bool negativeExponent = readSign(p);
        if (!isDigit(*p)) return nullptr;
        int written = 0;
        for (; isDigit(*p); ++p) {
            // Tested before multiplying, so written stays below 1,000,000 and cannot overflow; the
            // remaining digits are still stepped over.
            if (written < kExponentLimit) written = written * 10 + (*p - '0');
        }
        exponent += negativeExponent ? -written : written;
    }
    p = skipBlanks(p);
    if (!endsNumber(*p)) return nullptr;

    double result = mantissa;
    // Zero skips the scaling: "0e999" would otherwise become 0 times infinity, which is not a
    // number, and be refused.
    if (mantissa != 0.0) {
        if (exponent > 400) exponent = 400;  // already infinite
        if (exponent < -400) exponent = -400;  // already zero
        result = exponent >= 0 ? mantissa * powerOfTen(exponent) : mantissa / powerOfTen(-exponent);
    }
    if (negative) result = -result;
    if (!std::isfinite(result)) return nullptr;
    *value = result;
    return p;
}

bool parseSettingReal(const char* text, double* value) { return scanSettingReal(text, value) != nullptr; }

bool parseSettingBool(const char* text, bool* value) {
    int64_t number = 0;
    // Numbers are tried first, so "0x0" is false and "-2" is true. "1.5" fails as an integer,
    // matches no word and is unusable.
    if (parseSettingInteger(text, &number)) {
        *value = number != 0;
        return true;
    }
    static const char* const kTrueWords[] = {"true", "on", "yes"};
    static const char* const kFalseWords[] = {"false", "off", "no"};
    if (findSettingWord(text, kTrueWords, 3) >= 0) {
        *value = true;
        return true;
    }
    if (findSettingWord(text, kFalseWords, 3) >= 0) {
        *value = false;
        return true;
    }
    return false;
}

// Reads `count` reals, each followed by "," except that the last may also
// end the text; returns where the last one ended, or null.
static const char* scanRealList(const char* text, double* values, int count) {
    const char* p = text;
    for (int i = 0; i < count; ++i) {
        p = scanSettingReal(p, &values[i]);
        if (!p) return nullptr;
        if (i + 1 < count) {
            // Too few numbers stop here: in "1,2" the second number ends at the terminator, not at
            // a comma. Values already scanned stay written, which is why the callers pass a local
            // array.
            if (*p != ',') return nullptr;
            ++p;
        }
    }
    return p;
}

bool parseSettingVector(const char* text, double xyz[3]) {
    double values[3];
    if (!scanRealList(text, values, 3)) return false;
    for (int i = 0; i < 3; ++i) xyz[i] = values[i];
    return true;
}

int32_t findSettingWord(const char* text, const char* const* words, int32_t wordCount) {
    for (int32_t i = 0; i < wordCount; ++i) {
        if (equalsIgnoreCase(text, words[i])) return i;
    }
    return -1;
}

bool parseNozzleValue(const char* text, Nozzle* nozzle) {
    double values[6];
    const char* p = scanRealList(text, values, 6);
    if (!p || *p != ',') return false;
    ++p;

    // The word field holds at most 15 characters; the blanks are trimmed
    // from what it holds.
    char word[kNozzleWordCapacity];
    uint32_t length = 0;
    // The + 1 keeps a byte for the terminator. Leading blanks count toward the 15 characters,
    // since they are skipped only in the finished word.
    while (p[length] && p[length] != ',' && length + 1 < kNozzleWordCapacity) {
        word[length] = p[length];
        ++length;
    }
    while (length > 0 && isBlank(word[length - 1])) --length;
    word[length] = 0;
    const int32_t type = findSettingWord(skipBlanks(word), kNozzleTypeWords, 3);
    if (type < 0) return false;

    // The direction is scaled by its largest component first, so that a very
    // long one normalises instead of overflowing the squares.
    const double largest = std::fmax(std::fabs(values[3]), std::fmax(std::fabs(values[4]), std::fabs(values[5])));
    if (!(largest > 0.0)) return false;
    const double scaled[3] = {values[3] / largest, values[4] / largest, values[5] / largest};
    // Lies between 1 and about 1.73, as one scaled component has size 1. Direction 0, 3, 4 has
    // largest 4, scaled 0, 0.75, 1 and scaledNorm 1.25: its length is 4 * 1.25 = 5 and 0, 0.6, 0.8
    // is stored.
    const double scaledNorm = std::sqrt(scaled[0] * scaled[0] + scaled[1] * scaled[1] + scaled[2] * scaled[2]);
    if (!(largest * scaledNorm >= kNozzleMinDirectionLength)) return false;

    // A position finite as a double may still be beyond a float.
    const Vec3 position{static_cast<float>(values[0]), static_cast<float>(values[1]), static_cast<float>(values[2])};
    if (!std::isfinite(position.x) || !std::isfinite(position.y) || !std::isfinite(position.z)) return false;

    nozzle->position = position;
    nozzle->direction = {static_cast<float>(scaled[0] / scaledNorm), static_cast<float>(scaled[1] / scaledNorm),
                         static_cast<float>(scaled[2] / scaledNorm)};
    nozzle->type = type;
    return true;
}

int32_t clampSettingInteger(int64_t value, int32_t minimum, int32_t maximum) {
    // Compared in 64 bits before narrowing: with a range of 0 to 100, 4294967297 gives 100,
    // whereas cast first it would become 1 and seem in range.
    if (value < minimum) return minimum;
    if (value > maximum) return maximum;
    return static_cast<int32_t>(value);
}

float clampSettingReal(double value, float minimum, float maximum) {
    if (value < minimum) return minimum;
    if (value > maximum) return maximum;
    return static_cast<float>(value);
}
