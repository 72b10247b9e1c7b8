/*
 * Works out the figures of one finished run and turns them into text. summarizeRun resets a
 * RunSummary and fills it in separate passes over the track, then adds what the log, the status
 * file and the settings tell. The text functions read nothing but that RunSummary, so it must be
 * filled before appendSummaryFigure or writeRunSummary is called. Landings, rescues and differing
 * settings go into lists of fixed size while their counters run on, which is how the texts can end
 * in "and 3 more".
 */
#include "sim/scenario/run_summary.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "config/nozzle_settings.h"
#include "config/settings.h"
#include "config/settings_catalogue.h"
#include "config/settings_dump.h"
#include "dynamics/flight_state.h"

namespace sim {
namespace {

constexpr float kKmhPerMps = 3.6f;
constexpr uint32_t kListedLandings = 6;  // in the figure's text; the rest are counted
constexpr char kIdlePhase[] = "IDLE";    // the rescue's phase while it does nothing
// Used twice: as the whole log line that countLines looks for, and as the quoted word in the
// rescues figure.
constexpr char kRescuedText[] = "Rescued";

// The frame a sample ends [s]: from the sample before (or the start).
float frameOf(const TrackRecorder& track, uint32_t i) {
    const float before = i > 0 ? track.samples[i - 1].timeS : 0.0f;
    return track.samples[i].timeS - before;
}

void heightAndSpeed(const TrackRecorder& track, RunSummary& s) {
    for (uint32_t i = 0; i < track.count; ++i) {
        const TrackSample& sample = track.samples[i];
        // A finite first sample is taken whatever its sign, so a run that stays below zero reports
        // its real peak and not the 0 from the reset. The strict comparison keeps the earliest
        // time when a height is reached again.
        if (std::isfinite(sample.heightM) && (i == 0 || sample.heightM > s.peakHeightM)) {
            s.peakHeightM = sample.heightM;
            s.peakHeightAtS = sample.timeS;
        }
        if (std::isfinite(sample.speedMps) && sample.speedMps > s.topSpeedMps) {
            s.topSpeedMps = sample.speedMps;
            s.topSpeedAtS = sample.timeS;
        }
    }
}

// Adds up the frames in the air. spellS is the length of the current spell and doubles as the
// state: 0 means the car was on the ground. A spell still open at the end of the track counts as
// air time but gives no landing.
void airAndLandings(const TrackRecorder& track, RunSummary& s) {
    float spellS = 0.0f;
    float spellFromS = 0.0f;
    for (uint32_t i = 0; i < track.count; ++i) {
        const TrackSample& sample = track.samples[i];
        if (sample.inAir) {
            if (spellS == 0.0f) {
                // A frame's time runs from the sample before it, so the spell starts there too.
                // With samples every 0.1 s and the car in the air from 0.5 to 0.8, the spell
                // starts at 0.4 and lasts 0.4 s.
                spellFromS = i > 0 ? track.samples[i - 1].timeS : 0.0f;
                ++s.airSpells;
            }
            spellS += frameOf(track, i);
            s.airS += frameOf(track, i);
            // Compared on every frame in the air and not at touchdown, so a spell that the end of
            // the run cuts off can still be the longest.
            if (spellS > s.longestAirS) {
                s.longestAirS = spellS;
                s.longestAirFromS = spellFromS;
            }
            continue;
        }
        // Shorter spells are left out of the landings, though they have already been added to airS
        // and airSpells.
        if (spellS >= kLandingMinAirS && i > 0) {
            if (s.landingCount < kSummaryLandings) {
                // The sinking speed comes from the last sample in the air, because this one is
                // already on the ground. Down is negative z: -2.5 gives 2.5 m/s, and a car still
                // moving up gives 0.
                const float vz = track.samples[i - 1].velocity.z;
                s.landings[s.landingCount] = SummaryLanding{sample.timeS, vz < 0.0f ? -vz : 0.0f, spellS};
            }
            ++s.landingCount;
        }
        spellS = 0.0f;
    }
}

// The first flight, and the first time in it that the vertical speed stayed
// small for kHoverHoldS.
void timeToHover(const TrackRecorder& track, RunSummary& s) {
    // Start of the current steady stretch; below 0 means there is none. One sample with too much
    // vertical speed throws the stretch away, so the hold has to be unbroken.
    float steadyFromS = -1.0f;
    for (uint32_t i = 0; i < track.count; ++i) {
        const TrackSample& sample = track.samples[i];
        const bool flying = sample.mode == kModeFlight;
        if (flying && s.flightFromS < 0.0f) s.flightFromS = sample.timeS;
        if (s.flightFromS < 0.0f) continue;
        if (!flying) return;  // the first flight ended before it hovered
        if (std::fabs(sample.velocity.z) > kHoverVerticalMps) {
            steadyFromS = -1.0f;
            continue;
        }
        if (steadyFromS < 0.0f) steadyFromS = sample.timeS;
        // The small allowance keeps float rounding from costing a frame when the stretch is just
        // long enough. Steady from 3.10, the test passes at the sample at 3.35, and the hover is
        // dated back to 3.10.
        if (sample.timeS - steadyFromS + 1e-4f >= kHoverHoldS) {
            s.hoverFromS = steadyFromS;
            return;
        }
    }
}

// Sums the drops between successive readings, so a refill doesn't cancel gas already used: levels
// 50, 40, 60, 55 give 10 + 5 = 15 used, lowest 40, end 55.
void gas(const TrackRecorder& track, RunSummary& s) {
    float last = NAN;
    for (uint32_t i = 0; i < track.count; ++i) {
        const TrackSample& sample = track.samples[i];
        const float level = sample.gasPct;
        // A frame without a reading is skipped and `last` stays as it was, so a drop across the
        // gap is still counted: 50, nothing, 45 uses 5.
        if (!std::isfinite(level)) continue;
        if (!s.gasKnown) {
            s.gasKnown = true;
            s.gasStartPct = level;
            s.gasLowestPct = level;
            s.gasLowestAtS = sample.timeS;
        }
        if (std::isfinite(last) && level < last) s.gasUsedPct += last - level;
        if (level < s.gasLowestPct) {
            s.gasLowestPct = level;
            s.gasLowestAtS = sample.timeS;
        }
        s.gasEndPct = level;
        last = level;
    }
}

// The sign is tested first because a negative phase can't index the name table. Unknown phases
// count as idle here; rescues() tells the two apart by looking at the sign again.
bool isIdle(const TrackRecorder& track, int8_t phase) {
    return phase < 0 || equalsIgnoreCase(track.rescuePhases[phase].c_str(), kIdlePhase);
}

// Cuts the track into rescues. `open` points to the rescue in progress and is null between
// rescues; it is closed by a known idle phase, and one still open at the last sample keeps ended
// false.
void rescues(const TrackRecorder& track, RunSummary& s) {
    s.rescuePhaseCount = track.rescuePhaseCount;
    // The names are copied along with the indexes, so appendRescues can name the phases without
    // the track.
    for (uint32_t i = 0; i < track.rescuePhaseCount && i < kMaxRescuePhaseNames; ++i)
        s.rescuePhases[i] = track.rescuePhases[i];
    SummaryRescue* open = nullptr;
    // Takes the rescues for which the list has no room. The loop can then treat them like the
    // others, and only rescueCount shows that they happened.
    SummaryRescue overflow{};
    for (uint32_t i = 0; i < track.count; ++i) {
        const TrackSample& sample = track.samples[i];
        if (isIdle(track, sample.rescuePhase)) {
            // An unknown phase (-1) says nothing: the rescue goes on.
            if (open && sample.rescuePhase >= 0) {
                open->toS = sample.timeS;
                open->ended = true;
                open = nullptr;
            }
            continue;
        }
        if (!open) {
            open = s.rescueCount < kSummaryRescues ? &s.rescues[s.rescueCount] : &overflow;
            *open = SummaryRescue{};
            open->fromS = sample.timeS;
            ++s.rescueCount;
        }
        // Moved on with every active frame, so a rescue that doesn't end keeps the time of its
        // last active sample.
        open->toS = sample.timeS;
        // A phase held over many frames is listed once. Only the latest entry is compared, so a
        // phase that comes back after another one is listed again.
        const bool same = open->phaseCount > 0 && open->phases[open->phaseCount - 1] == sample.rescuePhase;
        if (same) continue;
        if (open->phaseCount < kSummaryRescuePhases) open->phases[open->phaseCount++] = sample.rescuePhase;
        else open->morePhases = true;
    }
}

// Counts lines that equal the wanted text from end to end; a longer line that merely contains it
// doesn't count. Null or empty text gives 0, and a last line without a line break is still looked
// at.
uint32_t countLines(const char* text, const char* wanted) {
    uint32_t count = 0;
    const uint32_t length = textLength(wanted);
    for (const char* line = text; line && *line;) {
        const char* end = std::strchr(line, '\n');
        const uint32_t lineLength = end ? static_cast<uint32_t>(end - line) : textLength(line);
        if (lineLength == length && std::memcmp(line, wanted, length) == 0) ++count;
        if (!end) break;
        line = end + 1;
    }
    return count;
}

// The status file's top-level "gas" number.
bool statusGas(const char* status, float* gasPct) {
    if (!status) return false;
    const char* at = std::strstr(status, "\"gas\":");
    if (!at) return false;
    // Steps over the six characters of the quoted key and its colon, to where the number starts;
    // strtof itself skips blanks before it.
    at += 6;
    char* end = nullptr;
    const float value = std::strtof(at, &end);
    // strtof leaves `end` at the start when it finds no number. It also accepts words such as
    // "nan" and "inf", which the finite check turns away; *gasPct is then left untouched.
    if (end == at || !std::isfinite(value)) return false;
    *gasPct = value;
    return true;
}

// "6.0000" -> "6", "0.150,-2.000,0.100" -> "0.15,-2,0.1": the dump's numbers
// without the zeros that say nothing.
void trimNumberZeros(char* text) {
    // The text is rewritten in place, one part between commas at a time. This works because the
    // output never gets longer than what has been read.
    char* out = text;
    for (const char* in = text; *in;) {
        const char* end = in;
        while (*end && *end != ',') ++end;
        const char* dot = nullptr;
        for (const char* p = in; p < end; ++p)
            if (*p == '.') dot = p;
        const char* keep = end;
        // Zeros go only after a dot, so "100" stays "100". "0.150" becomes "0.15", and "6.0000"
        // loses its dot as well and becomes "6".
        if (dot) {
            while (keep > dot + 1 && keep[-1] == '0') --keep;
            if (keep == dot + 1) keep = dot;
        }
        // "-0.000" has been cut to "-0" by now; dropping the sign makes it "0". Otherwise a
        // negative zero would be listed as different from a default of 0.
        const bool negativeZero = keep - in == 2 && in[0] == '-' && in[1] == '0';
        if (negativeZero) ++in;
        while (in < keep) *out++ = *in++;
        if (*end == ',') *out++ = ',';
        in = *end ? end + 1 : end;
    }
    *out = 0;
}

// Only these types have their zeros trimmed; in a text setting a trailing zero after a dot is part
// of the value.
bool numeric(SettingType type) { return type == SettingType::Real || type == SettingType::Vector; }

void addSetting(RunSummary& s, const char* section, const char* key, const char* value, const char* defaultValue) {
    // The counter goes up even when the list is full, so the 49th setting is counted but not
    // stored. After the increment, the new line's index is the count less one.
    if (s.settingsDiffering++ >= kSummarySettings) return;
    TextBuilder line = s.settings[s.settingsDiffering - 1].builder();
    line.appendChar('[').append(section).append("] ").append(key).appendChar('=').append(value);
    line.append(" (default ").append(defaultValue).appendChar(')');
}

// Compares nozzle by nozzle, so each nozzle that differs gets a line and a count of its own. A
// rotation has its own key and is listed as a further setting.
void nozzleSettings(const SettingDef& def, const Settings& settings, const Settings& defaults, RunSummary& s) {
    const Nozzle* nozzles = static_cast<const Nozzle*>(settingField(def, settings));
    const Nozzle* shipped = static_cast<const Nozzle*>(settingField(def, defaults));
    for (int n = 0; n < kNozzleCount; ++n) {
        char key[16], value[96], defaultValue[96];
        TextBuilder keyText(key, sizeof key);
        TextBuilder valueText(value, sizeof value);
        TextBuilder defaultText(defaultValue, sizeof defaultValue);
        appendNozzleKey(keyText, n, false);
        appendNozzleValue(valueText, nozzles[n]);
        appendNozzleValue(defaultText, shipped[n]);
        if (std::strcmp(value, defaultValue) != 0) addSetting(s, def.section, key, value, defaultValue);
        if (!nozzles[n].hasRotation) continue;
        // The buffers are used again for the rotation, each through a new builder that starts at
        // the front. The position must be compared and stored before this.
        keyText = TextBuilder(key, sizeof key);
        appendNozzleKey(keyText, n, true);
        valueText = TextBuilder(value, sizeof value);
        const Vec3& r = nozzles[n].rotationDeg;
        valueText.appendReal(r.x, 3).appendChar(',').appendReal(r.y, 3).appendChar(',').appendReal(r.z, 3);
        trimNumberZeros(value);
        addSetting(s, def.section, key, value, "none");
    }
}

// Compares values as the text they are written as, not as numbers, so two values that print alike
// count as equal.
void differingSettings(const Settings& settings, RunSummary& s) {
    static const Settings kDefaults{};
    s.settingsKnown = true;
    for (const SettingDef& def : kSettingCatalogue) {
        if (def.type == SettingType::Nozzles) {
            nozzleSettings(def, settings, kDefaults, s);
            continue;
        }
        char value[kSummarySettingBytes], defaultValue[kSummarySettingBytes];
        TextBuilder valueText(value, sizeof value);
        TextBuilder defaultText(defaultValue, sizeof defaultValue);
        appendSettingValue(valueText, def, settings);
        // A key that follows another one by default differs when it does not
        // follow it.
        if (def.derivedFrom >= 0) appendSettingValue(defaultText, kSettingCatalogue[def.derivedFrom], settings);
        else appendSettingValue(defaultText, def, kDefaults);
        if (numeric(def.type)) {
            trimNumberZeros(value);
            trimNumberZeros(defaultValue);
        }
        if (std::strcmp(value, defaultValue) == 0) continue;
        // The word is put in for the reader only after the comparison; put in earlier, it would
        // make an empty value differ from its empty default.
        if (def.type == SettingType::Text && defaultValue[0] == 0) {
            TextBuilder(defaultValue, sizeof defaultValue).append("empty");
        }
        addSetting(s, def.section, def.key, value, defaultValue);
    }
}

void appendSeconds(TextBuilder& out, float s) { out.appendReal(s, 2).append(" s"); }

void appendLandings(const RunSummary& s, TextBuilder& out) {
    if (s.landingCount == 0) {
        out.append("none");
        return;
    }
    out.appendUnsigned(s.landingCount).append(": ");
    // The list holds more landings than are printed here, so the index stays within it as long as
    // kListedLandings is no greater than kSummaryLandings. Nine landings print six and "and 3
    // more".
    const uint32_t listed = s.landingCount < kListedLandings ? s.landingCount : kListedLandings;
    for (uint32_t i = 0; i < listed; ++i) {
        if (i > 0) out.append("; ");
        out.append("at ");
        appendSeconds(out, s.landings[i].atS);
        out.append(", ").appendReal(s.landings[i].downMps, 1).append(" m/s down");
    }
    if (s.landingCount > listed) out.append("; and ").appendUnsigned(s.landingCount - listed).append(" more");
}

void appendRescues(const RunSummary& s, TextBuilder& out) {
    if (s.rescueCount == 0) {
        out.append("none");
    } else {
        out.appendUnsigned(s.rescueCount).append(": ");
        const uint32_t listed = s.rescueCount < kSummaryRescues ? s.rescueCount : kSummaryRescues;
        for (uint32_t i = 0; i < listed; ++i) {
            const SummaryRescue& r = s.rescues[i];
            if (i > 0) out.append("; ");
            out.append("from ");
            appendSeconds(out, r.fromS);
            if (r.ended) {
                out.append(" to ");
                appendSeconds(out, r.toS);
            } else {
                out.append(" to the end");
            }
            for (uint32_t p = 0; p < r.phaseCount; ++p) {
                out.append(p == 0 ? ": " : " > ");
                const int8_t phase = r.phases[p];
                // An index without a name prints as "?", so the order of the phases stays
                // readable.
                out.append(phase >= 0 && static_cast<uint32_t>(phase) < s.rescuePhaseCount ? s.rescuePhases[phase].c_str() : "?");
            }
            if (r.morePhases) out.append(" > ...");
        }
        if (s.rescueCount > listed) out.append("; and ").appendUnsigned(s.rescueCount - listed).append(" more");
    }
    // Added whatever the track showed, so the figure can read "none" and still report the logged
    // lines.
    if (s.rescuedLines > 0) {
        out.append("; \"").append(kRescuedText).append("\" logged ");
        out.appendUnsigned(s.rescuedLines).append(s.rescuedLines == 1 ? " time" : " times");
    }
}

// Prefers the level measured along the track. The status file's number is a fallback that gives a
// level but no use, and the note on infinite gas goes with measured figures only.
void appendGas(const RunSummary& s, TextBuilder& out) {
    if (!s.gasKnown) {
        if (s.statusGasKnown) out.append("not measured; the last status file says ").appendReal(s.statusGasPct, 1).append(" %");
        else out.append("not known");
        return;
    }
    out.appendReal(s.gasUsedPct, 1).append(" % (").appendReal(s.gasStartPct, 1).append(" % at the start, ");
    out.appendReal(s.gasEndPct, 1).append(" % at the end, lowest ").appendReal(s.gasLowestPct, 1).append(" % at ");
    appendSeconds(out, s.gasLowestAtS);
    out.appendChar(')');
    if (s.gasInfinite) out.append("; [Gas] Infinite is on");
}

void appendHover(const RunSummary& s, TextBuilder& out) {
    if (s.flightFromS < 0.0f) {
        out.append("never flew");
        return;
    }
    if (s.hoverFromS < 0.0f) {
        out.append("never held its height (flying from ");
        appendSeconds(out, s.flightFromS);
        out.appendChar(')');
        return;
    }
    // The figure is the time from the start of the flight to the start of the hold, not to its
    // end: flying from 2.00 and steady from 3.10 gives 1.10 s.
    appendSeconds(out, s.hoverFromS - s.flightFromS);
    out.append(" (flying from ");
    appendSeconds(out, s.flightFromS);
    out.append(", holding its height from ");
    appendSeconds(out, s.hoverFromS);
    out.appendChar(')');
}

struct FigureName {
    const char* label;
    const char* key;
};
// Indexed by SummaryFigure, so the rows must stay in the order of the enum. A new enumerator
// without a row would leave null pointers here.
const FigureName kFigureNames[kSummaryFigureCount] = {
    {"peak height", "peak-height"}, {"top speed", "top-speed"},   {"air time", "air-time"},
    {"time to hover", "time-to-hover"}, {"gas used", "gas-used"}, {"landings", "landings"},
    {"rescues", "rescues"},         {"settings", "settings"},
};

void emit(const TextSink& sink, const char* text) { sink.write(sink.context, text, textLength(text)); }

}  // namespace

void summarizeRun(const RunSummaryInput& input, RunSummary& summary) {
    // Starting afresh lets a caller use one summary for several runs. The passes rely on it: they
    // add to counters at 0 and take -1 as "not yet".
    summary = RunSummary{};
    if (input.track) {
        // The passes don't read one another's results, so their order is free. Without a track
        // they are skipped and frames stays 0, which the texts show as "no samples".
        const TrackRecorder& track = *input.track;
        summary.frames = track.count;
        summary.durationS = track.count > 0 ? track.samples[track.count - 1].timeS : 0.0f;
        heightAndSpeed(track, summary);
        airAndLandings(track, summary);
        timeToHover(track, summary);
        gas(track, summary);
        rescues(track, summary);
    }
    summary.rescuedLines = countLines(input.logText, kRescuedText);
    summary.statusGasKnown = statusGas(input.statusText, &summary.statusGasPct);
    if (input.settings) {
        summary.gasInfinite = input.settings->gas.infinite;
        differingSettings(*input.settings, summary);
    }
}

const char* summaryFigureLabel(SummaryFigure figure) {
    const uint32_t i = static_cast<uint32_t>(figure);
    return i < kSummaryFigureCount ? kFigureNames[i].label : "";
}

const char* summaryFigureKey(SummaryFigure figure) {
    const uint32_t i = static_cast<uint32_t>(figure);
    return i < kSummaryFigureCount ? kFigureNames[i].key : "";
}

void appendSummaryFigure(const RunSummary& s, SummaryFigure figure, TextBuilder& out) {
    // Without samples the zeros of the reset would read like measurements. Settings don't come
    // from the track, so their figure is still given.
    if (s.frames == 0 && figure != SummaryFigure::Settings) {
        out.append("no samples");
        return;
    }
    switch (figure) {
        case SummaryFigure::PeakHeight:
            out.appendReal(s.peakHeightM, 1).append(" m at ");
            appendSeconds(out, s.peakHeightAtS);
            break;
        case SummaryFigure::TopSpeed:
            out.appendReal(s.topSpeedMps, 1).append(" m/s (").appendReal(s.topSpeedMps * kKmhPerMps, 0).append(" km/h) at ");
            appendSeconds(out, s.topSpeedAtS);
            break;
        case SummaryFigure::AirTime:
            if (s.airSpells == 0) {
                out.append("never in the air");
                break;
            }
            appendSeconds(out, s.airS);
            out.append(" in ").appendUnsigned(s.airSpells).append(s.airSpells == 1 ? " spell" : " spells");
            // With a single spell the longest one is the air time itself, so it is left out.
            if (s.airSpells > 1) {
                out.append(", the longest ");
                appendSeconds(out, s.longestAirS);
                out.append(" from ");
                appendSeconds(out, s.longestAirFromS);
            }
            break;
        case SummaryFigure::TimeToHover: appendHover(s, out); break;
        case SummaryFigure::GasUsed: appendGas(s, out); break;
        case SummaryFigure::Landings: appendLandings(s, out); break;
        case SummaryFigure::Rescues: appendRescues(s, out); break;
        case SummaryFigure::Settings:
            if (!s.settingsKnown) out.append("not known");
            else if (s.settingsDiffering == 0) out.append("all at their defaults");
            else out.appendUnsigned(s.settingsDiffering).append(s.settingsDiffering == 1 ? " differs" : " differ").append(" from the defaults");
            break;
        case SummaryFigure::Count: break;
    }
}

void writeRunSummary(const RunSummary& summary, const TextSink& sink) {
    emit(sink, "summary:\n");
    for (uint32_t i = 0; i < kSummaryFigureCount; ++i) {
        const SummaryFigure figure = static_cast<SummaryFigure>(i);
        char line[1024];
        TextBuilder text(line, sizeof line);
        // The fill goes up to column 18, two blanks plus 16 for the label, so the figures line up.
        // A label longer than 16 would push its figure to the right.
        text.append("  ").append(summaryFigureLabel(figure));
        while (text.length < 18) text.appendChar(' ');
        appendSummaryFigure(summary, figure, text);
        text.appendChar('\n');
        emit(sink, line);
    }
    const uint32_t listed = summary.settingsDiffering < kSummarySettings ? summary.settingsDiffering : kSummarySettings;
    for (uint32_t i = 0; i < listed; ++i) {
        // The 32 extra bytes hold the indent of 20 blanks, the line break and the closing zero.
        char line[kSummarySettingBytes + 32];
        TextBuilder(line, sizeof line).append("                    ").append(summary.settings[i].c_str()).appendChar('\n');
        emit(sink, line);
    }
    if (summary.settingsDiffering > listed) {
        char line[96];
        TextBuilder(line, sizeof line).append("                    and ").appendUnsigned(summary.settingsDiffering - listed).append(" more\n");
        emit(sink, line);
    }
}

}  // namespace sim
