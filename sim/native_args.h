// Reading a native's arguments from the call record and leaving its results,
// as the game does: arguments through the record's argument pointer, the
// result through its result pointer, out values through the caller's
// addresses, Vector3 results through the vector scratch and targets (the
// caller copies them).
#pragma once

#include <cstdint>
#include <cstring>

#include "natives/call_record.h"
#include "sim/world.h"

namespace sim {

struct NativeArgs {
    World& world;
    NativeCallRecord& record;
    const char* name;  // the native's name, for misuse lines
    // The arguments as the call began: the result slot is the first argument
    // slot, so a body may leave its result before it has read everything.
    NativeArgSlot arguments[kNativeMaxArguments];

    // Reads the record's whole argument area, or only the declared count when
    // the argument pointer leads somewhere else.
    NativeArgs(World& w, NativeCallRecord& r, const char* nativeName) : world(w), record(r), name(nativeName) {
        const bool ownArea = r.argumentPointer == r.arguments;
        const uint32_t readable = ownArea ? kNativeMaxArguments
                                          : (r.argumentCount < kNativeMaxArguments ? r.argumentCount : kNativeMaxArguments);
        for (uint32_t i = 0; i < kNativeMaxArguments; ++i) arguments[i] = i < readable ? r.argumentPointer[i] : 0;
    }

    NativeArgSlot slot(uint32_t n) const { return n < kNativeMaxArguments ? arguments[n] : 0; }
    int32_t integer(uint32_t n) const { return static_cast<int32_t>(static_cast<uint32_t>(slot(n))); }
    uint32_t handle(uint32_t n) const { return static_cast<uint32_t>(slot(n)); }
    bool truth(uint32_t n) const { return handle(n) != 0; }
    float real(uint32_t n) const {
        const uint32_t bits = static_cast<uint32_t>(slot(n));
        float value;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }
    Vec3 vector(uint32_t n) const { return {real(n), real(n + 1), real(n + 2)}; }
    const char* text(uint32_t n) const { return reinterpret_cast<const char*>(slot(n)); }

    void misuse(const char* what) const { reportMisuse(world, name, what); }

    // Writes an out value through the caller's address (a null address is
    // reported and skipped).
    template <typename T>
    void write(uint32_t n, T value) const {
        T* target = reinterpret_cast<T*>(slot(n));
        if (!target) {
            misuse("null out address");
            return;
        }
        std::memcpy(target, &value, sizeof value);
    }
    void writeVector3(uint32_t n, const Vec3& v) const {
        write<float>(n, v.x);
        write<float>(n + 1, v.y);
        write<float>(n + 2, v.z);
    }

    void resultInt(int32_t value) const { record.result[0] = static_cast<uint32_t>(value); }
    void resultBool(bool value) const {
        record.result[0] = (world.options.boolResultNoise & 0xFFFFFF00u) | (value ? 1u : 0u);
    }
    void resultFloat(float value) const {
        uint32_t bits;
        std::memcpy(&bits, &value, sizeof bits);
        record.result[0] = bits;
    }
    // A Vector3 result for the out address in argument n: the game leaves it
    // in the next scratch entry and names the target; the caller copies it.
    void returnVector(uint32_t n, const Vec3& v) const {
        float* target = reinterpret_cast<float*>(slot(n));
        if (!target) misuse("null Vector3 address");
        if (record.vectorCount >= kNativeMaxVectors) return;
        const uint32_t i = record.vectorCount++;
        record.vectorTargets[i] = target;
        record.vectorScratch[i][0] = v.x;
        record.vectorScratch[i][1] = v.y;
        record.vectorScratch[i][2] = v.z;
        record.vectorScratch[i][3] = 0.0f;
    }

    // The car in argument n; an unknown handle is reported.
    Car* car(uint32_t n) const;
    // The ped in argument n; an unknown handle is reported.
    Ped* ped(uint32_t n) const;
    // Whether argument n is the player; another value is reported.
    bool isPlayer(uint32_t n) const;
};

}  // namespace sim
