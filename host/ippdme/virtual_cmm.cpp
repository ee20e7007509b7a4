#include "virtual_cmm.h"

#include "ucc_sim_api.h"

#include <cstdint>
#include <cstring>
#include <fstream>

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace ippdme {

namespace {

template <typename F> bool resolve(void* module, const char* name, F& function) {
#if defined(_WIN32)
    FARPROC address = GetProcAddress(reinterpret_cast<HMODULE>(module), name);
#else
    void* address = dlsym(module, name);
#endif
    static_assert(sizeof function == sizeof address);
    std::memcpy(&function, &address, sizeof function);
    return address != nullptr;
}

// Calls of the driver kept in the virtual controller's record.
constexpr std::int32_t recordLimit = 10000;

} // namespace

bool VirtualCmm::configure(const std::string& modulePath, const std::string& configPath, std::string& error) {
    if (!std::ifstream(configPath, std::ios::binary)) {
        error = "cannot read the virtual CMM configuration " + configPath;
        return false;
    }
    if (configPath.find('"') != std::string::npos) {
        error = "the virtual CMM configuration's path holds a double quote: " + configPath;
        return false;
    }
    // The file as it is (its includes read relative to its folder), on the real clock: a server runs in
    // real time, whatever clock the file chose for its own tests.
    const std::string text = "include \"" + configPath + "\"\n[machine]\nclock real\n";
#if defined(_WIN32)
    void* module = reinterpret_cast<void*>(LoadLibraryA(modulePath.c_str()));
#else
    void* module = dlopen(modulePath.c_str(), RTLD_NOW | RTLD_LOCAL);
#endif
    if (module == nullptr) {
        error = "cannot load the virtual controller " + modulePath;
        return false;
    }
    decltype(&UccSim_Reset) reset = nullptr;
    decltype(&UccSim_UseMachineModel) useMachineModel = nullptr;
    decltype(&UccSim_LastError) lastError = nullptr;
    if (!resolve(module, "UccSim_Reset", reset) ||
        !resolve(module, "UccSim_UseMachineModel", useMachineModel) ||
        !resolve(module, "UccSim_LastError", lastError)) {
        error = modulePath + " is not the virtual controller (no UccSim_UseMachineModel)";
        return false;
    }
    reset();
    // The controller records every call for test benches; a server running for hours keeps only the
    // last ones (a virtual controller without the limit keeps them all).
    void(UCCSIM_CALL * setRecordLimit)(std::int32_t) = nullptr;
    if (resolve(module, "UccSim_SetRecordLimit", setRecordLimit))
        setRecordLimit(recordLimit);
    if (useMachineModel(text.c_str()) == 0) {
        char why[512] = {};
        lastError(why, static_cast<std::int32_t>(sizeof why));
        error = "the virtual CMM refused its configuration: " + std::string(why);
        return false;
    }
    return true;
}

} // namespace ippdme
