// Registration of ucc_sim.dll as the in-process server of every class:
// HKEY_CLASSES_ROOT\CLSID\{clsid} (default value: the class name) with the subkey InprocServer32 (default
// value: this DLL's full path, ThreadingModel "Both").
//
// The virtual controller must never take over a real controller server by accident: DllRegisterServer
// writes nothing and fails with HRESULT_FROM_WIN32(ERROR_CLASS_ALREADY_EXISTS) when any of its classes is
// already served by another module (an InprocServer32 naming another file, or any LocalServer32), unless
// the environment variable UCC_SIM_FORCE_REGISTER is 1. A class registered to a ucc_sim.dll (this file
// name, any folder) is ours and is simply moved to this copy. Its rollback and DllUnregisterServer remove
// only the keys that name ucc_sim.dll, never another server's entries.

#include "controller/server_classes.h"

#include <windows.h>

#include <olectl.h>

#include <optional>
#include <string>
#include <vector>

namespace {

std::wstring widen(const std::string& text) {
    return std::wstring(text.begin(), text.end());
}

std::wstring classKey(const zmk::ServerClass& serverClass) {
    return L"CLSID\\" + widen(zmk::guidText(serverClass.clsid));
}

bool setString(HKEY key, const wchar_t* name, const std::wstring& value) {
    const auto bytes = static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t));
    return RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()), bytes) ==
           ERROR_SUCCESS;
}

bool writeKey(const std::wstring& path, const wchar_t* name, const std::wstring& value,
              const wchar_t* secondName = nullptr, const std::wstring& secondValue = {}) {
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_CLASSES_ROOT, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_SET_VALUE,
                        nullptr, &key, nullptr) != ERROR_SUCCESS)
        return false;
    bool ok = setString(key, name, value);
    if (ok && secondName != nullptr)
        ok = setString(key, secondName, secondValue);
    RegCloseKey(key);
    return ok;
}

std::wstring modulePath() {
    HMODULE module = nullptr;
    if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                                GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            reinterpret_cast<LPCWSTR>(&modulePath), &module))
        return {};
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetModuleFileNameW(module, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0)
            return {};
        if (length < path.size()) {
            path.resize(length);
            return path;
        }
        path.resize(path.size() * 2);
    }
}

// The file name of a registered server path: without quotes, arguments and folders.
std::wstring fileNameOf(std::wstring path) {
    if (!path.empty() && path.front() == L'"') {
        const auto close = path.find(L'"', 1);
        path = path.substr(1, close == std::wstring::npos ? std::wstring::npos : close - 1);
    }
    const auto slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

bool sameFileName(const std::wstring& a, const std::wstring& b) {
    return CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(), static_cast<int>(b.size()),
                                TRUE) == CSTR_EQUAL;
}

// The default value of a key below HKEY_CLASSES_ROOT, in a registry view (0: this process's own; on
// 64-bit Windows KEY_WOW64_64KEY: the native one). Nothing when the key does not exist; an empty text when
// it has no default value.
std::optional<std::wstring> defaultValue(const std::wstring& path, REGSAM view = 0) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CLASSES_ROOT, path.c_str(), 0, KEY_QUERY_VALUE | view, &key) != ERROR_SUCCESS)
        return std::nullopt;
    std::wstring value;
    DWORD type = 0;
    DWORD bytes = 0;
    if (RegQueryValueExW(key, nullptr, nullptr, &type, nullptr, &bytes) == ERROR_SUCCESS &&
        (type == REG_SZ || type == REG_EXPAND_SZ) && bytes >= sizeof(wchar_t)) {
        std::vector<wchar_t> text(bytes / sizeof(wchar_t) + 1, L'\0');
        if (RegQueryValueExW(key, nullptr, nullptr, &type, reinterpret_cast<BYTE*>(text.data()), &bytes) ==
            ERROR_SUCCESS)
            value = text.data();
    }
    RegCloseKey(key);
    return value;
}

// The server registered for a class that is not a ucc_sim.dll: its path (or a description), or nothing
// when the class is free or already ours.
std::optional<std::wstring> otherServer(const zmk::ServerClass& serverClass,
                                        const std::wstring& ownFileName) {
    const std::wstring key = classKey(serverClass);
    // Both registry views: a 32-bit client such as the driver also reaches 64-bit local servers.
    for (const REGSAM view : {REGSAM{0}, REGSAM{KEY_WOW64_64KEY}}) {
        // This server is never a local server: every LocalServer32 belongs to another one.
        if (const auto local = defaultValue(key + L"\\LocalServer32", view))
            return L"LocalServer32 " + *local;
        if (const auto inproc = defaultValue(key + L"\\InprocServer32", view)) {
            if (!sameFileName(fileNameOf(*inproc), ownFileName))
                return L"InprocServer32 " + *inproc;
        }
    }
    return std::nullopt;
}

// Removes the registration of a class when it names ucc_sim.dll: its InprocServer32 key, then the class
// key itself if nothing else (another server's subkeys or values) is left in it.
void removeOwnKeys(const zmk::ServerClass& serverClass, const std::wstring& ownFileName) {
    const std::wstring key = classKey(serverClass);
    const auto inproc = defaultValue(key + L"\\InprocServer32");
    if (!inproc || !sameFileName(fileNameOf(*inproc), ownFileName))
        return;
    if (RegDeleteKeyW(HKEY_CLASSES_ROOT, (key + L"\\InprocServer32").c_str()) != ERROR_SUCCESS)
        return;
    HKEY classHandle = nullptr;
    if (RegOpenKeyExW(HKEY_CLASSES_ROOT, key.c_str(), 0, KEY_QUERY_VALUE, &classHandle) != ERROR_SUCCESS)
        return;
    DWORD subkeys = 0;
    DWORD values = 0;
    const bool queried = RegQueryInfoKeyW(classHandle, nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr,
                                          &values, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
    RegCloseKey(classHandle);
    // Only the class name (the default value) written with the registration may be left.
    if (queried && subkeys == 0 && values <= 1)
        RegDeleteKeyW(HKEY_CLASSES_ROOT, key.c_str());
}

bool forcedByEnvironment() {
    wchar_t value[8] = {};
    const DWORD length = GetEnvironmentVariableW(L"UCC_SIM_FORCE_REGISTER", value, 8);
    return length == 1 && value[0] == L'1';
}

} // namespace

STDAPI DllRegisterServer() {
    const std::wstring path = modulePath();
    if (path.empty())
        return E_FAIL;
    const std::wstring ownFileName = fileNameOf(path);
    if (!forcedByEnvironment()) {
        bool taken = false;
        for (const zmk::ServerClass& serverClass : zmk::serverClasses()) {
            if (const auto other = otherServer(serverClass, ownFileName)) {
                // regsvr32 /s shows nothing: a debugger or DebugView shows which class is taken.
                OutputDebugStringW((L"ucc_sim.dll: " + widen(serverClass.name) + L" " +
                                    widen(zmk::guidText(serverClass.clsid)) +
                                    L" is registered to another server (" + *other +
                                    L"); not registered. Set UCC_SIM_FORCE_REGISTER=1 to replace it.\n")
                                       .c_str());
                taken = true;
            }
        }
        if (taken)
            return HRESULT_FROM_WIN32(ERROR_CLASS_ALREADY_EXISTS);
    }
    for (const zmk::ServerClass& serverClass : zmk::serverClasses()) {
        const std::wstring key = classKey(serverClass);
        if (!writeKey(key, nullptr, widen(serverClass.name)) ||
            !writeKey(key + L"\\InprocServer32", nullptr, path, L"ThreadingModel", L"Both")) {
            // Whatever this registration wrote names this file; other servers' keys stay as they are.
            for (const zmk::ServerClass& written : zmk::serverClasses())
                removeOwnKeys(written, ownFileName);
            return SELFREG_E_CLASS;
        }
    }
    return S_OK;
}

STDAPI DllUnregisterServer() {
    const std::wstring path = modulePath();
    if (path.empty())
        return E_FAIL;
    const std::wstring ownFileName = fileNameOf(path);
    for (const zmk::ServerClass& serverClass : zmk::serverClasses())
        removeOwnKeys(serverClass, ownFileName);
    return S_OK;
}
