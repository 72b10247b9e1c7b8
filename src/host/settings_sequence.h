// A whole load of Skyvette.ini: the reader's steps 1 to 9, then the
// follow-ups 10 to 17 that reach the other subsystems, in that order.
#pragma once

struct MainContext;

// The first load (start-up, or the ready step when none happened) with
// `reload` clear; the live reload with it set.
void loadSettings(MainContext& context, bool reload);

// Tick step 8: [Live] Serial read at most every 500 ms; a changed value
// reloads the file. A file read before that is missing or unreadable at the
// reload (an editor saving by delete and rename, a save in progress) keeps
// the settings in force, says so once and is tried again at the next poll;
// only one gone for more than kSettingsGoneAfterMs gives the defaults. For
// kReloadWatchMs after each reload every poll reads the file again and
// reloads it when it changed, so that a half-written file ends up applied whole.
void pollLiveReload(MainContext& context);

// GET_HASH_KEY for each supported model name into settings.modelHashes.
void rebuildModelHashList(MainContext& context);
