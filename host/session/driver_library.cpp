/*
 * Opens the driver library with the platform loader and fills a DriverLibrary with one function
 * pointer per export, plus the three native message functions outside Windows. load opens the file
 * first, then resolves every name and gathers all the missing ones before deciding, so one error
 * reports them together. The DriverLibrary already owns the handle by then, so a failing return
 * unloads it through the destructor. Pointers taken from api() or native() stay valid only while
 * their DriverLibrary lives.
 */
#include "session/driver_library.h"

#include <cstring>
#include <vector>

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace zmkhost {
namespace {

// `reason` is written only when opening fails, and then load puts it into its error text.
void* openLibrary(const std::string& path, std::string& reason) {
#if defined(_WIN32)
    HMODULE module = LoadLibraryA(path.c_str());
    if (module == nullptr)
        reason = "error " + std::to_string(GetLastError());
    return reinterpret_cast<void*>(module);
#else
    // RTLD_NOW makes unresolved dependencies fail here rather than at a first call, and RTLD_LOCAL
    // keeps the driver's symbols out of the global namespace.
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        const char* text = dlerror();
        reason = text != nullptr ? text : "unknown reason";
    }
    return handle;
#endif
}

void closeLibrary(void* handle) {
#if defined(_WIN32)
    FreeLibrary(reinterpret_cast<HMODULE>(handle));
#else
    dlclose(handle);
#endif
}

// The address of an export as a function pointer of type F (nullptr when missing).
template <typename F> F findFunction(void* handle, const char* name) {
#if defined(_WIN32)
    FARPROC address = GetProcAddress(reinterpret_cast<HMODULE>(handle), name);
#else
    void* address = dlsym(handle, name);
#endif
    F function = nullptr;
    // The memcpy converts between the data or procedure address and the function pointer type
    // without a cast, and the assertion guarantees that both have the same size.
    static_assert(sizeof function == sizeof address);
    std::memcpy(&function, &address, sizeof function);
    return function;
}

} // namespace

Result<std::unique_ptr<DriverLibrary>> DriverLibrary::load(const std::string& path) {
    std::string reason;
    void* handle = openLibrary(path, reason);
    if (handle == nullptr)
        return makeError(ErrorKind::LibraryNotLoaded,
                         "Cannot load the driver " + path + " (" + reason + ").");
    // The constructor is private, so make_unique cannot reach it.
    std::unique_ptr<DriverLibrary> library(new DriverLibrary);
    library->handle_ = handle;
    library->path_ = path;

    std::vector<std::string> missing;
#define ZMKHOST_RESOLVE_EXPORT(name)                                                                         \
    library->api_.name = findFunction<decltype(library->api_.name)>(handle, #name);                          \
    if (library->api_.name == nullptr)                                                                       \
        missing.push_back(#name);
    ZMKHOST_DRIVER_EXPORTS(ZMKHOST_RESOLVE_EXPORT)
#undef ZMKHOST_RESOLVE_EXPORT
#if !defined(_WIN32)
    auto& native = library->native_;
    native.peekMessage = findFunction<decltype(native.peekMessage)>(handle, "zmk_PeekMessage");
    native.pendingMessages = findFunction<decltype(native.pendingMessages)>(handle, "zmk_PendingMessages");
    native.setMessageBoxHandler =
        findFunction<decltype(native.setMessageBoxHandler)>(handle, "zmk_SetMessageBoxHandler");
    if (native.peekMessage == nullptr)
        missing.push_back("zmk_PeekMessage");
    if (native.pendingMessages == nullptr)
        missing.push_back("zmk_PendingMessages");
    if (native.setMessageBoxHandler == nullptr)
        missing.push_back("zmk_SetMessageBoxHandler");
#endif
    if (!missing.empty()) {
        std::string names;
        for (const auto& name : missing)
            names += (names.empty() ? "" : ", ") + name;
        return makeError(ErrorKind::LibraryNotLoaded, "The driver " + path + " lacks " + names + ".");
    }
    // If an error is returned above, `library` is destroyed and its destructor closes the handle.
    return library;
}

DriverLibrary::~DriverLibrary() {
    if (handle_ != nullptr)
        closeLibrary(handle_);
}

} // namespace zmkhost
