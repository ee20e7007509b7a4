// Registration of ucc_sim.dll as the in-process server of every class:
// HKEY_CLASSES_ROOT\CLSID\{clsid} (default value: the class name) with the subkey InprocServer32 (default
// value: this DLL's full path, ThreadingModel "Both").

#include "controller/server_classes.h"

#include <windows.h>

#include <olectl.h>

#include <string>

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

void removeKey(const std::wstring& path) {
    RegDeleteKeyW(HKEY_CLASSES_ROOT, (path + L"\\InprocServer32").c_str());
    RegDeleteKeyW(HKEY_CLASSES_ROOT, path.c_str());
}

} // namespace

STDAPI DllRegisterServer() {
    const std::wstring path = modulePath();
    if (path.empty())
        return E_FAIL;
    for (const zmk::ServerClass& serverClass : zmk::serverClasses()) {
        const std::wstring key = classKey(serverClass);
        if (!writeKey(key, nullptr, widen(serverClass.name)) ||
            !writeKey(key + L"\\InprocServer32", nullptr, path, L"ThreadingModel", L"Both")) {
            for (const zmk::ServerClass& written : zmk::serverClasses())
                removeKey(classKey(written));
            return SELFREG_E_CLASS;
        }
    }
    return S_OK;
}

STDAPI DllUnregisterServer() {
    for (const zmk::ServerClass& serverClass : zmk::serverClasses())
        removeKey(classKey(serverClass));
    return S_OK;
}
