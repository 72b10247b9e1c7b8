// The compiled signature set. The data file is chosen at build time so that a
// test build can carry the bytes of a synthetic game instead.
#include "gameaudio/game_builds.h"

#ifndef SKYVETTE_SIGNATURE_BYTES_FILE
#define SKYVETTE_SIGNATURE_BYTES_FILE "gameaudio/signature_bytes.inc"
#endif

namespace {

const SignatureBytesEntry kEntries[] = {
    // An empty first entry, so that a data file without any build compiles;
    // no build has the time stamp 0.
    {0, 0, {}},
#include SKYVETTE_SIGNATURE_BYTES_FILE
};

const SignatureSet kCompiled = {kEntries, sizeof kEntries / sizeof kEntries[0]};

}  // namespace

const SignatureSet& compiledSignatures() { return kCompiled; }
