// The export layer: the 67 functions of the driver API with the host's calling convention. It owns the
// single process-wide driver instance and is the failure boundary: nothing thrown inside the driver
// reaches the host; an export that fails returns its failure value.

#include "driver/api.h"
#include "driver/platform_factory.h"
#include "ui/operator_windows.h"
#include "zmk_vav1.h"

#include <memory>

#if defined(_WIN32)
#include "ui/win32/win32_operator_windows.h"

#include <windows.h>
#endif

namespace {

struct DriverInstance {
    explicit DriverInstance(std::unique_ptr<zmk::Platform> p) : platform(std::move(p)), ctx(*platform) {
#if defined(_WIN32)
        windows = zmk::makeWin32OperatorWindows();
        ctx.operatorWindows = windows.get();
#endif
    }
    std::unique_ptr<zmk::Platform> platform;
    zmk::DriverContext ctx;
    // Declared after ctx: the windows (and a live window's model in the driver state) go first.
    std::unique_ptr<zmk::OperatorWindows> windows;
};

DriverInstance* instance = nullptr;

void loadDriver() noexcept {
    try {
        instance = new DriverInstance(zmk::makeSystemPlatform());
        zmk::api::onLoad(instance->ctx);
    } catch (...) {
        // Without a platform the exports answer with their failure values.
    }
}

void unloadDriver(bool releaseServerObjects) noexcept {
    if (instance == nullptr)
        return;
    try {
        if (releaseServerObjects)
            zmk::api::onUnload(instance->ctx);
    } catch (...) {
    }
    if (releaseServerObjects)
        delete instance;
    instance = nullptr;
}

template <typename R, typename Body> R guarded(R failure, Body&& body) noexcept {
    if (instance == nullptr)
        return failure;
    try {
        return body(instance->ctx);
    } catch (...) {
        return failure;
    }
}

template <typename Body> void guardedVoid(Body&& body) noexcept {
    if (instance == nullptr)
        return;
    try {
        body(instance->ctx);
    } catch (...) {
    }
}

ZmkBool toBool(bool value) {
    return value ? 1 : 0;
}

using zmk::DriverContext;
namespace api = zmk::api;

} // namespace

#if defined(_WIN32)
extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID reserved) {
    if (reason == DLL_PROCESS_ATTACH)
        loadDriver();
    else if (reason == DLL_PROCESS_DETACH)
        // At process exit (reserved non-null) other DLLs and the COM server may already be gone: the
        // server objects are then left to the system rather than released.
        unloadDriver(reserved == nullptr);
    return TRUE;
}
#else
__attribute__((constructor)) static void onLibraryLoad() {
    loadDriver();
}
__attribute__((destructor)) static void onLibraryUnload() {
    unloadDriver(true);
}
#endif

#define ZMK_BOOL_EXPORT(call) return guarded<ZmkBool>(0, [&](DriverContext& ctx) { return toBool(call); })

extern "C" {

ZmkBool ZMK_CALL cnt_InitHardware(void) {
    ZMK_BOOL_EXPORT(api::cntInitHardware(ctx));
}
ZmkBool ZMK_CALL cnt_InitDataTransfer(ZmkWindow window) {
    ZMK_BOOL_EXPORT(api::cntInitDataTransfer(ctx, window));
}
ZmkBool ZMK_CALL cnt_DeInitHardware(void) {
    ZMK_BOOL_EXPORT(api::cntDeInitHardware(ctx));
}
ZmkBool ZMK_CALL cnt_DeInitDataTransfer(void) {
    ZMK_BOOL_EXPORT(api::cntDeInitDataTransfer(ctx));
}
int32_t ZMK_CALL cnt_GetNoCoord(void) {
    return guarded<int32_t>(3, [](DriverContext& ctx) { return api::cntGetNoCoord(ctx); });
}
ZmkBool ZMK_CALL cnt_Setup(void) {
    ZMK_BOOL_EXPORT(api::cntSetup(ctx));
}
ZmkWindow ZMK_CALL cnt_SetMsgReciver(ZmkWindow window) {
    return guarded<ZmkWindow>(0, [&](DriverContext& ctx) { return api::cntSetMsgReciver(ctx, window); });
}
ZmkBool ZMK_CALL cnt_GetMeasureWindow(ZmkWindow* window) {
    ZMK_BOOL_EXPORT(api::cntGetMeasureWindow(ctx, window));
}
ZmkBool ZMK_CALL cnt_IdleAction(void) {
    ZMK_BOOL_EXPORT(api::cntIdleAction(ctx));
}
int32_t ZMK_CALL cnt_ReadData(int32_t* values6) {
    return guarded<int32_t>(3, [&](DriverContext& ctx) { return api::cntReadData(ctx, values6); });
}
ZmkBool ZMK_CALL cnt_GetDataFromBuffer(int32_t index, int32_t* values6) {
    ZMK_BOOL_EXPORT(api::cntGetDataFromBuffer(ctx, index, values6));
}
void ZMK_CALL cnt_NewProbeData(int32_t, int32_t, int32_t, double) {
    guardedVoid([](DriverContext& ctx) { api::cntNewProbeData(ctx); });
}
ZmkBool ZMK_CALL cnt_EnableProbe(int32_t probeType, double) {
    ZMK_BOOL_EXPORT(api::cntEnableProbe(ctx, probeType));
}
ZmkBool ZMK_CALL cnt_DisableProbe(void) {
    ZMK_BOOL_EXPORT(api::cntDisableProbe(ctx));
}
ZmkBool ZMK_CALL cnt_GetProbeInState(int32_t, int16_t* state) {
    ZMK_BOOL_EXPORT(api::cntGetProbeInState(ctx, state));
}
ZmkBool ZMK_CALL cnt_GetAxisResol(int32_t axis, double* resolution) {
    ZMK_BOOL_EXPORT(api::cntGetAxisResol(ctx, axis, resolution));
}
ZmkBool ZMK_CALL cnt_SetCounterVal(int32_t axis, int32_t) {
    ZMK_BOOL_EXPORT(api::cntSetCounterVal(ctx, axis));
}
ZmkBool ZMK_CALL cnt_StartPacerClock(int16_t, int32_t) {
    ZMK_BOOL_EXPORT(api::cntStartPacerClock(ctx));
}
ZmkBool ZMK_CALL cnt_StopPacerClock(void) {
    ZMK_BOOL_EXPORT(api::cntStopPacerClock(ctx));
}
void ZMK_CALL cnt_SetScanParameters(int16_t, int16_t, double) {
    guardedVoid([](DriverContext& ctx) { api::cntSetScanParameters(ctx); });
}
ZmkBool ZMK_CALL cnt_StartSearchDatum(ZmkWindow window, uint8_t* axes3) {
    ZMK_BOOL_EXPORT(api::cntStartSearchDatum(ctx, window, axes3));
}
void ZMK_CALL cnt_StopSearchDatum(void) {
    guardedVoid([](DriverContext& ctx) { api::cntStopSearchDatum(ctx); });
}

ZmkBool ZMK_CALL mot_InitMotors(int32_t) {
    ZMK_BOOL_EXPORT(api::motInitMotors(ctx));
}
ZmkBool ZMK_CALL mot_DeInitMotors(void) {
    ZMK_BOOL_EXPORT(api::motDeInitMotors(ctx));
}
int32_t ZMK_CALL mot_GetNoCoord(void) {
    return guarded<int32_t>(3, [](DriverContext& ctx) { return api::motGetNoCoord(ctx); });
}
ZmkBool ZMK_CALL mot_Setup(void) {
    ZMK_BOOL_EXPORT(api::motSetup(ctx));
}
ZmkBool ZMK_CALL mot_MotorsInitialized(void) {
    ZMK_BOOL_EXPORT(api::motMotorsInitialized(ctx));
}
ZmkBool ZMK_CALL mot_MotorsInstalled(void) {
    ZMK_BOOL_EXPORT(api::motMotorsInstalled(ctx));
}
ZmkBool ZMK_CALL mot_MoveXYZAbs(int32_t morePoints, int32_t pointCount, double* points, double speed,
                                double accel, double blendValue) {
    ZMK_BOOL_EXPORT(api::motMoveXYZAbs(ctx, morePoints, pointCount, points, speed, accel, blendValue));
}
ZmkBool ZMK_CALL mot_CanAddBlendMove(void) {
    ZMK_BOOL_EXPORT(api::motCanAddBlendMove(ctx));
}
ZmkBool ZMK_CALL mot_MoveXYZRel(double* vector3, double speed, double accel) {
    ZMK_BOOL_EXPORT(api::motMoveXYZRel(ctx, vector3, speed, accel));
}
ZmkBool ZMK_CALL mot_MoveAxisRel(int32_t, double) {
    ZMK_BOOL_EXPORT(api::motMoveAxisRel(ctx));
}
ZmkBool ZMK_CALL Mot_MoveArcAbs(int32_t, double*, double* arcAxis3, double speed, double accel, double,
                                double* arcCentre3, double angle, double) {
    ZMK_BOOL_EXPORT(api::motMoveArcAbs(ctx, arcAxis3, speed, accel, arcCentre3, angle));
}
ZmkBool ZMK_CALL Mot_MoveArcImplemented(void) {
    ZMK_BOOL_EXPORT(api::motMoveArcImplemented(ctx));
}
ZmkBool ZMK_CALL mot_SetAxisSpeed(int32_t, double speed) {
    ZMK_BOOL_EXPORT(api::motSetAxisSpeed(ctx, speed));
}
ZmkBool ZMK_CALL mot_SetAxisAccel(int32_t, double accel) {
    ZMK_BOOL_EXPORT(api::motSetAxisAccel(ctx, accel));
}
ZmkBool ZMK_CALL mot_GetAxisLimits(int32_t, double* low, double* high) {
    ZMK_BOOL_EXPORT(api::motGetAxisLimits(ctx, low, high));
}
ZmkBool ZMK_CALL mot_EnableAxis(int32_t) {
    ZMK_BOOL_EXPORT(api::motEnableAxis(ctx));
}
ZmkBool ZMK_CALL mot_DisableAxis(int32_t) {
    ZMK_BOOL_EXPORT(api::motDisableAxis(ctx));
}
ZmkBool ZMK_CALL mot_StopAxis(int32_t, ZmkBool) {
    ZMK_BOOL_EXPORT(api::motStopAxis(ctx));
}
ZmkBool ZMK_CALL mot_GetAxisStatus(int32_t, uint32_t* status) {
    ZMK_BOOL_EXPORT(api::motGetAxisStatus(ctx, status));
}
ZmkBool ZMK_CALL mot_GetErrorStatus(int32_t, uint32_t* status) {
    ZMK_BOOL_EXPORT(api::motGetErrorStatus(ctx, status));
}
ZmkBool ZMK_CALL mot_IdleAction(void) {
    ZMK_BOOL_EXPORT(api::motIdleAction(ctx));
}
void ZMK_CALL mot_DriverLive(ZmkWindow owner) {
    guardedVoid([&](DriverContext& ctx) { api::motDriverLive(ctx, owner); });
}
ZmkBool ZMK_CALL mot_SetJoystickMode(ZmkBool on) {
    ZMK_BOOL_EXPORT(api::motSetJoystickMode(ctx, on != 0));
}
ZmkBool ZMK_CALL mot_JoystickInstalled(void) {
    ZMK_BOOL_EXPORT(api::motJoystickInstalled(ctx));
}
ZmkBool ZMK_CALL mot_GetJoystickMode(void) {
    ZMK_BOOL_EXPORT(api::motGetJoystickMode(ctx));
}
ZmkBool ZMK_CALL mot_SetMotionMode(int32_t mode) {
    ZMK_BOOL_EXPORT(api::motSetMotionMode(ctx, mode));
}
ZmkBool ZMK_CALL mot_StartSearchDatum(int32_t, int32_t) {
    ZMK_BOOL_EXPORT(api::motStartSearchDatum(ctx));
}
ZmkBool ZMK_CALL mot_StopSearchDatum(int32_t) {
    ZMK_BOOL_EXPORT(api::motStopSearchDatum(ctx));
}
void ZMK_CALL mot_CNCProbewith(int32_t, int32_t valueCount, double** values) {
    guardedVoid([&](DriverContext& ctx) { api::motCNCProbewith(ctx, valueCount, values); });
}
ZmkBool ZMK_CALL mot_EnableProbe(int32_t, double) {
    ZMK_BOOL_EXPORT(api::motEnableProbe(ctx));
}
ZmkBool ZMK_CALL mot_DisableProbe(void) {
    ZMK_BOOL_EXPORT(api::motDisableProbe(ctx));
}
ZmkBool ZMK_CALL mot_Contour(int32_t) {
    ZMK_BOOL_EXPORT(api::motContour(ctx));
}

ZmkBool ZMK_CALL ph9_Initialize(ZmkWindow window) {
    ZMK_BOOL_EXPORT(api::ph9Initialize(ctx, window));
}
ZmkBool ZMK_CALL ph9_DeInitialize(void) {
    ZMK_BOOL_EXPORT(api::ph9DeInitialize(ctx));
}
ZmkBool ZMK_CALL ph9_Initialized(void) {
    ZMK_BOOL_EXPORT(api::ph9Initialized(ctx));
}
ZmkBool ZMK_CALL ph9_GetStatus(int32_t* status) {
    ZMK_BOOL_EXPORT(api::ph9GetStatus(ctx, status));
}
ZmkBool ZMK_CALL ph9_MoveTo(double a, double b) {
    ZMK_BOOL_EXPORT(api::ph9MoveTo(ctx, a, b));
}
ZmkBool ZMK_CALL ph9_ReadPos(double* a, double* b) {
    ZMK_BOOL_EXPORT(api::ph9ReadPos(ctx, a, b));
}
ZmkBool ZMK_CALL ph9_SetAutoMode(ZmkBool on) {
    ZMK_BOOL_EXPORT(api::ph9SetAutoMode(ctx, on != 0));
}
int32_t ZMK_CALL ph9_SetMsgWindow(ZmkWindow window) {
    return guarded<int32_t>(0, [&](DriverContext& ctx) { return api::ph9SetMsgWindow(ctx, window); });
}
ZmkBool ZMK_CALL ph9_Setup(void) {
    ZMK_BOOL_EXPORT(api::ph9Setup(ctx));
}
ZmkBool ZMK_CALL ph9_IdleAction(void) {
    ZMK_BOOL_EXPORT(api::ph9IdleAction(ctx));
}

ZmkBool ZMK_CALL prob_StartCalibrate(ZmkCalibrationParameters* parameters) {
    ZMK_BOOL_EXPORT(api::probStartCalibrate(ctx, parameters));
}
ZmkBool ZMK_CALL prob_CalibGetResults(ZmkCalibrationResults* results) {
    ZMK_BOOL_EXPORT(api::probCalibGetResults(ctx, results));
}
int32_t ZMK_CALL cal_ErrorMap(int32_t mode, int32_t) {
    return guarded<int32_t>(0, [&](DriverContext& ctx) { return api::calErrorMap(ctx, mode); });
}

} // extern "C"
