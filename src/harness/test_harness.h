// The test harness's records, one per process: the force calibration, the
// M1 self-test and the replay driver.
#pragma once

#include "harness/calibration.h"
#include "harness/m1_harness.h"
#include "harness/replay.h"

struct TestHarness {
    CalibrationState calibration;  // reset when the car is left and on a settings load that asks for it
    M1Harness m1;                  // the spawn, warp, teleport and the automatic test
    ReplayState replay;            // the replay driver
    uint32_t sessionSerial = 0;    // car sessions opened so far; the replay's session identity
};
