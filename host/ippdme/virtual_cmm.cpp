#include "virtual_cmm.h"

#include "ucc_sim_api.h"

#include <cstring>
#include <fstream>
#include <iterator>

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

} // namespace

bool VirtualCmm::configure(const std::string& modulePath, const std::string& configPath, std::string& error) {
    std::ifstream in(configPath, std::ios::binary);
    if (!in) {
        error = "cannot read the virtual CMM configuration " + configPath;
        return false;
    }
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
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
    if (!resolve(module, "UccSim_Reset", reset) ||
        !resolve(module, "UccSim_UseMachineModel", useMachineModel)) {
        error = modulePath + " is not the virtual controller (no UccSim_UseMachineModel)";
        return false;
    }
    reset();
    if (useMachineModel(text.c_str()) == 0) {
        error = "the virtual CMM refused its configuration " + configPath;
        return false;
    }
    return true;
}

} // namespace ippdme
