// The frame update's glue of the effects (steps 26 and 31): it builds the
// jets' and the blast's records from the frame's view and outcome and gives
// them the effect and blast natives as tables of calls. Every looping
// effect it starts is recorded in the car's ledger (session.changes) and
// forgotten when it stops, so the ledger's give-back stops what is left.
#pragma once

#include <cstdint>

struct VehicleContext;
struct VehicleFrameView;

// Step 26: the jets, trails, puffs and lights (the vent timer counts down
// here), then the blast, whose impacts go to the outcome for the sound cues.
void runJetsAndBlast(VehicleContext& context, const VehicleFrameView& view);
// Step 31: the hop's pop and the periodic jets summary.
void runPopsAndJetSummary(VehicleContext& context, const VehicleFrameView& view);
// The session's jets and trails end (their " (exit)" lines; at the end of
// the session also the session summary); the ledger's give-back that follows
// stops them in the game.
void closeSessionEffects(VehicleContext& context, bool endOfSession);
