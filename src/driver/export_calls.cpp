/*
 * Turns each api routine into the export the host calls. Every export keeps a static ExportInfo
 * that names it and marks it as one that answers or one that changes. It then hands runExport the
 * context, that info, a value of its result type and a lambda that calls the routine. Host
 * arguments a routine does not take stay unnamed and go no further. Bool results leave as ZmkBool
 * 1 or 0 through toBool, and ZmkBool inputs become bool by comparison with 0. Exports without a
 * result use runExport<int> with a lambda that returns 0, and discard what comes back.
 */
#include "driver/export_calls.h"

#include "driver/api.h"
#include "driver/export_frame.h"

namespace zmk::exported {
namespace {

// Gives the host exactly 1 or 0, whatever representation bool has.
ZmkBool toBool(bool value) {
    return value ? 1 : 0;
}

} // namespace

// Which exports answer when re-entered from a box of another export and which are refused: an export
// that only reads driver state (or does nothing) answers; one that changes the driver or sends anything
// to the controller is refused. mot_GetAxisStatus answers without its poll when re-entered.

ZmkBool cnt_InitHardware(DriverContext& ctx) {
    // Static storage gives each ExportInfo one fixed address for the whole run; DriverState holds
    // runningExport and lastRefusedExport as such pointers, so an export is identified by this
    // object. This is the only export that sets the third field.
    static constexpr ExportInfo info{"cnt_InitHardware", ExportEffect::changes, true};
    // The 0 beside info is the value of the result type handed to runExport; most exports pass 0,
    // while the count exports and cnt_ReadData pass 3.
    return runExport<ZmkBool>(ctx, info, 0, [&] { return toBool(api::cntInitHardware(ctx)); });
}

ZmkBool cnt_InitDataTransfer(DriverContext& ctx, ZmkWindow window) {
    // Marked changes: its routine rebinds the log, replaces the receiver window, empties the point
    // buffer and polls, so it is refused when re-entered.
    static constexpr ExportInfo info{"cnt_InitDataTransfer", ExportEffect::changes};
    return runExport<ZmkBool>(ctx, info, 0, [&] { return toBool(api::cntInitDataTransfer(ctx, window)); });
}

ZmkBool cnt_DeInitHardware(DriverContext& ctx) {
    static constexpr ExportInfo info{"cnt_DeInitHardware", ExportEffect::changes};
    return runExport<ZmkBool>(ctx, info, 0, [&] { return toBool(api::cntDeInitHardware(ctx)); });
}

ZmkBool cnt_DeInitDataTransfer(DriverContext& ctx) {
    static constexpr ExportInfo info{"cnt_DeInitDataTransfer", ExportEffect::changes};
    return runExport<ZmkBool>(ctx, info, 0, [&] { return toBool(api::cntDeInitDataTransfer(ctx)); });
}

int32_t cnt_GetNoCoord(DriverContext& ctx) {
    static constexpr ExportInfo info{"cnt_GetNoCoord", ExportEffect::answers};
    // api::cntGetNoCoord also returns 3, so this value and the routine's result agree.
    return runExport<int32_t>(ctx, info, 3, [&] { return api::cntGetNoCoord(ctx); });
}

ZmkBool cnt_Setup(DriverContext& ctx) {
    static constexpr ExportInfo info{"cnt_Setup", ExportEffect::changes};
    return runExport<ZmkBool>(ctx, info, 0, [&] { return toBool(api::cntSetup(ctx)); });
}

ZmkWindow cnt_SetMsgReciver(DriverContext& ctx, ZmkWindow window) {
    // Marked changes because it overwrites msgReceiverWindow; the previous receiver it returns is
    // passed back without conversion.
    static constexpr ExportInfo info{"cnt_SetMsgReciver", ExportEffect::changes};
    return runExport<ZmkWindow>(ctx, info, 0, [&] { return api::cntSetMsgReciver(ctx, window); });
}

ZmkBool cnt_GetMeasureWindow(DriverContext& ctx, ZmkWindow* window) {
    // Marked answers, so it also runs inside another export's box.
    static constexpr ExportInfo info{"cnt_GetMeasureWindow", ExportEffect::answers};
    return runExport<ZmkBool>(ctx, info, 0, [&] { return toBool(api::cntGetMeasureWindow(ctx, window)); });
}

ZmkBool cnt_IdleAction(DriverContext& ctx) {
    static constexpr ExportInfo info{"cnt_IdleAction", ExportEffect::changes};
    return runExport<ZmkBool>(ctx, info, 0, [&] { return toBool(api::cntIdleAction(ctx)); });
}

// values6 is the host's array of six int32 values, as wide as a PointRecord; the routine's int32
// result is returned without conversion.
int32_t cnt_ReadData(DriverContext& ctx, int32_t* values6) {
    static constexpr ExportInfo info{"cnt_ReadData", ExportEffect::answers};
    return runExport<int32_t>(ctx, info, 3, [&] { return api::cntReadData(ctx, values6); });
}

ZmkBool cnt_GetDataFromBuffer(DriverContext& ctx, int32_t index, int32_t* values6) {
    static constexpr ExportInfo info{"cnt_GetDataFromBuffer", ExportEffect::answers};
    return runExport<ZmkBool>(ctx, info, 0,
                              [&] { return toBool(api::cntGetDataFromBuffer(ctx, index, values6)); });
}

// None of the four host arguments reaches api::cntNewProbeData, which takes only the context.
void cnt_NewProbeData(DriverContext& ctx, int32_t, int32_t, int32_t, double) {
    static constexpr ExportInfo info{"cnt_NewProbeData", ExportEffect::answers};
    runExport<int>(ctx, info, 0, [&] {
        api::cntNewProbeData(ctx);
        return 0;
    });
}

// The double argument is dropped; only the probe type goes on.
ZmkBool cnt_EnableProbe(DriverContext& ctx, int32_t probeType, double) {
    static constexpr ExportInfo info{"cnt_EnableProbe", ExportEffect::changes};
    return runExport<ZmkBool>(ctx, info, 0, [&] { return toBool(api::cntEnableProbe(ctx, probeType)); });
}

ZmkBool cnt_DisableProbe(DriverContext& ctx) {
    static constexpr ExportInfo info{"cnt_DisableProbe", ExportEffect::changes};
    return runExport<ZmkBool>(ctx, info, 0, [&] { return toBool(api::cntDisableProbe(ctx)); });
}

// The int32 argument is dropped; state receives the probe input state.
ZmkBool cnt_GetProbeInState(DriverContext& ctx, int32_t, int16_t* state) {
    static constexpr ExportInfo info{"cnt_GetProbeInState", ExportEffect::answers};
    return runExport<ZmkBool>(ctx, info, 0, [&] { return toBool(api::cntGetProbeInState(ctx, state)); });
}

ZmkBool cnt_GetAxisResol(DriverContext& ctx, int32_t axis, double* resolution) {
    static constexpr ExportInfo info{"cnt_GetAxisResol", ExportEffect::answers};
    return runExport<ZmkBool>(ctx, info, 0,
                              [&] { return toBool(api::cntGetAxisResol(ctx, axis, resolution)); });
}

// Only the axis goes on; the second int32 is dropped.
ZmkBool cnt_SetCounterVal(DriverContext& ctx, int32_t axis, int32_t) {
    static constexpr ExportInfo info{"cnt_SetCounterVal", ExportEffect::changes};
    return runExport<ZmkBool>(ctx, info, 0, [&] { return toBool(api::cntSetCounterVal(ctx, axis)); });
}

// Both host arguments are dropped, and both start and stop of the pacer clock are marked answers,
// so they also run when re-entered.
ZmkBool cnt_StartPacerClock(DriverContext& ctx, int16_t, int32_t) {
    static constexpr ExportInfo info{"cnt_StartPacerClock", ExportEffect::answers};
    return runExport<ZmkBool>(ctx, info, 0, [&] { return toBool(api::cntStartPacerClock(ctx)); });
}

ZmkBool cnt_StopPacerClock(DriverContext& ctx) {
    static constexpr ExportInfo info{"cnt_StopPacerClock", ExportEffect::answers};
    return runExport<ZmkBool>(ctx, info, 0, [&] { return toBool(api::cntStopPacerClock(ctx)); });
}

// Both int16 arguments and the double are dropped; api::cntSetScanParameters takes only the
// context.
void cnt_SetScanParameters(DriverContext& ctx, int16_t, int16_t, double) {
    static constexpr ExportInfo info{"cnt_SetScanParameters", ExportEffect::answers};
    runExport<int>(ctx, info, 0, [&] {
        api::cntSetScanParameters(ctx);
        return 0;
    });
}

// axes3 is passed on as the host gave it, with no length, and the routine reads it as const.
ZmkBool cnt_StartSearchDatum(DriverContext& ctx, ZmkWindow window, uint8_t* axes3) {
    static constexpr ExportInfo info{"cnt_StartSearchDatum", ExportEffect::changes};
    return runExport<ZmkBool>(ctx, info, 0,
                              [&] { return toBool(api::cntStartSearchDatum(ctx, window, axes3)); });
}

// Marked changes, unlike the mot datum-search pair further down, which answer.
void cnt_StopSearchDatum(DriverContext& ctx) {
    static constexpr ExportInfo info{"cnt_StopSearchDatum", ExportEffect::changes};
    runExport<int>(ctx, info, 0, [&] {
        api::cntStopSearchDatum(ctx);
        return 0;
    });
}

ZmkBool mot_InitMotors(DriverContext& ctx, int32_t) {
    // Marked answers: api::motInitMotors only reads driverInitialised. The int32 argument is
    // dropped.
    static constexpr ExportInfo info{"mot_InitMotors", ExportEffect::answers};
    return runExport<ZmkBool>(ctx, info, 0, [&] { return toBool(api::motInitMotors(ctx)); });
}

ZmkBool mot_DeInitMotors(DriverContext& ctx) {
    // Marked changes, as api::motDeInitMotors calls api::motDisableAxis; that inner call goes
    // straight to the routine and not through mot_DisableAxis, so runExport sees only this export.
    static constexpr ExportInfo info{"mot_DeInitMotors", ExportEffect::changes};
    return runExport<ZmkBool>(ctx, info, 0, [&] { return toBool(api::motDeInitMotors(ctx)); });
}

int32_t mot_GetNoCoord(DriverContext& ctx) {
    static constexpr ExportInfo info{"mot_GetNoCoord", ExportEffect::answers};
    // 3 as for cnt_GetNoCoord; api::motGetNoCoord also writes a log entry.
    return runExport<int32_t>(ctx, info, 3, [&] { return api::motGetNoCoord(ctx); });
}

ZmkBool mot_Setup(DriverContext& ctx) {
    static constexpr ExportInfo info{"mot_Setup", ExportEffect::changes};
    return runExport<ZmkBool>(ctx, info, 0, [&] { return toBool(api::motSetup(ctx)); });
}

ZmkBool mot_MotorsInitialized(DriverContext& ctx) {
    static constexpr ExportInfo info{"mot_MotorsInitialized", ExportEffect::answers};
    return runExport<ZmkBool>(ctx, info, 0, [&] { return toBool(api::motMotorsInitialized(ctx)); });
}

ZmkBool mot_MotorsInstalled(DriverContext& ctx) {
    static constexpr ExportInfo info{"mot_MotorsInstalled", ExportEffect::answers};
    return runExport<ZmkBool>(ctx, info, 0, [&] { return toBool(api::motMotorsInstalled(ctx)); });
}

ZmkBool mot_MoveXYZAbs(DriverContext& ctx, int32_t morePoints, int32_t pointCount, double* points,
                       double speed, double accel, double blendValue) {
    // morePoints and pointCount go on unchanged, and points goes on as the host gave it; their use
    // is settled in api::motMoveXYZAbs.
    static constexpr ExportInfo info{"mot_MoveXYZAbs", ExportEffect::changes};
    return runExport<ZmkBool>(ctx, info, 0, [&] {
        return toBool(api::motMoveXYZAbs(ctx, morePoints, pointCount, points, speed, accel, blendValue));
    });
}

ZmkBool mot_CanAddBlendMove(DriverContext& ctx) {
    static constexpr ExportInfo info{"mot_CanAddBlendMove", ExportEffect::answers};
    return runExport<ZmkBool>(ctx, info, 0, [&] { return toBool(api::motCanAddBlendMove(ctx)); });
}

ZmkBool mot_MoveXYZRel(DriverContext& ctx, double* vector3, double speed, double accel) {
    static constexpr ExportInfo info{"mot_MoveXYZRel", ExportEffect::changes};
    return runExport<ZmkBool>(ctx, info, 0,
                              [&] { return toBool(api::motMoveXYZRel(ctx, vector3, speed, accel)); });
}

// Marked answers, with both host arguments dropped, because api::motMoveAxisRel takes only the
// context.
ZmkBool mot_MoveAxisRel(DriverContext& ctx, int32_t, double) {
    static constexpr ExportInfo info{"mot_MoveAxisRel", ExportEffect::answers};
    return runExport<ZmkBool>(ctx, info, 0, [&] { return toBool(api::motMoveAxisRel(ctx)); });
}

// Of the nine host arguments after the context, five go on: arcAxis3, speed, accel, arcCentre3 and
// angle. The dropped ones are the first int32, the first double pointer, the double between accel
// and arcCentre3, and the last double. The ExportInfo name keeps the capital M of the function
// name.
ZmkBool Mot_MoveArcAbs(DriverContext& ctx, int32_t, double*, double* arcAxis3, double speed, double accel,
                       double, double* arcCentre3, double angle, double) {
    static constexpr ExportInfo info{"Mot_MoveArcAbs", ExportEffect::changes};
    return runExport<ZmkBool>(ctx, info, 0, [&] {
        return toBool(api::motMoveArcAbs(ctx, arcAxis3, speed, accel, arcCentre3, angle));
    });
}

ZmkBool Mot_MoveArcImplemented(DriverContext& ctx) {
    static constexpr ExportInfo info{"Mot_MoveArcImplemented", ExportEffect::answers};
    return runExport<ZmkBool>(ctx, info, 0, [&] { return toBool(api::motMoveArcImplemented(ctx)); });
}

// The axis argument is dropped, so one speed goes to api::motSetAxisSpeed whatever axis the host
// names.
ZmkBool mot_SetAxisSpeed(DriverContext& ctx, int32_t, double speed) {
    static constexpr ExportInfo info{"mot_SetAxisSpeed", ExportEffect::changes};
    return runExport<ZmkBool>(ctx, info, 0, [&] { return toBool(api::motSetAxisSpeed(ctx, speed)); });
}

// As with the speed, the axis argument is dropped.
ZmkBool mot_SetAxisAccel(DriverContext& ctx, int32_t, double accel) {
    static constexpr ExportInfo info{"mot_SetAxisAccel", ExportEffect::changes};
    return runExport<ZmkBool>(ctx, info, 0, [&] { return toBool(api::motSetAxisAccel(ctx, accel)); });
}

// The axis argument is dropped; low and high go on as the host's pointers.
ZmkBool mot_GetAxisLimits(DriverContext& ctx, int32_t, double* low, double* high) {
    static constexpr ExportInfo info{"mot_GetAxisLimits", ExportEffect::answers};
    return runExport<ZmkBool>(ctx, info, 0, [&] { return toBool(api::motGetAxisLimits(ctx, low, high)); });
}

ZmkBool mot_EnableAxis(DriverContext& ctx, int32_t) {
    static constexpr ExportInfo info{"mot_EnableAxis", ExportEffect::changes};
    return runExport<ZmkBool>(ctx, info, 0, [&] { return toBool(api::motEnableAxis(ctx)); });
}

// Marked answers, while mot_EnableAxis is marked changes; both drop their axis argument.
ZmkBool mot_DisableAxis(DriverContext& ctx, int32_t) {
    static constexpr ExportInfo info{"mot_DisableAxis", ExportEffect::answers};
    return runExport<ZmkBool>(ctx, info, 0, [&] { return toBool(api::motDisableAxis(ctx)); });
}

// Both the axis and the ZmkBool argument are dropped; api::motStopAxis takes only the context.
ZmkBool mot_StopAxis(DriverContext& ctx, int32_t, ZmkBool) {
    static constexpr ExportInfo info{"mot_StopAxis", ExportEffect::changes};
    return runExport<ZmkBool>(ctx, info, 0, [&] { return toBool(api::motStopAxis(ctx)); });
}

// The int32 argument is dropped; status is the host's pointer.
ZmkBool mot_GetAxisStatus(DriverContext& ctx, int32_t, uint32_t* status) {
    static constexpr ExportInfo info{"mot_GetAxisStatus", ExportEffect::answers};
    return runExport<ZmkBool>(ctx, info, 0, [&] { return toBool(api::motGetAxisStatus(ctx, status)); });
}

ZmkBool mot_GetErrorStatus(DriverContext& ctx, int32_t, uint32_t* status) {
    static constexpr ExportInfo info{"mot_GetErrorStatus", ExportEffect::answers};
    return runExport<ZmkBool>(ctx, info, 0, [&] { return toBool(api::motGetErrorStatus(ctx, status)); });
}

ZmkBool mot_IdleAction(DriverContext& ctx) {
    static constexpr ExportInfo info{"mot_IdleAction", ExportEffect::answers};
    return runExport<ZmkBool>(ctx, info, 0, [&] { return toBool(api::motIdleAction(ctx)); });
}

void mot_DriverLive(DriverContext& ctx, ZmkWindow owner) {
    // Marked changes; owner goes on to the routine unchanged.
    static constexpr ExportInfo info{"mot_DriverLive", ExportEffect::changes};
    runExport<int>(ctx, info, 0, [&] {
        api::motDriverLive(ctx, owner);
        return 0;
    });
}

ZmkBool mot_SetJoystickMode(DriverContext& ctx, ZmkBool on) {
    static constexpr ExportInfo info{"mot_SetJoystickMode", ExportEffect::changes};
    // on != 0 turns any nonzero host value, such as 1 or -1, into true, and 0 into false.
    return runExport<ZmkBool>(ctx, info, 0, [&] { return toBool(api::motSetJoystickMode(ctx, on != 0)); });
}

ZmkBool mot_JoystickInstalled(DriverContext& ctx) {
    static constexpr ExportInfo info{"mot_JoystickInstalled", ExportEffect::answers};
    return runExport<ZmkBool>(ctx, info, 0, [&] { return toBool(api::motJoystickInstalled(ctx)); });
}

ZmkBool mot_GetJoystickMode(DriverContext& ctx) {
    static constexpr ExportInfo info{"mot_GetJoystickMode", ExportEffect::answers};
    return runExport<ZmkBool>(ctx, info, 0, [&] { return toBool(api::motGetJoystickMode(ctx)); });
}

ZmkBool mot_SetMotionMode(DriverContext& ctx, int32_t mode) {
    static constexpr ExportInfo info{"mot_SetMotionMode", ExportEffect::changes};
    return runExport<ZmkBool>(ctx, info, 0, [&] { return toBool(api::motSetMotionMode(ctx, mode)); });
}

// Both int32 arguments are dropped. Unlike cnt_StartSearchDatum, this start and the stop below are
// marked answers.
ZmkBool mot_StartSearchDatum(DriverContext& ctx, int32_t, int32_t) {
    static constexpr ExportInfo info{"mot_StartSearchDatum", ExportEffect::answers};
    return runExport<ZmkBool>(ctx, info, 0, [&] { return toBool(api::motStartSearchDatum(ctx)); });
}

ZmkBool mot_StopSearchDatum(DriverContext& ctx, int32_t) {
    static constexpr ExportInfo info{"mot_StopSearchDatum", ExportEffect::answers};
    return runExport<ZmkBool>(ctx, info, 0, [&] { return toBool(api::motStopSearchDatum(ctx)); });
}

// values arrives as double** and converts implicitly to the routine's double* const*, which keeps
// the row pointers fixed but leaves the doubles writable. The first int32 is dropped and
// valueCount goes on.
void mot_CNCProbewith(DriverContext& ctx, int32_t, int32_t valueCount, double** values) {
    static constexpr ExportInfo info{"mot_CNCProbewith", ExportEffect::changes};
    runExport<int>(ctx, info, 0, [&] {
        api::motCNCProbewith(ctx, valueCount, values);
        return 0;
    });
}

// The int32 and the double are dropped; the mot probe pair is marked answers while the cnt pair is
// marked changes.
ZmkBool mot_EnableProbe(DriverContext& ctx, int32_t, double) {
    static constexpr ExportInfo info{"mot_EnableProbe", ExportEffect::answers};
    return runExport<ZmkBool>(ctx, info, 0, [&] { return toBool(api::motEnableProbe(ctx)); });
}

ZmkBool mot_DisableProbe(DriverContext& ctx) {
    static constexpr ExportInfo info{"mot_DisableProbe", ExportEffect::answers};
    return runExport<ZmkBool>(ctx, info, 0, [&] { return toBool(api::motDisableProbe(ctx)); });
}

// The int32 argument is dropped.
ZmkBool mot_Contour(DriverContext& ctx, int32_t) {
    static constexpr ExportInfo info{"mot_Contour", ExportEffect::answers};
    return runExport<ZmkBool>(ctx, info, 0, [&] { return toBool(api::motContour(ctx)); });
}

ZmkBool ph9_Initialize(DriverContext& ctx, ZmkWindow window) {
    static constexpr ExportInfo info{"ph9_Initialize", ExportEffect::changes};
    return runExport<ZmkBool>(ctx, info, 0, [&] { return toBool(api::ph9Initialize(ctx, window)); });
}

ZmkBool ph9_DeInitialize(DriverContext& ctx) {
    static constexpr ExportInfo info{"ph9_DeInitialize", ExportEffect::changes};
    return runExport<ZmkBool>(ctx, info, 0, [&] { return toBool(api::ph9DeInitialize(ctx)); });
}

ZmkBool ph9_Initialized(DriverContext& ctx) {
    static constexpr ExportInfo info{"ph9_Initialized", ExportEffect::answers};
    return runExport<ZmkBool>(ctx, info, 0, [&] { return toBool(api::ph9Initialized(ctx)); });
}

ZmkBool ph9_GetStatus(DriverContext& ctx, int32_t* status) {
    static constexpr ExportInfo info{"ph9_GetStatus", ExportEffect::answers};
    return runExport<ZmkBool>(ctx, info, 0, [&] { return toBool(api::ph9GetStatus(ctx, status)); });
}

ZmkBool ph9_MoveTo(DriverContext& ctx, double a, double b) {
    static constexpr ExportInfo info{"ph9_MoveTo", ExportEffect::changes};
    return runExport<ZmkBool>(ctx, info, 0, [&] { return toBool(api::ph9MoveTo(ctx, a, b)); });
}

ZmkBool ph9_ReadPos(DriverContext& ctx, double* a, double* b) {
    // Marked changes, so it is refused when re-entered; a and b are the host's pointers.
    static constexpr ExportInfo info{"ph9_ReadPos", ExportEffect::changes};
    return runExport<ZmkBool>(ctx, info, 0, [&] { return toBool(api::ph9ReadPos(ctx, a, b)); });
}

ZmkBool ph9_SetAutoMode(DriverContext& ctx, ZmkBool on) {
    static constexpr ExportInfo info{"ph9_SetAutoMode", ExportEffect::changes};
    // on != 0 as for mot_SetJoystickMode.
    return runExport<ZmkBool>(ctx, info, 0, [&] { return toBool(api::ph9SetAutoMode(ctx, on != 0)); });
}

int32_t ph9_SetMsgWindow(DriverContext& ctx, ZmkWindow window) {
    // The int32 result of api::ph9SetMsgWindow reaches the host unconverted; 0 is the value handed
    // to runExport.
    static constexpr ExportInfo info{"ph9_SetMsgWindow", ExportEffect::changes};
    return runExport<int32_t>(ctx, info, 0, [&] { return api::ph9SetMsgWindow(ctx, window); });
}

ZmkBool ph9_Setup(DriverContext& ctx) {
    // Marked answers, unlike cnt_Setup and mot_Setup.
    static constexpr ExportInfo info{"ph9_Setup", ExportEffect::answers};
    return runExport<ZmkBool>(ctx, info, 0, [&] { return toBool(api::ph9Setup(ctx)); });
}

ZmkBool ph9_IdleAction(DriverContext& ctx) {
    static constexpr ExportInfo info{"ph9_IdleAction", ExportEffect::answers};
    return runExport<ZmkBool>(ctx, info, 0, [&] { return toBool(api::ph9IdleAction(ctx)); });
}

ZmkBool prob_StartCalibrate(DriverContext& ctx, ZmkCalibrationParameters* parameters) {
    // The typed host pointer converts implicitly to the const void* that api::probStartCalibrate
    // takes, and the record's layout is read there.
    static constexpr ExportInfo info{"prob_StartCalibrate", ExportEffect::changes};
    return runExport<ZmkBool>(ctx, info, 0, [&] { return toBool(api::probStartCalibrate(ctx, parameters)); });
}

ZmkBool prob_CalibGetResults(DriverContext& ctx, ZmkCalibrationResults* results) {
    // Likewise, the results pointer converts implicitly to void*.
    static constexpr ExportInfo info{"prob_CalibGetResults", ExportEffect::answers};
    return runExport<ZmkBool>(ctx, info, 0, [&] { return toBool(api::probCalibGetResults(ctx, results)); });
}

int32_t cal_ErrorMap(DriverContext& ctx, int32_t mode, int32_t) {
    // mode goes on and the second int32 is dropped; the int32 result is returned without toBool.
    static constexpr ExportInfo info{"cal_ErrorMap", ExportEffect::changes};
    return runExport<int32_t>(ctx, info, 0, [&] { return api::calErrorMap(ctx, mode); });
}

} // namespace zmk::exported
