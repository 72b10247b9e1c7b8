/*
 * Each tick tests whether only the missing host module keeps the menu gate shut, and the answer
 * drives two separate one-time notices. The log line and lastError need nothing more than that
 * test. The on-screen message also needs a car session and an unbroken stretch in the driver's
 * seat, counted in context.hostWait across ticks.
 */
#include "host/host_wait.h"

#include "companions/companion_modules.h"
#include "companions/menu_state.h"
#include "host/context.h"
#include "hud/messages.h"

namespace {

static_assert(sizeof(kHostWaitText) <= kMessageCapacity, "the message is shown whole");
static_assert(sizeof(kHostWaitText) <= kEventTextBytes, "the status file's lastError holds it whole");

constexpr uint32_t kHostWaitLineBytes = 160;

// A null reason matches none of the words, so heldOnlyByHostRule then answers false.
bool sameWord(const char* a, const char* b) { return a != nullptr && equalsIgnoreCase(a, b); }

}  // namespace

bool heldOnlyByHostRule(const MenuState& menu, const Settings& settings) {
    if (!settings.rules.requireHostMenuState || menu.knownOpen != 0 || menu.state != kMenuUnknown) return false;
    return sameWord(menu.reason, menu_reason::kExpectedHostAbsent) ||
           sameWord(menu.reason, menu_reason::kHostExportMissing) || sameWord(menu.reason, kMenuReasonNoQuery);
}

void hostWaitStep(MainContext& context) {
    HostWaitNotice& wait = context.hostWait;
    const bool held = heldOnlyByHostRule(context.menu, context.settings);
    if (held && !wait.logged) {
        wait.logged = true;
        char line[kHostWaitLineBytes];
        TextBuilder text(line, kHostWaitLineBytes);
        text.append(kHostWaitText).append(" (menu: ").append(context.menu.reason).append(")");
        logText(context, line);
        context.lastError.set(kHostWaitText);
    }
    const uint32_t car = context.session.car;
    if (car != wait.car) {
        // A new session (or none): its seat time starts at 0 and it may show the message once.
        wait.car = car;
        wait.seatedS = 0.0f;
        wait.shown = false;
    }
    // Any break restarts the count, but shown stays set, so leaving the seat and returning cannot
    // repeat the message.
    if (!held || car == 0 || !context.tick.player.driver) {
        wait.seatedS = 0.0f;
        return;
    }
    if (wait.shown) return;
    wait.seatedS += context.tick.dtS;
    // With ticks of 0.5 s the sixth reaches 3.0, no longer below the limit, and the message goes
    // out.
    if (wait.seatedS < kHostWaitMessageAfterS) return;
    wait.shown = true;
    showMessageFor(context.hud, context.natives, context.settings, kHostWaitText, messagesAllowed(context),
                   kHostWaitMessageMs);
}
