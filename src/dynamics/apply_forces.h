// Turns the frame's ForceAccumulator into pushes: one at the centre of mass
// for the linear change and a pair of opposite pushes (a couple) for the
// angular change, each within its per-frame budget.
#pragma once

#include "dynamics/car_axes.h"
#include "dynamics/force_accumulator.h"
#include "dynamics/force_sink.h"

struct Settings;

// Budgets, gain, inertia and arm from [Physics]. Serves the upward request
// and the carry-over from what the linear budget leaves, issues at most three
// pushes through `sink` (none when it is null), empties the frame's linear
// and angular requests and keeps the result in `forces.last`.
ForceResult applyForces(ForceAccumulator& forces, const Settings& settings, const CarAxes& axes,
                        const ForceSink* sink);
