/*
 * Checks how callNative packs typed arguments into a NativeCallRecord, calls the address stored in
 * one of the native tables, and brings the result and vectors back. The fixture points the global
 * `game` at its own FakeGame, resolve() puts fakeNative into a table, and each test then calls
 * through callNative and inspects what the fake recorded. A native that a test does not resolve
 * keeps its default address and must not be called. The static_asserts at the end check the
 * matching of argument types to form letters at compile time.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "natives/native_call.h"

namespace {

// A game native double: keeps a copy of the record it was called with, the
// record's own address, and answers with a preset first slot and vectors.
struct FakeGame {
    int calls = 0;
    NativeCallRecord seen;
    // Kept beside the copy because the pointers inside `seen` still point into the caller's
    // record, so they can only be compared with that record's address.
    const NativeCallRecord* seenAddress = nullptr;
    NativeArgSlot answer = 0;
    // Vector results to hand back: count and, per vector, the argument slot
    // holding its target (-1: a null target).
    uint32_t vectorCount = 0;
    // Each entry needs its own -1, since a missing initialiser would become 0 and name argument
    // slot 0 as a target.
    int vectorTargetSlot[kNativeMaxVectors] = {-1, -1, -1, -1};
    float vectors[kNativeMaxVectors][4] = {};
};

// A native receives nothing but the record, so the fake can reach the running test's state only
// through this global. It is valid between SetUp and TearDown.
FakeGame* game = nullptr;

void fakeNative(NativeCallRecord* record) {
    ++game->calls;
    // The copy is taken before any answer is written, so `seen` shows the record exactly as
    // callNative prepared it.
    game->seen = *record;
    game->seenAddress = record;
    record->vectorCount = game->vectorCount;
    for (uint32_t i = 0; i < kNativeMaxVectors; ++i) {
        const int slot = game->vectorTargetSlot[i];
        // The slot holds the address the test passed as an argument, so a slot number of 1 makes
        // the second argument the target.
        record->vectorTargets[i] =
            slot < 0 ? nullptr : reinterpret_cast<float*>(record->arguments[slot]);
        // The scratch vector is filled even when its target is null, so a copy that ignored the
        // null would have real data to write.
        std::memcpy(record->vectorScratch[i], game->vectors[i], sizeof game->vectors[i]);
    }
    // The result shares its storage with the argument slots, so this write replaces argument 0. It
    // comes last so that the target addresses above are read from intact arguments.
    record->result[0] = game->answer;
}

// Copying the bytes gives the bit pattern a float has in a slot; a cast would convert the value
// instead, turning 1.5 into 1.
uint32_t floatBits(float value) {
    uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

class NativeCallTest : public ::testing::Test {
protected:
    void SetUp() override { game = &fake; }
    void TearDown() override { game = nullptr; }

    // The enum type of the id selects the table, and its value is the index there. A further table
    // needs its own line here, because otherwise `addresses` stays null when it is indexed.
    template <typename NativeId>
    void resolve(NativeId id) {
        void** addresses = nullptr;
        if constexpr (std::is_same_v<NativeId, MainNative>) addresses = natives.main.addresses;
        if constexpr (std::is_same_v<NativeId, BlastNative>) addresses = natives.blast.addresses;
        if constexpr (std::is_same_v<NativeId, M1Native>) addresses = natives.m1.addresses;
        if constexpr (std::is_same_v<NativeId, BoardingNative>) addresses = natives.boarding.addresses;
        addresses[static_cast<uint32_t>(id)] = reinterpret_cast<void*>(&fakeNative);
    }

    FakeGame fake;
    // GoogleTest builds a new fixture for each test, so addresses and counters from one test do
    // not reach the next.
    NativeAccess natives;
};

TEST_F(NativeCallTest, ArgumentsFillOneSlotEachInOrder) {
    resolve(MainNative::APPLY_FORCE_TO_CAR);

    // 0.25 is deliberately a double: it must arrive narrowed to one float slot, not spread over
    // two.
    callNative<MainNative::APPLY_FORCE_TO_CAR>(natives, 0x1234, 1, 1.5f, -2.0f, 0.25, 0.0f, 0.0f,
                                               0.2f, 0, -1, 0u, 1);

    ASSERT_EQ(fake.calls, 1);
    const NativeCallRecord& r = fake.seen;
    EXPECT_EQ(r.argumentCount, 12u);
    // Result and arguments are expected to be the same memory. The comparison uses the original
    // record's address, as the copy has a different one.
    EXPECT_EQ(r.result, fake.seenAddress->arguments);
    EXPECT_EQ(r.argumentPointer, fake.seenAddress->arguments);
    // Floats arrive as bit patterns and -1 as 0xFFFFFFFF, while 0.0f and integer 0 both give an
    // all-zero slot.
    const NativeArgSlot expected[12] = {0x1234, 1, floatBits(1.5f), floatBits(-2.0f), floatBits(0.25f),
                                        0, 0, floatBits(0.2f), 0, 0xFFFFFFFFu, 0, 1};
    for (uint32_t i = 0; i < 12; ++i) EXPECT_EQ(r.arguments[i], expected[i]) << "slot " << i;
    // Slots past the last argument must be zero, not leftovers from the stack or an earlier call.
    for (uint32_t i = 12; i < kNativeMaxArguments; ++i) EXPECT_EQ(r.arguments[i], 0u) << "slot " << i;
    EXPECT_EQ(r.vectorCount, 0u);
    for (float* target : r.vectorTargets) EXPECT_EQ(target, nullptr);
}

TEST_F(NativeCallTest, TextsAndOutValuesTravelAsAddresses) {
    resolve(MainNative::PRINT_STRING_WITH_LITERAL_STRING_NOW);
    resolve(MainNative::GET_CAR_COORDINATES);
    const char* label = "STRING";
    char literal[] = "Flight ON - double tap to DROP";
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;

    callNative<MainNative::PRINT_STRING_WITH_LITERAL_STRING_NOW>(natives, label, literal, 3000, 1);
    EXPECT_EQ(fake.seen.arguments[0], reinterpret_cast<NativeArgSlot>(label));
    EXPECT_EQ(fake.seen.arguments[1], reinterpret_cast<NativeArgSlot>(literal));
    EXPECT_EQ(fake.seen.arguments[2], 3000u);
    EXPECT_EQ(fake.seen.arguments[3], 1u);

    callNative<MainNative::GET_CAR_COORDINATES>(natives, 77, &x, &y, &z);
    EXPECT_EQ(fake.seen.argumentCount, 4u);
    // The car handle 77 takes slot 0, so the three out-addresses occupy slots 1 to 3.
    EXPECT_EQ(fake.seen.arguments[1], reinterpret_cast<NativeArgSlot>(&x));
    EXPECT_EQ(fake.seen.arguments[3], reinterpret_cast<NativeArgSlot>(&z));
}

TEST_F(NativeCallTest, ResultIsReadFromTheFirstSlotByItsKind) {
    resolve(MainNative::DOES_VEHICLE_EXIST);
    resolve(MainNative::GET_CONTROL_VALUE);
    resolve(M1Native::GET_DISPLAY_NAME_FROM_VEHICLE_MODEL);

    struct BoolCase {
        NativeArgSlot slot;
        bool expected;
    };
    // A truth value lives in the low byte only.
    for (const BoolCase c : {BoolCase{0, false}, BoolCase{1, true}, BoolCase{0x100, false},
                             BoolCase{0xFFFFFF01u, true}, BoolCase{0x80, true}}) {
        // 0x100 is non-zero as a whole but has a zero low byte, so it reads false; 0x80 reads
        // true, so any non-zero low byte counts, not just 1.
        fake.answer = c.slot;
        EXPECT_EQ(callNative<MainNative::DOES_VEHICLE_EXIST>(natives, 5), c.expected)
            << "slot 0x" << std::hex << c.slot;
    }

    // Read as a signed 32-bit integer, 0xFFFFFFFE is -2.
    fake.answer = 0xFFFFFFFEu;
    EXPECT_EQ(callNative<MainNative::GET_CONTROL_VALUE>(natives, 0, 30), -2);

    const char* name = "SKYVETTE";
    fake.answer = reinterpret_cast<NativeArgSlot>(name);
    // EXPECT_EQ on two char pointers compares addresses, so this proves the pointer itself comes
    // back, not an equal text.
    EXPECT_EQ(callNative<M1Native::GET_DISPLAY_NAME_FROM_VEHICLE_MODEL>(natives, 0x1234u), name);
}

TEST_F(NativeCallTest, VectorResultsAreCopiedToTheirTargets) {
    resolve(MainNative::GET_CAR_SPEED_VECTOR);
    Vec3 velocity = {-1.0f, -1.0f, -1.0f};
    fake.vectorCount = 1;
    fake.vectorTargetSlot[0] = 1;  // the out-vector argument
    // A vector result is four floats wide but the target takes three; the 99 must not turn up in
    // x, y or z.
    const float answer[4] = {3.0f, 4.0f, -5.0f, 99.0f};
    std::memcpy(fake.vectors[0], answer, sizeof answer);

    callNative<MainNative::GET_CAR_SPEED_VECTOR>(natives, 7, &velocity, true);

    EXPECT_EQ(velocity.x, 3.0f);
    EXPECT_EQ(velocity.y, 4.0f);
    EXPECT_EQ(velocity.z, -5.0f);
}

TEST_F(NativeCallTest, VectorCopyStopsAtFourAndSkipsNullTargets) {
    resolve(MainNative::GET_VEHICLE_QUATERNION);
    // Four three-float buffers passed as the four out-addresses, each the
    // target of one vector result; the native leaves the second target null.
    float out[4][3] = {};
    float* targets[4] = {out[0], nullptr, out[2], out[3]};
    // The count must be capped at the four vectors a record holds; trusting it would run far past
    // the arrays.
    fake.vectorCount = 0xFFFFFFFFu;  // a native asking for more than there are
    for (uint32_t i = 0; i < 4; ++i) {
        // Each value encodes its place: vector i, component k holds 10 * (i + 1) + k, so out[2][1]
        // must be 31 and a mix-up of vectors or components shows at once.
        fake.vectors[i][0] = 10.0f * (i + 1);
        fake.vectors[i][1] = 10.0f * (i + 1) + 1;
        fake.vectors[i][2] = 10.0f * (i + 1) + 2;
        // The vehicle handle fills slot 0, so buffer i sits in slot i + 1.
        fake.vectorTargetSlot[i] = targets[i] == nullptr ? -1 : static_cast<int>(i) + 1;
    }

    callNative<MainNative::GET_VEHICLE_QUATERNION>(natives, 7, out[0], out[1], out[2], out[3]);

    EXPECT_EQ(out[0][0], 10.0f);
    EXPECT_EQ(out[0][2], 12.0f);
    // out[1] was passed as an argument, yet it stays zero because copying follows the record's
    // target pointers, not the argument list.
    EXPECT_EQ(out[1][0], 0.0f) << "null target skipped";
    EXPECT_EQ(out[2][1], 31.0f);
    EXPECT_EQ(out[3][2], 42.0f);
}

TEST_F(NativeCallTest, UnresolvedNativeIsNotCalledAndAnswersZero) {
    float mass = 1500.0f;
    // Were the fake reached by mistake, this answer would turn the expected false and zeros below
    // into failures.
    fake.answer = 1;

    EXPECT_FALSE(callNative<MainNative::DOES_VEHICLE_EXIST>(natives, 5));
    EXPECT_EQ(callNative<MainNative::GET_SOUND_ID>(natives), 0);
    EXPECT_EQ(callNative<BlastNative::GET_CLOSEST_CAR>(natives, 0.f, 0.f, 0.f, 8.f, 0, 71), 0);
    EXPECT_EQ(callNative<M1Native::GET_DISPLAY_NAME_FROM_VEHICLE_MODEL>(natives, 1u), nullptr);
    callNative<MainNative::GET_CAR_MASS>(natives, 5, &mass);

    EXPECT_EQ(fake.calls, 0);
    EXPECT_EQ(mass, 1500.0f) << "the preset stays";
    // A call that is skipped for want of an address does not count.
    EXPECT_EQ(natives.nativeCallsThisTick, 0u);
}

TEST_F(NativeCallTest, CountersCountCallsAndForceCallsUntilReset) {
    resolve(MainNative::APPLY_FORCE_TO_CAR);
    resolve(MainNative::IS_CAR_IN_WATER);
    resolve(BlastNative::APPLY_FORCE_TO_PED);
    resolve(BoardingNative::TASK_STAND_STILL);

    for (int i = 0; i < 3; ++i) {
        callNative<MainNative::APPLY_FORCE_TO_CAR>(natives, 1, 1, 0.f, 0.f, 1.f, 0.f, 0.f, 0.f, 0, 0,
                                                   0, 1);
    }
    callNative<MainNative::IS_CAR_IN_WATER>(natives, 1);
    callNative<BlastNative::APPLY_FORCE_TO_PED>(natives, 9, 1, 0.f, 1.f, 0.f, 0.f, 0.f, 0.f, 0, 0, 0,
                                                1);
    callNative<BoardingNative::TASK_STAND_STILL>(natives, 9, 500);

    // Three car forces plus one call each through the main, blast and boarding tables make six.
    EXPECT_EQ(fake.calls, 6);
    EXPECT_EQ(natives.nativeCallsThisTick, 6u);
    EXPECT_EQ(natives.forceCallsThisTick, 3u) << "only APPLY_FORCE_TO_CAR is a force call";

    resetNativeCallCounters(natives);
    EXPECT_EQ(natives.nativeCallsThisTick, 0u);
    EXPECT_EQ(natives.forceCallsThisTick, 0u);
}

TEST_F(NativeCallTest, EachTableCallsThroughItsOwnAddresses) {
    // The same native name exists in three tables, and resolving it in one must leave the other
    // two unresolved.
    resolve(BoardingNative::GET_CHAR_COORDINATES);

    float x = 0.0f;
    callNative<M1Native::GET_CHAR_COORDINATES>(natives, 3, &x, &x, &x);
    callNative<BlastNative::GET_CHAR_COORDINATES>(natives, 3, &x, &x, &x);
    EXPECT_EQ(fake.calls, 0);
    callNative<BoardingNative::GET_CHAR_COORDINATES>(natives, 3, &x, &x, &x);
    EXPECT_EQ(fake.calls, 1);
}

// The compile-time check that keeps every call in its native's argument form.
namespace check = native_call_detail;
// Each letter of the form describes one argument, so the counts must agree: an empty form takes no
// arguments.
static_assert(check::argumentsMatch<>(""));
static_assert(!check::argumentsMatch<int>(""));
static_assert(!check::argumentsMatch<>("i"));
static_assert(check::argumentsMatch<int, uint32_t, float, double>("iiff"));
static_assert(!check::argumentsMatch<float, int>("if"), "order matters");
static_assert(!check::argumentsMatch<int>("f"), "an integer is no float");
static_assert(!check::argumentsMatch<float>("i"));
// The leniency runs one way: an int may fill a "b" place, but a bool may not fill an "i" place.
static_assert(check::argumentsMatch<bool, int>("bb"), "truth values as bool or 0/1");
static_assert(!check::argumentsMatch<bool>("i"), "a bool where a count goes");
static_assert(!check::argumentsMatch<int64_t>("i"), "wider than a slot");
static_assert(check::argumentsMatch<const char*, char*>("ss"));
static_assert(!check::argumentsMatch<const char*>("i"));
// Capital letters are out-addresses, and "I" accepts both signed and unsigned 32-bit targets.
static_assert(check::argumentsMatch<float*, int32_t*, uint32_t*, Vec3*>("FIIV"));
static_assert(!check::argumentsMatch<const float*>("F"), "the game writes out-values");
static_assert(!check::argumentsMatch<int32_t*>("F"));
static_assert(!check::argumentsMatch<float*>("V"));
static_assert(!check::argumentsMatch<float*>("s"));
static_assert(!check::argumentsMatch<float*>("f"));

}  // namespace
