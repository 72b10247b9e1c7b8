// The jets' and the blast's records of a frame, built from the frame's view
// and outcome: the shares and pushes the nozzles show, the car's pose, and
// what the glue knows of the game (feature groups, handles, the mission).
#pragma once

#include <cstdint>

#include "dynamics/vehicle_frame.h"
#include "effects/blast.h"
#include "effects/jets.h"

// What the glue knows of the game this frame.
struct EffectsGame {
    bool jetsAvailable = false;   // feature groups "jets", "puffs", "lights", "info", "blast"
    bool puffsAvailable = false;
    bool lightsAvailable = false;
    bool infoAvailable = false;
    bool blastResolved = false;   // the blast table is resolved and group "blast" available
    bool nativesReady = false;
    bool carSampled = false;
    bool inMission = false;
    uint32_t playerCharacter = 0;
};

// The jet inputs of the frame: the flight state's shares after flightStep,
// this frame's applied changes (outcome.forceResult), the arming vent.
JetInputs jetInputsFromView(const VehicleFrameView& view, const VehicleFrameOutcome& outcome, float ventTimerS);

// The jets' frame, with the nozzle demands of `jetInputsFromView`.
EffectsFrame effectsFrameFromView(const VehicleFrameView& view, const VehicleFrameOutcome& outcome, float ventTimerS,
                                  const EffectsGame& game);
// The same without the jet inputs and the nozzles' demands (left empty):
// the car's place and the feature groups, all the pops need.
EffectsFrame effectsPlaceFromView(const VehicleFrameView& view, const EffectsGame& game);

// The blast's frame, from the same frame and demands.
BlastFrameInput blastInputFromView(const VehicleFrameView& view, const EffectsFrame& frame, const EffectsGame& game);
