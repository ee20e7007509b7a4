/*
 * Declares, in namespace zmk::exported, one function per library export, each taking the
 * DriverContext first and then the host's arguments in the host's own order and types, so a
 * library wrapper can pass its parameters straight through. Most return ZmkBool. cnt_GetNoCoord,
 * cnt_ReadData, mot_GetNoCoord, ph9_SetMsgWindow and cal_ErrorMap return int32_t, and
 * cnt_SetMsgReciver returns a ZmkWindow. cnt_NewProbeData, cnt_SetScanParameters,
 * cnt_StopSearchDatum, mot_DriverLive and mot_CNCProbewith return nothing. The declarations are
 * grouped by prefix: cnt_ first, then mot_ and Mot_, ph9_, and prob_ and cal_ last.
 */
#pragma once
// The 67 exported functions with the host's argument lists and result types, each run in the export
// frame (export_frame.h) on an explicit driver context: the failure boundary and the re-entry rule live
// here, so that they can be driven on any platform. The library's exports (exports.cpp) only add the
// calling convention and the single driver instance. Arguments the host passes and the driver ignores
// keep their places unnamed.

#include "driver/driver_context.h"
#include "zmk_vav1.h"

#include <cstdint>

namespace zmk::exported {

ZmkBool cnt_InitHardware(DriverContext& ctx);
ZmkBool cnt_InitDataTransfer(DriverContext& ctx, ZmkWindow window);
ZmkBool cnt_DeInitHardware(DriverContext& ctx);
ZmkBool cnt_DeInitDataTransfer(DriverContext& ctx);
// Returns an int32_t rather than a ZmkBool; when no driver instance exists, the library export
// answers 3 for it, not 0.
int32_t cnt_GetNoCoord(DriverContext& ctx);
ZmkBool cnt_Setup(DriverContext& ctx);
ZmkWindow cnt_SetMsgReciver(DriverContext& ctx, ZmkWindow window);
ZmkBool cnt_GetMeasureWindow(DriverContext& ctx, ZmkWindow* window);
ZmkBool cnt_IdleAction(DriverContext& ctx);
int32_t cnt_ReadData(DriverContext& ctx, int32_t* values6);
ZmkBool cnt_GetDataFromBuffer(DriverContext& ctx, int32_t index, int32_t* values6);
// Its void result means the host learns nothing of a refused re-entry or a failure inside the
// driver; the same holds for every other void declaration here.
void cnt_NewProbeData(DriverContext& ctx, int32_t, int32_t, int32_t, double);
ZmkBool cnt_EnableProbe(DriverContext& ctx, int32_t probeType, double);
ZmkBool cnt_DisableProbe(DriverContext& ctx);
ZmkBool cnt_GetProbeInState(DriverContext& ctx, int32_t, int16_t* state);
ZmkBool cnt_GetAxisResol(DriverContext& ctx, int32_t axis, double* resolution);
ZmkBool cnt_SetCounterVal(DriverContext& ctx, int32_t axis, int32_t);
ZmkBool cnt_StartPacerClock(DriverContext& ctx, int16_t, int32_t);
ZmkBool cnt_StopPacerClock(DriverContext& ctx);
void cnt_SetScanParameters(DriverContext& ctx, int16_t, int16_t, double);
ZmkBool cnt_StartSearchDatum(DriverContext& ctx, ZmkWindow window, uint8_t* axes3);
void cnt_StopSearchDatum(DriverContext& ctx);
ZmkBool mot_InitMotors(DriverContext& ctx, int32_t);
ZmkBool mot_DeInitMotors(DriverContext& ctx);
int32_t mot_GetNoCoord(DriverContext& ctx);
ZmkBool mot_Setup(DriverContext& ctx);
ZmkBool mot_MotorsInitialized(DriverContext& ctx);
ZmkBool mot_MotorsInstalled(DriverContext& ctx);
// points is a plain pointer with pointCount beside it, and the declaration carries no size, so the
// two must agree as the host passed them.
ZmkBool mot_MoveXYZAbs(DriverContext& ctx, int32_t morePoints, int32_t pointCount, double* points,
                       double speed, double accel, double blendValue);
ZmkBool mot_CanAddBlendMove(DriverContext& ctx);
ZmkBool mot_MoveXYZRel(DriverContext& ctx, double* vector3, double speed, double accel);
ZmkBool mot_MoveAxisRel(DriverContext& ctx, int32_t, double);
// The capital M matches the extern "C" symbol in exports.cpp that the host links against; keep the
// two spellings in step when editing.
ZmkBool Mot_MoveArcAbs(DriverContext& ctx, int32_t, double*, double* arcAxis3, double speed, double accel,
                       double, double* arcCentre3, double angle, double);
ZmkBool Mot_MoveArcImplemented(DriverContext& ctx);
ZmkBool mot_SetAxisSpeed(DriverContext& ctx, int32_t, double speed);
ZmkBool mot_SetAxisAccel(DriverContext& ctx, int32_t, double accel);
ZmkBool mot_GetAxisLimits(DriverContext& ctx, int32_t, double* low, double* high);
ZmkBool mot_EnableAxis(DriverContext& ctx, int32_t);
ZmkBool mot_DisableAxis(DriverContext& ctx, int32_t);
ZmkBool mot_StopAxis(DriverContext& ctx, int32_t, ZmkBool);
ZmkBool mot_GetAxisStatus(DriverContext& ctx, int32_t, uint32_t* status);
ZmkBool mot_GetErrorStatus(DriverContext& ctx, int32_t, uint32_t* status);
ZmkBool mot_IdleAction(DriverContext& ctx);
void mot_DriverLive(DriverContext& ctx, ZmkWindow owner);
ZmkBool mot_SetJoystickMode(DriverContext& ctx, ZmkBool on);
ZmkBool mot_JoystickInstalled(DriverContext& ctx);
ZmkBool mot_GetJoystickMode(DriverContext& ctx);
ZmkBool mot_SetMotionMode(DriverContext& ctx, int32_t mode);
ZmkBool mot_StartSearchDatum(DriverContext& ctx, int32_t, int32_t);
ZmkBool mot_StopSearchDatum(DriverContext& ctx, int32_t);
void mot_CNCProbewith(DriverContext& ctx, int32_t, int32_t valueCount, double** values);
ZmkBool mot_EnableProbe(DriverContext& ctx, int32_t, double);
ZmkBool mot_DisableProbe(DriverContext& ctx);
ZmkBool mot_Contour(DriverContext& ctx, int32_t);
ZmkBool ph9_Initialize(DriverContext& ctx, ZmkWindow window);
ZmkBool ph9_DeInitialize(DriverContext& ctx);
ZmkBool ph9_Initialized(DriverContext& ctx);
ZmkBool ph9_GetStatus(DriverContext& ctx, int32_t* status);
ZmkBool ph9_MoveTo(DriverContext& ctx, double a, double b);
ZmkBool ph9_ReadPos(DriverContext& ctx, double* a, double* b);
ZmkBool ph9_SetAutoMode(DriverContext& ctx, ZmkBool on);
// Answers an int32_t, unlike cnt_SetMsgReciver, which answers a ZmkWindow; its library export
// falls back to 0 without an instance.
int32_t ph9_SetMsgWindow(DriverContext& ctx, ZmkWindow window);
ZmkBool ph9_Setup(DriverContext& ctx);
ZmkBool ph9_IdleAction(DriverContext& ctx);
ZmkBool prob_StartCalibrate(DriverContext& ctx, ZmkCalibrationParameters* parameters);
ZmkBool prob_CalibGetResults(DriverContext& ctx, ZmkCalibrationResults* results);
// Takes a mode and one ignored argument and answers an int32_t; the library export falls back to 0
// without an instance.
int32_t cal_ErrorMap(DriverContext& ctx, int32_t mode, int32_t);

} // namespace zmk::exported
