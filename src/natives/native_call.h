// Calling a resolved native. Call sites name the native and pass its
// arguments in the order of its argument list (native_catalog.h):
//
//   uint32_t model = 0;
//   callNative<MainNative::GET_CAR_MODEL>(natives, car, &model);
//   if (callNative<MainNative::IS_CAR_IN_WATER>(natives, car)) { ... }
//
// The arguments are checked against that list at compile time (count, and
// each slot's kind: integer, truth value, float, text, out-address), the
// record lives on the caller's stack, and nothing allocates. An unresolved
// native is not called: the result is 0 (false, 0.0f, null) and out-values
// keep what the caller preset.
#pragma once

#include <cstdint>
#include <cstring>
#include <type_traits>

#include "base/vec3.h"
#include "natives/call_record.h"
#include "natives/native_access.h"

namespace native_call_detail {

// Whether a C++ argument of type T may fill a slot of the given letter.
template <typename T>
constexpr bool fitsSlot(char letter) {
    using U = std::remove_cv_t<T>;
    if constexpr (std::is_same_v<U, bool>) {
        return letter == 'b';
    } else if constexpr (std::is_integral_v<U> || std::is_enum_v<U>) {
        return sizeof(U) <= 4 && (letter == 'i' || letter == 'b');
    } else if constexpr (std::is_floating_point_v<U>) {
        return letter == 'f';
    } else if constexpr (std::is_pointer_v<U>) {
        using Pointee = std::remove_pointer_t<U>;
        if (letter == 's') return std::is_same_v<std::remove_const_t<Pointee>, char>;
        // Out-values are written by the game: never through a const pointer.
        if (std::is_const_v<Pointee>) return false;
        if (letter == 'I') return std::is_same_v<Pointee, int32_t> || std::is_same_v<Pointee, uint32_t>;
        if (letter == 'F') return std::is_same_v<Pointee, float>;
        if (letter == 'V') return std::is_same_v<Pointee, Vec3>;
        return false;
    } else {
        return false;
    }
}

template <typename... Args>
constexpr bool argumentsMatch(const char* letters) {
    uint32_t count = 0;
    while (letters[count] != 0) ++count;
    if (count != sizeof...(Args)) return false;
    uint32_t index = 0;
    return (fitsSlot<Args>(letters[index++]) && ...);
}

// One argument as its 4-byte slot value: integers keep their 32-bit pattern,
// floats become 32-bit floats, texts and out-values their addresses.
template <typename T>
NativeArgSlot toSlot(T value) {
    if constexpr (std::is_same_v<T, bool>) {
        return value ? 1u : 0u;
    } else if constexpr (std::is_floating_point_v<T>) {
        const float single = static_cast<float>(value);
        uint32_t bits = 0;
        std::memcpy(&bits, &single, sizeof bits);
        return bits;
    } else if constexpr (std::is_pointer_v<T>) {
        return reinterpret_cast<NativeArgSlot>(value);
    } else {
        return static_cast<uint32_t>(value);
    }
}

template <NativeResult Kind>
auto fromResultSlot(NativeArgSlot first) {
    if constexpr (Kind == NativeResult::Bool) {
        return (first & 0xFFu) != 0;
    } else if constexpr (Kind == NativeResult::Int) {
        return static_cast<int32_t>(static_cast<uint32_t>(first));
    } else if constexpr (Kind == NativeResult::Float) {
        const uint32_t bits = static_cast<uint32_t>(first);
        float value = 0.0f;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    } else if constexpr (Kind == NativeResult::Text) {
        return reinterpret_cast<const char*>(first);
    } else {
        return;
    }
}

template <typename NativeId>
constexpr bool countsAsForceCall(NativeId) {
    return false;
}
constexpr bool countsAsForceCall(MainNative id) { return id == MainNative::APPLY_FORCE_TO_CAR; }

}  // namespace native_call_detail

// Zeroes the record but its first `Count` argument slots, which the caller
// fills, and points its result and argument pointers at the argument area
// (Count is 0 to kNativeMaxCompiledArguments, known when the call is
// compiled, so that the zeroing is fixed stores).
constexpr uint32_t kNativeMaxCompiledArguments = 16;
template <uint32_t Count>
void prepareCallRecord(NativeCallRecord& record);

// Calls the native at `address` with the record, copies its vector results to
// their targets and counts the call; returns the first argument slot.
NativeArgSlot runNativeCall(NativeAccess& natives, void* address, NativeCallRecord& record,
                            bool forceCall);

template <auto Id, typename... Args>
auto callNative(NativeAccess& natives, Args... args) {
    constexpr const NativeSlot& native = nativeSlot(Id);
    static_assert(native_call_detail::argumentsMatch<Args...>(native.arguments),
                  "arguments do not match the native's argument list (native_catalog.h)");
    constexpr NativeResult kResult = native.result;

    // 1. An unresolved native is not called.
    void* address = resolvedAddress(natives, Id);
    if (address == nullptr) return native_call_detail::fromResultSlot<kResult>(0);
    // 2. The record on this stack, one slot per argument.
    NativeCallRecord record;
    static_assert(sizeof...(Args) <= kNativeMaxCompiledArguments, "more arguments than prepareCallRecord takes");
    prepareCallRecord<sizeof...(Args)>(record);
    uint32_t slot = 0;
    ((record.arguments[slot++] = native_call_detail::toSlot(args)), ...);
    (void)slot;
    // 3. to 5. Call, copy the vector results, count.
    const NativeArgSlot first =
        runNativeCall(natives, address, record, native_call_detail::countsAsForceCall(Id));
    // 6. The result from the first slot.
    return native_call_detail::fromResultSlot<kResult>(first);
}
