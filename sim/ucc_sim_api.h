#pragma once
/* Scripting interface of the virtual controller, for a test host that loaded the driver (and through it
   the simulator) and scripts the simulator from outside. In ucc_sim.dll the functions are __stdcall and
   exported undecorated; in libucc_sim.so they are plain C functions. Names of classes and operations are
   those of the declarations (see sim/README.md). Texts are UTF-8. */

#include <stdint.h>

#ifdef _WIN32
#define UCCSIM_CALL __stdcall
#else
#define UCCSIM_CALL
#endif

#ifdef __cplusplus
extern "C" {
#endif

void UCCSIM_CALL UccSim_Reset(void);
void UCCSIM_CALL UccSim_SetResult(const char* className, const char* operation, int32_t ok,
                                  int32_t errorCode);
void UCCSIM_CALL UccSim_QueueResult(const char* className, const char* operation, int32_t ok,
                                    int32_t errorCode);
void UCCSIM_CALL UccSim_SetHresult(const char* className, const char* operation, int32_t hr);
void UCCSIM_CALL UccSim_SetCreateResult(const char* className, int32_t hr);
void UCCSIM_CALL UccSim_SetErrorText(int32_t code, const char* text);
void UCCSIM_CALL UccSim_SetValues(const char* className, const char* operation, const double* values,
                                  int32_t count);
void UCCSIM_CALL UccSim_QueueValues(const char* className, const char* operation, const double* values,
                                    int32_t count);
void UCCSIM_CALL UccSim_SetPosition(double x, double y, double z);
void UCCSIM_CALL UccSim_SetExtendedStatus(const uint8_t* bytes);
void UCCSIM_CALL UccSim_SetMcuValue(int32_t position, int32_t value);
void UCCSIM_CALL UccSim_QueueMcuValue(int32_t position, int32_t value);
void UCCSIM_CALL UccSim_QueueHomingStatus(int32_t status);
void UCCSIM_CALL UccSim_QueueCalibrationState(int32_t state);
/* Calls are numbered from 0 since the last reset. CallCount is the number made; the record holds the last
   `limit` of them (SetRecordLimit, 0: record nothing; back to the default at reset), FirstHeldCall is the
   number of the oldest one held. GetCall copies one held call's line (-1 for a call not held). */
int32_t UCCSIM_CALL UccSim_CallCount(void);
int32_t UCCSIM_CALL UccSim_GetCall(int32_t index, char* buffer, int32_t size);
void UCCSIM_CALL UccSim_SetRecordLimit(int32_t limit);
int32_t UCCSIM_CALL UccSim_FirstHeldCall(void);
int32_t UCCSIM_CALL UccSim_CreatedCount(const char* className);
int32_t UCCSIM_CALL UccSim_LiveCount(const char* className);

/* Machine model (see sim/README.md). UseMachineModel switches it on with the configuration text (null:
   defaults) and returns 1, or 0 when a line cannot be read (the model then stays as it was); UccSim_Reset
   switches it off. AdvanceClock moves the model's clock on by ms milliseconds. GetTouch writes the truth
   of touch `index` (0 first) as six values: the latched tip centre x, y, z and the touched surface point
   x, y, z; it returns 1, or 0 for a bad index or while the model is off. */
int32_t UCCSIM_CALL UccSim_UseMachineModel(const char* configText);
/* Switches the machine model on with the configuration file at `path` (UTF-8; includes are read relative
   to the file's folder) and returns 1, or 0 when it cannot be read or holds an error: nothing is applied
   then (the model stays as it was) and UccSim_LastError gives "<file>:<line>: <reason>". */
int32_t UCCSIM_CALL UccSim_LoadConfigFile(const char* path);
/* The reason the last UccSim_UseMachineModel or UccSim_LoadConfigFile failed ("" after a success), copied
   into buffer like UccSim_GetCall; returns the full length. */
int32_t UCCSIM_CALL UccSim_LastError(char* buffer, int32_t size);
void UCCSIM_CALL UccSim_AdvanceClock(double ms);
int32_t UCCSIM_CALL UccSim_TouchCount(void);
int32_t UCCSIM_CALL UccSim_GetTouch(int32_t index, double* truth6);

/* Faults (see sim/README.md): name "estop", "collision", "travel", "scale", "air", "servo", "miss", "link"
   or "slow". InjectFault raises one: when 0 now, 1 at model time `at` (ms), 2 at the start of the next
   move, 3 along the next move at fraction `at` (0..1); `argument` is the milliseconds every call takes for
   "slow". ClearFault releases one now. Both return 1, or 0 for an unknown name or `when`. */
int32_t UCCSIM_CALL UccSim_InjectFault(const char* name, int32_t when, double at, double argument);
int32_t UCCSIM_CALL UccSim_ClearFault(const char* name);

#ifdef __cplusplus
}
#endif
