/*
 * Loads the virtual controller module by path and resolves its scripting functions into a
 * VirtualCmm, which wraps two of them in easier calls. VirtualClock drives the model's clock from
 * session pauses, and usesRealClock reads the clock setting from a configuration text.
 */
#include "virtual_cmm.h"

#include <cstring>
#include <sstream>

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace zmkhost {

namespace {

template <typename F> bool resolve(void* module, const char* name, F& function, std::string& problem) {
#if defined(_WIN32)
    FARPROC address = GetProcAddress(reinterpret_cast<HMODULE>(module), name);
#else
    void* address = dlsym(module, name);
#endif
    // The symbol address is copied bytewise into the typed function pointer, and the size check
    // stops compilation where the two sizes differ; a missing symbol leaves the pointer null.
    static_assert(sizeof function == sizeof address);
    std::memcpy(&function, &address, sizeof function);
    if (address == nullptr)
        problem = std::string("the virtual controller lacks ") + name;
    return address != nullptr;
}

} // namespace

std::optional<VirtualCmm> loadVirtualCmm(const std::string& path, std::string& problem) {
#if defined(_WIN32)
    void* module = reinterpret_cast<void*>(LoadLibraryA(path.c_str()));
#else
    void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
#endif
    if (module == nullptr) {
        problem = "cannot load the virtual controller " + path;
        return std::nullopt;
    }
    VirtualCmm cmm;
    // Resolution stops at the first missing required function, whose name is left in problem.
    if (!resolve(module, "UccSim_Reset", cmm.reset, problem) ||
        !resolve(module, "UccSim_UseMachineModel", cmm.useMachineModel, problem) ||
        !resolve(module, "UccSim_LoadConfigFile", cmm.loadConfigFile, problem) ||
        !resolve(module, "UccSim_LastError", cmm.lastErrorText, problem) ||
        !resolve(module, "UccSim_AdvanceClock", cmm.advanceClock, problem) ||
        !resolve(module, "UccSim_TouchCount", cmm.touchCount, problem) ||
        !resolve(module, "UccSim_GetTouch", cmm.getTouch, problem))
        return std::nullopt;
    std::string optional;
    // SetRecordLimit is optional: its failure message goes to a scratch string, so problem stays
    // untouched and loading still succeeds with a null pointer.
    resolve(module, "UccSim_SetRecordLimit", cmm.setRecordLimit, optional);
    return cmm;
}

std::optional<VirtualCmm::TouchTruth> VirtualCmm::touch(std::int32_t index) const {
    double values[6] = {};
    // The first three values are the tip centre and the last three the surface point; a zero
    // return means there is no such touch.
    if (getTouch == nullptr || getTouch(index, values) == 0)
        return std::nullopt;
    TouchTruth truth;
    truth.tipCentre = {values[0], values[1], values[2]};
    truth.surface = {values[3], values[4], values[5]};
    return truth;
}

std::string VirtualCmm::lastError() const {
    char buffer[512] = {};
    if (lastErrorText == nullptr || lastErrorText(buffer, sizeof buffer) < 0)
        return {};
    return buffer;
}

void VirtualClock::pause(std::uint32_t ms) {
    // Session time and model time advance by the same amount, so a 5 ms poll pause moves both on
    // by 5 ms without sleeping.
    now_ += ms;
    cmm_.advanceClock(static_cast<double>(ms));
}

bool usesRealClock(const std::string& configText) {
    std::istringstream lines(configText);
    bool real = false;
    for (std::string line; std::getline(lines, line);) {
        line = line.substr(0, line.find('#'));
        std::istringstream words(line);
        std::string key, value;
        // Text after '#' is dropped, and the last "clock" line wins: "clock real" followed by a
        // "clock" line with any other value gives false.
        if (words >> key >> value && key == "clock")
            real = value == "real";
    }
    return real;
}

} // namespace zmkhost
