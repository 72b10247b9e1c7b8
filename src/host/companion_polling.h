// Tick step 16: the companions polled for the automatic Kids Drive source.
#pragma once

struct MainContext;

// Runs the Kids Drive source with this tick's dt and mission flag and gives
// its result to the tick's Kids Drive flag.
void pollCompanions(MainContext& context);
