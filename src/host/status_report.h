// The status file: a snapshot of the main context rendered as the status
// object and handed to the platform's writeStatusFile.
#pragma once

#include <cstdint>

struct MainContext;
struct StatusSnapshot;

// Fills every member from the context; members of subsystems that keep no
// such value stay at their defaults.
void takeStatusSnapshot(const MainContext& context, uint32_t nowMs, StatusSnapshot& snapshot);

// Does nothing with [Debug] StatusJson off; otherwise renders the snapshot
// and replaces the file. A failed write is silent.
void writeStatus(MainContext& context, uint32_t nowMs);
