// Taking the expected code bytes out of a game executable, for the
// maintainer's `skyvette signatures` tool: the PE file's header tells the
// build (link time stamp and image size) and its sections map each
// signature's virtual address to bytes of the file.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/text.h"
#include "gameaudio/game_builds.h"

// Fills `entry` from the executable's bytes and returns its build; null with
// the reason in `error` when the file is no 32-bit PE image, is not one of
// the known builds, or lacks a signature's bytes.
const GameBuildDescriptor* extractSignatureBytes(const uint8_t* file, size_t size, SignatureBytesEntry& entry,
                                                 TextBuilder& error);

// The data file's text for the given entries (each a known build): its
// comment, one entry per build present, and a "not included" line for each
// build absent.
void writeSignatureBytesFile(TextBuilder& text, const SignatureBytesEntry* entries, uint32_t count);
