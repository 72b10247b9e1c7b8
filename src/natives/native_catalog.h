// Every native the plug-in calls, once: its name, the hash the by-hash
// resolver knows it by, its argument list and the kind of its result. The
// four tables (native_tables.h) pick their entries from here by name, so a
// native that stands in several tables carries one hash and one argument
// list everywhere.
#pragma once

#include <cstdint>

// What the first argument slot holds after the call.
enum class NativeResult : uint8_t {
    None,   // nothing defined: not read
    Bool,   // truth value in the low byte
    Int,    // 32-bit integer or handle
    Float,  // 32-bit float
    Text,   // address of a zero-terminated text owned by the game
};

// One table entry. The argument list has one letter per 4-byte slot, in order:
//   i  integer, handle, count or model hash
//   b  truth value passed as 0 or 1
//   f  32-bit float
//   s  text (address of a zero-terminated text)
//   I  out 32-bit integer or handle (address of the caller's variable)
//   F  out 32-bit float
//   V  out vector (address of three floats, written by the caller's copy step)
struct NativeSlot {
    const char* name;       // passed to the by-name resolver
    uint32_t hash;          // passed to the by-hash resolver; 0 = no hash
    uint32_t group;         // one FeatureGroup bit; 0 in the boarding table
    const char* arguments;  // argument letters, see above
    NativeResult result;
};

// name, hash, arguments, result
#define SKYVETTE_NATIVE_CATALOG(X) \
    X(IS_AREA_OCCUPIED,                     0x5BE1238D, "ffffffbbbbb", Bool) \
    X(GET_ID_OF_THIS_THREAD,                0x051A131D, "", Int) \
    X(IS_CAR_IN_WATER,                      0x0FF342B2, "i", Bool) \
    X(GET_WATER_HEIGHT_NO_WAVES,            0x67C82864, "fffF", Bool) \
    X(SET_CAR_ALLOWED_TO_DROWN,             0x31026CE0, "ib", None) \
    X(SET_CAR_ENGINE_ON,                    0x0CAA42D0, "ibb", None) \
    X(IS_CAR_A_MISSION_CAR,                 0x7A422E14, "i", Bool) \
    X(GET_NTH_CLOSEST_CAR_NODE,             0x740912C2, "fffiFFF", Bool) \
    X(GET_ROOT_CAM,                         0x75E005F1, "I", None) \
    X(GET_GAME_CAM,                         0x0B2A2801, "I", None) \
    X(GET_CAM_POS,                          0x60C22E93, "iFFF", None) \
    X(GET_CAM_ROT,                          0x51A06698, "iFFF", None) \
    X(GET_PROFILE_SETTING,                  0x575A3431, "i", Int) \
    X(GET_PLAYER_ID,                        0x62E319C6, "", Int) \
    X(CONVERT_INT_TO_PLAYERINDEX,           0x5996315E, "i", Int) \
    X(GET_PLAYER_CHAR,                      0x511454A9, "iI", None) \
    X(DOES_CHAR_EXIST,                      0x46531797, "i", Bool) \
    X(IS_CHAR_IN_ANY_CAR,                   0x71184DA3, "i", Bool) \
    X(STORE_CAR_CHAR_IS_IN_NO_SAVE,         0x21CC647F, "iI", None) \
    X(GET_DRIVER_OF_CAR,                    0x22457083, "iI", None) \
    X(DOES_VEHICLE_EXIST,                   0x67A42263, "i", Bool) \
    X(GET_CAR_MODEL,                        0x5FF84497, "iI", None) \
    X(GET_HASH_KEY,                         0x68FF7165, "s", Int) \
    X(GET_FRAME_TIME,                       0x206420A6, "F", None) \
    X(IS_PAUSE_MENU_ACTIVE,                 0x6C4568A7, "", Bool) \
    X(IS_SCREEN_FADED_OUT,                  0x59EE3A11, "", Bool) \
    X(GET_CAR_SPEED_VECTOR,                 0x112E7FB1, "iVb", None) \
    X(GET_OFFSET_FROM_CAR_IN_WORLD_COORDS,  0x7F8D3DD9, "ifffFFF", None) \
    X(GET_CAR_COORDINATES,                  0x2D432EAB, "iFFF", None) \
    X(IS_CAR_IN_AIR_PROPER,                 0x37BF18AC, "i", Bool) \
    X(IS_VEHICLE_ON_ALL_WHEELS,             0x4D460265, "i", Bool) \
    X(APPLY_FORCE_TO_CAR,                   0x434611A3, "iiffffffiiii", None) \
    X(GET_GROUND_Z_FOR_3D_COORD,            0x6D902EE3, "fffF", None) \
    X(CONTROL_CAR_DOOR,                     0x194F76D4, "iiif", None) \
    X(GET_DOOR_ANGLE_RATIO,                 0x44EA2669, "iiF", None) \
    X(START_PTFX_ON_VEH,                    0x5C4B1A8A, "sifffffff", Int) \
    X(STOP_PTFX,                            0x0EAA4429, "i", None) \
    X(REMOVE_PTFX_FROM_VEHICLE,             0x3FB14EC5, "i", None) \
    X(TRIGGER_PTFX,                         0x21C44026, "sfffffff", Bool) \
    X(DRAW_LIGHT_WITH_RANGE,                0x30D27EB1, "fffiiiff", None) \
    X(GET_TIME_OF_DAY,                      0x384B3876, "II", None) \
    X(SET_TEXT_FONT,                        0x75363BB5, "i", None) \
    X(SET_TEXT_SCALE,                       0x02C069E5, "ff", None) \
    X(SET_TEXT_COLOUR,                      0x19C967B5, "iiii", None) \
    X(SET_TEXT_EDGE,                        0x2D7A725D, "iiiii", None) \
    X(DISPLAY_TEXT_WITH_LITERAL_STRING,     0x661B239A, "ffss", None) \
    X(DRAW_RECT,                            0x3B2526E3, "ffffiiii", None) \
    X(SET_TEXT_CENTRE,                      0x204A6AA4, "b", None) \
    X(IS_MESSAGE_BEING_DISPLAYED,           0x68EA6EBE, "", Bool) \
    X(GET_SCREEN_RESOLUTION,                0x0D8A1BCF, "II", None) \
    X(PRINT_STRING_WITH_LITERAL_STRING_NOW, 0x0CA539D6, "ssib", None) \
    X(CLEAR_HELP,                           0x07244253, "", None) \
    X(IS_THIS_HELP_MESSAGE_BEING_DISPLAYED, 0x505D37D8, "s", Bool) \
    X(PRINT_HELP,                           0x71076BBA, "s", None) \
    X(DOES_TEXT_LABEL_EXIST,                0x2A611607, "s", Bool) \
    X(IS_USING_CONTROLLER,                  0x669D053F, "", Bool) \
    X(GET_CONTROL_VALUE,                    0x06285788, "ii", Int) \
    X(IS_CONTROL_PRESSED,                   0x0E635761, "ii", Bool) \
    X(SET_PLAYER_CAN_DO_DRIVE_BY,           0x561471FB, "ib", None) \
    X(GET_MISSION_FLAG,                     0x2BC64736, "", Bool) \
    X(IS_PLAYER_PLAYING,                    0x08274BA4, "i", Bool) \
    X(IS_CHAR_DEAD,                         0x6A6B4F18, "i", Bool) \
    X(IS_PLAYER_CONTROL_ON,                 0x30CD2F1F, "i", Bool) \
    X(IS_MOBILE_PHONE_CALL_ONGOING,         0x698F6172, "", Bool) \
    X(SET_CAR_PROOFS,                       0x137C35BA, "ibbbbb", None) \
    X(SET_VEHICLE_QUATERNION,               0x43573596, "iffff", None) \
    X(GET_VEHICLE_QUATERNION,               0x6C5871D6, "iFFFF", None) \
    X(GET_SOUND_ID,                         0x6342018A, "", Int) \
    X(PLAY_SOUND_FROM_VEHICLE,              0x763274B7, "isi", None) \
    X(STOP_SOUND,                           0x09DB00B9, "i", None) \
    X(RELEASE_SOUND_ID,                     0x211D390A, "i", None) \
    X(GET_CAR_MASS,                         0x5D7C4F08, "iF", None) \
    X(GET_GAME_TIMER,                       0x022B2DA9, "I", None) \
    X(GET_CAR_SPEED,                        0x16DD2D00, "iF", None) \
    X(IS_CHAR_SITTING_IN_CAR,               0x309C265B, "ii", Bool) \
    X(FREEZE_CAR_POSITION,                  0x295C4C52, "ib", None) \
    X(IS_MODEL_IN_CDIMAGE,                  0x771C2838, "i", Bool) \
    X(REQUEST_MODEL,                        0x502B5185, "i", None) \
    X(HAS_MODEL_LOADED,                     0x4E61480A, "i", Bool) \
    X(MARK_MODEL_AS_NO_LONGER_NEEDED,       0x00FA0E33, "i", None) \
    X(CREATE_CAR,                           0x2F1D6843, "ifffIb", None) \
    X(GET_DISPLAY_NAME_FROM_VEHICLE_MODEL,  0x404E0056, "i", Text) \
    X(GET_CHAR_COORDINATES,                 0x2B5C06E6, "iFFF", None) \
    X(GET_CHAR_HEADING,                     0x057A3AC7, "iF", None) \
    X(SET_CAR_HEADING,                      0x75E40528, "if", None) \
    X(SET_CAR_ON_GROUND_PROPERLY,           0x0E717E98, "i", None) \
    X(WARP_CHAR_INTO_CAR,                   0x73D3504A, "ii", None) \
    X(IS_CAR_DEAD,                          0x2AAB340A, "i", Bool) \
    X(GET_INTERIOR_FROM_CHAR,               0x028227F7, "iI", None) \
    X(GET_CLOSEST_CAR_NODE_WITH_HEADING,    0x371467E0, "fffFFFF", Bool) \
    X(SET_CHAR_COORDINATES,                 0x689D0F5F, "ifff", None) \
    X(SET_CHAR_HEADING,                     0x46B5523B, "if", None) \
    X(GET_CLOSEST_CAR,                      0x2CB303F8, "ffffbi", Int) \
    X(GET_CLOSEST_CHAR,                     0x0F4B0239, "ffffbbI", Bool) \
    X(SWITCH_PED_TO_RAGDOLL,                0x1A0F56C5, "iiibbbb", Bool) \
    X(APPLY_FORCE_TO_PED,                   0x7305301D, "iiffffffiiii", None) \
    X(GET_PLAYER_GROUP,                     0x41AB3C30, "iI", None) \
    X(GET_GROUP_MEMBER,                     0x2FF90FF5, "iiI", None) \
    X(IS_GROUP_MEMBER,                      0x674D6F8E, "ii", Bool) \
    X(GET_CHAR_MODEL,                       0x0A3D60CE, "iI", None) \
    X(GET_CAR_CHAR_IS_USING,                0x1B067237, "iI", None) \
    X(IS_CHAR_GETTING_IN_TO_A_CAR,          0x5C8C2E39, "i", Bool) \
    X(IS_CHAR_IN_CAR,                       0x7D037B40, "ii", Bool) \
    X(IS_CHAR_VISIBLE,                      0x0A0F19D1, "i", Bool) \
    X(IS_PED_ATTACHED_TO_ANY_CAR,           0x78DC034E, "i", Bool) \
    X(IS_PED_IN_COMBAT,                     0x020106D6, "i", Bool) \
    X(GET_CAR_DOOR_LOCK_STATUS,             0x774426C2, "iI", None) \
    X(IS_CAR_DOOR_DAMAGED,                  0x5AFE791F, "ii", Bool) \
    X(GET_MAXIMUM_NUMBER_OF_PASSENGERS,     0x554014F1, "iI", None) \
    X(IS_CAR_PASSENGER_SEAT_FREE,           0x1BDA0DA5, "ii", Bool) \
    X(GET_CHAR_IN_CAR_PASSENGER_SEAT,       0x5E756B51, "iiI", None) \
    X(GET_SCRIPT_TASK_STATUS,               0x74C14D31, "iiI", None) \
    X(TASK_GO_STRAIGHT_TO_COORD,            0x19591255, "ifffii", None) \
    X(TASK_STAND_STILL,                     0x524C4CB5, "ii", None) \
    X(TASK_ENTER_CAR_AS_PASSENGER,          0x0A2C70AF, "iiii", None) \
    X(CLEAR_CHAR_TASKS,                     0x4AB470F3, "i", None) \
    X(OPEN_CAR_DOOR,                        0x1E352CEF, "ii", None) \
    X(SHUT_CAR_DOOR,                        0x5E7A620E, "ii", None) \
    X(WARP_CHAR_INTO_CAR_AS_PASSENGER,      0x172376FE, "iii", None) \
    X(REQUEST_ANIMS,                        0x65F874DE, "s", None) \
    X(HAVE_ANIMS_LOADED,                    0x1D3F681D, "s", Bool) \
    X(TASK_PLAY_ANIM_WITH_FLAGS,            0x75533E74, "issfii", None) \
    X(IS_CHAR_PLAYING_ANIM,                 0x673E4CD2, "iss", Bool) \
    X(GET_CHAR_ANIM_CURRENT_TIME,           0x555D3B8C, "issF", None) \
    X(GET_CAR_HEADING,                      0x46803CFA, "iF", None)

// native_catalog::GET_CAR_MODEL and so on: each native's entry, without a group.
namespace native_catalog {
#define SKYVETTE_NATIVE_CATALOG_ENTRY(name, hash, arguments, result) \
    inline constexpr NativeSlot name = {#name, hash, 0, arguments, NativeResult::result};
SKYVETTE_NATIVE_CATALOG(SKYVETTE_NATIVE_CATALOG_ENTRY)
#undef SKYVETTE_NATIVE_CATALOG_ENTRY
}  // namespace native_catalog
