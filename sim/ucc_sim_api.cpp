// The C scripting interface over the process's SimController. Null texts count as empty; no call lets an
// exception escape.

#include "ucc_sim_api.h"

#include "sim_controller.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

namespace {

// Null becomes an empty string, so every class, operation or text argument reaches the controller
// as a std::string without a null check there.
std::string text(const char* value) {
    return value != nullptr ? value : "";
}

// Copies exactly count values from the caller's array; a null pointer or a count of 0 or below
// gives an empty list instead of reading memory.
std::vector<double> list(const double* values, int32_t count) {
    if (values == nullptr || count <= 0)
        return {};
    return std::vector<double>(values, values + count);
}

// The reason the last configuration failed, for UccSim_LastError.
struct ConfigError {
    // Serialises writers in setConfigError against the reader in UccSim_LastError, so a reason is
    // never read while it is being replaced.
    std::mutex mutex;
    std::string text;
};
// A function-local static created on first use, so it exists before any exported call touches it,
// whatever the order of static initialisation.
ConfigError& configError() {
    static ConfigError error;
    return error;
}
void setConfigError(std::string text) {
    std::lock_guard lock(configError().mutex);
    configError().text = std::move(text);
}

// Swallows every exception, so an exported function returns whatever its result variable held
// before the lambda ran: 0 from UccSim_CallCount or -1 from UccSim_GetCall when the controller
// throws.
template <class F> void guarded(F&& action) {
    try {
        action();
    } catch (...) {
    }
}

} // namespace

extern "C" {

void UCCSIM_CALL UccSim_Reset(void) {
    guarded([] { uccsim::controller().reset(); });
}
void UCCSIM_CALL UccSim_SetResult(const char* className, const char* operation, int32_t ok,
                                  int32_t errorCode) {
    guarded([&] { uccsim::controller().setResult(text(className), text(operation), ok, errorCode); });
}
void UCCSIM_CALL UccSim_QueueResult(const char* className, const char* operation, int32_t ok,
                                    int32_t errorCode) {
    guarded([&] { uccsim::controller().queueResult(text(className), text(operation), ok, errorCode); });
}
void UCCSIM_CALL UccSim_SetHresult(const char* className, const char* operation, int32_t hr) {
    guarded([&] { uccsim::controller().setHresult(text(className), text(operation), hr); });
}
void UCCSIM_CALL UccSim_SetCreateResult(const char* className, int32_t hr) {
    guarded([&] { uccsim::controller().setCreateResult(text(className), hr); });
}
void UCCSIM_CALL UccSim_SetErrorText(int32_t code, const char* value) {
    guarded([&] { uccsim::controller().setErrorText(code, text(value)); });
}
void UCCSIM_CALL UccSim_SetValues(const char* className, const char* operation, const double* values,
                                  int32_t count) {
    guarded([&] { uccsim::controller().setValues(text(className), text(operation), list(values, count)); });
}
void UCCSIM_CALL UccSim_QueueValues(const char* className, const char* operation, const double* values,
                                    int32_t count) {
    guarded([&] { uccsim::controller().queueValues(text(className), text(operation), list(values, count)); });
}
void UCCSIM_CALL UccSim_SetPosition(double x, double y, double z) {
    guarded([&] { uccsim::controller().setPosition(x, y, z); });
}
// bytes must point to at least 8 readable bytes; they are copied into a local array before the
// controller sees them, and a null pointer returns before anything is done.
void UCCSIM_CALL UccSim_SetExtendedStatus(const uint8_t* bytes) {
    if (bytes == nullptr)
        return;
    guarded([&] {
        uint8_t copy[8];
        std::memcpy(copy, bytes, sizeof copy);
        uccsim::controller().setExtendedStatus(copy);
    });
}
void UCCSIM_CALL UccSim_SetMcuValue(int32_t position, int32_t value) {
    guarded([&] { uccsim::controller().setMcuValue(position, value); });
}
void UCCSIM_CALL UccSim_QueueMcuValue(int32_t position, int32_t value) {
    guarded([&] { uccsim::controller().queueMcuValue(position, value); });
}
void UCCSIM_CALL UccSim_QueueHomingStatus(int32_t status) {
    guarded([&] { uccsim::controller().queueHomingStatus(status); });
}
void UCCSIM_CALL UccSim_QueueCalibrationState(int32_t state) {
    guarded([&] { uccsim::controller().queueCalibrationState(state); });
}
int32_t UCCSIM_CALL UccSim_CallCount(void) {
    int32_t count = 0;
    guarded([&] { count = static_cast<int32_t>(uccsim::controller().callCount()); });
    return count;
}
// Returns the full line length even when buffer is null or too small, so a caller can ask once
// with size 0 and again with length + 1. It returns -1 for a negative index or for a call the
// record no longer holds.
int32_t UCCSIM_CALL UccSim_GetCall(int32_t index, char* buffer, int32_t size) {
    int32_t length = -1;
    guarded([&] {
        std::string line;
        // The negative check comes first because casting -1 to size_t would give a huge index
        // rather than a rejected one.
        if (index < 0 || !uccsim::controller().callLine(static_cast<std::size_t>(index), line))
            return;
        length = static_cast<int32_t>(line.size());
        if (buffer != nullptr && size > 0) {
            // At most size - 1 characters are copied and a terminator is always written: a
            // 10-character line with size 4 gives three characters plus 0, and the return is still
            // 10.
            const std::size_t copied = std::min(line.size(), static_cast<std::size_t>(size) - 1);
            std::memcpy(buffer, line.data(), copied);
            buffer[copied] = 0;
        }
    });
    return length;
}
// Negative limits are clamped to 0, which records nothing, instead of wrapping to a huge size_t.
void UCCSIM_CALL UccSim_SetRecordLimit(int32_t limit) {
    guarded([&] { uccsim::controller().setRecordLimit(limit < 0 ? 0 : static_cast<std::size_t>(limit)); });
}
int32_t UCCSIM_CALL UccSim_FirstHeldCall(void) {
    int32_t first = 0;
    guarded([&] { first = static_cast<int32_t>(uccsim::controller().firstHeldCall()); });
    return first;
}
int32_t UCCSIM_CALL UccSim_CreatedCount(const char* className) {
    int32_t count = 0;
    guarded([&] { count = uccsim::controller().createdCount(text(className)); });
    return count;
}
int32_t UCCSIM_CALL UccSim_LiveCount(const char* className) {
    int32_t count = 0;
    guarded([&] { count = uccsim::controller().liveCount(text(className)); });
    return count;
}

int32_t UCCSIM_CALL UccSim_UseMachineModel(const char* configText) {
    int32_t ok = 0;
    guarded([&] {
        std::string reason;
        ok = uccsim::controller().useMachineModel(text(configText), &reason) ? 1 : 0;
        // The reason is cleared on success and set to the controller's reason on failure; if
        // useMachineModel throws, neither happens and the previous reason stays.
        setConfigError(ok != 0 ? std::string() : reason);
    });
    return ok;
}
int32_t UCCSIM_CALL UccSim_LoadConfigFile(const char* path) {
    int32_t ok = 0;
    guarded([&] {
        uccsim::MachineConfig config;
        std::string reason;
        // The file is parsed into a local config first, so a read error returns before the
        // controller's model is touched.
        if (!uccsim::loadMachineConfigFile(text(path), config, reason)) {
            setConfigError(reason);
            return;
        }
        uccsim::controller().useMachineModel(config);
        setConfigError({});
        ok = 1;
    });
    return ok;
}
int32_t UCCSIM_CALL UccSim_LastError(char* buffer, int32_t size) {
    int32_t length = 0;
    guarded([&] {
        // The lock is held while measuring and copying, so the length and the copied text come
        // from the same reason.
        std::lock_guard lock(configError().mutex);
        const std::string& reason = configError().text;
        length = static_cast<int32_t>(reason.size());
        if (buffer != nullptr && size > 0) {
            const std::size_t copied = std::min(reason.size(), static_cast<std::size_t>(size) - 1);
            std::memcpy(buffer, reason.data(), copied);
            buffer[copied] = 0;
        }
    });
    return length;
}
// With no machine model switched on, the clock is not moved and the call does nothing.
void UCCSIM_CALL UccSim_AdvanceClock(double ms) {
    guarded([&] {
        if (auto model = uccsim::controller().machineModel())
            model->advance(ms);
    });
}
int32_t UCCSIM_CALL UccSim_TouchCount(void) {
    int32_t count = 0;
    guarded([&] {
        if (auto model = uccsim::controller().machineModel())
            count = static_cast<int32_t>(model->touchCount());
    });
    return count;
}
int32_t UCCSIM_CALL UccSim_GetTouch(int32_t index, double* truth6) {
    int32_t ok = 0;
    guarded([&] {
        auto model = uccsim::controller().machineModel();
        // No model, a null output array or a negative index each leave ok at 0 and truth6
        // unwritten.
        if (!model || truth6 == nullptr || index < 0)
            return;
        const auto touch = model->touch(static_cast<std::size_t>(index));
        if (!touch)
            return;
        // truth6 must hold six doubles: indexes 0-2 get the latched centre x, y, z and indexes 3-5
        // the surface point x, y, z.
        for (int i = 0; i < 3; ++i) {
            truth6[i] = touch->centre[static_cast<std::size_t>(i)];
            truth6[3 + i] = touch->surface[static_cast<std::size_t>(i)];
        }
        ok = 1;
    });
    return ok;
}

int32_t UCCSIM_CALL UccSim_InjectFault(const char* name, int32_t when, double at, double argument) {
    int32_t ok = 0;
    guarded([&] {
        const auto kind = uccsim::faultNamed(text(name));
        // when is range-checked to 0..3 before the cast, so only those four values reach the plan;
        // an unknown name is rejected the same way.
        if (!kind || when < 0 || when > 3)
            return;
        uccsim::FaultPlan plan;
        plan.kind = *kind;
        plan.when = static_cast<uccsim::FaultWhen>(when);
        plan.at = at;
        plan.argument = argument;
        uccsim::controller().injectFault(plan);
        ok = 1;
    });
    return ok;
}
int32_t UCCSIM_CALL UccSim_ClearFault(const char* name) {
    int32_t ok = 0;
    guarded([&] {
        const auto kind = uccsim::faultNamed(text(name));
        if (!kind)
            return;
        uccsim::FaultPlan plan;
        plan.kind = *kind;
        // A release plan carries only the kind, with when, at and argument left at their defaults,
        // and it reaches the controller through the same injectFault call.
        plan.release = true;
        uccsim::controller().injectFault(plan);
        ok = 1;
    });
    return ok;
}

} // extern "C"
