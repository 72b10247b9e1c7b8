/*
 * Builds the call record and runs a native with it, beneath callNative's typed checks; the record
 * must be filled first, because the native finds its arguments through it.
 */
#include "natives/native_call.h"

void fillCallRecord(NativeCallRecord& record, const NativeArgSlot* arguments, uint32_t count) {
    // Zeroing also clears vectorCount, so a native that sets no vectors causes no copy below.
    std::memset(&record, 0, sizeof record);
    record.result = record.arguments;
    record.argumentPointer = record.arguments;
    if (count > kNativeMaxArguments) count = kNativeMaxArguments;
    for (uint32_t i = 0; i < count; ++i) record.arguments[i] = arguments[i];
    record.argumentCount = count;
}

NativeArgSlot runNativeCall(NativeAccess& natives, void* address, NativeCallRecord& record,
                            bool forceCall) {
    // 3. The record's address is the only argument; the caller removes it.
    const NativeFunction native = reinterpret_cast<NativeFunction>(address);
    native(&record);
    // 4. Vector results: at most four, none to a null target.
    for (uint32_t i = 0; i < record.vectorCount && i < kNativeMaxVectors; ++i) {
        float* target = record.vectorTargets[i];
        if (target == nullptr) continue;
        target[0] = record.vectorScratch[i][0];
        target[1] = record.vectorScratch[i][1];
        target[2] = record.vectorScratch[i][2];
    }
    // 5.
    ++natives.nativeCallsThisTick;
    if (forceCall) ++natives.forceCallsThisTick;
    // Slot 0 is shared: a native that writes no result leaves its first argument here.
    return record.arguments[0];
}
