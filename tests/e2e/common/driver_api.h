#pragma once
// The driver's exports resolved by name from a loaded ZMK_VAV1.dll, each with the exact type the public
// header declares. The list of names is generated from include/zmk_vav1.h at configure time, so it
// cannot drift from the header.

#include "zmk_vav1.h"

#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

namespace e2e {

struct DriverApi {
#define ZMK_EXPORT_NAME(name) decltype(&::name) name = nullptr;
#include "zmk_export_names.inc"
#undef ZMK_EXPORT_NAME
};

// Every name the header declares, in header order.
inline const std::vector<std::string>& driverExportNames() {
    static const std::vector<std::string> names = {
#define ZMK_EXPORT_NAME(name) #name,
#include "zmk_export_names.inc"
#undef ZMK_EXPORT_NAME
    };
    return names;
}

namespace detail {
template <typename F> F asFunction(FARPROC address) {
    static_assert(sizeof(F) == sizeof(FARPROC));
    F function;
    std::memcpy(&function, &address, sizeof function);
    return function;
}
} // namespace detail

// Resolves every export with GetProcAddress; returns the names that could not be found.
inline std::vector<std::string> resolveDriverApi(HMODULE module, DriverApi& api) {
    std::vector<std::string> missing;
#define ZMK_EXPORT_NAME(name)                                                                                \
    if (FARPROC address = GetProcAddress(module, #name))                                                     \
        api.name = detail::asFunction<decltype(api.name)>(address);                                          \
    else                                                                                                     \
        missing.push_back(#name);
#include "zmk_export_names.inc"
#undef ZMK_EXPORT_NAME
    return missing;
}

} // namespace e2e
