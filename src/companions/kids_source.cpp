#include "companions/kids_source.h"

namespace {

// Step 2.1: the driving-controls companion's settings.
void pollCompanionIni(KidsDriveSource& source, const KidsSourceServices& services) {
    if (!services.readCompanionIni) return;
    int32_t modeAtLaunch = -1;
    int32_t serial = 0;
    int32_t mode = -1;
    if (!services.readCompanionIni(&modeAtLaunch, &serial, &mode)) return;
    if (!source.firstPollDone) {
        source.firstPollDone = true;
        source.lastSerial = serial;
        source.liveKidsMode = modeAtLaunch;
        return;
    }
    // Only a new serial publishes a new mode: an edit of Mode alone is not one.
    if (serial == 0 || serial == source.lastSerial) return;
    source.lastSerial = serial;
    if (mode >= 0 && mode <= 2) source.liveKidsMode = mode;
}

// Step 2.2: PadRelay's mode on the Switch platform.
void pollPadRelay(KidsDriveSource& source, const KidsSourceServices& services, const KidsSourceFrame& frame) {
    bool kids = false;
    if (frame.switchPlatform && services.readPadRelayMode) {
        int32_t mode = 0;
        kids = services.readPadRelayMode(&mode) == 1 && mode == kPadRelayKidsMode;
    }
    if (kids == source.switchKids) return;
    source.switchKids = kids;
    if (frame.debugLog && services.log) services.log(kids ? kSwitchKidsOnLine : kSwitchKidsOffLine);
}

}  // namespace

bool kidsDriveSourceStep(KidsDriveSource& source, const KidsSourceServices& services, const KidsSourceFrame& frame) {
    // 1. A fixed rule.
    if (frame.rule == 0 || frame.rule == 1) return frame.rule == 1;
    // 2. Automatic: poll every 2 s.
    source.pollCountdownS -= frame.dtS;
    if (source.pollCountdownS <= 0.0f) {
        source.pollCountdownS = kKidsPollPeriodS;
        pollCompanionIni(source, services);
        pollPadRelay(source, services, frame);
    }
    // 3. The companions' value.
    source.automatic = (source.liveKidsMode == kLiveKidsMode && !frame.mission) || source.switchKids;
    // 4. The API's request replaces it.
    return source.apiRequested ? source.apiKids : source.automatic;
}

bool requestKidsDriveFromApi(KidsDriveSource& source, bool on, int32_t rule, bool current) {
    source.apiRequested = true;
    source.apiKids = on;
    if (rule == 0 || rule == 1) return current;
    return on;
}
