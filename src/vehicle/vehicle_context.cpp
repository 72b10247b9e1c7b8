/*
 * Answers platform and native-group questions and passes log lines and messages on, reading the
 * context's records afresh at each call.
 */
#include "vehicle/vehicle_context.h"

#include "base/platform_services.h"
#include "config/settings.h"
#include "hud/messages.h"
#include "natives/native_access.h"

bool isSwitchPlatform(const VehicleContext& context) {
    const int32_t force = context.settings.platform.force;
    // A force of 1 gives false even when switchPlatform is 1.
    return force == 2 || (force == 0 && context.platform.switchPlatform == 1);
}

void logText(const VehicleContext& context, const char* text) {
    if (context.platform.log) context.platform.log(text);
}

void logDiagnostic(const VehicleContext& context, const char* text) {
    if (context.settings.debug.log) logText(context, text);
}

bool nativeGroupReady(const VehicleContext& context, FeatureGroup group) {
    return context.tick.ready && isGroupAvailable(context.natives, group);
}

void show(VehicleContext& context, const char* text) {
    // The call is made even when the group is not ready; the last argument tells showMessage so.
    showMessage(context.hud, context.natives, context.settings, text,
                nativeGroupReady(context, FeatureGroup::Messages));
}
