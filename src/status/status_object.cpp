/*
 * Turns one StatusSnapshot into JSON text in two stages, so that a small buffer costs detail and
 * never leaves broken JSON. renderStatusObject writes stage one and closes it as a complete
 * object, then cuts the closing bytes off and lets stage two continue the same object. Each
 * JsonMembers tracks the commas of one object, while all of them append to the one TextBuilder
 * they refer to, so a nested object must be closed before its parent writes again. After each
 * stage the last byte tells whether everything fitted; if not, the text falls back to stage one,
 * to a short object or to nothing.
 */
#include "status/status_object.h"

#include <cstring>

namespace {

// Members of one JSON object: `"key":value`, separated by ",", no blanks.
// Member names are literals: their length is known, so each goes in as one
// block. Each writer is one call out of line, so that the two hundred
// members cost a call each rather than their writers' code each.
struct JsonMembers {
    // A reference, so parent and nested writers add to the same text at its current end. The
    // builder must outlive each of them.
    TextBuilder& text;
    // Belongs to one object, not to the text: a nested object starts with its own true value, and
    // its parent's value is already false once the nested key is written.
    bool first = true;

    TextBuilder& keyBytes(const char* name, uint32_t length);
    void stringBytes(const char* name, uint32_t length, const char* value);
    // 32-bit counters and handles widen to 64 bits without loss, so one writer serves them all.
    void unsignedBytes(const char* name, uint32_t length, uint64_t value);
    // Negative values need this writer: an int32_t of -1 passed to the unsigned one would widen to
    // 18446744073709551615.
    void signedBytes(const char* name, uint32_t length, int64_t value);
    void booleanBytes(const char* name, uint32_t length, bool value);
    void numberBytes(const char* name, uint32_t length, double value, int decimals);
    void tripleBytes(const char* name, uint32_t length, const Vec3& value, int decimals);

    // N counts the literal's closing zero, so "deg" has N = 4 and passes 3. Names are copied
    // without escaping and must hold no quote, backslash or control character. An array longer
    // than its text would put its zero bytes into the output.
    template <uint32_t N>
    TextBuilder& key(const char (&name)[N]) { return keyBytes(name, N - 1); }
    template <uint32_t N>
    void string(const char (&name)[N], const char* value) { stringBytes(name, N - 1, value); }
    template <uint32_t N>
    void unsignedValue(const char (&name)[N], uint64_t value) { unsignedBytes(name, N - 1, value); }
    template <uint32_t N>
    void signedValue(const char (&name)[N], int64_t value) { signedBytes(name, N - 1, value); }
    template <uint32_t N>
    void boolean(const char (&name)[N], bool value) { booleanBytes(name, N - 1, value); }
    template <uint32_t N>
    void number(const char (&name)[N], double value, int decimals) { numberBytes(name, N - 1, value, decimals); }
    template <uint32_t N>
    void triple(const char (&name)[N], const Vec3& value, int decimals) { tripleBytes(name, N - 1, value, decimals); }
    // A nested object: its key and "{"; close it with closeObject.
    template <uint32_t N>
    JsonMembers object(const char (&name)[N]) {
        // The key goes through this object's own comma state, so the next member after the nested
        // object gets its comma. The returned writer starts afresh and puts none after "{".
        keyBytes(name, N - 1).appendChar('{');
        return JsonMembers{text};
    }
    // Adds the brace only and checks nothing. A forgotten call leaves invalid JSON that
    // endsComplete still accepts, because that looks at the last byte alone.
    void closeObject() { text.appendChar('}'); }
};

// Writes the comma if one is due, then the quoted name and the colon, and returns the builder so
// that the caller appends the value straight away. A key without a value after it would break the
// object.
__attribute__((noinline)) TextBuilder& JsonMembers::keyBytes(const char* name, uint32_t length) {
    // Read before the flag is cleared: 0 for an object's first member, 1 for the later ones.
    const uint32_t separator = first ? 0 : 1;
    first = false;
    // `,"name":` in one go while it fits, which is always but at the very end.
    if (text.data && text.length + separator + length + 3 < text.capacity) {
        // The test above counts the comma, the name and three more characters, and its "<" keeps
        // one byte for the closing zero.
        char* out = text.data + text.length;
        // Written without a branch: for a first member the quote lands on the same byte and
        // replaces the comma. A first "deg" adds 6 characters, a later "ratio" adds 1 + 5 + 3 = 9.
        out[0] = ',';
        out += separator;
        out[0] = '"';
        std::memcpy(out + 1, name, length);
        out[length + 1] = '"';
        out[length + 2] = ':';
        // These direct writes bypass the builder's append calls, so the closing zero and the
        // length have to be kept up here.
        out[length + 3] = 0;
        text.length += separator + length + 3;
        return text;
    }
    static const char kSeparatorAndQuote[] = ",\"";
    // Starts at the comma and takes 2 bytes when a separator is due, else starts at the quote and
    // takes 1. This path also serves a builder without a buffer, and leaves the handling of a full
    // one to the builder.
    text.appendBytes(kSeparatorAndQuote + 1 - separator, 1 + separator);
    return text.appendBytes(name, length).appendBytes("\":", 2);
}
__attribute__((noinline)) void JsonMembers::stringBytes(const char* name, uint32_t length, const char* value) {
    keyBytes(name, length).appendJsonString(value);
}
__attribute__((noinline)) void JsonMembers::unsignedBytes(const char* name, uint32_t length, uint64_t value) {
    keyBytes(name, length).appendUnsigned(value);
}
__attribute__((noinline)) void JsonMembers::signedBytes(const char* name, uint32_t length, int64_t value) {
    keyBytes(name, length).appendSigned(value);
}
__attribute__((noinline)) void JsonMembers::booleanBytes(const char* name, uint32_t length, bool value) {
    keyBytes(name, length).appendBool(value);
}
__attribute__((noinline)) void JsonMembers::numberBytes(const char* name, uint32_t length, double value, int decimals) {
    keyBytes(name, length).appendJsonNumber(value, decimals);
}
__attribute__((noinline)) void JsonMembers::tripleBytes(const char* name, uint32_t length, const Vec3& value,
                                                         int decimals) {
    keyBytes(name, length).appendJsonTriple(value, decimals);
}

void renderWing(JsonMembers& out, const StatusWing& wing) {
    JsonMembers o = out.object("wing");
    o.string("mode", wing.mode);
    o.number("deg", wing.deg, 1);
    o.number("ratio", wing.ratio, 3);
    o.number("readback", wing.readback, 3);
    o.closeObject();
}

// Array elements have no key, so the commas between them are placed here by hand, and each element
// gets a fresh JsonMembers for its own members. Without cars the result is an empty array, not a
// missing member.
void renderSpawned(JsonMembers& out, const StatusSnapshot& s) {
    TextBuilder& text = out.key("spawned");
    text.appendChar('[');
    // The count is held to the array's size: a spawnedCount of 6 renders the 4 entries that exist.
    const uint32_t count = s.spawnedCount < kStatusSpawnedMax ? s.spawnedCount : kStatusSpawnedMax;
    for (uint32_t i = 0; i < count; ++i) {
        if (i > 0) text.appendChar(',');
        text.appendChar('{');
        JsonMembers o{text};
        o.string("model", s.spawned[i].model);
        o.unsignedValue("handle", s.spawned[i].handle);
        // Unknown has to stay apart from False, so it is written as a bare null after the key.
        if (s.spawned[i].inCdImage == StatusTristate::Unknown) {
            o.key("in_cdimage").append("null");
        } else {
            o.boolean("in_cdimage", s.spawned[i].inCdImage == StatusTristate::True);
        }
        o.closeObject();
    }
    text.appendChar(']');
}

void renderFaults(JsonMembers& out, const StatusFaults& f) {
    JsonMembers o = out.object("faults");
    o.unsignedValue("logLinesLost", f.logLinesLost);
    o.unsignedValue("statusWritesLost", f.statusWritesLost);
    o.unsignedValue("statusOverflows", f.statusOverflows);
    o.closeObject();
}

void renderStageOne(JsonMembers& o, const StatusSnapshot& s) {
    o.string("build", s.build);
    o.string("platform", s.platform);
    o.unsignedValue("timeMs", s.timeMs);
    o.boolean("inCar", s.inCar);
    o.boolean("playerDrives", s.playerDrives);
    o.boolean("armed", s.armed);
    o.boolean("kids", s.kids);
    o.boolean("mission", s.mission);
    o.boolean("calibrating", s.calibrating);
    o.string("mode", s.mode);
    o.string("flip", s.flip);
    o.number("speedKmh", s.speedKmh, 1);
    o.triple("vLocal", s.vLocal, 2);
    o.triple("pos", s.pos, 2);
    o.number("height", s.height, 2);
    o.number("upZ", s.upZ, 3);
    o.boolean("onGround", s.onGround);
    o.number("downforceG", s.downforceG, 2);
    renderWing(o, s.wing);
    o.number("gas", s.gas, 1);
    o.boolean("gasLocked", s.gasLocked);
    o.unsignedValue("forceCalls", s.forceCalls);
    o.unsignedValue("forceCallsMax", s.forceCallsMax);
    o.unsignedValue("nativeCalls", s.nativeCalls);
    o.number("fps", s.fps, 1);
    // Four decimals because frame times are small: 1/60 s reads 0.0167, where one decimal would
    // show 0.0.
    o.number("dt", s.dt, 4);
    o.signedValue("jets", s.jets);
    o.signedValue("puffsPerS", s.puffsPerS);
    o.unsignedValue("jetStart", s.jetStart);
    o.unsignedValue("jetOk", s.jetOk);
    o.unsignedValue("jetFail", s.jetFail);
    o.unsignedValue("jetRestart", s.jetRestart);
    o.signedValue("jetLive", s.jetLive);
    o.signedValue("trails", s.trails);
    o.unsignedValue("puffFail", s.puffFail);
    o.number("burstPending", s.burstPending, 2);
    o.unsignedValue("missingGroups", s.missingGroups);
    o.unsignedValue("missingNatives", s.missingNatives);
    o.string("lastEvent", s.lastEvent);
    o.string("lastError", s.lastError);
    o.string("stage", s.stage);
    o.number("stage_t", s.stageSeconds, 1);
    renderSpawned(o, s);
    // The default of -1 means no reading and becomes null. The limit lies halfway to 0, so a
    // slightly negative reading such as -0.02 is still written as a number.
    if (s.doorRatio < -0.5f) {
        o.key("door_ratio").append("null");
    } else {
        o.number("door_ratio", s.doorRatio, 3);
    }
    renderFaults(o, s.faults);
}

// The object that replaces a stage one too long for the buffer.
void renderShortObject(JsonMembers& o, const StatusSnapshot& s) {
    o.string("build", s.build);
    o.string("platform", s.platform);
    o.unsignedValue("timeMs", s.timeMs);
    // Same writer as in stage one, so a reader finds the loss counters in the short object too.
    renderFaults(o, s.faults);
}

void renderMenu(JsonMembers& out, const StatusMenu& m) {
    JsonMembers o = out.object("menu");
    o.unsignedValue("state", m.state);
    o.unsignedValue("sources", m.sources);
    o.unsignedValue("capabilities", m.capabilities);
    o.unsignedValue("hostRaw", m.hostRaw);
    o.unsignedValue("heritageRaw", m.heritageRaw);
    // Masks go out as plain integers, since JSON has no hexadecimal numbers: bits 0 and 2 set read
    // as 5.
    o.unsignedValue("expectedMask", m.expectedMask);
    o.unsignedValue("helmRaw", m.helmRaw);
    o.unsignedValue("switchRaw", m.switchRaw);
    o.unsignedValue("hushRaw", m.hushRaw);
    o.string("reason", m.reason);
    o.boolean("heritageLoaded", m.heritageLoaded);
    o.boolean("heritageSupported", m.heritageSupported);
    o.boolean("required", m.required);
    o.boolean("blocking", m.blocking);
    o.boolean("knownOpen", m.knownOpen);
    o.boolean("controlLost", m.controlLost);
    o.boolean("neutralPending", m.neutralPending);
    o.boolean("overlaysSuppressed", m.overlaysSuppressed);
    o.closeObject();
}

void renderBuildingProximity(JsonMembers& out, const StatusBuildingProximity& b) {
    JsonMembers o = out.object("buildingProximity");
    o.boolean("enabled", b.enabled);
    o.signedValue("state", b.state);
    // Two fixed promises of the guard, then "fresh": written as one text.
    o.text.append(",\"coarseBuildingsOnly\":true,\"collisionFreeGuaranteed\":false,\"fresh\":");
    // Completes the "fresh" key that ends the text above. That text brings its own leading comma
    // and bypasses the comma state, which is right only because "enabled" and "state" come before
    // it.
    o.text.appendBool(b.fresh);
    o.boolean("forward", b.forward);
    o.boolean("overhead", b.overhead);
    o.unsignedValue("queriesThisTick", b.queriesThisTick);
    o.unsignedValue("queriesTotal", b.queriesTotal);
    o.number("probeReachM", b.probeReachM, 2);
    o.signedValue("sampleAgeMs", b.sampleAgeMs);
    o.triple("correctionWorld", b.correctionWorld, 4);
    o.closeObject();
}

void renderReplay(JsonMembers& out, const StatusReplay& r) {
    JsonMembers o = out.object("replay");
    // This member and the next are constants, not taken from the snapshot.
    o.boolean("synthetic", true);
    o.boolean("physicalControllerVerified", false);
    o.signedValue("state", r.state);
    o.signedValue("serial", r.serial);
    o.signedValue("scenario", r.scenario);
    o.string("reason", r.reason);
    o.unsignedValue("observed", r.observed);
    o.unsignedValue("required", r.required);
    o.unsignedValue("frames", r.frames);
    o.unsignedValue("car", r.car);
    o.unsignedValue("ped", r.ped);
    o.unsignedValue("modelHash", r.modelHash);
    o.unsignedValue("session", r.session);
    o.unsignedValue("keys", r.keys);
    o.unsignedValue("soundGates", r.soundGates);
    o.closeObject();
}

void renderReplayTravel(JsonMembers& out, const StatusReplayTravel& t) {
    // Leaves before the key is written, so the member is absent rather than null and the comma
    // state is untouched.
    if (!t.present) return;
    JsonMembers o = out.object("replayTravel");
    o.unsignedValue("stage", t.stage);
    o.number("forwardM", t.forwardM, 3);
    o.number("upM", t.upM, 3);
    o.number("reverseM", t.reverseM, 3);
    o.number("downM", t.downM, 3);
    o.number("turnDeg", t.turnDeg, 2);
    o.number("turnForwardM", t.turnForwardM, 3);
    o.number("turnLateralM", t.turnLateralM, 3);
    o.number("quietSeconds", t.quietSeconds, 3);
    o.closeObject();
}

void renderBoarding(JsonMembers& out, const StatusBoarding& b) {
    JsonMembers o = out.object("boarding");
    o.boolean("validationRequested", b.validationRequested);
    o.boolean("requestAccepted", b.requestAccepted);
    o.signedValue("requestSerial", b.requestSerial);
    o.unsignedValue("maxPassengers", b.maxPassengers);
    o.signedValue("ped", b.ped);
    o.signedValue("car", b.car);
    o.signedValue("seat", b.seat);
    o.unsignedValue("testedModelHash", b.testedModelHash);
    o.string("refusal", b.refusal);
    o.number("lastDoorRatio", b.lastDoorRatio, 3);
    o.boolean("lastSeatedExact", b.lastSeatedExact);
    o.boolean("validationConsumed", b.validationConsumed);
    o.signedValue("routeMode", b.routeMode);
    o.unsignedValue("missingNatives", b.missingNatives);
    o.signedValue("phase", b.phase);
    o.signedValue("result", b.result);
    // Without a running validation these six members are missing altogether, so a reader must not
    // expect them.
    if (b.validationRunning) {
        o.number("actualRatio", b.actualRatio, 3);
        o.boolean("outsideSweep", b.outsideSweep);
        o.boolean("closeSafe", b.closeSafe);
        o.boolean("seatFree", b.seatFree);
        o.boolean("seatedExact", b.seatedExact);
        o.boolean("intentValid", b.intentValid);
    }
    o.closeObject();
}

void renderStageTwo(JsonMembers& o, const StatusSnapshot& s) {
    JsonMembers blast = o.object("blast");
    blast.signedValue("cars", s.blastCars);
    blast.signedValue("peds", s.blastPeds);
    blast.closeObject();
    // A borrowed pointer. Copying a snapshot copies the pointer as it is, so if it points into
    // apiText, the copy still reads the first snapshot's buffer.
    o.string("api", s.api);
    o.string("audio", s.audio);
    JsonMembers sound = o.object("sound");
    sound.boolean("ready", s.sound.ready);
    sound.unsignedValue("loaded", s.sound.loaded);
    sound.unsignedValue("failed", s.sound.failed);
    sound.unsignedValue("gateMask", s.sound.gateMask);
    sound.unsignedValue("stopsPending", s.sound.stopsPending);
    sound.signedValue("camSource", s.sound.camSource);
    sound.closeObject();
    JsonMembers water = o.object("water");
    water.string("mode", s.waterMode);
    water.string("phase", s.waterPhase);
    water.closeObject();
    JsonMembers drift = o.object("drift");
    drift.boolean("enabled", s.driftEnabled);
    drift.boolean("active", s.driftActive);
    drift.boolean("donut", s.driftDonut);
    drift.closeObject();
    renderMenu(o, s.menu);
    renderBuildingProximity(o, s.buildingProximity);
    renderReplay(o, s.replay);
    renderReplayTravel(o, s.replayTravel);
    o.signedValue("boardingGate", s.boardingGate);
    renderBoarding(o, s.boarding);
}

// The LF must stay last for endsComplete, and the length of 2 is repeated as a number in
// renderStatusObject. If only "}" fits, the missing LF marks the text as cut.
constexpr const char kObjectEnd[] = "}\n";

void setFit(StatusFit* fit, StatusFit value) {
    if (fit) *fit = value;
}

// A builder drops everything after its first refused character, so a final
// LF proves nothing was cut.
bool endsComplete(const TextBuilder& text) { return text.length > 0 && text.data[text.length - 1] == '\n'; }

}  // namespace

uint32_t renderStatusObject(const StatusSnapshot& snapshot, char* buffer, uint32_t capacity, StatusFit* fit) {
    TextBuilder text(buffer, capacity);
    // Stage one, closed on its own.
    text.appendChar('{');
    // Kept for both stages: its comma state carries over, so stage two begins with a comma.
    JsonMembers members{text};
    renderStageOne(members, snapshot);
    text.append(kObjectEnd);
    if (!endsComplete(text)) {
        // A cut stage one may end inside a string or an escape: never written.
        text.truncate(0);
        text.appendChar('{');
        // A new writer, because the comma state of the first one is used up and would put a comma
        // right after "{".
        JsonMembers shortMembers{text};
        renderShortObject(shortMembers, snapshot);
        text.append(kObjectEnd);
        if (endsComplete(text)) {
            setFit(fit, StatusFit::kShortObject);
        } else {
            text.truncate(0);
            setFit(fit, StatusFit::kNothing);
        }
        return text.length;
    }

    // Stage two reopens the object.
    const uint32_t stageOneLength = text.length;
    // Removes "}" and LF: a stage one of 3000 bytes is cut to 2998, and "blast" follows from
    // there. The length is at least 2 here, as the object has just been found complete.
    text.truncate(stageOneLength - 2);
    renderStageTwo(members, snapshot);
    text.append(kObjectEnd);
    if (!endsComplete(text)) {
        // Back to the same cut, where the two closing bytes have already fitted once. This relies
        // on truncate making the builder accept text again after a refusal.
        text.truncate(stageOneLength - 2);
        text.append(kObjectEnd);
        setFit(fit, StatusFit::kStageOneOnly);
        return text.length;
    }
    setFit(fit, StatusFit::kWhole);
    return text.length;
}
