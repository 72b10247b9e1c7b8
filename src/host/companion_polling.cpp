/*
 * Hands the platform's reader slots and this tick's settings, mission flag and time step to the
 * Kids Drive source, then overwrites the tick's flag with its result.
 */
#include "host/companion_polling.h"

#include "companions/kids_source.h"
#include "host/context.h"

void pollCompanions(MainContext& context) {
    const PlatformServices& platform = context.platform;
    const KidsSourceServices services{platform.readCompanionIni, platform.readPadRelayMode, platform.log};
    const KidsSourceFrame frame{context.settings.rules.kids, isSwitchPlatform(context), context.tick.missionFlag,
                                context.settings.debug.log, context.tick.dtS};
    context.tick.kidsDrive = kidsDriveSourceStep(context.kidsSource, services, frame);
}
