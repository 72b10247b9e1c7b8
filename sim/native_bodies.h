// The bodies of the simulated game's natives, one file per area; the table
// in native_table.cpp ties each to its name, hash and argument count.
#pragma once

#include "sim/native_args.h"

namespace sim::natives {

// natives_people.cpp: the player, peds and seats
void getIdOfThisThread(const NativeArgs& a);
// Declared with 0 arguments in the table, so no call can fall short of runNative's count check.
void getPlayerId(const NativeArgs& a);
// The table spells this CONVERT_INT_TO_PLAYERINDEX, with no underscore before INDEX. Names are
// compared exactly, so CONVERT_INT_TO_PLAYER_INDEX resolves to nothing.
void convertIntToPlayerIndex(const NativeArgs& a);
void getPlayerChar(const NativeArgs& a);
void doesCharExist(const NativeArgs& a);
// A body that answers through resultBool sets only the lowest byte to 0 or 1; the upper 24 bits
// come from boolResultNoise. With noise 0xABCDEF12, true leaves 0xABCDEF01, so a caller has to
// test the low byte.
void isCharInAnyCar(const NativeArgs& a);
void storeCarCharIsInNoSave(const NativeArgs& a);
void getDriverOfCar(const NativeArgs& a);
void isCharSittingInCar(const NativeArgs& a);
void setPlayerCanDoDriveBy(const NativeArgs& a);
void isPlayerPlaying(const NativeArgs& a);
void isCharDead(const NativeArgs& a);
void isPlayerControlOn(const NativeArgs& a);

// natives_frame.cpp: the frame, the clock, the devices and the camera
void getHashKey(const NativeArgs& a);
void getFrameTime(const NativeArgs& a);
void isPauseMenuActive(const NativeArgs& a);
void isScreenFadedOut(const NativeArgs& a);
void getMissionFlag(const NativeArgs& a);
void isMobilePhoneCallOngoing(const NativeArgs& a);
void getGameTimer(const NativeArgs& a);
void getTimeOfDay(const NativeArgs& a);
void getScreenResolution(const NativeArgs& a);
void getProfileSetting(const NativeArgs& a);
void isUsingController(const NativeArgs& a);
// Control ids that index GameControls::value run from 0 to 199; a body has to check the range
// itself, as the argument is whatever the caller passed.
void getControlValue(const NativeArgs& a);
void isControlPressed(const NativeArgs& a);
void getRootCam(const NativeArgs& a);
void getGameCam(const NativeArgs& a);
void getCamPos(const NativeArgs& a);
void getCamRot(const NativeArgs& a);

// natives_car.cpp: cars
void doesVehicleExist(const NativeArgs& a);
void getCarModel(const NativeArgs& a);
// A vector left through returnVector is not yet at the caller's address when the body returns.
// Once vectorCount reaches kNativeMaxVectors, further vectors are dropped without a report.
void getCarSpeedVector(const NativeArgs& a);
void getOffsetFromCarInWorldCoords(const NativeArgs& a);
// With 4 declared arguments, writeVector3(1, v) covers slots 1 to 3, the last three. Each address
// is checked on its own, so one null address does not stop the other components from being
// written.
void getCarCoordinates(const NativeArgs& a);
void isCarInAirProper(const NativeArgs& a);
void isVehicleOnAllWheels(const NativeArgs& a);
// At 12 arguments this and applyForceToPed are the longest calls in the table. slot() gives 0 from
// kNativeMaxArguments on, so that limit must be at least 12 for argument 11 to be readable.
void applyForceToCar(const NativeArgs& a);
void controlCarDoor(const NativeArgs& a);
void getDoorAngleRatio(const NativeArgs& a);
void setCarProofs(const NativeArgs& a);
void setVehicleQuaternion(const NativeArgs& a);
void getVehicleQuaternion(const NativeArgs& a);
void getCarMass(const NativeArgs& a);
void getCarSpeed(const NativeArgs& a);
void freezeCarPosition(const NativeArgs& a);
void isCarInWater(const NativeArgs& a);
void setCarAllowedToDrown(const NativeArgs& a);
void setCarEngineOn(const NativeArgs& a);
void isCarAMissionCar(const NativeArgs& a);

// natives_ground.cpp: ground, water, buildings and roads
void isAreaOccupied(const NativeArgs& a);
void getWaterHeightNoWaves(const NativeArgs& a);
void getNthClosestCarNode(const NativeArgs& a);
void getGroundZFor3dCoord(const NativeArgs& a);

// natives_hud.cpp: texts, rectangles, messages and help
void setTextFont(const NativeArgs& a);
// A float argument travels as its bit pattern and has to be read with real(): 1.0f arrives as
// 0x3F800000, which integer() would turn into 1065353216.
void setTextScale(const NativeArgs& a);
void setTextColour(const NativeArgs& a);
void setTextEdge(const NativeArgs& a);
void setTextCentre(const NativeArgs& a);
// A string read with text() is the caller's own pointer, not a copy, and a zero slot gives null.
void displayTextWithLiteralString(const NativeArgs& a);
void drawRect(const NativeArgs& a);
void isMessageBeingDisplayed(const NativeArgs& a);
void printStringWithLiteralStringNow(const NativeArgs& a);
void clearHelp(const NativeArgs& a);
void isThisHelpMessageBeingDisplayed(const NativeArgs& a);
void printHelp(const NativeArgs& a);
void doesTextLabelExist(const NativeArgs& a);

// natives_effects.cpp: particle effects, lights and game sounds
void startPtfxOnVeh(const NativeArgs& a);
void stopPtfx(const NativeArgs& a);
void removePtfxFromVehicle(const NativeArgs& a);
void triggerPtfx(const NativeArgs& a);
void drawLightWithRange(const NativeArgs& a);
void getSoundId(const NativeArgs& a);
void playSoundFromVehicle(const NativeArgs& a);
void stopSound(const NativeArgs& a);
void releaseSoundId(const NativeArgs& a);

// natives_harness.cpp: models, spawning and placing (the test harness's table)
void isModelInCdimage(const NativeArgs& a);
void requestModel(const NativeArgs& a);
void hasModelLoaded(const NativeArgs& a);
void markModelAsNoLongerNeeded(const NativeArgs& a);
void createCar(const NativeArgs& a);
void getDisplayNameFromVehicleModel(const NativeArgs& a);
void getCharCoordinates(const NativeArgs& a);
void getCharHeading(const NativeArgs& a);
void setCarHeading(const NativeArgs& a);
void setCarOnGroundProperly(const NativeArgs& a);
void warpCharIntoCar(const NativeArgs& a);
void isCarDead(const NativeArgs& a);
void getInteriorFromChar(const NativeArgs& a);
void getClosestCarNodeWithHeading(const NativeArgs& a);
void setCharCoordinates(const NativeArgs& a);
void setCharHeading(const NativeArgs& a);

// natives_blast.cpp: nearby cars and peds (the blast's table)
void getClosestCar(const NativeArgs& a);
// Takes 7 arguments where getClosestCar takes 6, so slot numbers cannot simply be carried over
// from one body to the other.
void getClosestChar(const NativeArgs& a);
void switchPedToRagdoll(const NativeArgs& a);
void applyForceToPed(const NativeArgs& a);

// natives_boarding.cpp: groups, seats, doors, tasks and the get-in animation
void getPlayerGroup(const NativeArgs& a);
void getGroupMember(const NativeArgs& a);
void isGroupMember(const NativeArgs& a);
void getCharModel(const NativeArgs& a);
void getCarCharIsUsing(const NativeArgs& a);
void isCharGettingInToACar(const NativeArgs& a);
void isCharInCar(const NativeArgs& a);
void isCharVisible(const NativeArgs& a);
void isPedAttachedToAnyCar(const NativeArgs& a);
void isPedInCombat(const NativeArgs& a);
void getCarDoorLockStatus(const NativeArgs& a);
void isCarDoorDamaged(const NativeArgs& a);
void getMaximumNumberOfPassengers(const NativeArgs& a);
void isCarPassengerSeatFree(const NativeArgs& a);
void getCharInCarPassengerSeat(const NativeArgs& a);
void getScriptTaskStatus(const NativeArgs& a);
void taskGoStraightToCoord(const NativeArgs& a);
void taskStandStill(const NativeArgs& a);
void taskEnterCarAsPassenger(const NativeArgs& a);
void clearCharTasks(const NativeArgs& a);
void openCarDoor(const NativeArgs& a);
void shutCarDoor(const NativeArgs& a);
// Takes 3 arguments where warpCharIntoCar takes 2. A caller that mixes them up and passes 2 is
// reported by runNative, but the body still runs.
void warpCharIntoCarAsPassenger(const NativeArgs& a);
void requestAnims(const NativeArgs& a);
void haveAnimsLoaded(const NativeArgs& a);
void taskPlayAnimWithFlags(const NativeArgs& a);
void isCharPlayingAnim(const NativeArgs& a);
void getCharAnimCurrentTime(const NativeArgs& a);
// Last row of the table, so its index is nativeCount() - 1 until another native is appended.
void getCarHeading(const NativeArgs& a);

}  // namespace sim::natives
