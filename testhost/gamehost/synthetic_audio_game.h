// gamehost's synthetic game for the game audio alias: the audio metadata of
// build "CE 1.2.0.59" laid out at the build's absolute addresses in this
// process (VirtualAlloc at fixed addresses), the build's code signatures as
// the synthetic data file gives them (its allocation member a small bump
// allocator), and this program's own loaded header made to carry the build's
// time stamp and image size. Skyvette.asi built with the same data file then
// verifies, looks up and publishes through the real page checks.
#pragma once

// Lays the game out. VARIANT:
//   full      a readable table of five cars without the key: the alias is added
//   undo      as full; the manager's page turns read-only for the count write
//             and writable again for the undo (armed when Skyvette.asi loads)
//   reserved  the table's first page is reserved, not committed
//   noaccess  the donor's object lies on a PAGE_NOACCESS page
// Prints one line; false when an address cannot be had.
bool layOutSyntheticAudioGame(const char* variant);

// After Skyvette.asi is loaded: the undo variant watches its page checks.
void watchPluginPageChecks(void* plugin);

// Prints the manager's count and table and what the table gives for the key
// and the donor.
bool printSyntheticAudioTable();
