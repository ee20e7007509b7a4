#pragma once
// The driver library loaded by path (LoadLibrary / dlopen) with its exports resolved by name, as a
// measuring application loads ZMK_VAV1.dll from its installation.

#include "session/driver_api.h"
#include "session/result.h"

#include <cstdint>
#include <memory>
#include <string>

#if !defined(_WIN32)
#include "zmk_vav1_native.h"
#endif

namespace zmkhost {

#if !defined(_WIN32)
// The native library's message API (zmk_vav1_native.h).
struct NativeApi {
    decltype(&::zmk_PeekMessage) peekMessage = nullptr;
    decltype(&::zmk_PendingMessages) pendingMessages = nullptr;
    decltype(&::zmk_SetMessageBoxHandler) setMessageBoxHandler = nullptr;
};
#endif

class DriverLibrary {
public:
    // Loads the library and resolves all 67 exports (and, natively, the message API). Fails with
    // LibraryNotLoaded naming the path and the system's reason, or the missing names.
    static Result<std::unique_ptr<DriverLibrary>> load(const std::string& path);
    ~DriverLibrary(); // unloads the library
    DriverLibrary(const DriverLibrary&) = delete;
    DriverLibrary& operator=(const DriverLibrary&) = delete;

    const DriverApi& api() const { return api_; }
#if !defined(_WIN32)
    const NativeApi& native() const {
        return native_;
    }
#endif
    const std::string& path() const {
        return path_;
    }

private:
    DriverLibrary() = default;
    void* handle_ = nullptr;
    std::string path_;
    DriverApi api_;
#if !defined(_WIN32)
    NativeApi native_;
#endif
};

} // namespace zmkhost
