// The game audio alias: whether the car model has its own engine sounds in
// the game's audio metadata and, when [Audio] Mode is 2 and it has none, a
// runtime alias that points the model's name at a donor car's sounds.
//
// Everything of the game is reached through the three page-checked memory
// services: an address that is not mapped, not committed or protected makes
// the operation fail, never fault, and no protection is ever changed. The
// build is proven first (time stamp, image size and seven code signatures);
// nothing is written before the new table has been built and checked, and
// the two publishing writes come in a fixed order with the first undone when
// the second fails. Script thread only.
#pragma once

#include <cstdint>

#include "base/text.h"
#include "gameaudio/game_builds.h"

// The page-checked services of the platform table.
struct GameMemoryServices {
    // Copies `length` bytes from a game address; 0 with nothing copied when a page fails.
    int32_t (*read)(uintptr_t address, void* destination, uint32_t length) = nullptr;
    // Copies `length` bytes to a game address; 0 with nothing written when a page fails.
    int32_t (*write)(uintptr_t address, const void* source, uint32_t length) = nullptr;
    // Calls a game member function with `object` as "this" and two stack arguments.
    uint32_t (*callMember)(uintptr_t function, uintptr_t object, uint32_t first, uint32_t second) = nullptr;
};

using AliasLog = void (*)(const char* text);

enum class AliasState : int32_t {
    NotStarted = 0,
    Waiting = 1,  // verified, or waiting for the game's audio metadata
    Refused = 2,  // final for the process: this build is not touched
    Found = 3,
    Alias = 4,
    Missing = 5,
    Error = 6,
};

constexpr uint32_t kAliasNameBytes = 16;
constexpr uint32_t kAliasStateTextBytes = 112;  // 111 characters and the terminator
constexpr float kAliasLookupPeriodS = 2.0f;

struct GameAudioAlias {
    int32_t mode = 0;                       // [Audio] Mode: 0 off, 1 check only, 2 runtime alias
    FixedText<kAliasNameBytes> key;         // [Audio] Key
    FixedText<kAliasNameBytes> donor;       // [Audio] Donor
    GameMemoryServices memory;
    const SignatureSet* signatures = nullptr;  // the expected code bytes (the compiled set)
    const GameBuildDescriptor* build = nullptr;  // the verified build, null until verified
    AliasState state = AliasState::NotStarted;
    bool started = false;           // the ready step started it ([Audio] Mode above 0)
    bool lookedUp = false;          // the first lookup with a car held has run
    float lookupTimerS = 0.0f;      // [s] until the next lookup while waiting
    uint32_t lastTable = 0;         // the game's table pointer and count at the last lookup
    uint32_t lastCount = 0;
    uint32_t foundOffset = 0;       // the key's entry offset from the data base
    uint32_t engineBank = 0;        // the found object's engine bank hash
    uint32_t horn = 0;              // the found object's horn hash
    uint32_t publishedTable = 0;    // the table this plug-in published, 0 before
    uint32_t examinedTable = 0;     // the game table a publish attempt last examined
    uint32_t publishedDonorOffset = 0;
    uint32_t timeStamp = 0;         // the game's main module header
    uint32_t imageSize = 0;
    uint32_t lookups = 0;
    uint32_t allocations = 0;
    uint32_t writes = 0;            // successful writes into the game's memory
    bool waitingLogged = false;     // "waiting for game.dat" is logged once
    FixedText<kAliasStateTextBytes> stateText;
};

// The settings and services the alias starts with.
struct GameAudioStart {
    int32_t mode;
    const char* key;
    const char* donor;
    GameMemoryServices memory;
    uint32_t timeStamp;
    uint32_t imageSize;
};

// The ready step's hand-over: mode 0 logs "Audio: off ([Audio] Mode=0)" and
// leaves the alias off; otherwise the build is verified at once.
void startGameAudioAlias(GameAudioAlias& alias, const GameAudioStart& start, AliasLog log);

// Every settings load's step 16: [Audio] Key and [Audio] Donor. A new key
// is looked up again at the next upkeep with a car held; a new donor is the
// one a later runtime alias takes, except while the key already holds an
// alias of the old donor, which stays until the game restarts (the line says
// so). Before the ready step started the alias, only the names are kept.
void takeGameAudioNames(GameAudioAlias& alias, const char* key, const char* donor, AliasLog log);

// The tick's upkeep: nothing while off, refused or without a supported car;
// otherwise the verification while no build is recognised, then the lookup
// on the first upkeep with a car held and every 2 s while waiting.
void gameAudioUpkeep(GameAudioAlias& alias, bool carHeld, float dtS, AliasLog log);

void verifyGameBuild(GameAudioAlias& alias, AliasLog log);
void lookupCarAudio(GameAudioAlias& alias, AliasLog log);
void publishAlias(GameAudioAlias& alias, uint32_t dataBase, uint32_t table, uint32_t count, AliasLog log);

// Binary search of the game's sorted table, one 8-byte entry per probe:
// 1 with the entry's offset when found, 0 when absent, -1 when an entry
// cannot be read.
int32_t remoteTableFind(const GameMemoryServices& memory, uint32_t table, uint32_t count, uint32_t hash,
                        uint32_t* offset);

// "waiting", "refused", "found", "alias", "missing", "error", or "off"
// while the alias was not started.
const char* gameAudioStateName(const GameAudioAlias& alias);

// The car has no engine sounds of its own in the game: the plug-in's drive
// sounds may stand in.
inline bool gameAudioMissing(const GameAudioAlias& alias) { return alias.state == AliasState::Missing; }
