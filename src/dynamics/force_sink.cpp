/*
 * Records pushes in a fixed array and hands them on to an optional next sink.
 */
#include "dynamics/force_sink.h"

namespace {

void capturePush(void* context, const Vec3& force, const Vec3& offset) {
    CapturingForceSink& capture = *static_cast<CapturingForceSink*>(context);
    if (capture.count < CapturingForceSink::kCapacity) {
        capture.pushes[capture.count++] = CapturedPush{force, offset};
    } else {
        ++capture.overflow;
    }
    // Reached by overflowing pushes too, so a full array loses only the record, not the push.
    if (capture.passOn != nullptr && capture.passOn->push != nullptr) {
        capture.passOn->push(capture.passOn->context, force, offset);
    }
}

}  // namespace

// The sink keeps a pointer to `capture`, which must outlive it.
ForceSink capturingForceSink(CapturingForceSink& capture) { return ForceSink{capturePush, &capture}; }

void clearCapturedPushes(CapturingForceSink& capture) {
    capture.count = 0;
    capture.overflow = 0;
}
