// The export layer: the 67 functions of the driver API with the host's calling convention. It owns the
// single process-wide driver instance and hands every call to its counterpart in export_calls.cpp, which
// runs it in the export frame (failure boundary, re-entry rule). Without an instance (the platform
// could not be made at load) every export returns its failure value.

#include "driver/api.h"
#include "driver/export_calls.h"
#include "driver/platform_factory.h"
#include "ui/operator_windows.h"
#include "zmk_vav1.h"

#include <memory>

#if defined(_WIN32)
#include "ui/win32/win32_operator_windows.h"

#include <windows.h>
#endif

namespace {

// Holds everything one loaded driver needs. Members are built in declaration order, so platform
// exists before ctx(*platform) reads it. They are destroyed in reverse, so windows goes first,
// then ctx, then platform, which the context therefore never outlives.
struct DriverInstance {
    // Takes ownership of the platform made at load; the operator windows are attached in the body,
    // after ctx has been constructed.
    explicit DriverInstance(std::unique_ptr<zmk::Platform> p) : platform(std::move(p)), ctx(*platform) {
#if defined(_WIN32)
        // Only a Windows build gets operator windows; elsewhere windows stays empty and
        // ctx.operatorWindows is not set here.
        windows = zmk::makeWin32OperatorWindows();
        // The context gets a non-owning pointer while windows keeps ownership, so the pointer is
        // valid only as long as this instance keeps windows.
        ctx.operatorWindows = windows.get();
#endif
    }
    std::unique_ptr<zmk::Platform> platform;
    zmk::DriverContext ctx;
    // Declared after ctx: the windows (and a live window's model in the driver state) go first.
    std::unique_ptr<zmk::OperatorWindows> windows;
};

// Null before a successful load, after a failed construction and after unload; every extern "C"
// export tests it first and returns its failure value when it is null.
DriverInstance* instance = nullptr;

// Builds the platform and the instance, then runs the API's load hook on the new context. If
// makeSystemPlatform or the constructor throws, instance is never assigned and stays null. If
// onLoad throws, instance is already set, so the exports still run on a context whose load hook
// did not finish.
void loadDriver() noexcept {
    try {
        // The assignment happens only after both the platform and the instance are fully built, so
        // a half-built instance is never published.
        instance = new DriverInstance(zmk::makeSystemPlatform());
        zmk::api::onLoad(instance->ctx);
    } catch (...) {
        // Without a platform the exports answer with their failure values.
    }
}

// Called from the library's unload hook. With releaseServerObjects, the API's unload hook runs and
// the instance is deleted. Without it, the instance is only forgotten, so none of its destructors
// run and whatever it holds is left to process teardown.
void unloadDriver(bool releaseServerObjects) noexcept {
    // Unloading after a failed load, or a second time, does nothing.
    if (instance == nullptr)
        return;
    try {
        // A throw from onUnload is swallowed, so the delete below still runs and nothing leaves
        // this noexcept function.
        if (releaseServerObjects)
            zmk::api::onUnload(instance->ctx);
    } catch (...) {
    }
    if (releaseServerObjects)
        delete instance;
    // Nulled in both cases, so an export called after this point returns its failure value instead
    // of reaching a deleted or abandoned context.
    instance = nullptr;
}

namespace exported = zmk::exported;

} // namespace

#if defined(_WIN32)
// Attach builds the driver and detach tears it down; thread attach and detach reasons fall through
// both tests and do nothing.
extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID reserved) {
    if (reason == DLL_PROCESS_ATTACH)
        loadDriver();
    else if (reason == DLL_PROCESS_DETACH)
        // At process exit (reserved non-null) other DLLs and the COM server may already be gone: the
        // server objects are then left to the system rather than released.
        unloadDriver(reserved == nullptr);
    // TRUE even when loadDriver failed, so the library still loads and its exports answer with
    // failure values rather than the load itself failing.
    return TRUE;
}
#else
// On other platforms, the GCC/Clang constructor attribute runs this when the shared library is
// loaded; static keeps it out of the exported symbols.
__attribute__((constructor)) static void onLibraryLoad() {
    loadDriver();
}
// Always releases the server objects, unlike the Windows process-exit path, since there is no
// reserved argument here to tell the two cases apart.
__attribute__((destructor)) static void onLibraryUnload() {
    unloadDriver(true);
}
#endif

extern "C" {

// Every wrapper below follows one pattern: with an instance it forwards to the same-named function
// in zmk::exported with the single context, otherwise it returns the function's failure value,
// which is ZmkBool{0} for the ZmkBool results.
ZmkBool ZMK_CALL cnt_InitHardware(void) {
    return instance != nullptr ? exported::cnt_InitHardware(instance->ctx) : ZmkBool{0};
}
ZmkBool ZMK_CALL cnt_InitDataTransfer(ZmkWindow window) {
    return instance != nullptr ? exported::cnt_InitDataTransfer(instance->ctx, window) : ZmkBool{0};
}
ZmkBool ZMK_CALL cnt_DeInitHardware(void) {
    return instance != nullptr ? exported::cnt_DeInitHardware(instance->ctx) : ZmkBool{0};
}
ZmkBool ZMK_CALL cnt_DeInitDataTransfer(void) {
    return instance != nullptr ? exported::cnt_DeInitDataTransfer(instance->ctx) : ZmkBool{0};
}
int32_t ZMK_CALL cnt_GetNoCoord(void) {
    // The failure value here is int32_t{3} rather than 0, and cnt_ReadData and mot_GetNoCoord use
    // the same 3; ph9_SetMsgWindow and cal_ErrorMap fall back to 0 instead.
    return instance != nullptr ? exported::cnt_GetNoCoord(instance->ctx) : int32_t{3};
}
ZmkBool ZMK_CALL cnt_Setup(void) {
    return instance != nullptr ? exported::cnt_Setup(instance->ctx) : ZmkBool{0};
}
// The failure value is ZmkWindow{0}, not the window the host passed in.
ZmkWindow ZMK_CALL cnt_SetMsgReciver(ZmkWindow window) {
    return instance != nullptr ? exported::cnt_SetMsgReciver(instance->ctx, window) : ZmkWindow{0};
}
ZmkBool ZMK_CALL cnt_GetMeasureWindow(ZmkWindow* window) {
    return instance != nullptr ? exported::cnt_GetMeasureWindow(instance->ctx, window) : ZmkBool{0};
}
ZmkBool ZMK_CALL cnt_IdleAction(void) {
    return instance != nullptr ? exported::cnt_IdleAction(instance->ctx) : ZmkBool{0};
}
int32_t ZMK_CALL cnt_ReadData(int32_t* values6) {
    // Without an instance this answers 3 and leaves values6 as the host passed it.
    return instance != nullptr ? exported::cnt_ReadData(instance->ctx, values6) : int32_t{3};
}
ZmkBool ZMK_CALL cnt_GetDataFromBuffer(int32_t index, int32_t* values6) {
    return instance != nullptr ? exported::cnt_GetDataFromBuffer(instance->ctx, index, values6) : ZmkBool{0};
}
// A void export has no failure value: without an instance the call simply does nothing, and the
// host cannot tell.
void ZMK_CALL cnt_NewProbeData(int32_t unused0, int32_t unused1, int32_t unused2, double unused3) {
    if (instance != nullptr)
        exported::cnt_NewProbeData(instance->ctx, unused0, unused1, unused2, unused3);
}
ZmkBool ZMK_CALL cnt_EnableProbe(int32_t probeType, double unused1) {
    return instance != nullptr ? exported::cnt_EnableProbe(instance->ctx, probeType, unused1) : ZmkBool{0};
}
ZmkBool ZMK_CALL cnt_DisableProbe(void) {
    return instance != nullptr ? exported::cnt_DisableProbe(instance->ctx) : ZmkBool{0};
}
ZmkBool ZMK_CALL cnt_GetProbeInState(int32_t unused0, int16_t* state) {
    return instance != nullptr ? exported::cnt_GetProbeInState(instance->ctx, unused0, state) : ZmkBool{0};
}
ZmkBool ZMK_CALL cnt_GetAxisResol(int32_t axis, double* resolution) {
    return instance != nullptr ? exported::cnt_GetAxisResol(instance->ctx, axis, resolution) : ZmkBool{0};
}
ZmkBool ZMK_CALL cnt_SetCounterVal(int32_t axis, int32_t unused1) {
    return instance != nullptr ? exported::cnt_SetCounterVal(instance->ctx, axis, unused1) : ZmkBool{0};
}
ZmkBool ZMK_CALL cnt_StartPacerClock(int16_t unused0, int32_t unused1) {
    return instance != nullptr ? exported::cnt_StartPacerClock(instance->ctx, unused0, unused1) : ZmkBool{0};
}
ZmkBool ZMK_CALL cnt_StopPacerClock(void) {
    return instance != nullptr ? exported::cnt_StopPacerClock(instance->ctx) : ZmkBool{0};
}
void ZMK_CALL cnt_SetScanParameters(int16_t unused0, int16_t unused1, double unused2) {
    if (instance != nullptr)
        exported::cnt_SetScanParameters(instance->ctx, unused0, unused1, unused2);
}
ZmkBool ZMK_CALL cnt_StartSearchDatum(ZmkWindow window, uint8_t* axes3) {
    return instance != nullptr ? exported::cnt_StartSearchDatum(instance->ctx, window, axes3) : ZmkBool{0};
}
void ZMK_CALL cnt_StopSearchDatum(void) {
    if (instance != nullptr)
        exported::cnt_StopSearchDatum(instance->ctx);
}
ZmkBool ZMK_CALL mot_InitMotors(int32_t unused0) {
    return instance != nullptr ? exported::mot_InitMotors(instance->ctx, unused0) : ZmkBool{0};
}
ZmkBool ZMK_CALL mot_DeInitMotors(void) {
    return instance != nullptr ? exported::mot_DeInitMotors(instance->ctx) : ZmkBool{0};
}
int32_t ZMK_CALL mot_GetNoCoord(void) {
    return instance != nullptr ? exported::mot_GetNoCoord(instance->ctx) : int32_t{3};
}
ZmkBool ZMK_CALL mot_Setup(void) {
    return instance != nullptr ? exported::mot_Setup(instance->ctx) : ZmkBool{0};
}
ZmkBool ZMK_CALL mot_MotorsInitialized(void) {
    return instance != nullptr ? exported::mot_MotorsInitialized(instance->ctx) : ZmkBool{0};
}
ZmkBool ZMK_CALL mot_MotorsInstalled(void) {
    return instance != nullptr ? exported::mot_MotorsInstalled(instance->ctx) : ZmkBool{0};
}
ZmkBool ZMK_CALL mot_MoveXYZAbs(int32_t morePoints, int32_t pointCount, double* points, double speed,
                                double accel, double blendValue) {
    // All six host arguments pass through unchanged; points is handed on as the same pointer the
    // host gave.
    return instance != nullptr ? exported::mot_MoveXYZAbs(instance->ctx, morePoints, pointCount, points,
                                                          speed, accel, blendValue)
                               : ZmkBool{0};
}
ZmkBool ZMK_CALL mot_CanAddBlendMove(void) {
    return instance != nullptr ? exported::mot_CanAddBlendMove(instance->ctx) : ZmkBool{0};
}
ZmkBool ZMK_CALL mot_MoveXYZRel(double* vector3, double speed, double accel) {
    return instance != nullptr ? exported::mot_MoveXYZRel(instance->ctx, vector3, speed, accel) : ZmkBool{0};
}
ZmkBool ZMK_CALL mot_MoveAxisRel(int32_t unused0, double unused1) {
    return instance != nullptr ? exported::mot_MoveAxisRel(instance->ctx, unused0, unused1) : ZmkBool{0};
}
// Capital M as in the host's symbol name; the unused parameters keep their positions so the
// argument layout matches the host's call.
ZmkBool ZMK_CALL Mot_MoveArcAbs(int32_t unused0, double* unused1, double* arcAxis3, double speed,
                                double accel, double unused5, double* arcCentre3, double angle,
                                double unused8) {
    return instance != nullptr ? exported::Mot_MoveArcAbs(instance->ctx, unused0, unused1, arcAxis3, speed,
                                                          accel, unused5, arcCentre3, angle, unused8)
                               : ZmkBool{0};
}
ZmkBool ZMK_CALL Mot_MoveArcImplemented(void) {
    return instance != nullptr ? exported::Mot_MoveArcImplemented(instance->ctx) : ZmkBool{0};
}
ZmkBool ZMK_CALL mot_SetAxisSpeed(int32_t unused0, double speed) {
    return instance != nullptr ? exported::mot_SetAxisSpeed(instance->ctx, unused0, speed) : ZmkBool{0};
}
ZmkBool ZMK_CALL mot_SetAxisAccel(int32_t unused0, double accel) {
    return instance != nullptr ? exported::mot_SetAxisAccel(instance->ctx, unused0, accel) : ZmkBool{0};
}
ZmkBool ZMK_CALL mot_GetAxisLimits(int32_t unused0, double* low, double* high) {
    return instance != nullptr ? exported::mot_GetAxisLimits(instance->ctx, unused0, low, high) : ZmkBool{0};
}
ZmkBool ZMK_CALL mot_EnableAxis(int32_t unused0) {
    return instance != nullptr ? exported::mot_EnableAxis(instance->ctx, unused0) : ZmkBool{0};
}
ZmkBool ZMK_CALL mot_DisableAxis(int32_t unused0) {
    return instance != nullptr ? exported::mot_DisableAxis(instance->ctx, unused0) : ZmkBool{0};
}
ZmkBool ZMK_CALL mot_StopAxis(int32_t unused0, ZmkBool unused1) {
    return instance != nullptr ? exported::mot_StopAxis(instance->ctx, unused0, unused1) : ZmkBool{0};
}
ZmkBool ZMK_CALL mot_GetAxisStatus(int32_t unused0, uint32_t* status) {
    return instance != nullptr ? exported::mot_GetAxisStatus(instance->ctx, unused0, status) : ZmkBool{0};
}
ZmkBool ZMK_CALL mot_GetErrorStatus(int32_t unused0, uint32_t* status) {
    return instance != nullptr ? exported::mot_GetErrorStatus(instance->ctx, unused0, status) : ZmkBool{0};
}
ZmkBool ZMK_CALL mot_IdleAction(void) {
    return instance != nullptr ? exported::mot_IdleAction(instance->ctx) : ZmkBool{0};
}
// Void like cnt_NewProbeData: no instance means no effect and nothing returned.
void ZMK_CALL mot_DriverLive(ZmkWindow owner) {
    if (instance != nullptr)
        exported::mot_DriverLive(instance->ctx, owner);
}
ZmkBool ZMK_CALL mot_SetJoystickMode(ZmkBool on) {
    return instance != nullptr ? exported::mot_SetJoystickMode(instance->ctx, on) : ZmkBool{0};
}
ZmkBool ZMK_CALL mot_JoystickInstalled(void) {
    return instance != nullptr ? exported::mot_JoystickInstalled(instance->ctx) : ZmkBool{0};
}
ZmkBool ZMK_CALL mot_GetJoystickMode(void) {
    return instance != nullptr ? exported::mot_GetJoystickMode(instance->ctx) : ZmkBool{0};
}
ZmkBool ZMK_CALL mot_SetMotionMode(int32_t mode) {
    return instance != nullptr ? exported::mot_SetMotionMode(instance->ctx, mode) : ZmkBool{0};
}
ZmkBool ZMK_CALL mot_StartSearchDatum(int32_t unused0, int32_t unused1) {
    return instance != nullptr ? exported::mot_StartSearchDatum(instance->ctx, unused0, unused1) : ZmkBool{0};
}
ZmkBool ZMK_CALL mot_StopSearchDatum(int32_t unused0) {
    return instance != nullptr ? exported::mot_StopSearchDatum(instance->ctx, unused0) : ZmkBool{0};
}
// valueCount and the values pointer-to-pointer are forwarded as given; without an instance nothing
// happens.
void ZMK_CALL mot_CNCProbewith(int32_t unused0, int32_t valueCount, double** values) {
    if (instance != nullptr)
        exported::mot_CNCProbewith(instance->ctx, unused0, valueCount, values);
}
ZmkBool ZMK_CALL mot_EnableProbe(int32_t unused0, double unused1) {
    return instance != nullptr ? exported::mot_EnableProbe(instance->ctx, unused0, unused1) : ZmkBool{0};
}
ZmkBool ZMK_CALL mot_DisableProbe(void) {
    return instance != nullptr ? exported::mot_DisableProbe(instance->ctx) : ZmkBool{0};
}
ZmkBool ZMK_CALL mot_Contour(int32_t unused0) {
    return instance != nullptr ? exported::mot_Contour(instance->ctx, unused0) : ZmkBool{0};
}
ZmkBool ZMK_CALL ph9_Initialize(ZmkWindow window) {
    return instance != nullptr ? exported::ph9_Initialize(instance->ctx, window) : ZmkBool{0};
}
ZmkBool ZMK_CALL ph9_DeInitialize(void) {
    return instance != nullptr ? exported::ph9_DeInitialize(instance->ctx) : ZmkBool{0};
}
ZmkBool ZMK_CALL ph9_Initialized(void) {
    return instance != nullptr ? exported::ph9_Initialized(instance->ctx) : ZmkBool{0};
}
ZmkBool ZMK_CALL ph9_GetStatus(int32_t* status) {
    return instance != nullptr ? exported::ph9_GetStatus(instance->ctx, status) : ZmkBool{0};
}
ZmkBool ZMK_CALL ph9_MoveTo(double a, double b) {
    return instance != nullptr ? exported::ph9_MoveTo(instance->ctx, a, b) : ZmkBool{0};
}
ZmkBool ZMK_CALL ph9_ReadPos(double* a, double* b) {
    return instance != nullptr ? exported::ph9_ReadPos(instance->ctx, a, b) : ZmkBool{0};
}
ZmkBool ZMK_CALL ph9_SetAutoMode(ZmkBool on) {
    return instance != nullptr ? exported::ph9_SetAutoMode(instance->ctx, on) : ZmkBool{0};
}
int32_t ZMK_CALL ph9_SetMsgWindow(ZmkWindow window) {
    // Falls back to int32_t{0}, unlike the 3 of the count exports.
    return instance != nullptr ? exported::ph9_SetMsgWindow(instance->ctx, window) : int32_t{0};
}
ZmkBool ZMK_CALL ph9_Setup(void) {
    return instance != nullptr ? exported::ph9_Setup(instance->ctx) : ZmkBool{0};
}
ZmkBool ZMK_CALL ph9_IdleAction(void) {
    return instance != nullptr ? exported::ph9_IdleAction(instance->ctx) : ZmkBool{0};
}
ZmkBool ZMK_CALL prob_StartCalibrate(ZmkCalibrationParameters* parameters) {
    return instance != nullptr ? exported::prob_StartCalibrate(instance->ctx, parameters) : ZmkBool{0};
}
ZmkBool ZMK_CALL prob_CalibGetResults(ZmkCalibrationResults* results) {
    return instance != nullptr ? exported::prob_CalibGetResults(instance->ctx, results) : ZmkBool{0};
}
int32_t ZMK_CALL cal_ErrorMap(int32_t mode, int32_t unused1) {
    // Falls back to int32_t{0}; the ignored second argument is still forwarded, so the
    // zmk::exported signature mirrors the host's.
    return instance != nullptr ? exported::cal_ErrorMap(instance->ctx, mode, unused1) : int32_t{0};
}

} // extern "C"
