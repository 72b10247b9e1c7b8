/*
 * Holds the table of simulated natives and hands out a plain function pointer for each, found by
 * name or by hash. A row's position is its identity: the same index selects the definition, the
 * entry function, the availability in World::natives and the call counters. A call enters through
 * its entry function, which passes its index to runNative; that finds the current world, counts
 * the call, checks the record and runs the body. Availability is consulted when a native is
 * resolved, not when it is called.
 */
#include "sim/native_table.h"

#include <array>
#include <utility>

#include "sim/native_bodies.h"

namespace sim {
namespace {

// The game's natives with the game's hashes: those of the plug-in's main
// table, then those its test-harness and blast tables add.
constexpr NativeDef kNatives[] = {
    {"IS_AREA_OCCUPIED", 0x5BE1238D, 11, natives::isAreaOccupied},
    {"GET_ID_OF_THIS_THREAD", 0x051A131D, 0, natives::getIdOfThisThread},
    {"IS_CAR_IN_WATER", 0x0FF342B2, 1, natives::isCarInWater},
    {"GET_WATER_HEIGHT_NO_WAVES", 0x67C82864, 4, natives::getWaterHeightNoWaves},
    {"SET_CAR_ALLOWED_TO_DROWN", 0x31026CE0, 2, natives::setCarAllowedToDrown},
    {"SET_CAR_ENGINE_ON", 0x0CAA42D0, 3, natives::setCarEngineOn},
    {"IS_CAR_A_MISSION_CAR", 0x7A422E14, 1, natives::isCarAMissionCar},
    {"GET_NTH_CLOSEST_CAR_NODE", 0x740912C2, 7, natives::getNthClosestCarNode},
    {"GET_ROOT_CAM", 0x75E005F1, 1, natives::getRootCam},
    {"GET_GAME_CAM", 0x0B2A2801, 1, natives::getGameCam},
    {"GET_CAM_POS", 0x60C22E93, 4, natives::getCamPos},
    {"GET_CAM_ROT", 0x51A06698, 4, natives::getCamRot},
    {"GET_PROFILE_SETTING", 0x575A3431, 1, natives::getProfileSetting},
    {"GET_PLAYER_ID", 0x62E319C6, 0, natives::getPlayerId},
    {"CONVERT_INT_TO_PLAYERINDEX", 0x5996315E, 1, natives::convertIntToPlayerIndex},
    {"GET_PLAYER_CHAR", 0x511454A9, 2, natives::getPlayerChar},
    {"DOES_CHAR_EXIST", 0x46531797, 1, natives::doesCharExist},
    {"IS_CHAR_IN_ANY_CAR", 0x71184DA3, 1, natives::isCharInAnyCar},
    {"STORE_CAR_CHAR_IS_IN_NO_SAVE", 0x21CC647F, 2, natives::storeCarCharIsInNoSave},
    {"GET_DRIVER_OF_CAR", 0x22457083, 2, natives::getDriverOfCar},
    {"DOES_VEHICLE_EXIST", 0x67A42263, 1, natives::doesVehicleExist},
    {"GET_CAR_MODEL", 0x5FF84497, 2, natives::getCarModel},
    {"GET_HASH_KEY", 0x68FF7165, 1, natives::getHashKey},
    {"GET_FRAME_TIME", 0x206420A6, 1, natives::getFrameTime},
    {"IS_PAUSE_MENU_ACTIVE", 0x6C4568A7, 0, natives::isPauseMenuActive},
    {"IS_SCREEN_FADED_OUT", 0x59EE3A11, 0, natives::isScreenFadedOut},
    {"GET_CAR_SPEED_VECTOR", 0x112E7FB1, 3, natives::getCarSpeedVector},
    {"GET_OFFSET_FROM_CAR_IN_WORLD_COORDS", 0x7F8D3DD9, 7, natives::getOffsetFromCarInWorldCoords},
    {"GET_CAR_COORDINATES", 0x2D432EAB, 4, natives::getCarCoordinates},
    {"IS_CAR_IN_AIR_PROPER", 0x37BF18AC, 1, natives::isCarInAirProper},
    {"IS_VEHICLE_ON_ALL_WHEELS", 0x4D460265, 1, natives::isVehicleOnAllWheels},
    {"APPLY_FORCE_TO_CAR", 0x434611A3, 12, natives::applyForceToCar},
    {"GET_GROUND_Z_FOR_3D_COORD", 0x6D902EE3, 4, natives::getGroundZFor3dCoord},
    {"CONTROL_CAR_DOOR", 0x194F76D4, 4, natives::controlCarDoor},
    {"GET_DOOR_ANGLE_RATIO", 0x44EA2669, 3, natives::getDoorAngleRatio},
    {"START_PTFX_ON_VEH", 0x5C4B1A8A, 9, natives::startPtfxOnVeh},
    {"STOP_PTFX", 0x0EAA4429, 1, natives::stopPtfx},
    {"REMOVE_PTFX_FROM_VEHICLE", 0x3FB14EC5, 1, natives::removePtfxFromVehicle},
    {"TRIGGER_PTFX", 0x21C44026, 8, natives::triggerPtfx},
    {"DRAW_LIGHT_WITH_RANGE", 0x30D27EB1, 8, natives::drawLightWithRange},
    {"GET_TIME_OF_DAY", 0x384B3876, 2, natives::getTimeOfDay},
    {"SET_TEXT_FONT", 0x75363BB5, 1, natives::setTextFont},
    {"SET_TEXT_SCALE", 0x02C069E5, 2, natives::setTextScale},
    {"SET_TEXT_COLOUR", 0x19C967B5, 4, natives::setTextColour},
    {"SET_TEXT_EDGE", 0x2D7A725D, 5, natives::setTextEdge},
    {"DISPLAY_TEXT_WITH_LITERAL_STRING", 0x661B239A, 4, natives::displayTextWithLiteralString},
    {"DRAW_RECT", 0x3B2526E3, 8, natives::drawRect},
    {"SET_TEXT_CENTRE", 0x204A6AA4, 1, natives::setTextCentre},
    {"IS_MESSAGE_BEING_DISPLAYED", 0x68EA6EBE, 0, natives::isMessageBeingDisplayed},
    {"GET_SCREEN_RESOLUTION", 0x0D8A1BCF, 2, natives::getScreenResolution},
    {"PRINT_STRING_WITH_LITERAL_STRING_NOW", 0x0CA539D6, 4, natives::printStringWithLiteralStringNow},
    {"CLEAR_HELP", 0x07244253, 0, natives::clearHelp},
    {"IS_THIS_HELP_MESSAGE_BEING_DISPLAYED", 0x505D37D8, 1, natives::isThisHelpMessageBeingDisplayed},
    {"PRINT_HELP", 0x71076BBA, 1, natives::printHelp},
    {"DOES_TEXT_LABEL_EXIST", 0x2A611607, 1, natives::doesTextLabelExist},
    {"IS_USING_CONTROLLER", 0x669D053F, 0, natives::isUsingController},
    {"GET_CONTROL_VALUE", 0x06285788, 2, natives::getControlValue},
    {"IS_CONTROL_PRESSED", 0x0E635761, 2, natives::isControlPressed},
    {"SET_PLAYER_CAN_DO_DRIVE_BY", 0x561471FB, 2, natives::setPlayerCanDoDriveBy},
    {"GET_MISSION_FLAG", 0x2BC64736, 0, natives::getMissionFlag},
    {"IS_PLAYER_PLAYING", 0x08274BA4, 1, natives::isPlayerPlaying},
    {"IS_CHAR_DEAD", 0x6A6B4F18, 1, natives::isCharDead},
    {"IS_PLAYER_CONTROL_ON", 0x30CD2F1F, 1, natives::isPlayerControlOn},
    {"IS_MOBILE_PHONE_CALL_ONGOING", 0x698F6172, 0, natives::isMobilePhoneCallOngoing},
    {"SET_CAR_PROOFS", 0x137C35BA, 6, natives::setCarProofs},
    {"SET_VEHICLE_QUATERNION", 0x43573596, 5, natives::setVehicleQuaternion},
    {"GET_VEHICLE_QUATERNION", 0x6C5871D6, 5, natives::getVehicleQuaternion},
    {"GET_SOUND_ID", 0x6342018A, 0, natives::getSoundId},
    {"PLAY_SOUND_FROM_VEHICLE", 0x763274B7, 3, natives::playSoundFromVehicle},
    {"STOP_SOUND", 0x09DB00B9, 1, natives::stopSound},
    {"RELEASE_SOUND_ID", 0x211D390A, 1, natives::releaseSoundId},
    {"GET_CAR_MASS", 0x5D7C4F08, 2, natives::getCarMass},
    {"GET_GAME_TIMER", 0x022B2DA9, 1, natives::getGameTimer},
    {"GET_CAR_SPEED", 0x16DD2D00, 2, natives::getCarSpeed},
    {"IS_CHAR_SITTING_IN_CAR", 0x309C265B, 2, natives::isCharSittingInCar},
    {"FREEZE_CAR_POSITION", 0x295C4C52, 2, natives::freezeCarPosition},
    {"IS_MODEL_IN_CDIMAGE", 0x771C2838, 1, natives::isModelInCdimage},
    {"REQUEST_MODEL", 0x502B5185, 1, natives::requestModel},
    {"HAS_MODEL_LOADED", 0x4E61480A, 1, natives::hasModelLoaded},
    {"MARK_MODEL_AS_NO_LONGER_NEEDED", 0x00FA0E33, 1, natives::markModelAsNoLongerNeeded},
    {"CREATE_CAR", 0x2F1D6843, 6, natives::createCar},
    {"GET_DISPLAY_NAME_FROM_VEHICLE_MODEL", 0x404E0056, 1, natives::getDisplayNameFromVehicleModel},
    {"GET_CHAR_COORDINATES", 0x2B5C06E6, 4, natives::getCharCoordinates},
    {"GET_CHAR_HEADING", 0x057A3AC7, 2, natives::getCharHeading},
    {"SET_CAR_HEADING", 0x75E40528, 2, natives::setCarHeading},
    {"SET_CAR_ON_GROUND_PROPERLY", 0x0E717E98, 1, natives::setCarOnGroundProperly},
    {"WARP_CHAR_INTO_CAR", 0x73D3504A, 2, natives::warpCharIntoCar},
    {"IS_CAR_DEAD", 0x2AAB340A, 1, natives::isCarDead},
    {"GET_INTERIOR_FROM_CHAR", 0x028227F7, 2, natives::getInteriorFromChar},
    {"GET_CLOSEST_CAR_NODE_WITH_HEADING", 0x371467E0, 7, natives::getClosestCarNodeWithHeading},
    {"SET_CHAR_COORDINATES", 0x689D0F5F, 4, natives::setCharCoordinates},
    {"SET_CHAR_HEADING", 0x46B5523B, 2, natives::setCharHeading},
    {"GET_CLOSEST_CAR", 0x2CB303F8, 6, natives::getClosestCar},
    {"GET_CLOSEST_CHAR", 0x0F4B0239, 7, natives::getClosestChar},
    {"SWITCH_PED_TO_RAGDOLL", 0x1A0F56C5, 7, natives::switchPedToRagdoll},
    {"APPLY_FORCE_TO_PED", 0x7305301D, 12, natives::applyForceToPed},
    // Passenger boarding.
    {"GET_PLAYER_GROUP", 0x41AB3C30, 2, natives::getPlayerGroup},
    {"GET_GROUP_MEMBER", 0x2FF90FF5, 3, natives::getGroupMember},
    {"IS_GROUP_MEMBER", 0x674D6F8E, 2, natives::isGroupMember},
    {"GET_CHAR_MODEL", 0x0A3D60CE, 2, natives::getCharModel},
    {"GET_CAR_CHAR_IS_USING", 0x1B067237, 2, natives::getCarCharIsUsing},
    {"IS_CHAR_GETTING_IN_TO_A_CAR", 0x5C8C2E39, 1, natives::isCharGettingInToACar},
    {"IS_CHAR_IN_CAR", 0x7D037B40, 2, natives::isCharInCar},
    {"IS_CHAR_VISIBLE", 0x0A0F19D1, 1, natives::isCharVisible},
    {"IS_PED_ATTACHED_TO_ANY_CAR", 0x78DC034E, 1, natives::isPedAttachedToAnyCar},
    {"IS_PED_IN_COMBAT", 0x020106D6, 1, natives::isPedInCombat},
    {"GET_CAR_DOOR_LOCK_STATUS", 0x774426C2, 2, natives::getCarDoorLockStatus},
    {"IS_CAR_DOOR_DAMAGED", 0x5AFE791F, 2, natives::isCarDoorDamaged},
    {"GET_MAXIMUM_NUMBER_OF_PASSENGERS", 0x554014F1, 2, natives::getMaximumNumberOfPassengers},
    {"IS_CAR_PASSENGER_SEAT_FREE", 0x1BDA0DA5, 2, natives::isCarPassengerSeatFree},
    {"GET_CHAR_IN_CAR_PASSENGER_SEAT", 0x5E756B51, 3, natives::getCharInCarPassengerSeat},
    {"GET_SCRIPT_TASK_STATUS", 0x74C14D31, 3, natives::getScriptTaskStatus},
    {"TASK_GO_STRAIGHT_TO_COORD", 0x19591255, 6, natives::taskGoStraightToCoord},
    {"TASK_STAND_STILL", 0x524C4CB5, 2, natives::taskStandStill},
    {"TASK_ENTER_CAR_AS_PASSENGER", 0x0A2C70AF, 4, natives::taskEnterCarAsPassenger},
    {"CLEAR_CHAR_TASKS", 0x4AB470F3, 1, natives::clearCharTasks},
    {"OPEN_CAR_DOOR", 0x1E352CEF, 2, natives::openCarDoor},
    {"SHUT_CAR_DOOR", 0x5E7A620E, 2, natives::shutCarDoor},
    {"WARP_CHAR_INTO_CAR_AS_PASSENGER", 0x172376FE, 3, natives::warpCharIntoCarAsPassenger},
    {"REQUEST_ANIMS", 0x65F874DE, 1, natives::requestAnims},
    {"HAVE_ANIMS_LOADED", 0x1D3F681D, 1, natives::haveAnimsLoaded},
    {"TASK_PLAY_ANIM_WITH_FLAGS", 0x75533E74, 6, natives::taskPlayAnimWithFlags},
    {"IS_CHAR_PLAYING_ANIM", 0x673E4CD2, 3, natives::isCharPlayingAnim},
    {"GET_CHAR_ANIM_CURRENT_TIME", 0x555D3B8C, 4, natives::getCharAnimCurrentTime},
    {"GET_CAR_HEADING", 0x46803CFA, 2, natives::getCarHeading},
};

// Taken from the table itself, so a new row also gets its entry function without further edits.
// Inserting a row in the middle shifts the index of those after it, so an index should be looked
// up again rather than stored as a constant.
constexpr uint32_t kNativeCount = sizeof(kNatives) / sizeof(kNatives[0]);
// setNativeAvailability and availabilityOf index World::natives with no range check of their own;
// this keeps every table index inside it.
static_assert(kNativeCount <= kMaxNatives, "World::natives holds one entry per native");

// The common path of all entry functions. The index needs no check because it comes from
// makeEntries, which counts from 0 to kNativeCount - 1.
void runNative(uint32_t index, NativeCallRecord* record) {
    // Looked up on each call, so an entry function is not tied to the world that was current when
    // it was resolved.
    World* world = currentWorld();
    if (!record) return;
    if (!world) {
        // Without a world there is nothing to count or report to; a zero result keeps the caller
        // from reading its own first argument back as the answer.
        if (record->result) record->result[0] = 0;
        return;
    }
    const NativeDef& def = kNatives[index];
    // Counted before the record is checked, so a call refused for its pointers still shows in
    // callsThisFrame and callsTotal.
    ++world->diag.callsThisFrame[index];
    ++world->diag.callsTotal[index];
    ++world->diag.nativeCallsThisFrame;
    // Must come before NativeArgs is built, as its constructor reads through the argument pointer
    // and the result helpers write through the result pointer unchecked. The report goes straight
    // to reportMisuse because there is no NativeArgs yet.
    if (!record->argumentPointer || !record->result) {
        reportMisuse(*world, def.name, "record without argument or result pointer");
        return;
    }
    // Copies the arguments before the body runs. The result normally shares its slot with argument
    // 0, so a body that read the record directly after leaving a result would get that result
    // instead of its argument.
    const NativeArgs args(*world, *record, def.name);
    // Reported but not refused: both pointers are non-null here, so the body can still run. With a
    // foreign argument pointer NativeArgs has read just the passed count, and the remaining slots
    // are 0.
    if (record->argumentPointer != record->arguments || record->result != record->arguments)
        args.misuse("record pointers do not point at its argument area");
    // Only too few arguments are reported; extra ones pass silently. IS_AREA_OCCUPIED called with
    // 10 gives "called with 10 arguments, expects 11" and then runs. Its slot 10 holds whatever
    // the record's own area has there, or 0 if the arguments came from elsewhere.
    if (record->argumentCount < def.argumentCount) {
        char text[96];
        TextBuilder(text, sizeof text)
            .append("called with ")
            .appendUnsigned(record->argumentCount)
            .append(" arguments, expects ")
            .appendUnsigned(def.argumentCount);
        args.misuse(text);
    }
    // The result is not cleared beforehand. In a normal record a body that leaves no result
    // therefore returns the caller's argument 0.
    def.body(args);
}

// One plain function per table entry, as the hook hands them out.
template <uint32_t Index>
void nativeTrampoline(NativeCallRecord* record) {
    // A NativeFunction receives nothing but the record, so the table index has to be part of the
    // function itself; each index instantiates its own trampoline.
    runNative(Index, record);
}

// Expands the sequence 0, 1, 2, … into the addresses of nativeTrampoline<0>, nativeTrampoline<1>,
// nativeTrampoline<2> and so on. The outer braces are for std::array, the inner ones for the plain
// array it wraps.
template <std::size_t... Index>
constexpr std::array<NativeFunction, sizeof...(Index)> makeEntries(std::index_sequence<Index...>) {
    return {{&nativeTrampoline<static_cast<uint32_t>(Index)>...}};
}

// Runs parallel to kNatives: kEntries[i] is the function that runs kNatives[i].body. Both take
// their length from kNativeCount, so they cannot drift apart.
constexpr std::array<NativeFunction, kNativeCount> kEntries = makeEntries(std::make_index_sequence<kNativeCount>());

// Exact, case-sensitive comparison. The loop stops at the first difference or at the end of a, and
// the last test is true only if both strings ended there: "GET_CAM" against "GET_CAM_POS" compares
// the terminator with '_' and fails. Neither pointer may be null.
bool sameName(const char* a, const char* b) {
    while (*a && *a == *b) {
        ++a;
        ++b;
    }
    return *a == *b;
}

// With no current world, natives count as available, so they can be resolved before a world is set
// up. The index must already be a valid table index.
NativeAvailability availabilityOf(uint32_t index) {
    const World* world = currentWorld();
    return world ? world->natives[index] : NativeAvailability::Available;
}

}  // namespace

uint32_t nativeCount() { return kNativeCount; }
// A reference cannot say "not found", so an index past the end gives the first row. nativeEntry
// returns null for the same index; loop up to nativeCount() rather than waiting for a sign from
// here.
const NativeDef& nativeDef(uint32_t index) { return kNatives[index < kNativeCount ? index : 0]; }
NativeFunction nativeEntry(uint32_t index) { return index < kNativeCount ? kEntries[index] : nullptr; }

// Returns the table index, or -1 for a null or unknown name. The search is linear and the first
// match wins, so a row repeating an earlier name could not be reached by name.
int32_t nativeIndexByName(const char* name) {
    if (!name) return -1;
    for (uint32_t i = 0; i < kNativeCount; ++i)
        if (sameName(kNatives[i].name, name)) return static_cast<int32_t>(i);
    return -1;
}

// The hash is compared with the stored column and not computed from the name, so a row's name and
// hash have to be kept in step by hand.
int32_t nativeIndexByHash(uint32_t hash) {
    for (uint32_t i = 0; i < kNativeCount; ++i)
        if (kNatives[i].hash == hash) return static_cast<int32_t>(i);
    return -1;
}

// Gives null for an unknown name and for a native the current world marks Missing or HashOnly. A
// pointer obtained earlier keeps working after such a change, because runNative does not look at
// availability.
NativeFunction resolveNativeByName(const char* name) {
    const int32_t index = nativeIndexByName(name);
    // Has to precede the cast below: -1 as unsigned would index far past the arrays.
    if (index < 0) return nullptr;
    const NativeAvailability availability = availabilityOf(static_cast<uint32_t>(index));
    if (availability == NativeAvailability::Missing || availability == NativeAvailability::HashOnly) return nullptr;
    return kEntries[static_cast<uint32_t>(index)];
}

// Counterpart of resolveNativeByName that refuses NameOnly instead of HashOnly. A native set to
// HashOnly is thus null by name but found here, which lets a scenario exercise either way of
// resolving alone.
NativeFunction resolveNativeByHash(uint32_t hash) {
    const int32_t index = nativeIndexByHash(hash);
    if (index < 0) return nullptr;
    const NativeAvailability availability = availabilityOf(static_cast<uint32_t>(index));
    if (availability == NativeAvailability::Missing || availability == NativeAvailability::NameOnly) return nullptr;
    return kEntries[static_cast<uint32_t>(index)];
}

// Changes the world passed in, while the resolve functions ask currentWorld(); the setting shows
// only while that world is the current one. An unknown name returns false and changes nothing, so
// a scenario should check the answer to catch a misspelling.
bool setNativeAvailability(World& world, const char* name, NativeAvailability availability) {
    const int32_t index = nativeIndexByName(name);
    if (index < 0) return false;
    world.natives[index] = availability;
    return true;
}

// An unknown name gives 0, the same as a native that was not called, so a misspelled name can make
// a "not called" check pass.
uint32_t callsThisFrame(const World& world, const char* name) {
    const int32_t index = nativeIndexByName(name);
    return index < 0 ? 0 : world.diag.callsThisFrame[index];
}

// Includes calls that runNative refused for a null argument or result pointer, but not those made
// with a null record or without a world.
uint32_t callsTotal(const World& world, const char* name) {
    const int32_t index = nativeIndexByName(name);
    return index < 0 ? 0 : world.diag.callsTotal[index];
}

}  // namespace sim
