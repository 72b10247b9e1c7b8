/*
 * Turns the state of a finished load and native resolution into short log lines. Two entry points
 * serve different moments: runStartup asks for the date line right after the banner, and
 * runReadyStep asks for the summary once it has resolved the main table and set tick.active. Each
 * summary helper takes what it needs from the shared MainContext, builds one line in a local
 * buffer and passes it to logText. The helpers change no settings or tick state, so the summary
 * reports decisions made elsewhere and makes none.
 */
#include "host/start_summary.h"

#include "companions/companion_modules.h"
#include "companions/menu_state.h"
#include "config/controls_table.h"
#include "host/context.h"
#include "host/host_wait.h"
#include "host/startup.h"
#include "input/input_services.h"
#include "natives/feature_group.h"
#include "natives/native_tables.h"

namespace {

// Room for 239 characters and the terminating zero; longer text is cut, so what matters most
// belongs early in a line.
constexpr uint32_t kSummaryLineBytes = 240;

using Line = FixedText<kSummaryLineBytes>;

// Pads only 0 to 9: 7 gives "07" and 12 gives "12". Any other value, negative ones included, is
// written as it stands.
void appendTwoDigits(TextBuilder& text, int32_t value) {
    if (value >= 0 && value < 10) text.appendChar('0');
    text.appendSigned(value);
}

// "the script hook serves all 76 game commands Skyvette uses", or how many
// it lacks and which features are off for it.
void appendCommands(TextBuilder& text, const NativeResolution& resolution) {
    if (resolution.missingCount == 0) {
        text.append("the script hook serves all ").appendUnsigned(kMainNativeCount).append(" game commands Skyvette uses");
        return;
    }
    // With 76 commands and 3 missing this reads "73 of 76". The names that follow are feature
    // groups, not commands, so several missing commands of one group give a single name.
    text.append("the script hook serves ").appendUnsigned(kMainNativeCount - resolution.missingCount);
    text.append(" of ").appendUnsigned(kMainNativeCount).append(" game commands Skyvette uses; off for want of the rest:");
    bool first = true;
    for (uint32_t bit = 0; bit < 32; ++bit) {
        const uint32_t mask = 1u << bit;
        if ((resolution.missingGroups & mask) == 0) continue;
        text.append(first ? " " : ", ").append(featureGroupName(mask));
        first = false;
    }
}

void logGame(MainContext& context) {
    // Both stay 0 without an image query. That pair matches no known build, so classifyGameBuild
    // returns its unknown-build name and the line is still written.
    uint32_t timeStamp = 0;
    uint32_t imageSize = 0;
    if (context.platform.getGameImageInfo) context.platform.getGameImageInfo(&timeStamp, &imageSize);
    const NativeResolution& resolution = context.natives.main.resolution;
    Line line;
    TextBuilder text = line.builder();
    // Tests tick.active and not missingCount: a command missing outside the core group leaves
    // Skyvette running, and appendCommands then lists what is off.
    if (!context.tick.active) {
        text.append("Not working: the script hook lacks game commands Skyvette cannot do without (");
        text.appendUnsigned(resolution.missingCount).append(" of ").appendUnsigned(kMainNativeCount);
        text.append(" missing): update ScriptHook.dll");
    } else {
        text.append("Game: ").append(classifyGameBuild(timeStamp, imageSize).name).append("; ");
        appendCommands(text, resolution);
    }
    logText(context, line.c_str());
}

// The names as the model list takes them: [Model] Name, then the
// comma-separated [Model] ExtraNames trimmed of blanks, at most four.
void logCar(MainContext& context) {
    const Settings& settings = context.settings;
    // The names are gathered apart from the line because the choice between "model" and "models"
    // needs the final count.
    char list[kSummaryLineBytes];
    TextBuilder names(list, sizeof list);
    int32_t count = 0;
    const auto appendName = [&](const char* name) {
        names.append(count == 0 ? "" : ", ").appendChar('"').append(name).appendChar('"');
        ++count;
    };
    if (settings.model.name[0] != 0) appendName(settings.model.name);
    const char* p = settings.model.extraNames;
    // [Model] Name counts towards the limit, so with it set fewer extra names are taken than with
    // it empty.
    while (*p != 0 && count < kModelNameMax) {
        char name[kModelNameCapacity];
        // A name too long for the buffer is cut, but reading goes on to the next comma, so its
        // remainder does not turn up as another name.
        TextBuilder item(name, kModelNameCapacity);
        while (*p == ' ' || *p == '\t') ++p;
        while (*p != 0 && *p != ',') item.appendChar(*p++);
        // Steps past the comma. Otherwise the next pass would stop on it at once, take an empty
        // item and never advance.
        if (*p == ',') ++p;
        // Trims from the end, shortening the text and its recorded length together; blanks inside
        // a name stay. " a b , ,c" gives "a b" and "c".
        while (item.length > 0 && (name[item.length - 1] == ' ' || name[item.length - 1] == '\t')) {
            name[--item.length] = 0;
        }
        // An item left empty, as between two commas, is neither listed nor counted.
        if (item.length > 0) appendName(name);
    }
    if (count == 0) {
        logText(context, "Car: no car model is named ([Model] Name is empty): Skyvette flies no car");
        return;
    }
    Line line;
    line.builder()
        .append(count == 1 ? "Car: Skyvette flies cars of the model " : "Car: Skyvette flies cars of the models ")
        .append(list)
        .append(count == 1 ? " ([Model] Name); get into one" : " ([Model] Name, ExtraNames); get into one");
    logText(context, line.c_str());
}

void appendKey(TextBuilder& text, int32_t code) {
    if (code == 0) {
        text.append("(unbound)");
    } else {
        appendControlKeyName(text, code);
    }
}

void appendButtons(TextBuilder& text, int32_t mask) {
    if (mask == 0) {
        text.append("(unbound)");
    } else {
        appendControlPadName(text, mask);
    }
}

void logControls(MainContext& context) {
    const Settings& settings = context.settings;
    // The same per-process probe that runStartup uses, so this line and the build description
    // speak of one pad source.
    const PadProbeResult pad = probeProcessPadSource();
    Line line;
    TextBuilder text = line.builder();
    text.append("Controls: keyboard ");
    appendKey(text, settings.keys.arm);
    text.append(" = systems on/off, ");
    appendKey(text, settings.keys.button);
    text.append(" = Skyvette button; ");
    // Without a pad module the pad bindings are left out, even when the settings hold some.
    if (pad.description == nullptr || equalsIgnoreCase(pad.description, "none")) {
        text.append("no pad module found (keyboard only)");
    } else {
        // The module's name, without its export.
        text.append(pad.switchPad ? "Switch pads (" : "pads (");
        // Stops at the first "!": "module.dll!Export" is written as "module.dll".
        for (const char* c = pad.description; *c != 0 && *c != '!'; ++c) text.appendChar(*c);
        text.append("): hold ");
        appendButtons(text, settings.pad.button);
        text.append(" + click ");
        appendButtons(text, settings.pad.systemsClick);
        text.append(" = systems on/off, ");
        appendButtons(text, settings.pad.button);
        text.append(" = Skyvette button");
    }
    logText(context, line.c_str());
}

// The first reason for silence wins: the setting, then a missing engine, then the volume. A player
// who turned sound off is thus not told about the engine.
void logSound(MainContext& context) {
    const Settings& settings = context.settings;
    Line line;
    TextBuilder text = line.builder();
    if (!settings.sound.enabled) {
        text.append("Sound: Skyvette's own sounds are off ([Sound] Enabled = off)");
    } else if (context.platform.startAudio == nullptr) {
        // Written as a negated comparison so that a negative volume or a NaN also counts as
        // silent.
        text.append("Sound: this build has no sound engine: Skyvette plays no sounds of its own");
    } else if (!(settings.sound.volume > 0.0f)) {
        text.append("Sound: Skyvette's own sounds are on but silent ([Sound] Volume is 0)");
    } else {
        text.append("Sound: Skyvette's own sounds are on at volume ").appendReal(settings.sound.volume, 2);
        text.append(" ([Sound] Volume); if none play, look for a line starting \"sfx:\" that ends in \"sound off\"");
    }
    logText(context, line.c_str());
}

void appendLoadedCompanions(TextBuilder& text, uint32_t sources) {
    struct Kind {
        uint32_t bit;
        const char* names;
    };
    // One bit covers both host modules, so the text names the two without telling which is loaded.
    const Kind kinds[] = {{kCompanionHost, "HelmInput.asi or HarborCore.asi"},
                          {kCompanionSwitch, companion_names::kPadRelay},
                          {kCompanionQuiet, companion_names::kHushRide},
                          {kCompanionHeritage, companion_names::kHeritage}};
    bool first = true;
    for (const Kind& kind : kinds) {
        if ((sources & kind.bit) == 0) continue;
        text.append(first ? " (loaded: " : ", ").append(kind.names);
        first = false;
    }
    // `first` still set means no bit matched and no bracket was opened, so none is closed.
    if (!first) text.append(")");
}

void logCompanions(MainContext& context) {
    MenuState menu{};
    if (context.platform.queryMenuState) {
        context.platform.queryMenuState(&menu);
    } else {
        // The other fields keep their zeros here; only the reason tells that no query exists.
        menu.reason = kMenuReasonNoQuery;
    }
    // The branches below append the reason as text, so a null becomes an empty string first.
    if (menu.reason == nullptr) menu.reason = "";
    const bool rule = context.settings.rules.requireHostMenuState;
    Line line;
    TextBuilder text = line.builder();
    text.append("Companions: ");
    // The order matters: waiting on the host rule alone is told first, and a menu known to be open
    // outranks a state that says closed.
    if (heldOnlyByHostRule(menu, context.settings)) {
        text.append(kHostWaitText);
    } else if (menu.sources == 0 && menu.state == kMenuUnknown && menu.knownOpen == 0) {
        text.append("none loaded, none needed ([Rules] RequireHostMenuState is off)");
    } else if (menu.knownOpen != 0 || menu.state == kMenuOpen) {
        text.append("the game menu is open (").append(menu.reason).append("): Skyvette waits until it closes");
    } else if (menu.state == kMenuClosed) {
        text.append("the host module answers: the game menu is closed (").append(menu.reason).append(")");
    } else {
        text.append("the game menu's state is unknown (").append(menu.reason).append(")");
        text.append(rule ? ": Skyvette waits ([Rules] RequireHostMenuState)" : "");
    }
    appendLoadedCompanions(text, menu.sources);
    logText(context, line.c_str());
}

}  // namespace

void logStartDateTime(const MainContext& context) {
    LocalDateTime now{};
    // Any result but 1 counts as no clock, and the line is dropped rather than written with zeros.
    if (context.platform.localDateTime == nullptr || context.platform.localDateTime(&now) != 1) return;
    FixedText<64> line;
    TextBuilder text = line.builder();
    text.append("Started ").appendSigned(now.year).appendChar('-');
    appendTwoDigits(text, now.month);
    text.appendChar('-');
    appendTwoDigits(text, now.day);
    text.appendChar(' ');
    appendTwoDigits(text, now.hour);
    text.appendChar(':');
    appendTwoDigits(text, now.minute);
    text.appendChar(':');
    appendTwoDigits(text, now.second);
    text.append(" (local time)");
    logText(context, line.c_str());
}

void logStartSummary(MainContext& context) {
    logGame(context);
    // tick.active must be set before this call. When it is clear, the game line has already said
    // why nothing works, and car, controls and sound lines would promise what cannot happen.
    if (!context.tick.active) return;
    logCar(context);
    logControls(context);
    logSound(context);
    logCompanions(context);
}
