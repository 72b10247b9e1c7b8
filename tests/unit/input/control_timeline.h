// Timelines of snapshots for the tracker and frame tests, and a compact text
// form of a FrameControls record to compare against.
#pragma once

#include <cmath>
#include <cstdio>
#include <initializer_list>
#include <string>

#include "config/settings.h"
#include "input/control_state.h"
#include "input/frame_input.h"

// One snapshot, built fluently: at(120).key(kKeySlotButton).pad(kPadLeftShoulder).stick(1, 0)
struct Snap {
    // One sample is mutated in place, and the setters return the same object by reference, so
    // calls can be chained in one expression.
    InputSnapshot sample = {};
    explicit Snap(uint32_t timeMs) {
        sample.timeMs = timeMs;
        // The pad counts as present from the start, so a snapshot with no pad calls reads as a
        // connected pad at rest; noPad() says otherwise.
        sample.padValid = 1;
    }
    Snap& key(int slot) {
        // The slot is a bit index and bits accumulate over chained calls: slot 2 sets 1u << 2,
        // which is 4.
        sample.keys |= 1u << slot;
        return *this;
    }
    Snap& pad(uint16_t buttons) {
        // The OR is done in int after promotion, so the result is narrowed back explicitly.
        sample.buttons = static_cast<uint16_t>(sample.buttons | buttons);
        return *this;
    }
    Snap& stick(float x, float y) {
        // Input runs from -1 to 1. lround rounds halves away from zero, so 0.5 gives 16383.5 and
        // then 16384, while -1 gives -32767 and not -32768. Anything beyond that range would not
        // fit int16_t.
        sample.leftX = static_cast<int16_t>(std::lround(x * 32767.0f));
        sample.leftY = static_cast<int16_t>(std::lround(y * 32767.0f));
        return *this;
    }
    Snap& leftTrigger(uint8_t value) {
        sample.leftTrigger = value;
        return *this;
    }
    // Takes the raw reading, unlike stick(), so a test can choose exact counts.
    Snap& rightStickY(int16_t value) {
        sample.rightY = value;
        return *this;
    }
    // Clears the buttons and the left stick but leaves the triggers and the right stick as they
    // are. Call it last: a later pad() would put buttons back while padValid stays 0.
    Snap& noPad() {
        sample.padValid = 0;
        sample.buttons = 0;
        sample.leftX = sample.leftY = 0;
        return *this;
    }
};
inline Snap at(uint32_t timeMs) { return Snap(timeMs); }

// Any value other than kSourceKeyboard prints as the pad.
inline std::string sourceName(uint32_t source) { return source == kSourceKeyboard ? "k" : "p"; }

// Two decimals keep the expected strings stable: 0.342 becomes "0.34". The sign of a tiny negative
// survives, so -0.001 prints as "-0.00".
inline std::string number(float value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", static_cast<double>(value));
    return text;
}

// The space goes in only between parts, so a record with nothing to report stays an empty string.
inline void appendPart(std::string& text, const std::string& part) {
    if (!text.empty()) text += ' ';
    text += part;
}

// "toggle x1 wing x1 button(k,80,double,fired) trick(p,1.00,0.00) ground(k,0.00,1.00) spin=+1 acro
//  stepdown x1 jump lb hold doublehold aerialspin=2 pair boost@900 dash@1300(1.00,0.00)"
inline std::string describe(const FrameControls& c) {
    // The order of the parts is fixed by the statements below and is part of what expected strings
    // must match; "jump" follows the wing count and precedes the button events.
    std::string text;
    if (c.systemsToggles) appendPart(text, "toggle x" + std::to_string(c.systemsToggles));
    if (c.wingModePresses) appendPart(text, "wing x" + std::to_string(c.wingModePresses));
    if (c.jumpOnPress) appendPart(text, "jump");
    for (int i = 0; i < c.buttonEvents.count; ++i) {
        const ControlEvent& e = c.buttonEvents.events[i];
        std::string part = "button(" + sourceName(e.source) + "," + std::to_string(e.heldMs);
        // The marks array runs parallel to the events array, so index i has to address the same
        // event in both.
        if (c.buttonEvents.marks[i] & kEventDoubleTap) part += ",double";
        if (c.buttonEvents.marks[i] & kEventFiredOnPress) part += ",fired";
        appendPart(text, part + ")");
    }
    for (int i = 0; i < c.trickEvents.count; ++i) {
        const ControlEvent& e = c.trickEvents.events[i];
        appendPart(text, "trick(" + sourceName(e.source) + "," + number(e.steer) + "," + number(e.lean) + ")");
    }
    for (int i = 0; i < c.groundTrickEvents.count; ++i) {
        const ControlEvent& e = c.groundTrickEvents.events[i];
        appendPart(text, "ground(" + sourceName(e.source) + "," + number(e.steer) + "," + number(e.lean) + ")");
    }
    // Only the sign of the spin is printed, and the acro flag shows only together with a spin.
    if (c.spin) appendPart(text, std::string("spin=") + (c.spin > 0 ? "+1" : "-1") + (c.spinAcro ? " acro" : ""));
    if (c.stepDowns) appendPart(text, "stepdown x" + std::to_string(c.stepDowns));
    if (c.lbPress) appendPart(text, "lb");
    const AerialResults& a = c.aerial;
    if (a.hold) appendPart(text, "hold");
    if (a.doublePressHold) appendPart(text, "doublehold");
    if (a.spin) {
        // 1 and -1 print with their sign; any other non-zero value prints as "2".
        appendPart(text, "aerialspin=" + std::string(a.spin == 1 ? "+1" : (a.spin == -1 ? "-1" : "2")) +
                             (a.spinFromPair ? " pair" : ""));
    }
    if (a.boostTap) appendPart(text, "boost@" + std::to_string(a.boostTapEndMs));
    if (a.dash) appendPart(text, "dash@" + std::to_string(a.dashEndMs) + "(" + number(a.dashSteer) + "," +
                                     number(a.dashLean) + ")");
    return text;
}

// Feeds snapshots to a ControlState and takes the frame's controls.
struct ControlTimeline {
    // The state lives across frames, so presses, holds and double taps may span several take()
    // calls.
    ControlState state = {};
    Settings settings;
    GameControlBlock block = {};

    // Everything released at `timeMs`: the trackers may count presses from here.
    void begin(bool onGround, uint32_t timeMs = 0) {
        // The ground state is set before the first snapshot, so that snapshot is already tracked
        // under it.
        setControlsOnGround(state, onGround);
        feedControlSnapshot(state, at(timeMs).sample, settings);
    }
    void feed(std::initializer_list<Snap> snaps) {
        // Snapshots go in as listed, so they should be given in rising time order.
        for (const Snap& snap : snaps) feedControlSnapshot(state, snap.sample, settings);
    }
    FrameControls take() {
        FrameControls controls;
        takeFrameControls(state, settings, block, &controls);
        return controls;
    }
    // Several snapshots in one call act like several samples arriving within one rendered frame:
    // all are fed before the controls are taken once.
    std::string frame(std::initializer_list<Snap> snaps) {
        feed(snaps);
        return describe(take());
    }
};
