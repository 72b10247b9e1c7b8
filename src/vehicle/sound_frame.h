// The frame update's glue of the sound cues (step 27): it asks the game for
// the camera and its sound-effects volume, hands them with the frame's view
// and outcome to the cues, and keeps the ledger's entry of the sound loops.
#pragma once

struct VehicleContext;
struct VehicleFrameView;

void runSoundCues(VehicleContext& context, const VehicleFrameView& view);
