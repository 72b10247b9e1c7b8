// The small table double of the game: the player, a few cars, the frame and
// the pause state, the HUD's text labels and help text, served as natives
// through the by-name resolver; every call is recorded with its decoded
// arguments for call-order checks; the platform services (clock, log,
// settings and status files) in memory.
//
// It is the one small double a new native is taught to (besides the
// simulated game, sim/, the full world): the tick, start-up, car-session and
// HUD tests use it.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "companions/menu_state.h"
#include "host/context.h"
#include "host/host_binding.h"
#include "host/tick.h"
#include "hud/hint_texts.h"
#include "natives/call_record.h"
#include "natives/native_tables.h"
#include "support/json_check.h"

namespace tick_test {

struct GameCar {
    uint32_t model = 0;
    bool exists = true;
    float massKg = 1500.0f;
    uint32_t driver = 0;  // ped handle in the driver's seat
};

struct DoorCommand {
    uint32_t car;
    int32_t door;
    float ratio;
    uint32_t atMs;
};

// One native call as the game received it.
struct Call {
    MainNative id;
    std::vector<std::string> texts;  // 's' slots, in order ("<null>" for a null text)
    std::vector<int32_t> ints;       // 'i' and 'b' slots, in order
    std::vector<float> floats;       // 'f' slots, in order
};

struct TickGame {
    // The frame.
    float frameTimeS = 1.0f / 60.0f;
    bool pauseMenu = false;
    bool fadedOut = false;
    bool mission = false;
    uint32_t threadId = 0x2A;
    // The player.
    int32_t playerId = 0;
    uint32_t character = 0x11;
    bool characterExists = true;
    bool dead = false;
    bool playing = true;
    bool controlOn = true;
    uint32_t playerCar = 0;  // the car the player sits in, 0 on foot
    bool driveBy = true;
    std::map<uint32_t, GameCar> cars;
    uint32_t nextCar = 0x100;
    // What the game lacks or answers oddly.
    std::set<std::string> missing;
    // What the plug-in did to the game.
    std::vector<DoorCommand> doorCommands;
    std::vector<std::pair<uint32_t, bool>> driveByCalls;  // (Player, allowed)
    std::vector<std::string> printedMessages;
    uint32_t nativeCalls = 0;
    std::vector<Call> calls;       // every main native called, in order
    // The HUD's side of the game.
    std::set<std::string> labels;  // labels the game's text tables hold
    std::string helpShown;         // label PRINT_HELP put up; "" = none
    bool usingController = false;
    // The platform.
    uint32_t nowMs = 0;
    std::vector<std::string> log;
    std::vector<std::string> statusWrites;
    bool settingsPresent = false;
    bool settingsUnreadable = false;  // present but held open by another program (a save in progress)
    bool settingsFolder = false;      // a folder where the file should be
    bool statusRefused = false;       // writeStatusFile fails
    uint32_t logLinesLost = 0;        // what the log service reports lost
    std::string settings;
    uint32_t imageTimeStamp = 0x63D3E735u;
    uint32_t imageSize = 0x01BE6400u;
    bool menuQuery = false;    // the platform fills queryMenuState
    MenuState menuAnswer{};    // what the companions answer
    std::string menuReason;    // kept alive for menuAnswer.reason
    bool soundEngine = false;  // the platform fills startAudio (with an engine that never runs)
    bool clock = false;        // the platform fills localDateTime
    LocalDateTime now{};       // what it answers

    static uint32_t hashOf(const char* name) {
        uint32_t hash = 2166136261u;
        for (const char* p = name; *p; ++p) {
            const char c = (*p >= 'A' && *p <= 'Z') ? static_cast<char>(*p - 'A' + 'a') : *p;
            hash = (hash ^ static_cast<uint8_t>(c)) * 16777619u;
        }
        return hash;
    }
    uint32_t addCar(const char* model) {
        const uint32_t handle = nextCar;
        nextCar += 0x20;
        cars[handle] = GameCar{hashOf(model), true, 1500.0f, 0};
        return handle;
    }
    void seatPlayer(uint32_t car, bool asDriver = true) {
        if (playerCar && cars.count(playerCar) && cars[playerCar].driver == character) cars[playerCar].driver = 0;
        playerCar = car;
        if (car && asDriver) cars[car].driver = character;
    }
    std::vector<std::string> linesStartingWith(const std::string& prefix) const {
        std::vector<std::string> found;
        for (const std::string& line : log)
            if (line.rfind(prefix, 0) == 0) found.push_back(line);
        return found;
    }
    size_t countLines(const std::string& text) const {
        size_t n = 0;
        for (const std::string& line : log) n += line == text;
        return n;
    }
    std::vector<Call> callsTo(MainNative id) const {
        std::vector<Call> found;
        for (const Call& call : calls)
            if (call.id == id) found.push_back(call);
        return found;
    }
    size_t count(MainNative id) const { return callsTo(id).size(); }
};

inline TickGame* activeGame = nullptr;

// ---- natives ----

template <typename T>
T* outArg(NativeCallRecord* r, int index) {
    return reinterpret_cast<T*>(r->arguments[index]);
}
inline uint32_t intArg(NativeCallRecord* r, int index) { return static_cast<uint32_t>(r->arguments[index]); }
inline float floatArg(NativeCallRecord* r, int index) {
    const uint32_t bits = static_cast<uint32_t>(r->arguments[index]);
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}
inline const char* textArg(NativeCallRecord* r, int index) { return reinterpret_cast<const char*>(r->arguments[index]); }

inline GameCar* findCar(uint32_t handle) {
    auto it = activeGame->cars.find(handle);
    return it != activeGame->cars.end() && it->second.exists ? &it->second : nullptr;
}

// The call with its arguments decoded by the native's argument letters.
inline Call decodeCall(MainNative id, const NativeCallRecord* record) {
    Call call{id, {}, {}, {}};
    const char* letters = nativeSlot(id).arguments;
    for (uint32_t i = 0; letters[i] != 0; ++i) {
        const NativeArgSlot slot = record->arguments[i];
        if (letters[i] == 's') {
            const char* text = reinterpret_cast<const char*>(slot);
            call.texts.push_back(text != nullptr ? text : "<null>");
        } else if (letters[i] == 'f') {
            const uint32_t bits = static_cast<uint32_t>(slot);
            float value = 0.0f;
            std::memcpy(&value, &bits, sizeof value);
            call.floats.push_back(value);
        } else {
            call.ints.push_back(static_cast<int32_t>(slot));
        }
    }
    return call;
}

inline void answerNative(MainNative id, NativeCallRecord* r) {
    TickGame& g = *activeGame;
    ++g.nativeCalls;
    g.calls.push_back(decodeCall(id, r));
    const Call& call = g.calls.back();
    NativeArgSlot& result = r->arguments[0];
    const uint32_t player = static_cast<uint32_t>(g.playerId + 1);  // Player = index + 1, as the sim does
    switch (id) {
        case MainNative::GET_ID_OF_THIS_THREAD: result = g.threadId; break;
        case MainNative::GET_PLAYER_ID: result = static_cast<uint32_t>(g.playerId); break;
        case MainNative::CONVERT_INT_TO_PLAYERINDEX: result = intArg(r, 0) + 1; break;
        case MainNative::GET_PLAYER_CHAR:
            if (intArg(r, 0) == player) *outArg<uint32_t>(r, 1) = g.character;
            break;
        case MainNative::DOES_CHAR_EXIST: result = intArg(r, 0) == g.character && g.characterExists; break;
        case MainNative::IS_CHAR_DEAD: result = intArg(r, 0) == g.character && g.dead; break;
        case MainNative::IS_PLAYER_PLAYING: result = intArg(r, 0) == player && g.playing; break;
        case MainNative::IS_PLAYER_CONTROL_ON: result = intArg(r, 0) == player && g.controlOn; break;
        case MainNative::IS_CHAR_IN_ANY_CAR:
            result = intArg(r, 0) == g.character && g.playerCar != 0 && findCar(g.playerCar) != nullptr;
            break;
        case MainNative::STORE_CAR_CHAR_IS_IN_NO_SAVE:
            if (intArg(r, 0) == g.character) *outArg<uint32_t>(r, 1) = g.playerCar;
            break;
        case MainNative::DOES_VEHICLE_EXIST: result = findCar(intArg(r, 0)) != nullptr; break;
        case MainNative::GET_CAR_MODEL:
            if (GameCar* car = findCar(intArg(r, 0))) *outArg<uint32_t>(r, 1) = car->model;
            break;
        case MainNative::GET_CAR_MASS:
            if (GameCar* car = findCar(intArg(r, 0))) *outArg<float>(r, 1) = car->massKg;
            break;
        case MainNative::GET_DRIVER_OF_CAR:
            if (GameCar* car = findCar(intArg(r, 0))) *outArg<uint32_t>(r, 1) = car->driver;
            break;
        case MainNative::GET_HASH_KEY: result = TickGame::hashOf(textArg(r, 0)); break;
        case MainNative::GET_FRAME_TIME: *outArg<float>(r, 0) = g.frameTimeS; break;
        case MainNative::IS_PAUSE_MENU_ACTIVE: result = g.pauseMenu; break;
        case MainNative::IS_SCREEN_FADED_OUT: result = g.fadedOut; break;
        case MainNative::GET_MISSION_FLAG: result = g.mission; break;
        case MainNative::CONTROL_CAR_DOOR:
            g.doorCommands.push_back(DoorCommand{intArg(r, 0), static_cast<int32_t>(intArg(r, 1)), floatArg(r, 3), g.nowMs});
            break;
        case MainNative::SET_PLAYER_CAN_DO_DRIVE_BY: g.driveByCalls.push_back({intArg(r, 0), intArg(r, 1) != 0}); break;
        case MainNative::PRINT_STRING_WITH_LITERAL_STRING_NOW: g.printedMessages.push_back(textArg(r, 1)); break;
        case MainNative::DOES_TEXT_LABEL_EXIST: result = g.labels.count(call.texts[0]) ? 1 : 0; break;
        case MainNative::IS_THIS_HELP_MESSAGE_BEING_DISPLAYED:
            result = !g.helpShown.empty() && g.helpShown == call.texts[0] ? 1 : 0;
            break;
        case MainNative::IS_USING_CONTROLLER: result = g.usingController ? 1 : 0; break;
        case MainNative::PRINT_HELP: g.helpShown = call.texts[0]; break;
        case MainNative::CLEAR_HELP: g.helpShown.clear(); break;
        default: break;
    }
}

template <uint32_t Index>
void mainNative(NativeCallRecord* record) {
    answerNative(static_cast<MainNative>(Index), record);
}

inline void otherNative(NativeCallRecord*) { ++activeGame->nativeCalls; }

template <uint32_t... Indexes>
constexpr std::array<NativeFunction, sizeof...(Indexes)> mainNativeFunctions(std::integer_sequence<uint32_t, Indexes...>) {
    return {&mainNative<Indexes>...};
}
inline const auto kMainNativeFunctions = mainNativeFunctions(std::make_integer_sequence<uint32_t, kMainNativeCount>{});

inline void* resolveByName(const char* name) {
    if (!activeGame || activeGame->missing.count(name)) return nullptr;
    for (uint32_t i = 0; i < kMainNativeCount; ++i) {
        if (std::strcmp(kMainNatives[i].name, name) == 0) return reinterpret_cast<void*>(kMainNativeFunctions[i]);
    }
    return reinterpret_cast<void*>(&otherNative);
}

// ---- platform services ----

inline uint32_t serviceNowMs() { return activeGame->nowMs; }
inline void serviceLog(const char* text) { activeGame->log.push_back(text ? text : ""); }
inline int32_t serviceWriteStatus(const char* bytes, uint32_t length) {
    if (activeGame->statusRefused) return 0;
    activeGame->statusWrites.emplace_back(bytes, length);
    return 1;
}
inline uint32_t serviceLogLinesLost() { return activeGame->logLinesLost; }
inline int32_t serviceReadSettings(char* buffer, int32_t capacity) {
    if (!activeGame->settingsPresent || capacity <= 0) return kSettingsFileAbsent;
    if (activeGame->settingsFolder) return kSettingsFileIsFolder;
    if (activeGame->settingsUnreadable) return kSettingsFileHeld;
    const size_t n = std::min(activeGame->settings.size(), static_cast<size_t>(capacity - 1));
    std::memcpy(buffer, activeGame->settings.data(), n);
    buffer[n] = 0;
    return static_cast<int32_t>(n);
}
// [Live] Serial as a profile reader finds it: the first Serial= in [Live].
inline int32_t serviceReadLiveSerial() {
    // The profile reader answers 0 for a file it cannot open.
    if (!activeGame->settingsPresent || activeGame->settingsFolder || activeGame->settingsUnreadable) return 0;
    const std::string& text = activeGame->settings;
    const size_t section = text.find("[Live]");
    if (section == std::string::npos) return 0;
    const size_t key = text.find("Serial=", section);
    if (key == std::string::npos) return 0;
    return std::atoi(text.c_str() + key + 7);
}
inline void serviceImageInfo(uint32_t* timeStamp, uint32_t* imageSize) {
    *timeStamp = activeGame->imageTimeStamp;
    *imageSize = activeGame->imageSize;
}
inline MenuState* serviceQueryMenu(MenuState* out) {
    *out = activeGame->menuAnswer;
    out->reason = activeGame->menuReason.c_str();
    return out;
}

inline int32_t serviceLocalDateTime(LocalDateTime* out) {
    *out = activeGame->now;
    return 1;
}

inline void serviceStartAudio(AudioShared*, int32_t) {}

inline void fillTickGameServices(PlatformServices* services) {
    services->nowMs = serviceNowMs;
    services->log = serviceLog;
    services->writeStatusFile = serviceWriteStatus;
    services->readSettingsFile = serviceReadSettings;
    services->readLiveSerial = serviceReadLiveSerial;
    services->getGameImageInfo = serviceImageInfo;
    services->logLinesLost = serviceLogLinesLost;
    if (activeGame->menuQuery) services->queryMenuState = serviceQueryMenu;
    if (activeGame->clock) services->localDateTime = serviceLocalDateTime;
    if (activeGame->soundEngine) services->startAudio = serviceStartAudio;
}

// ---- fixture ----

// Settings that let the tick run without companion modules and keep the log short.
inline const char kQuietSettings[] =
    "[Rules]\nRequireHostMenuState=0\n[Debug]\nLogNatives=0\n[Live]\nSerial=1\n";

class TickFixture : public ::testing::Test {
protected:
    void SetUp() override {
        activeGame = &game;
        game.settingsPresent = true;
        game.settings = kQuietSettings;
        // The game's text tables hold the hint labels, as in an installed game.
        for (const auto& variant : kHintTexts)
            for (const HintText& text : variant) game.labels.insert(text.label);
        resetProcessContext();
        setPlatformServicesFiller(fillTickGameServices);
        HostBinding& binding = processHostBinding();
        binding.nativeByName = resolveByName;
        binding.nativeByHash = nullptr;
        markScriptThreadRegistered(binding.threadId);
    }
    void TearDown() override {
        checkEveryStatusFile();
        HostBinding& binding = processHostBinding();
        binding.nativeByName = nullptr;
        clearScriptThreadRecord(binding.threadId);
        setPlatformServicesFiller(nullptr);
        resetProcessContext();
        activeGame = nullptr;
    }

    // One game frame: the hook ticks the plug-in, then the game's clock
    // moves on by the frame time (by a 60 Hz frame while time stands still).
    void tick(int frames = 1) {
        for (int i = 0; i < frames; ++i) {
            runScriptTick();
            const float step = std::isfinite(game.frameTimeS) && game.frameTimeS > 0.0001f ? game.frameTimeS : 1.0f / 60.0f;
            game.nowMs += static_cast<uint32_t>(std::lround(step * 1000.0f));
        }
    }
    void runFor(float seconds) {
        const float step = game.frameTimeS > 0.0001f ? game.frameTimeS : 1.0f / 60.0f;
        tick(static_cast<int>(std::ceil(seconds / step)));
    }

    // Every status file of the test parses and holds every member in order.
    void checkEveryStatusFile() {
        const std::vector<json_check::Parsed> parsed = json_check::parseAll(game.statusWrites);
        for (size_t i = 0; i < parsed.size(); ++i) {
            ASSERT_TRUE(parsed[i].ok) << parsed[i].error << "\n" << game.statusWrites[i];
            EXPECT_EQ(parsed[i].topLevel(), json_check::kTopLevelMembers) << game.statusWrites[i];
        }
    }
    json_check::Parsed lastStatus() {
        EXPECT_FALSE(game.statusWrites.empty());
        return json_check::parse(game.statusWrites.empty() ? "" : game.statusWrites.back());
    }

    MainContext& context() { return processContext(); }
    // The vehicle code's records of the context, as the tick hands them over.
    VehicleContext& vehicleContext() {
        vehicleRecords.emplace(vehicleContextOf(processContext()));
        return *vehicleRecords;
    }
    std::optional<VehicleContext> vehicleRecords;

    TickGame game;
};

}  // namespace tick_test
