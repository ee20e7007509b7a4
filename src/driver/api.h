/*
 * Lists, group by group, the routines that the exports in export_calls.cpp wrap one to one; each
 * export drops the host arguments its routine does not take and turns bool results into the host's
 * 1 or 0. Routines also call each other directly: cntInitDataTransfer runs cntIdleAction and
 * motSetJoystickMode, and motDeInitMotors runs motDisableAxis. Such inner calls skip the export
 * frame and its re-entry check. All routines share the one DriverContext, so each sees every state
 * change an earlier one made, such as the receiver window set by cntInitDataTransfer or
 * cntSetMsgReciver.
 */
#pragma once
// The driver API as C++ routines: one per exported function, same arguments, working on an explicit
// DriverContext. The export layer (exports.cpp) only adds the calling convention, the single instance
// and the catch-all boundary. Pointers come straight from the host and may be null.

#include "driver/driver_context.h"

#include <cstdint>

namespace zmk::api {

// Start-up, shut-down, data transfer, API frame.
bool cntInitHardware(DriverContext& ctx);
// Binds the log, stores window as the message receiver, clears the probe and head flags, empties
// the point buffer, runs one idle poll and turns joystick mode on; returns true once these steps
// finish.
bool cntInitDataTransfer(DriverContext& ctx, WindowHandle window);
bool cntDeInitHardware(DriverContext& ctx);
// Sets the receiver window to 0 and clears the probe-enabled and head-moving flags; returns true.
bool cntDeInitDataTransfer(DriverContext& ctx);
// Fixed at 3, as motGetNoCoord is; only the mot routine writes a log entry.
std::int32_t cntGetNoCoord(DriverContext& ctx);
// Returns the window it replaces, which is 0 when none was set.
WindowHandle cntSetMsgReciver(DriverContext& ctx, WindowHandle window);
// Starts nothing: it only reports driverInitialised, as motMotorsInitialized does.
bool motInitMotors(DriverContext& ctx);
// False when the driver is not initialised; otherwise calls motDisableAxis, ignores its result and
// returns uccInstalled.
bool motDeInitMotors(DriverContext& ctx);
std::int32_t motGetNoCoord(DriverContext& ctx);
bool motMotorsInitialized(DriverContext& ctx);
bool motMotorsInstalled(DriverContext& ctx);

// Operator windows.
bool cntSetup(DriverContext& ctx);
bool motSetup(DriverContext& ctx);
void motDriverLive(DriverContext& ctx, WindowHandle owner);

// Measured data and probing.
bool cntGetMeasureWindow(DriverContext& ctx, WindowHandle* window);
bool cntIdleAction(DriverContext& ctx);
// The export hands values as the host's six-value array (values6), which is the width of a
// PointRecord.
std::int32_t cntReadData(DriverContext& ctx, std::int32_t* values);
bool cntGetDataFromBuffer(DriverContext& ctx, std::int32_t index, std::int32_t* values);
void cntNewProbeData(DriverContext& ctx);
bool cntEnableProbe(DriverContext& ctx, std::int32_t probeType);
bool cntDisableProbe(DriverContext& ctx);
bool cntGetProbeInState(DriverContext& ctx, std::int16_t* state);
bool cntGetAxisResol(DriverContext& ctx, std::int32_t axis, double* resolution);
bool cntSetCounterVal(DriverContext& ctx, std::int32_t axis);
bool cntStartPacerClock(DriverContext& ctx);
bool cntStopPacerClock(DriverContext& ctx);
void cntSetScanParameters(DriverContext& ctx);
bool motIdleAction(DriverContext& ctx);

// Status.
bool motGetAxisStatus(DriverContext& ctx, std::uint32_t* status);
bool motGetErrorStatus(DriverContext& ctx, std::uint32_t* status);

// Datum search.
bool cntStartSearchDatum(DriverContext& ctx, WindowHandle window, const std::uint8_t* axes);
void cntStopSearchDatum(DriverContext& ctx);
bool motStartSearchDatum(DriverContext& ctx);
bool motStopSearchDatum(DriverContext& ctx);

// Motion.
bool motMoveXYZAbs(DriverContext& ctx, std::int32_t morePoints, std::int32_t pointCount, const double* points,
                   double speed, double accel, double blendValue);
bool motCanAddBlendMove(DriverContext& ctx);
bool motMoveXYZRel(DriverContext& ctx, const double* vector, double speed, double accel);
bool motMoveAxisRel(DriverContext& ctx);
bool motMoveArcAbs(DriverContext& ctx, const double* arcAxis, double speed, double accel,
                   const double* arcCentre, double angle);
bool motMoveArcImplemented(DriverContext& ctx);
bool motSetAxisSpeed(DriverContext& ctx, double speed);
bool motSetAxisAccel(DriverContext& ctx, double accel);
bool motGetAxisLimits(DriverContext& ctx, double* low, double* high);
bool motEnableAxis(DriverContext& ctx);
bool motDisableAxis(DriverContext& ctx);
bool motStopAxis(DriverContext& ctx);
bool motSetJoystickMode(DriverContext& ctx, bool on);
bool motJoystickInstalled(DriverContext& ctx);
bool motGetJoystickMode(DriverContext& ctx);
bool motSetMotionMode(DriverContext& ctx, std::int32_t mode);
// The host's double** arrives here as double* const*: the row pointers cannot be reseated, but the
// doubles they point to can be written.
void motCNCProbewith(DriverContext& ctx, std::int32_t valueCount, double* const* values);
bool motEnableProbe(DriverContext& ctx);
bool motDisableProbe(DriverContext& ctx);
bool motContour(DriverContext& ctx);

// Probe head, calibration, error map.
bool ph9Initialize(DriverContext& ctx, WindowHandle window);
bool ph9DeInitialize(DriverContext& ctx);
bool ph9Initialized(DriverContext& ctx);
bool ph9GetStatus(DriverContext& ctx, std::int32_t* status);
bool ph9MoveTo(DriverContext& ctx, double a, double b);
bool ph9ReadPos(DriverContext& ctx, double* a, double* b);
bool ph9SetAutoMode(DriverContext& ctx, bool on);
std::int32_t ph9SetMsgWindow(DriverContext& ctx, WindowHandle window);
bool ph9Setup(DriverContext& ctx);
bool ph9IdleAction(DriverContext& ctx);
// Takes the host's calibration records as untyped pointers; the export layer passes its
// ZmkCalibrationParameters and ZmkCalibrationResults pointers on unchanged.
bool probStartCalibrate(DriverContext& ctx, const void* parameters);
bool probCalibGetResults(DriverContext& ctx, void* results);
std::int32_t calErrorMap(DriverContext& ctx, std::int32_t mode);

// Load and unload of the library.
void onLoad(DriverContext& ctx);
void onUnload(DriverContext& ctx);

} // namespace zmk::api
