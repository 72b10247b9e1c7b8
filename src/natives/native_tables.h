// The four native tables, in the order the plug-in resolves and reports
// them, each with an enumeration of its entries so that call sites name a
// native as MainNative::GET_CAR_MODEL or BlastNative::GET_CLOSEST_CAR.
//
//   main      everything the plug-in does in the game, each native in a group
//   blast     the jets' push on nearby cars and pedestrians (group blast)
//   M1        the built-in test harness (group m1)
//   boarding  passenger boarding validation (no groups)
#pragma once

#include <cstdint>

#include "natives/feature_group.h"
#include "natives/native_catalog.h"

// name, group
#define SKYVETTE_MAIN_NATIVES(X) \
    X(IS_AREA_OCCUPIED,                     BuildingProximity) \
    X(GET_ID_OF_THIS_THREAD,                Identity) \
    X(IS_CAR_IN_WATER,                      Water) \
    X(GET_WATER_HEIGHT_NO_WAVES,            Water) \
    X(SET_CAR_ALLOWED_TO_DROWN,             Water) \
    X(SET_CAR_ENGINE_ON,                    Water) \
    X(IS_CAR_A_MISSION_CAR,                 Water) \
    X(GET_NTH_CLOSEST_CAR_NODE,             Water) \
    X(GET_ROOT_CAM,                         Camera) \
    X(GET_GAME_CAM,                         Camera) \
    X(GET_CAM_POS,                          Camera) \
    X(GET_CAM_ROT,                          Camera) \
    X(GET_PROFILE_SETTING,                  Camera) \
    X(GET_PLAYER_ID,                        Core) \
    X(CONVERT_INT_TO_PLAYERINDEX,           Core) \
    X(GET_PLAYER_CHAR,                      Core) \
    X(DOES_CHAR_EXIST,                      Core) \
    X(IS_CHAR_IN_ANY_CAR,                   Core) \
    X(STORE_CAR_CHAR_IS_IN_NO_SAVE,         Core) \
    X(GET_DRIVER_OF_CAR,                    Core) \
    X(DOES_VEHICLE_EXIST,                   Core) \
    X(GET_CAR_MODEL,                        Core) \
    X(GET_HASH_KEY,                         Core) \
    X(GET_FRAME_TIME,                       Core) \
    X(IS_PAUSE_MENU_ACTIVE,                 Core) \
    X(IS_SCREEN_FADED_OUT,                  Core) \
    X(GET_CAR_SPEED_VECTOR,                 Frame) \
    X(GET_OFFSET_FROM_CAR_IN_WORLD_COORDS,  Frame) \
    X(GET_CAR_COORDINATES,                  Frame) \
    X(IS_CAR_IN_AIR_PROPER,                 Frame) \
    X(IS_VEHICLE_ON_ALL_WHEELS,             Frame) \
    X(APPLY_FORCE_TO_CAR,                   Force) \
    X(GET_GROUND_Z_FOR_3D_COORD,            Ground) \
    X(CONTROL_CAR_DOOR,                     Wing) \
    X(GET_DOOR_ANGLE_RATIO,                 WingRead) \
    X(START_PTFX_ON_VEH,                    Jets) \
    X(STOP_PTFX,                            Jets) \
    X(REMOVE_PTFX_FROM_VEHICLE,             Jets) \
    X(TRIGGER_PTFX,                         Puffs) \
    X(DRAW_LIGHT_WITH_RANGE,                Lights) \
    X(GET_TIME_OF_DAY,                      Lights) \
    X(SET_TEXT_FONT,                        Hud) \
    X(SET_TEXT_SCALE,                       Hud) \
    X(SET_TEXT_COLOUR,                      Hud) \
    X(SET_TEXT_EDGE,                        Hud) \
    X(DISPLAY_TEXT_WITH_LITERAL_STRING,     Hud) \
    X(DRAW_RECT,                            Panel) \
    X(SET_TEXT_CENTRE,                      Panel) \
    X(IS_MESSAGE_BEING_DISPLAYED,           HudInfo) \
    X(GET_SCREEN_RESOLUTION,                HudInfo) \
    X(PRINT_STRING_WITH_LITERAL_STRING_NOW, Messages) \
    X(CLEAR_HELP,                           Hint) \
    X(IS_THIS_HELP_MESSAGE_BEING_DISPLAYED, Hint) \
    X(PRINT_HELP,                           Hint) \
    X(DOES_TEXT_LABEL_EXIST,                Hint) \
    X(IS_USING_CONTROLLER,                  PadInfo) \
    X(GET_CONTROL_VALUE,                    Controls) \
    X(IS_CONTROL_PRESSED,                   Controls) \
    X(SET_PLAYER_CAN_DO_DRIVE_BY,           DriveBy) \
    X(GET_MISSION_FLAG,                     State) \
    X(IS_PLAYER_PLAYING,                    State) \
    X(IS_CHAR_DEAD,                         State) \
    X(IS_PLAYER_CONTROL_ON,                 State) \
    X(IS_MOBILE_PHONE_CALL_ONGOING,         Phone) \
    X(SET_CAR_PROOFS,                       Proofs) \
    X(SET_VEHICLE_QUATERNION,               Quaternion) \
    X(GET_VEHICLE_QUATERNION,               Quaternion) \
    X(GET_SOUND_ID,                         Sound) \
    X(PLAY_SOUND_FROM_VEHICLE,              Sound) \
    X(STOP_SOUND,                           Sound) \
    X(RELEASE_SOUND_ID,                     Sound) \
    X(GET_CAR_MASS,                         Info) \
    X(GET_GAME_TIMER,                       Info) \
    X(GET_CAR_SPEED,                        Info) \
    X(IS_CHAR_SITTING_IN_CAR,               Seat) \
    X(FREEZE_CAR_POSITION,                  Unfreeze)

// The order of this list fixes both the enumerator values and the slot positions, because both are
// expanded from it. Entries carry no group here: SKYVETTE_BLAST_SLOT gives each one
// FeatureGroup::Blast, so a single unresolved native marks the whole group as missing, and
// resolveBlastNatives then merges that into the main record.
#define SKYVETTE_BLAST_NATIVES(X) \
    X(GET_CLOSEST_CAR) \
    X(GET_CLOSEST_CHAR) \
    X(GET_CHAR_COORDINATES) \
    X(SWITCH_PED_TO_RAGDOLL) \
    X(APPLY_FORCE_TO_PED)

// Tables may share a native, and each resolves it into its own address array. FREEZE_CAR_POSITION
// is entry 11 here and entry 75 in the main table; GET_CHAR_COORDINATES is entry 6 here and entry
// 2 in the blast table. An index is therefore meaningful only together with its table.
#define SKYVETTE_M1_NATIVES(X) \
    X(IS_MODEL_IN_CDIMAGE) \
    X(REQUEST_MODEL) \
    X(HAS_MODEL_LOADED) \
    X(MARK_MODEL_AS_NO_LONGER_NEEDED) \
    X(CREATE_CAR) \
    X(GET_DISPLAY_NAME_FROM_VEHICLE_MODEL) \
    X(GET_CHAR_COORDINATES) \
    X(GET_CHAR_HEADING) \
    X(SET_CAR_HEADING) \
    X(SET_CAR_ON_GROUND_PROPERLY) \
    X(WARP_CHAR_INTO_CAR) \
    X(FREEZE_CAR_POSITION) \
    X(IS_CAR_DEAD) \
    X(GET_INTERIOR_FROM_CHAR) \
    X(GET_CLOSEST_CAR_NODE_WITH_HEADING) \
    X(SET_CHAR_COORDINATES) \
    X(SET_CHAR_HEADING)

// Many of these are in the main table too, but this table holds its own addresses for them.
// resolveBoardingNatives does not merge its missing groups into the main record, so a native that
// fails to resolve here disables no feature group.
#define SKYVETTE_BOARDING_NATIVES(X) \
    X(GET_PLAYER_ID) \
    X(CONVERT_INT_TO_PLAYERINDEX) \
    X(GET_PLAYER_CHAR) \
    X(GET_PLAYER_GROUP) \
    X(GET_GROUP_MEMBER) \
    X(IS_GROUP_MEMBER) \
    X(DOES_CHAR_EXIST) \
    X(DOES_VEHICLE_EXIST) \
    X(GET_CHAR_MODEL) \
    X(GET_CAR_MODEL) \
    X(GET_CAR_CHAR_IS_USING) \
    X(GET_DRIVER_OF_CAR) \
    X(IS_CHAR_GETTING_IN_TO_A_CAR) \
    X(IS_CHAR_IN_ANY_CAR) \
    X(IS_CHAR_IN_CAR) \
    X(IS_CHAR_SITTING_IN_CAR) \
    X(IS_CHAR_DEAD) \
    X(IS_CHAR_VISIBLE) \
    X(IS_PED_ATTACHED_TO_ANY_CAR) \
    X(IS_PED_IN_COMBAT) \
    X(GET_CAR_SPEED) \
    X(IS_CAR_DEAD) \
    X(IS_CAR_IN_WATER) \
    X(IS_VEHICLE_ON_ALL_WHEELS) \
    X(GET_CAR_DOOR_LOCK_STATUS) \
    X(IS_CAR_DOOR_DAMAGED) \
    X(GET_DOOR_ANGLE_RATIO) \
    X(GET_MAXIMUM_NUMBER_OF_PASSENGERS) \
    X(IS_CAR_PASSENGER_SEAT_FREE) \
    X(GET_CHAR_IN_CAR_PASSENGER_SEAT) \
    X(GET_CHAR_COORDINATES) \
    X(GET_OFFSET_FROM_CAR_IN_WORLD_COORDS) \
    X(GET_GROUND_Z_FOR_3D_COORD) \
    X(GET_SCRIPT_TASK_STATUS) \
    X(TASK_GO_STRAIGHT_TO_COORD) \
    X(TASK_STAND_STILL) \
    X(TASK_ENTER_CAR_AS_PASSENGER) \
    X(CLEAR_CHAR_TASKS) \
    X(OPEN_CAR_DOOR) \
    X(CONTROL_CAR_DOOR) \
    X(SHUT_CAR_DOOR) \
    X(WARP_CHAR_INTO_CAR_AS_PASSENGER) \
    X(REQUEST_ANIMS) \
    X(HAVE_ANIMS_LOADED) \
    X(TASK_PLAY_ANIM_WITH_FLAGS) \
    X(IS_CHAR_PLAYING_ANIM) \
    X(GET_CHAR_ANIM_CURRENT_TIME) \
    X(GET_CAR_HEADING) \
    X(SET_CHAR_HEADING) \
    X(GET_GAME_TIMER) \
    X(IS_PAUSE_MENU_ACTIVE) \
    X(IS_SCREEN_FADED_OUT) \
    X(GET_MISSION_FLAG) \
    X(IS_PLAYER_PLAYING) \
    X(IS_PLAYER_CONTROL_ON) \
    X(IS_AREA_OCCUPIED)

// Keeps the name and drops whatever follows it, so the same macro serves the two-column main list
// and the one-column lists. The trailing comma is legal at the end of an enumeration.
#define SKYVETTE_NATIVE_ID(name, ...) name,

// Without initialisers the enumerators count from 0 in list order, exactly as the slot array does,
// so the value is the index of both the slot and the address resolveTable stores for it.
// GET_CAR_MODEL is the 22nd line of the main list and so has the value 21.
enum class MainNative : uint32_t { SKYVETTE_MAIN_NATIVES(SKYVETTE_NATIVE_ID) };
// A scoped type per table lets the same native name exist in several of them, and overload
// resolution on that type picks the right array in nativeSlot.
enum class BlastNative : uint32_t { SKYVETTE_BLAST_NATIVES(SKYVETTE_NATIVE_ID) };
enum class M1Native : uint32_t { SKYVETTE_M1_NATIVES(SKYVETTE_NATIVE_ID) };
enum class BoardingNative : uint32_t { SKYVETTE_BOARDING_NATIVES(SKYVETTE_NATIVE_ID) };

#undef SKYVETTE_NATIVE_ID

// Works on a copy, so the catalog entry stays as it is and one native can belong to different
// groups: FREEZE_CAR_POSITION is in Unfreeze for the main table and in M1 for the test harness.
constexpr NativeSlot nativeInGroup(const NativeSlot& native, FeatureGroup group) {
    // The values are positional and must follow the member order of NativeSlot. The group goes in
    // as a bit mask, not as the enumerator, because resolveTable ORs it into missingGroups and
    // later tests it bit by bit.
    return {native.name, native.hash, featureGroupMask(group), native.arguments, native.result};
}

// The native_catalog:: prefix makes a listed name without a catalog entry a compile error instead
// of a failed look-up in the game.
#define SKYVETTE_MAIN_SLOT(name, group) nativeInGroup(native_catalog::name, FeatureGroup::group),
#define SKYVETTE_BLAST_SLOT(name) nativeInGroup(native_catalog::name, FeatureGroup::Blast),
#define SKYVETTE_M1_SLOT(name) nativeInGroup(native_catalog::name, FeatureGroup::M1),
// Uses the catalog entry unchanged, so whatever group value it carries there is kept.
#define SKYVETTE_BOARDING_SLOT(name) native_catalog::name,

// Being inline, each array is one object shared by all the sources that include this header.
// X(GET_CAR_MODEL, Core) becomes nativeInGroup(native_catalog::GET_CAR_MODEL, FeatureGroup::Core).
inline constexpr NativeSlot kMainNatives[] = {SKYVETTE_MAIN_NATIVES(SKYVETTE_MAIN_SLOT)};
inline constexpr NativeSlot kBlastNatives[] = {SKYVETTE_BLAST_NATIVES(SKYVETTE_BLAST_SLOT)};
inline constexpr NativeSlot kM1Natives[] = {SKYVETTE_M1_NATIVES(SKYVETTE_M1_SLOT)};
inline constexpr NativeSlot kBoardingNatives[] = {SKYVETTE_BOARDING_NATIVES(SKYVETTE_BOARDING_SLOT)};

#undef SKYVETTE_MAIN_SLOT
#undef SKYVETTE_BLAST_SLOT
#undef SKYVETTE_M1_SLOT
#undef SKYVETTE_BOARDING_SLOT

// resolveTable writes this many addresses, so the array passed to it must have at least this many
// elements. It is also the total in the summary: with 2 natives missing, the main line reads
// 74/76.
inline constexpr uint32_t kMainNativeCount = sizeof(kMainNatives) / sizeof(kMainNatives[0]);
inline constexpr uint32_t kBlastNativeCount = sizeof(kBlastNatives) / sizeof(kBlastNatives[0]);
inline constexpr uint32_t kM1NativeCount = sizeof(kM1Natives) / sizeof(kM1Natives[0]);
inline constexpr uint32_t kBoardingNativeCount = sizeof(kBoardingNatives) / sizeof(kBoardingNatives[0]);

// Adding or removing an entry stops the build until the number here is changed too. Reordering or
// swapping entries passes unnoticed.
static_assert(kMainNativeCount == 76 && kBlastNativeCount == 5 && kM1NativeCount == 17 &&
                  kBoardingNativeCount == 56,
              "the table sizes appear in the summary lines and the status file");

// The table entry behind an enumerator.
constexpr const NativeSlot& nativeSlot(MainNative id) { return kMainNatives[static_cast<uint32_t>(id)]; }
// There is no range check: an integer cast to BlastNative must be below 5, or the read goes past
// the array. The reference stays valid for the whole process.
constexpr const NativeSlot& nativeSlot(BlastNative id) { return kBlastNatives[static_cast<uint32_t>(id)]; }
constexpr const NativeSlot& nativeSlot(M1Native id) { return kM1Natives[static_cast<uint32_t>(id)]; }
constexpr const NativeSlot& nativeSlot(BoardingNative id) {
    return kBoardingNatives[static_cast<uint32_t>(id)];
}
