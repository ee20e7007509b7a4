/* ZMK_VAV1 machine-controller driver: the API a host measuring application calls.
 *
 * The driver is a 32-bit Windows DLL. Every function uses the __stdcall convention, exported under its
 * plain (undecorated) name. Booleans are one byte (0 false, 1 true), window handles 32 bits, reals
 * 64-bit doubles. A 16-bit or Boolean argument still takes a 4-byte stack slot. Call everything from
 * one thread that has COM initialised, cnt_InitHardware first. */
#ifndef ZMK_VAV1_H
#define ZMK_VAV1_H

#include <stdint.h>

#if defined(_WIN32)
#define ZMK_CALL __stdcall
#else
#define ZMK_CALL
#endif

#ifndef ZMK_IMPORT
#define ZMK_IMPORT
#endif

#ifdef __cplusplus
extern "C" {
#endif

typedef uint8_t ZmkBool;     /* 0 = false, 1 = true */
typedef uint32_t ZmkWindow;  /* 32-bit window handle */

/* Window messages posted to the host. */
#define ZMK_WM_POINT_READY 2028    /* wParam: buffer index 0..59 (or 0xFFFF8005 for a learn point);
                                      lParam: 0 data point, 65536 + backlog flag for a correction point */
#define ZMK_WM_DATUM_FOUND 2052    /* wParam: 0xFFFFFFFF; lParam: (axis << 16) + 1 */
#define ZMK_WM_STATUS_CHANGED 2061 /* wParam: 0; lParam: the new axis status word */
#define ZMK_WM_HEAD_ERROR 2064     /* wParam: 0; lParam: 128 */
#define ZMK_WM_MCU_EVENT 2274      /* wParam 11, lParam 0; or wParam 28, lParam 1 */
#define ZMK_LEARN_POINT_WPARAM 0xFFFF8005u

/* One buffered point: counts X Y Z, then the approach direction X Y Z in units of 0.00001. */
typedef struct ZmkPointRecord {
    int32_t words[6];
} ZmkPointRecord;

/* Scanning-probe calibration parameters: 17 doubles, no padding. */
typedef struct ZmkCalibrationParameters {
    double fields[17];
} ZmkCalibrationParameters;

/* Scanning-probe calibration results. */
typedef struct ZmkCalibrationResults {
    int32_t state; /* 4 finished, 5 failed */
    int32_t padding1;
    double axisResults[3];
    double r1;
    double r2;
    int32_t r3;
    int32_t padding2;
} ZmkCalibrationResults;

#ifdef __cplusplus
static_assert(sizeof(ZmkPointRecord) == 24, "PointRecord is 24 bytes");
static_assert(sizeof(ZmkCalibrationParameters) == 136, "calibration parameters are 136 bytes");
static_assert(sizeof(ZmkCalibrationResults) == 56, "calibration results are 56 bytes");
#else
_Static_assert(sizeof(ZmkPointRecord) == 24, "PointRecord is 24 bytes");
_Static_assert(sizeof(ZmkCalibrationParameters) == 136, "calibration parameters are 136 bytes");
_Static_assert(sizeof(ZmkCalibrationResults) == 56, "calibration results are 56 bytes");
#endif

/* Start-up, shut-down and data transfer. */
ZMK_IMPORT ZmkBool ZMK_CALL cnt_InitHardware(void);
ZMK_IMPORT ZmkBool ZMK_CALL cnt_InitDataTransfer(ZmkWindow window);
ZMK_IMPORT ZmkBool ZMK_CALL cnt_DeInitHardware(void);
ZMK_IMPORT ZmkBool ZMK_CALL cnt_DeInitDataTransfer(void);
ZMK_IMPORT int32_t ZMK_CALL cnt_GetNoCoord(void);
ZMK_IMPORT ZmkBool ZMK_CALL cnt_Setup(void);
ZMK_IMPORT ZmkWindow ZMK_CALL cnt_SetMsgReciver(ZmkWindow window);
ZMK_IMPORT ZmkBool ZMK_CALL cnt_GetMeasureWindow(ZmkWindow* window);
ZMK_IMPORT ZmkBool ZMK_CALL cnt_IdleAction(void);
ZMK_IMPORT int32_t ZMK_CALL cnt_ReadData(int32_t* values6);
ZMK_IMPORT ZmkBool ZMK_CALL cnt_GetDataFromBuffer(int32_t index, int32_t* values6);
ZMK_IMPORT void ZMK_CALL cnt_NewProbeData(int32_t ignored1, int32_t ignored2, int32_t ignored3, double ignored4);
ZMK_IMPORT ZmkBool ZMK_CALL cnt_EnableProbe(int32_t probeType, double ignored);
ZMK_IMPORT ZmkBool ZMK_CALL cnt_DisableProbe(void);
ZMK_IMPORT ZmkBool ZMK_CALL cnt_GetProbeInState(int32_t ignored, int16_t* state);
ZMK_IMPORT ZmkBool ZMK_CALL cnt_GetAxisResol(int32_t axis, double* resolution);
ZMK_IMPORT ZmkBool ZMK_CALL cnt_SetCounterVal(int32_t axis, int32_t ignored);
ZMK_IMPORT ZmkBool ZMK_CALL cnt_StartPacerClock(int16_t ignored1, int32_t ignored2);
ZMK_IMPORT ZmkBool ZMK_CALL cnt_StopPacerClock(void);
ZMK_IMPORT void ZMK_CALL cnt_SetScanParameters(int16_t ignored1, int16_t ignored2, double ignored3);
ZMK_IMPORT ZmkBool ZMK_CALL cnt_StartSearchDatum(ZmkWindow window, uint8_t* axes3);
ZMK_IMPORT void ZMK_CALL cnt_StopSearchDatum(void);

/* Motion and status. */
ZMK_IMPORT ZmkBool ZMK_CALL mot_InitMotors(int32_t ignored);
ZMK_IMPORT ZmkBool ZMK_CALL mot_DeInitMotors(void);
ZMK_IMPORT int32_t ZMK_CALL mot_GetNoCoord(void);
ZMK_IMPORT ZmkBool ZMK_CALL mot_Setup(void);
ZMK_IMPORT ZmkBool ZMK_CALL mot_MotorsInitialized(void);
ZMK_IMPORT ZmkBool ZMK_CALL mot_MotorsInstalled(void);
ZMK_IMPORT ZmkBool ZMK_CALL mot_MoveXYZAbs(int32_t morePoints, int32_t pointCount, double* points, double speed,
                                          double accel, double blendValue);
ZMK_IMPORT ZmkBool ZMK_CALL mot_CanAddBlendMove(void);
ZMK_IMPORT ZmkBool ZMK_CALL mot_MoveXYZRel(double* vector3, double speed, double accel);
ZMK_IMPORT ZmkBool ZMK_CALL mot_MoveAxisRel(int32_t axis, double distance);
ZMK_IMPORT ZmkBool ZMK_CALL Mot_MoveArcAbs(int32_t ignored1, double* ignored2, double* arcAxis3, double speed,
                                          double accel, double ignored3, double* arcCentre3, double angle,
                                          double ignored4);
ZMK_IMPORT ZmkBool ZMK_CALL Mot_MoveArcImplemented(void);
ZMK_IMPORT ZmkBool ZMK_CALL mot_SetAxisSpeed(int32_t ignored, double speed);
ZMK_IMPORT ZmkBool ZMK_CALL mot_SetAxisAccel(int32_t ignored, double accel);
ZMK_IMPORT ZmkBool ZMK_CALL mot_GetAxisLimits(int32_t ignored, double* low, double* high);
ZMK_IMPORT ZmkBool ZMK_CALL mot_EnableAxis(int32_t ignored);
ZMK_IMPORT ZmkBool ZMK_CALL mot_DisableAxis(int32_t ignored);
ZMK_IMPORT ZmkBool ZMK_CALL mot_StopAxis(int32_t ignored1, ZmkBool ignored2);
ZMK_IMPORT ZmkBool ZMK_CALL mot_GetAxisStatus(int32_t ignored, uint32_t* status);
ZMK_IMPORT ZmkBool ZMK_CALL mot_GetErrorStatus(int32_t ignored, uint32_t* status);
ZMK_IMPORT ZmkBool ZMK_CALL mot_IdleAction(void);
ZMK_IMPORT void ZMK_CALL mot_DriverLive(ZmkWindow owner);
ZMK_IMPORT ZmkBool ZMK_CALL mot_SetJoystickMode(ZmkBool on);
ZMK_IMPORT ZmkBool ZMK_CALL mot_JoystickInstalled(void);
ZMK_IMPORT ZmkBool ZMK_CALL mot_GetJoystickMode(void);
ZMK_IMPORT ZmkBool ZMK_CALL mot_SetMotionMode(int32_t mode);
ZMK_IMPORT ZmkBool ZMK_CALL mot_StartSearchDatum(int32_t ignored1, int32_t ignored2);
ZMK_IMPORT ZmkBool ZMK_CALL mot_StopSearchDatum(int32_t ignored);
ZMK_IMPORT void ZMK_CALL mot_CNCProbewith(int32_t ignored, int32_t valueCount, double** values);
ZMK_IMPORT ZmkBool ZMK_CALL mot_EnableProbe(int32_t ignored1, double ignored2);
ZMK_IMPORT ZmkBool ZMK_CALL mot_DisableProbe(void);
ZMK_IMPORT ZmkBool ZMK_CALL mot_Contour(int32_t ignored);

/* Probe head. */
ZMK_IMPORT ZmkBool ZMK_CALL ph9_Initialize(ZmkWindow window);
ZMK_IMPORT ZmkBool ZMK_CALL ph9_DeInitialize(void);
ZMK_IMPORT ZmkBool ZMK_CALL ph9_Initialized(void);
ZMK_IMPORT ZmkBool ZMK_CALL ph9_GetStatus(int32_t* status);
ZMK_IMPORT ZmkBool ZMK_CALL ph9_MoveTo(double a, double b);
ZMK_IMPORT ZmkBool ZMK_CALL ph9_ReadPos(double* a, double* b);
ZMK_IMPORT ZmkBool ZMK_CALL ph9_SetAutoMode(ZmkBool on);
ZMK_IMPORT int32_t ZMK_CALL ph9_SetMsgWindow(ZmkWindow window);
ZMK_IMPORT ZmkBool ZMK_CALL ph9_Setup(void);
ZMK_IMPORT ZmkBool ZMK_CALL ph9_IdleAction(void);

/* Scanning-probe calibration and error map. */
ZMK_IMPORT ZmkBool ZMK_CALL prob_StartCalibrate(ZmkCalibrationParameters* parameters);
ZMK_IMPORT ZmkBool ZMK_CALL prob_CalibGetResults(ZmkCalibrationResults* results);
ZMK_IMPORT int32_t ZMK_CALL cal_ErrorMap(int32_t mode, int32_t ignored);

#ifdef __cplusplus
}
#endif

#endif /* ZMK_VAV1_H */
