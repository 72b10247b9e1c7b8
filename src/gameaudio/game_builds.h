// The two game builds whose audio tables the alias may touch: where their
// structures live and which code they must carry at which address before
// anything else of the game is read.
//
// The expected code bytes are not written here: they are the bytes of each
// build's executable, kept in one generated data file (signature_bytes.inc,
// filled by `skyvette signatures GAME.EXE...`). A build whose bytes are
// absent from that file is refused without reading the game.
#pragma once

#include <cstdint>

constexpr uint32_t kGameBuildCount = 2;
constexpr uint32_t kCodeSignatureCount = 7;
constexpr uint32_t kCodeSignatureMaxBytes = 128;  // a longer signature counts as unreadable

struct CodeSignature {
    uint32_t address;         // absolute address in the game process
    uint32_t length;          // [bytes]
    const char* description;  // what the code at the address does
};

struct GameBuildDescriptor {
    const char* name;
    uint32_t timeStamp;        // link time stamp of the main module
    uint32_t imageSize;        // [bytes] image size of the main module
    uint32_t allocatorObject;  // the engine allocator ("this" of allocFunction)
    uint32_t metadataManager;  // the audio metadata manager
    uint32_t allocFunction;    // allocate(size, alignment), a member of allocatorObject
    uint32_t readyFlag;        // one byte, non-zero once the audio metadata is loaded
    CodeSignature signatures[kCodeSignatureCount];
};

extern const GameBuildDescriptor kGameBuilds[kGameBuildCount];

// The descriptor whose time stamp and image size both match, or null.
const GameBuildDescriptor* findGameBuild(uint32_t timeStamp, uint32_t imageSize);

// One build's expected bytes, as the data file holds them.
struct SignatureBytesEntry {
    uint32_t timeStamp;  // the build's link time stamp; 0 in the empty first entry
    uint32_t imageSize;  // [bytes]
    uint8_t bytes[kCodeSignatureCount][kCodeSignatureMaxBytes];  // signature i in bytes[i], its length from the descriptor
};

// The expected bytes the verification compares with: the plug-in's own data
// file, or a test set.
struct SignatureSet {
    const SignatureBytesEntry* entries;
    uint32_t count;
};

// The set compiled from signature_bytes.inc.
const SignatureSet& compiledSignatures();

// The entry of a build in a set, or null when the set lacks its bytes.
const SignatureBytesEntry* findSignatureBytes(const SignatureSet& set, const GameBuildDescriptor& build);
