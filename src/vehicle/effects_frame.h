// The frame update's glue of the effects: it fills the jets' and the
// blast's input records from the frame and calls the effect and blast
// natives for them. The effects themselves (src/effects/) never call the game.
#pragma once

#include <cstdint>

#include "effects/blast.h"
#include "effects/jets.h"

struct MainContext;

// Step 26: the vent timer counts down, the jets, trails, puffs and lights,
// then the blast (its impacts stay in the blast record for the sound cues).
void runJetsAndBlast(MainContext& context, float dt);
// Step 31: the hop's pop and the periodic jets summary.
void runPopsAndJetSummary(MainContext& context, float dt);
// Stops every looping effect the session started: leaving the car
// (`endOfSession`, with the session summary), losing the driver's seat,
// disarming or the forces stopping.
void stopSessionEffects(MainContext& context, bool carExists, bool endOfSession);
// A settings load: the one-shot effect names are checked again.
void verifyEffectNames(MainContext& context);

// The jet inputs of this frame from the flight state and the applied pushes.
JetInputs jetInputsOfFrame(const MainContext& context, float dt);
