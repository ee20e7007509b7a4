// Checks ucc_sim.dll as a registered COM server. "registered": the registry entries of every class, then
// CoCreateInstance(clsid, nullptr, 5, iid) for every class, one operation on each, answered as scripted
// through the scripting interface of the module COM loaded. "unregistered": every creation fails with
// REGDB_E_CLASSNOTREG. Exit code 0 when every check passed.

#include "controller/com_ptr.h"
#include "controller/server_classes.h"
#include "controller/server_interfaces.h"

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

int failures = 0;

void expect(bool condition, const std::string& what) {
    if (!condition) {
        std::printf("FAIL: %s\n", what.c_str());
        ++failures;
    }
}

std::wstring readValue(const std::string& keyPath, const wchar_t* name) {
    const std::wstring path(keyPath.begin(), keyPath.end());
    wchar_t value[1024] = {};
    DWORD size = sizeof value - sizeof(wchar_t);
    if (RegGetValueW(HKEY_CLASSES_ROOT, path.c_str(), name, RRF_RT_REG_SZ, nullptr, value, &size) !=
        ERROR_SUCCESS)
        return L"<missing>";
    return value;
}

template <class F> F api(HMODULE module, const char* name) {
    FARPROC address = module != nullptr ? GetProcAddress(module, name) : nullptr;
    expect(address != nullptr, std::string("export ") + name);
    return reinterpret_cast<F>(reinterpret_cast<void*>(address));
}

int checkRegistered() {
    // The first creation loads the module through the registry; nothing here loaded it before.
    expect(GetModuleHandleA("ucc_sim.dll") == nullptr, "module not loaded before the first creation");
    void* object = nullptr;
    HRESULT hr =
        CoCreateInstance(zmk::toGuid(zmk::clsidUccLink), nullptr, 5, zmk::toGuid(zmk::iidUccLink), &object);
    expect(hr == S_OK && object != nullptr, "CoUCC_link created");
    auto link = zmk::ComPtr<zmk::IUccLink>::adopt(static_cast<zmk::IUccLink*>(object));
    HMODULE module = GetModuleHandleA("ucc_sim.dll");
    expect(module != nullptr, "ucc_sim.dll loaded by COM");
    if (module == nullptr)
        return 1;

    // Every class points at the module COM loaded, with threading model "Both".
    wchar_t fullPath[MAX_PATH] = {};
    GetModuleFileNameW(module, fullPath, MAX_PATH);
    for (const zmk::ServerClass& serverClass : zmk::serverClasses()) {
        const std::string key = "CLSID\\" + zmk::guidText(serverClass.clsid) + "\\InprocServer32";
        expect(lstrcmpiW(readValue(key, nullptr).c_str(), fullPath) == 0,
               std::string(serverClass.name) + " path");
        expect(readValue(key, L"ThreadingModel") == L"Both",
               std::string(serverClass.name) + " threading model");
    }

    using Reset = void(__stdcall*)();
    using SetResult = void(__stdcall*)(const char*, const char*, int32_t, int32_t);
    using CallCount = int32_t(__stdcall*)();
    using GetCall = int32_t(__stdcall*)(int32_t, char*, int32_t);
    auto reset = api<Reset>(module, "UccSim_Reset");
    auto setResult = api<SetResult>(module, "UccSim_SetResult");
    auto callCount = api<CallCount>(module, "UccSim_CallCount");
    auto getCall = api<GetCall>(module, "UccSim_GetCall");
    if (failures != 0)
        return 1;
    reset();

    // Every class: created through COM, then its first operation (or its error query) answers as scripted.
    int index = 0;
    for (const zmk::ServerClass& serverClass : zmk::serverClasses()) {
        object = nullptr;
        hr = CoCreateInstance(zmk::toGuid(serverClass.clsid), nullptr, 5, zmk::toGuid(serverClass.iid),
                              &object);
        expect(hr == S_OK && object != nullptr, std::string(serverClass.name) + " created");
        if (object == nullptr)
            continue;
        auto* dispatch = static_cast<IDispatch*>(object);
        const std::string name = serverClass.name;
        const int32_t scripted = 1000 + index++;
        int32_t value = 0;
        std::string expectedLine;
        if (name.rfind("CoUCC_cmd_", 0) == 0) {
            // Every command class has its error query at position 2.
            setResult(serverClass.name, "errorCode", 1, scripted);
            // Cast through one command interface: the slot is the same in all of them.
            hr = static_cast<zmk::IUccCmdAbort*>(static_cast<void*>(dispatch))->errorCode(&value);
            expectedLine = name + ".errorCode()";
        } else if (name == "CoUCC_link") {
            setResult("CoUCC_link", "lastError", 1, scripted);
            hr = reinterpret_cast<zmk::IUccLink*>(dispatch)->lastError(&value);
            expectedLine = name + ".lastError()";
        } else if (name == "CoUCC_configuration") {
            setResult(serverClass.name, "lastError", 1, scripted);
            hr = reinterpret_cast<zmk::IUccConfiguration*>(dispatch)->lastError(&value);
            expectedLine = name + ".lastError()";
        } else if (name == "CoUCC_axis_position_and_status") {
            setResult(serverClass.name, "lastError", 1, scripted);
            hr = reinterpret_cast<zmk::IUccAxisPositionAndStatus*>(dispatch)->lastError(&value);
            expectedLine = name + ".lastError()";
        } else if (name == "CoUCC_PH10Commands") {
            setResult(serverClass.name, "errorCode", 1, scripted);
            hr = reinterpret_cast<zmk::IUccPh10Commands*>(dispatch)->errorCode(&value);
            expectedLine = name + ".errorCode()";
        } else if (name == "CoUCC_scanning_probe_calibration") {
            setResult(serverClass.name, "errorCode", 1, scripted);
            hr = reinterpret_cast<zmk::IUccScanningProbeCalibration*>(dispatch)->errorCode(&value);
            expectedLine = name + ".errorCode()";
        } else if (name == "CoUCC_MCUAssessor") {
            setResult(serverClass.name, "readMcuState", scripted, 0);
            zmk::ComPtr<zmk::IUccMcuState> state;
            hr = reinterpret_cast<zmk::IUccMcuAssessor*>(dispatch)->readMcuState(state.put(), &value);
            expectedLine = name + ".readMcuState()";
        } else if (name == "CoError_corrections") {
            setResult(serverClass.name, "initialise", scripted, 0);
            hr = reinterpret_cast<zmk::IErrorCorrections*>(dispatch)->initialise(nullptr, &value);
            expectedLine = name + ".initialise(null)";
        } else if (name == "CoHoming" || name == "CoUCC_Home" || name == "CoUCC_error" ||
                   name == "CoUCC_scanning_probe_calibration_information") {
            // Classes whose operations carry no ok flag: a placeholder slot is recorded and refused.
            if (name == "CoUCC_Home") {
                hr = reinterpret_cast<zmk::IUccHome*>(dispatch)->stopHoming();
                expectedLine = name + ".stopHoming()";
            } else if (name == "CoUCC_scanning_probe_calibration_information") {
                hr = reinterpret_cast<zmk::IUccScanningProbeCalibrationInformation*>(dispatch)->reserved1();
                expect(hr == E_NOTIMPL, name + " placeholder refused");
                hr = S_OK;
                expectedLine = name + ".reserved1()";
            } else if (name == "CoHoming") {
                hr = reinterpret_cast<zmk::IHoming*>(dispatch)->initialise(nullptr, &value);
                expectedLine = name + ".initialise(null)";
            } else {
                BSTR text = nullptr;
                hr = reinterpret_cast<zmk::IUccError*>(dispatch)->errorText(scripted, &text);
                expect(text != nullptr && SysStringLen(text) > 0, name + " text");
                SysFreeString(text);
                expectedLine = name + ".errorText(" + std::to_string(scripted) + ")";
            }
            value = scripted;
        } else {
            expect(false, name + " not covered");
        }
        expect(hr == S_OK, name + " call status");
        expect(value == scripted, name + " scripted value " + std::to_string(value));
        char line[256] = {};
        const int32_t count = callCount();
        expect(count > 0 && getCall(count - 1, line, sizeof line) > 0 && expectedLine == line,
               name + " recorded as " + expectedLine + ", got " + line);
        dispatch->Release();
    }
    link.reset();
    return failures == 0 ? 0 : 1;
}

int checkUnregistered() {
    for (const zmk::ServerClass& serverClass : zmk::serverClasses()) {
        void* object = nullptr;
        // In-process only: what unregistering removes is the in-process server entry, and asking Wine
        // for a local server of an unknown class waits for an RPC time-out per class.
        const HRESULT hr = CoCreateInstance(zmk::toGuid(serverClass.clsid), nullptr, CLSCTX_INPROC_SERVER,
                                            zmk::toGuid(serverClass.iid), &object);
        expect(hr == REGDB_E_CLASSNOTREG && object == nullptr,
               std::string(serverClass.name) + " no longer registered (" + std::to_string(hr) + ")");
        if (object != nullptr)
            static_cast<IUnknown*>(object)->Release();
    }
    return failures == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::printf("usage: com_server_check registered|unregistered\n");
        return 2;
    }
    if (FAILED(CoInitialize(nullptr))) {
        std::printf("FAIL: CoInitialize\n");
        return 1;
    }
    const int result = std::strcmp(argv[1], "registered") == 0 ? checkRegistered() : checkUnregistered();
    CoUninitialize();
    if (result == 0)
        std::printf("all checks passed\n");
    return result;
}
