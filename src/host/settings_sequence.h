// A whole load of Skyvette.ini: the reader's steps 1 to 9, then the
// follow-ups 10 to 17 that reach the other subsystems, in that order.
#pragma once

struct MainContext;

// The first load (start-up, or the ready step when none happened) with
// `reload` clear; the live reload with it set.
void loadSettings(MainContext& context, bool reload);

// Tick step 8: [Live] Serial read at most every 500 ms; a changed value
// reloads the file. A file that is there but cannot be read (another program
// holds it open, its rights refuse it) keeps the settings in force for as
// long as it stays so: said once with the reason, tried again at each poll,
// and applied when it can be read and differs from the one in force (a first
// load that found it so waits for it the same way). A file read before that
// is gone at the reload (an editor saving by delete and rename) keeps them,
// says so once and is tried again at each poll; only one gone for more than
// kSettingsGoneAfterMs gives the defaults. For kReloadWatchMs after each
// reload every poll reads the file again and reloads it when it changed, so
// that a half-written file ends up applied whole.
void pollLiveReload(MainContext& context);

// GET_HASH_KEY for each supported model name into settings.modelHashes.
void rebuildModelHashList(MainContext& context);
