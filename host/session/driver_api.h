/*
 * Lists every driver export once as an X-macro and turns that list into DriverApi, a struct of
 * function pointers that start out null and whose types come from the declarations in zmk_vav1.h.
 * DriverLibrary::load expands the same list with a resolving macro that looks up each name in the
 * loaded library and records the ones that are missing, so the members and the lookups cannot
 * drift apart. Because load fails whenever any pointer stays null, every member of a library it
 * returns is set. Callers reach the pointers through DriverLibrary::api().
 */
#pragma once
// The driver's 67 exports as a host resolves them by name from the loaded library, each with the exact
// type that zmk_vav1.h declares (calling convention included).

#include "zmk_vav1.h"

namespace zmkhost {

// X(name) for every export, in the order of zmk_vav1.h.
#define ZMKHOST_DRIVER_EXPORTS(X)                                                                            \
    X(cnt_InitHardware)                                                                                      \
    X(cnt_InitDataTransfer)                                                                                  \
    X(cnt_DeInitHardware)                                                                                    \
    X(cnt_DeInitDataTransfer)                                                                                \
    X(cnt_GetNoCoord)                                                                                        \
    X(cnt_Setup)                                                                                             \
    X(cnt_SetMsgReciver)                                                                                     \
    X(cnt_GetMeasureWindow)                                                                                  \
    X(cnt_IdleAction)                                                                                        \
    X(cnt_ReadData)                                                                                          \
    X(cnt_GetDataFromBuffer)                                                                                 \
    X(cnt_NewProbeData)                                                                                      \
    X(cnt_EnableProbe)                                                                                       \
    X(cnt_DisableProbe)                                                                                      \
    X(cnt_GetProbeInState)                                                                                   \
    X(cnt_GetAxisResol)                                                                                      \
    X(cnt_SetCounterVal)                                                                                     \
    X(cnt_StartPacerClock)                                                                                   \
    X(cnt_StopPacerClock)                                                                                    \
    X(cnt_SetScanParameters)                                                                                 \
    X(cnt_StartSearchDatum)                                                                                  \
    X(cnt_StopSearchDatum)                                                                                   \
    X(mot_InitMotors)                                                                                        \
    X(mot_DeInitMotors)                                                                                      \
    X(mot_GetNoCoord)                                                                                        \
    X(mot_Setup)                                                                                             \
    X(mot_MotorsInitialized)                                                                                 \
    X(mot_MotorsInstalled)                                                                                   \
    X(mot_MoveXYZAbs)                                                                                        \
    X(mot_CanAddBlendMove)                                                                                   \
    X(mot_MoveXYZRel)                                                                                        \
    X(mot_MoveAxisRel)                                                                                       \
    X(Mot_MoveArcAbs)                                                                                        \
    X(Mot_MoveArcImplemented)                                                                                \
    X(mot_SetAxisSpeed)                                                                                      \
    X(mot_SetAxisAccel)                                                                                      \
    X(mot_GetAxisLimits)                                                                                     \
    X(mot_EnableAxis)                                                                                        \
    X(mot_DisableAxis)                                                                                       \
    X(mot_StopAxis)                                                                                          \
    X(mot_GetAxisStatus)                                                                                     \
    X(mot_GetErrorStatus)                                                                                    \
    X(mot_IdleAction)                                                                                        \
    X(mot_DriverLive)                                                                                        \
    X(mot_SetJoystickMode)                                                                                   \
    X(mot_JoystickInstalled)                                                                                 \
    X(mot_GetJoystickMode)                                                                                   \
    X(mot_SetMotionMode)                                                                                     \
    X(mot_StartSearchDatum)                                                                                  \
    X(mot_StopSearchDatum)                                                                                   \
    X(mot_CNCProbewith)                                                                                      \
    X(mot_EnableProbe)                                                                                       \
    X(mot_DisableProbe)                                                                                      \
    X(mot_Contour)                                                                                           \
    X(ph9_Initialize)                                                                                        \
    X(ph9_DeInitialize)                                                                                      \
    X(ph9_Initialized)                                                                                       \
    X(ph9_GetStatus)                                                                                         \
    X(ph9_MoveTo)                                                                                            \
    X(ph9_ReadPos)                                                                                           \
    X(ph9_SetAutoMode)                                                                                       \
    X(ph9_SetMsgWindow)                                                                                      \
    X(ph9_Setup)                                                                                             \
    X(ph9_IdleAction)                                                                                        \
    X(prob_StartCalibrate)                                                                                   \
    X(prob_CalibGetResults)                                                                                  \
    X(cal_ErrorMap)

// Holds one member per export, named exactly like the export, so that stringising the member name
// in the resolving macro yields the symbol name to look up. Adding an export means adding an X
// line to the list and a declaration to zmk_vav1.h; without that declaration the decltype below
// does not compile.
struct DriverApi {
// The leading :: makes the lookup find the global function declared in zmk_vav1.h and not a member
// of this struct. Taking its address yields a pointer type that carries the declared calling
// convention. An overloaded name would make &::name ambiguous, so each export must have a single
// declaration.
#define ZMKHOST_DECLARE_EXPORT(name) decltype(&::name) name = nullptr;
    // Expands to one null-initialised pointer member per listed export, in list order.
    ZMKHOST_DRIVER_EXPORTS(ZMKHOST_DECLARE_EXPORT)
#undef ZMKHOST_DECLARE_EXPORT
};

} // namespace zmkhost
