/*
 * Picks a controls hint, puts it on screen and takes it down again. A shown hint is remembered in
 * HudState as either hintLabel or literalHint, with hintSecondsLeft as its clock. serveHintRequest
 * consumes hintRequested and either decides at once or hands the request to sessionHintStep
 * through the pending flag and hintAskedFor. Both routes end in decideHint, which starts the
 * clock. hintUpkeep has to run on the frames that follow, since it draws the literal lines and
 * ends either kind of hint when the time is up.
 */
#include "hud/hints.h"

#include "config/settings.h"
#include "hud/draw_text.h"
#include "hud/hint_texts.h"
#include "natives/native_call.h"

namespace {

// [Hud] HintMode
constexpr int32_t kHintModeGxtOnly = 1;
// Any value other than these two tries the label first and falls back to the literal lines.
constexpr int32_t kHintModeLiteralOnly = 2;

// Where the literal lines go: top left, clear of the game's own help box.
constexpr float kLiteralHintX = 0.06f;
constexpr float kLiteralHintTopY = 0.08f;
constexpr float kLiteralHintLineStepY = 0.032f;
constexpr float kLiteralHintScale = 1.1f;  // times [Hud] ScaleX / ScaleY
constexpr TextColour kLiteralHintColour = {255, 255, 255, 255};

// Log lines by HintResult.
constexpr const char* kSessionHintLines[] = {"Hint off", "Hint shown (GXT)", "Hint shown (literal fallback)"};
// Indexed by the HintResult value, so the order has to follow that enum: 0 off, 1 GXT, 2 literal.
constexpr const char* kAskedForHintLines[] = {"Hint off", "Hint shown (GXT, asked for)",
                                              "Hint shown (literal fallback, asked for)"};
constexpr const char* kHintOffKidsDrive = "Hint off (Kids Drive)";

void logLine(const Settings& settings, HudLogFunction log, const char* text) {
    if (settings.debug.log && log != nullptr) log(text);
}

// Kids Drive without [Rules] KidsFlight keeps the systems off, so there are
// no controls to explain.
bool kidsDriveHoldsHintOff(const Settings& settings, bool kidsDriveActive) {
    return kidsDriveActive && !settings.rules.kidsFlight;
}

HintPlatform hintPlatform(NativeAccess& natives, bool platformIsSwitch) {
    if (platformIsSwitch) return HintPlatform::Switch;
    // Unresolved answers false: the keyboard text.
    return callNative<MainNative::IS_USING_CONTROLLER>(natives) ? HintPlatform::Pad
                                                                : HintPlatform::Keyboard;
}

// The two natives that clearHint relies on must be resolved before a label counts as usable;
// otherwise the plug-in could print a help text that it had no way to take down.
bool gameHasHintLabel(NativeAccess& natives, const HintConditions& conditions, const char* label) {
    return conditions.hintGroupAvailable && isNativeResolved(natives, MainNative::CLEAR_HELP) &&
           isNativeResolved(natives, MainNative::IS_THIS_HELP_MESSAGE_BEING_DISPLAYED) &&
           callNative<MainNative::DOES_TEXT_LABEL_EXIST>(natives, label);
}

}  // namespace

void clearHint(HudState& hud, NativeAccess& natives) {
    // CLEAR_HELP takes no label, so the label is checked first: a help text that the game has put
    // up in the meantime stays.
    if (hud.hintLabel != nullptr &&
        callNative<MainNative::IS_THIS_HELP_MESSAGE_BEING_DISPLAYED>(natives, hud.hintLabel)) {
        callNative<MainNative::CLEAR_HELP>(natives);
    }
    hud.hintLabel = nullptr;
    hud.literalHint = nullptr;
    hud.hintSecondsLeft = 0.0f;
}

// The first step that can show something returns. A result of Nothing leaves a hint that is
// already up, and its clock, untouched.
HintResult decideHint(HudState& hud, NativeAccess& natives, const Settings& settings,
                      const HintConditions& conditions, bool askedFor) {
    // 1.
    if (!askedFor && !settings.features.hint) return HintResult::Nothing;
    // 2. Platform text and variant.
    const HintText& text = hintTextForSettings(settings, hintPlatform(natives, conditions.platformIsSwitch));
    // 3. The game's own help text.
    if (settings.hud.hintMode != kHintModeLiteralOnly && gameHasHintLabel(natives, conditions, text.label)) {
        // Clearing first withdraws the previous hint and nulls literalHint, so a label and literal
        // lines are not remembered together.
        clearHint(hud, natives);
        callNative<MainNative::PRINT_HELP>(natives, text.label);
        hud.hintLabel = text.label;
        hud.hintSecondsLeft = settings.hud.hintSeconds;
        return HintResult::Gxt;
    }
    // 4. The literal lines, drawn by the hint upkeep.
    if (settings.hud.hintMode != kHintModeGxtOnly && conditions.hudGroupAvailable) {
        clearHint(hud, natives);
        hud.literalHint = &text;
        hud.hintSecondsLeft = settings.hud.hintSeconds;
        return HintResult::Literal;
    }
    // 5.
    return HintResult::Nothing;
}

void serveHintRequest(HudState& hud, NativeAccess& natives, const Settings& settings,
                      const HintRequestFrame& frame, HudLogFunction log) {
    if (!hud.hintRequested) return;
    // 1. The screen stays clear while gated; the request waits.
    if (frame.gated) {
        clearHint(hud, natives);
        return;
    }
    // 2.
    hud.hintRequested = false;
    // The request is already taken here, so a refusal uses it up and is logged once.
    if (kidsDriveHoldsHintOff(settings, frame.kidsDriveActive)) {
        logLine(settings, log, kHintOffKidsDrive);
        return;
    }
    // 3. The session's frame decides, after its own gates.
    if (frame.sessionHintPending != nullptr) {
        *frame.sessionHintPending = true;
        // Carries the asking over to sessionHintStep, which passes it to decideHint so that the
        // hint can show even with [Features] Hint off.
        hud.hintAskedFor = true;
        return;
    }
    // 4.
    const HintResult result = decideHint(hud, natives, settings, frame.conditions, true);
    logLine(settings, log, kAskedForHintLines[static_cast<int32_t>(result)]);
}

void sessionHintStep(HudState& hud, NativeAccess& natives, const Settings& settings,
                     const SessionHintFrame& frame, bool& sessionHintPending, HudLogFunction log) {
    if (frame.hudSuppressed) {
        // sessionHintPending and hintAskedFor keep their values, so the decision can still be made
        // on a later frame.
        clearHint(hud, natives);
        return;
    }
    if (!sessionHintPending || !frame.driving || !frame.carSampled) return;

    // Taken before the outcome is known: a refusal or a result of Nothing also ends the session's
    // decision.
    sessionHintPending = false;
    const bool askedFor = hud.hintAskedFor;
    hud.hintAskedFor = false;
    if (kidsDriveHoldsHintOff(settings, frame.kidsDriveActive)) {
        logLine(settings, log, kHintOffKidsDrive);
        return;
    }
    const HintResult result = decideHint(hud, natives, settings, frame.conditions, askedFor);
    // Reached when [Rules] KidsFlight let the step past the check above but no hint could be
    // shown.
    if (result == HintResult::Nothing && frame.kidsDriveActive) {
        logLine(settings, log, kHintOffKidsDrive);
        return;
    }
    logLine(settings, log, kSessionHintLines[static_cast<int32_t>(result)]);
}

void hintUpkeep(HudState& hud, NativeAccess& natives, const Settings& settings, float dt, bool draw) {
    if (hud.hintSecondsLeft <= 0.0f) {
        if (hud.hintLabel != nullptr || hud.literalHint != nullptr) clearHint(hud, natives);
        return;
    }
    // With 0.01 s left and a dt of 0.016 the clock goes to -0.006, and the hint is cleared without
    // a last draw.
    hud.hintSecondsLeft -= dt;
    if (hud.hintSecondsLeft <= 0.0f) {
        clearHint(hud, natives);
        return;
    }
    if (!draw || hud.literalHint == nullptr) return;

    const TextStyle style = {settings.hud.scaleX * kLiteralHintScale, settings.hud.scaleY * kLiteralHintScale,
                             settings.hud.font, kLiteralHintColour, false};
    for (int line = 0; line < kHintLineCount; ++line) {
        drawText(natives, kLiteralHintX, kLiteralHintTopY + kLiteralHintLineStepY * static_cast<float>(line),
                 hud.literalHint->lines[line], style);
    }
}

void clearHintAndDropPending(HudState& hud, NativeAccess& natives, bool* sessionHintPending) {
    // hintRequested is left alone, so a request not yet served outlives this call.
    clearHint(hud, natives);
    if (sessionHintPending != nullptr) *sessionHintPending = false;
    hud.hintAskedFor = false;
}
