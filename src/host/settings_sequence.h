// A whole load of Skyvette.ini: the reader's steps 1 to 9, then the
// follow-ups 10 to 17 that reach the other subsystems, in that order.
#pragma once

struct MainContext;

// The first load (start-up, or the ready step when none happened) with
// `reload` clear; the live reload with it set.
void loadSettings(MainContext& context, bool reload);

// GET_HASH_KEY for each supported model name into settings.modelHashes.
void rebuildModelHashList(MainContext& context);
