/*
 * Does the untyped work behind callNative, which fills the argument slots between the two
 * functions here. prepareCallRecord must run first, because runNativeCall reads the vector count
 * and targets whether or not the native set them.
 */
#include "natives/native_call.h"

// With Count = 3, slots 3 to 31 are cleared and 0 to 2 stay indeterminate until the caller writes
// them.
template <uint32_t Count>
void prepareCallRecord(NativeCallRecord& record) {
    static_assert(Count <= kNativeMaxArguments, "the record has 32 argument slots");
    record.result = record.arguments;
    record.argumentCount = Count;
    record.argumentPointer = record.arguments;
    record.vectorCount = 0;
    for (uint32_t i = 0; i < kNativeMaxVectors; ++i) record.vectorTargets[i] = nullptr;
    std::memset(record.vectorScratch, 0, sizeof record.vectorScratch);
    // A loop of stores the compiler unrolls (this file is built without the
    // loop-to-memset rewrite: a string instruction costs a step per slot).
    for (uint32_t i = Count; i < kNativeMaxArguments; ++i) record.arguments[i] = 0;
}

// The template body is visible only here, so each argument count needs its instantiation; raising
// kNativeMaxCompiledArguments without adding lines here breaks the link.
template void prepareCallRecord<0>(NativeCallRecord&);
template void prepareCallRecord<1>(NativeCallRecord&);
template void prepareCallRecord<2>(NativeCallRecord&);
template void prepareCallRecord<3>(NativeCallRecord&);
template void prepareCallRecord<4>(NativeCallRecord&);
template void prepareCallRecord<5>(NativeCallRecord&);
template void prepareCallRecord<6>(NativeCallRecord&);
template void prepareCallRecord<7>(NativeCallRecord&);
template void prepareCallRecord<8>(NativeCallRecord&);
template void prepareCallRecord<9>(NativeCallRecord&);
template void prepareCallRecord<10>(NativeCallRecord&);
template void prepareCallRecord<11>(NativeCallRecord&);
template void prepareCallRecord<12>(NativeCallRecord&);
template void prepareCallRecord<13>(NativeCallRecord&);
template void prepareCallRecord<14>(NativeCallRecord&);
template void prepareCallRecord<15>(NativeCallRecord&);
template void prepareCallRecord<16>(NativeCallRecord&);

// The address must not be null: callNative tests it beforehand, and no test is made here.
NativeArgSlot runNativeCall(NativeAccess& natives, void* address, NativeCallRecord& record,
                            bool forceCall) {
    // 3. The record's address is the only argument; the caller removes it.
    const NativeFunction native = reinterpret_cast<NativeFunction>(address);
    native(&record);
    // 4. Vector results: at most four, none to a null target.
    for (uint32_t i = 0; i < record.vectorCount && i < kNativeMaxVectors; ++i) {
        // A Vec3 target holds three floats, so copying the scratch row's fourth would write past
        // it.
        float* target = record.vectorTargets[i];
        if (target == nullptr) continue;
        target[0] = record.vectorScratch[i][0];
        target[1] = record.vectorScratch[i][1];
        target[2] = record.vectorScratch[i][2];
    }
    // 5.
    ++natives.nativeCallsThisTick;
    if (forceCall) ++natives.forceCallsThisTick;
    // Slot 0 also carried the first argument, so after a native without a result this value is
    // meaningless; fromResultSlot drops it for NativeResult::None.
    return record.arguments[0];
}
