#pragma once
// The virtual controller's scripting interface as a Windows test host reaches it: the functions of the
// ucc_sim.dll module that COM loads for the registered classes (loading the same path gives the same
// module, so scripts set here are the ones the driver's server objects answer with).

#include "ucc_sim_api.h"

#include <windows.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace e2e {

struct SimScripting {
    decltype(&UccSim_Reset) reset = nullptr;
    decltype(&UccSim_SetResult) setResult = nullptr;
    decltype(&UccSim_SetErrorText) setErrorText = nullptr;
    decltype(&UccSim_SetPosition) setPosition = nullptr;
    decltype(&UccSim_SetExtendedStatus) setExtendedStatus = nullptr;
    decltype(&UccSim_CallCount) callCount = nullptr;
    decltype(&UccSim_GetCall) getCall = nullptr;

    // Resolves every function from the loaded module; false when the module or a function is missing.
    bool load(HMODULE module) {
        return module != nullptr && resolve(module, "UccSim_Reset", reset) &&
               resolve(module, "UccSim_SetResult", setResult) &&
               resolve(module, "UccSim_SetErrorText", setErrorText) &&
               resolve(module, "UccSim_SetPosition", setPosition) &&
               resolve(module, "UccSim_SetExtendedStatus", setExtendedStatus) &&
               resolve(module, "UccSim_CallCount", callCount) && resolve(module, "UccSim_GetCall", getCall);
    }

    // Every controller call recorded since the last reset, as "Class.operation(args)".
    std::vector<std::string> calls() const {
        std::vector<std::string> lines;
        char buffer[512];
        for (std::int32_t i = 0; i < callCount(); ++i)
            if (getCall(i, buffer, sizeof buffer) >= 0)
                lines.emplace_back(buffer);
        return lines;
    }

private:
    template <typename F> static bool resolve(HMODULE module, const char* name, F& function) {
        FARPROC address = GetProcAddress(module, name);
        std::memcpy(&function, &address, sizeof function);
        return address != nullptr;
    }
};

} // namespace e2e
