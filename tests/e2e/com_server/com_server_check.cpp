// Checks ucc_sim.dll as a registered COM server. "registered": the registry entries of every class, then
// CoCreateInstance(clsid, nullptr, 5, iid) for every class, one operation on each, answered as scripted
// through the scripting interface of the module COM loaded. "unregistered": every creation fails with
// REGDB_E_CLASSNOTREG. "foreign <ucc_sim.dll>": registering where another server already holds a class is
// refused unless forced, and unregistering removes only ucc_sim.dll's own keys. Exit code 0 when every
// check passed.

#include "controller/com_ptr.h"
#include "controller/server_classes.h"
#include "controller/server_interfaces.h"

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

namespace {

// Counts every failed expectation across the whole run; each check function returns 1 when it is
// non-zero, and it is never reset between phases.
int failures = 0;

// Records a failure without stopping, so one run reports every broken check instead of only the
// first.
void expect(bool condition, const std::string& what) {
    if (!condition) {
        std::printf("FAIL: %s\n", what.c_str());
        ++failures;
    }
}

// Reads a REG_SZ value under HKEY_CLASSES_ROOT. The key path is widened byte by byte, which
// matches the ASCII key paths built here. A null name reads the key's default value. Any failure
// yields the text "<missing>", which the foreign checks compare against to mean "no such value".
std::wstring readValue(const std::string& keyPath, const wchar_t* name) {
    const std::wstring path(keyPath.begin(), keyPath.end());
    wchar_t value[1024] = {};
    // RegGetValueW counts bytes, not characters: 1024 wide characters are 2048 bytes, and one
    // character is held back, so 2046 bytes are offered and a zero always remains after the text.
    DWORD size = sizeof value - sizeof(wchar_t);
    if (RegGetValueW(HKEY_CLASSES_ROOT, path.c_str(), name, RRF_RT_REG_SZ, nullptr, value, &size) !=
        ERROR_SUCCESS)
        return L"<missing>";
    return value;
}

// Looks up an export and casts it to the given function type; a missing module or export counts as
// a failure and yields a null pointer, so callers test failures before calling through the result.
template <class F> F api(HMODULE module, const char* name) {
    FARPROC address = module != nullptr ? GetProcAddress(module, name) : nullptr;
    expect(address != nullptr, std::string("export ") + name);
    return reinterpret_cast<F>(reinterpret_cast<void*>(address));
}

// The first creation goes through the registry only. The handle from GetModuleHandleA is then used
// to reach the scripting exports of the very module COM loaded, so scripts and call records share
// its state.
int checkRegistered() {
    // The first creation loads the module through the registry; nothing here loaded it before.
    expect(GetModuleHandleA("ucc_sim.dll") == nullptr, "module not loaded before the first creation");
    void* object = nullptr;
    HRESULT hr =
        CoCreateInstance(zmk::toGuid(zmk::clsidUccLink), nullptr, 5, zmk::toGuid(zmk::iidUccLink), &object);
    expect(hr == S_OK && object != nullptr, "CoUCC_link created");
    // link owns this first object until it is reset at the end, so one object of the module stays
    // alive through the per-class loop.
    auto link = zmk::ComPtr<zmk::IUccLink>::adopt(static_cast<zmk::IUccLink*>(object));
    HMODULE module = GetModuleHandleA("ucc_sim.dll");
    expect(module != nullptr, "ucc_sim.dll loaded by COM");
    if (module == nullptr)
        return 1;

    // Every class points at the module COM loaded, with threading model "Both".
    wchar_t fullPath[MAX_PATH] = {};
    // The full path of the loaded module is compared case-insensitively with each class's
    // InprocServer32 default value.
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
    // failures includes every earlier check, so a wrong registry path or threading model stops the
    // run here too, before any export pointer is called.
    if (failures != 0)
        return 1;
    // Called once before any scripting, so the per-class scripts and the call record below start
    // from the simulator's reset state.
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
        // A distinct value per created class, 1000 for the first, 1001 for the next and so on; an
        // answer scripted for another class would show up as a mismatch. Classes that failed to be
        // created skip this line and take no number.
        const int32_t scripted = 1000 + index++;
        int32_t value = 0;
        std::string expectedLine;
        // rfind with position 0 is a starts-with test, so every class named CoUCC_cmd_… takes this
        // branch.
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
            // readMcuState fills state through put(); the ComPtr releases it when this branch
            // ends.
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
                // This placeholder slot must answer E_NOTIMPL. hr is then set to S_OK so the
                // shared status check below does not count the same expected refusal as a failure.
                hr = reinterpret_cast<zmk::IUccScanningProbeCalibrationInformation*>(dispatch)->reserved1();
                expect(hr == E_NOTIMPL, name + " placeholder refused");
                hr = S_OK;
                expectedLine = name + ".reserved1()";
            } else if (name == "CoHoming") {
                hr = reinterpret_cast<zmk::IHoming*>(dispatch)->initialise(nullptr, &value);
                expectedLine = name + ".initialise(null)";
            } else {
                BSTR text = nullptr;
                // errorText is asked for the code scripted for this class. The returned BSTR
                // belongs to the caller and is freed here once its length has been checked.
                hr = reinterpret_cast<zmk::IUccError*>(dispatch)->errorText(scripted, &text);
                expect(text != nullptr && SysStringLen(text) > 0, name + " text");
                SysFreeString(text);
                expectedLine = name + ".errorText(" + std::to_string(scripted) + ")";
            }
            // These operations give back no number, so value is set to the expected one; the
            // shared check below then tests only the status and the recorded call.
            value = scripted;
        } else {
            // A class added to the server list without a branch here fails. value stays 0, so the
            // scripted-value check fails as well.
            expect(false, name + " not covered");
        }
        expect(hr == S_OK, name + " call status");
        expect(value == scripted, name + " scripted value " + std::to_string(value));
        // Zero-filled so that a failed getCall leaves an empty text, which cannot equal
        // expectedLine.
        char line[256] = {};
        const int32_t count = callCount();
        // Only the newest recorded call, at index count - 1, is compared, so each class's
        // operation must be the last thing the simulator recorded.
        expect(count > 0 && getCall(count - 1, line, sizeof line) > 0 && expectedLine == line,
               name + " recorded as " + expectedLine + ", got " + line);
        // The raw pointer from CoCreateInstance is not wrapped in a ComPtr, so it is released by
        // hand once per class.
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
        // The HRESULT is printed in decimal through std::to_string, so REGDB_E_CLASSNOTREG appears
        // as a negative number.
        expect(hr == REGDB_E_CLASSNOTREG && object == nullptr,
               std::string(serverClass.name) + " no longer registered (" + std::to_string(hr) + ")");
        // An object created against expectations is still released, so a failing run does not leak
        // it.
        if (object != nullptr)
            static_cast<IUnknown*>(object)->Release();
    }
    return failures == 0 ? 0 : 1;
}

// ---- registering beside another server ------------------------------------------------------------------

std::string classKey(const zmk::ServerClass& serverClass) {
    return "CLSID\\" + zmk::guidText(serverClass.clsid);
}

// The key is opened only to test that it exists and is closed at once; values under it are not
// read.
bool keyExists(const std::string& path) {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CLASSES_ROOT, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    RegCloseKey(key);
    return true;
}

void writeValue(const std::string& path, const char* name, const std::string& value) {
    HKEY key = nullptr;
    // RegCreateKeyExA also creates missing parent keys, and a null name writes the default value.
    // The byte count includes the terminating zero, as REG_SZ needs: "Vendor UCC link" is 15
    // characters, so 16 bytes.
    const bool ok = RegCreateKeyExA(HKEY_CLASSES_ROOT, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                    KEY_SET_VALUE, nullptr, &key, nullptr) == ERROR_SUCCESS &&
                    RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                                   static_cast<DWORD>(value.size() + 1)) == ERROR_SUCCESS;
    // The key is closed even when only the value write failed.
    if (key != nullptr)
        RegCloseKey(key);
    expect(ok, "written " + path);
}

// Widens byte by byte; used only on the ASCII paths and command lines of the cases below.
std::wstring wide(const std::string& text) {
    return std::wstring(text.begin(), text.end());
}

// regsvr32 /s <dll> as an operator runs it; its exit code (nothing when it did not run).
std::optional<DWORD> runRegsvr32(const std::string& dll) {
    // command.data() gives CreateProcessA the writable command-line buffer that its parameter
    // requires, which a literal could not provide.
    std::string command = "regsvr32.exe /s \"" + dll + "\"";
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &process))
        return std::nullopt;
    std::optional<DWORD> exitCode;
    // The wait lasts up to 60 seconds. A time-out or a failed exit-code query returns nothing,
    // just as when the process did not start.
    if (WaitForSingleObject(process.hProcess, 60000) == WAIT_OBJECT_0) {
        DWORD code = 0;
        if (GetExitCodeProcess(process.hProcess, &code))
            exitCode = code;
    }
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return exitCode;
}

// ucc_sim.dll registered where one of its classes (CoUCC_link) already belongs to a server: refused,
// with nothing written, when that is another module, unless UCC_SIM_FORCE_REGISTER=1; and unregistering
// removes only what names ucc_sim.dll.
int checkForeign(const std::string& simPath) {
    // Loaded directly rather than through COM, so the register and unregister entry points run in
    // this process and see the environment variable set here.
    HMODULE module = LoadLibraryA(simPath.c_str());
    expect(module != nullptr, "ucc_sim.dll loaded from " + simPath);
    if (module == nullptr)
        return 1;
    using Entry = HRESULT(__stdcall*)();
    auto registerServer = api<Entry>(module, "DllRegisterServer");
    auto unregisterServer = api<Entry>(module, "DllUnregisterServer");
    if (failures != 0)
        return 1;
    wchar_t ownPath[MAX_PATH] = {};
    GetModuleFileNameW(module, ownPath, MAX_PATH);

    const zmk::ServerClass* taken = zmk::findServerClass(zmk::clsidUccLink);
    const std::string takenKey = classKey(*taken);
    const auto classes = zmk::serverClasses();
    // Checks that every class except CoUCC_link has no CLSID key at all; CoUCC_link's key is
    // checked separately, because the other server's entries may remain in it.
    auto nothingLeft = [&](const std::string& when) {
        for (const zmk::ServerClass& serverClass : classes)
            if (&serverClass != taken)
                expect(!keyExists(classKey(serverClass)), when + ": " + serverClass.name + " not registered");
    };
    // Each case starts from nothing: the switch is cleared, the module unregisters itself, and
    // every class key is deleted, including the other server's entries written by the previous
    // case.
    auto clean = [&] {
        SetEnvironmentVariableA("UCC_SIM_FORCE_REGISTER", nullptr);
        unregisterServer();
        for (const zmk::ServerClass& serverClass : classes)
            RegDeleteTreeA(HKEY_CLASSES_ROOT, classKey(serverClass).c_str());
    };

    const HRESULT refused = HRESULT_FROM_WIN32(ERROR_CLASS_ALREADY_EXISTS);
    const std::string vendorDll = "C:\\Program Files\\Vendor\\UccServer.dll";
    const std::string vendorExe = "\"C:\\Program Files\\Vendor\\UccServer.exe\" /automation";
    struct Case {
        const char* what;
        std::string inproc; // InprocServer32 found before the registration ("" none)
        std::string local;  // LocalServer32 found before ("" none)
        const char* force;  // UCC_SIM_FORCE_REGISTER (nullptr: not set)
        HRESULT expected;
    };
    // Only "1" forces registration: "0" is refused just like no switch at all. An InprocServer32
    // naming UCC_SIM.DLL in another folder is accepted without the switch.
    const Case cases[] = {
        {"another module's in-process server", vendorDll, "", nullptr, refused},
        {"another module's local server", "", vendorExe, nullptr, refused},
        {"another module's server, switch set to 0", vendorDll, "", "0", refused},
        {"an earlier copy of ucc_sim.dll elsewhere", "C:\\Old\\Bench\\UCC_SIM.DLL", "", nullptr, S_OK},
        {"another module's in-process server, forced", vendorDll, "", "1", S_OK},
        {"another module's local server, forced", "", vendorExe, "1", S_OK},
    };
    for (const Case& c : cases) {
        const std::string what = c.what;
        clean();
        // The class name is written first, so CoUCC_link's key exists in every case, even one with
        // no server entry under it.
        writeValue(takenKey, nullptr, "Vendor UCC link");
        if (!c.inproc.empty())
            writeValue(takenKey + "\\InprocServer32", nullptr, c.inproc);
        if (!c.local.empty())
            writeValue(takenKey + "\\LocalServer32", nullptr, c.local);
        // A null value removes the variable. It is set only around the call and removed straight
        // after, so later cases and the regsvr32 runs do not inherit it.
        SetEnvironmentVariableA("UCC_SIM_FORCE_REGISTER", c.force);
        const HRESULT hr = registerServer();
        SetEnvironmentVariableA("UCC_SIM_FORCE_REGISTER", nullptr);
        char code[16];
        // "0x" plus eight hex digits plus the terminating zero fits the 16-byte buffer.
        std::snprintf(code, sizeof code, "0x%08lX", static_cast<unsigned long>(hr));
        expect(hr == c.expected, what + ": DllRegisterServer returned " + code);
        const std::wstring inprocNow = readValue(takenKey + "\\InprocServer32", nullptr);
        const std::wstring localNow = readValue(takenKey + "\\LocalServer32", nullptr);
        // A refusal must leave the registry as it was: no other class registered, and CoUCC_link's
        // name and server entries unchanged.
        if (FAILED(c.expected)) {
            nothingLeft(what + ", refused");
            expect(readValue(takenKey, nullptr) == L"Vendor UCC link", what + ": class name kept");
            expect(inprocNow == (c.inproc.empty() ? L"<missing>" : wide(c.inproc)),
                   what + ": InprocServer32 kept");
            expect(localNow == (c.local.empty() ? L"<missing>" : wide(c.local)),
                   what + ": LocalServer32 kept");
            continue;
        }
        // After a successful registration every class, CoUCC_link included, names this module's
        // own path.
        for (const zmk::ServerClass& serverClass : classes)
            expect(lstrcmpiW(readValue(classKey(serverClass) + "\\InprocServer32", nullptr).c_str(),
                             ownPath) == 0,
                   what + ": " + serverClass.name + " registered to this ucc_sim.dll");
        expect(localNow == (c.local.empty() ? L"<missing>" : wide(c.local)), what + ": LocalServer32 kept");
        expect(unregisterServer() == S_OK, what + ": DllUnregisterServer");
        nothingLeft(what + ", unregistered");
        // Without another server's LocalServer32 the whole CoUCC_link key is gone after
        // unregistering; otherwise only this module's InprocServer32 is removed.
        if (c.local.empty()) {
            expect(!keyExists(takenKey), what + ": CoUCC_link removed with the registration");
        } else {
            expect(!keyExists(takenKey + "\\InprocServer32"), what + ": own InprocServer32 removed");
            expect(readValue(takenKey + "\\LocalServer32", nullptr) == wide(c.local),
                   what + ": the other server's LocalServer32 left in place");
        }
    }

    // Another server registered over one class after ucc_sim.dll: unregistering leaves it alone.
    clean();
    expect(registerServer() == S_OK, "registered on a free registry");
    writeValue(takenKey + "\\InprocServer32", nullptr, vendorDll);
    expect(unregisterServer() == S_OK, "DllUnregisterServer beside another server");
    nothingLeft("unregistered beside another server");
    expect(readValue(takenKey + "\\InprocServer32", nullptr) == wide(vendorDll),
           "the other server's InprocServer32 left in place");

    // The operator's way: regsvr32 fails while another server holds a class, and succeeds with the switch.
    clean();
    writeValue(takenKey + "\\InprocServer32", nullptr, vendorDll);
    // regsvr32 runs in a child process, which takes its environment from this one; that is why the
    // switch is set in this process before the forced run.
    const auto refusedRun = runRegsvr32(simPath);
    expect(refusedRun.has_value() && *refusedRun != 0,
           "regsvr32 /s fails while another server holds CoUCC_link");
    nothingLeft("after the failed regsvr32");
    SetEnvironmentVariableA("UCC_SIM_FORCE_REGISTER", "1");
    const auto forcedRun = runRegsvr32(simPath);
    SetEnvironmentVariableA("UCC_SIM_FORCE_REGISTER", nullptr);
    // Comparing the optional with 0 requires both that the program ran and that it exited with
    // code 0.
    expect(forcedRun == std::optional<DWORD>(0), "regsvr32 /s with UCC_SIM_FORCE_REGISTER=1 succeeds");
    expect(lstrcmpiW(readValue(takenKey + "\\InprocServer32", nullptr).c_str(), ownPath) == 0,
           "forced: CoUCC_link registered to this ucc_sim.dll");

    // Leaves no class keys behind, which makes the result of a later "unregistered" run
    // independent of this one.
    clean();
    FreeLibrary(module);
    return failures == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    // "foreign" needs the module path as a third argument; the other modes need only the mode.
    if (argc < 2 || (std::strcmp(argv[1], "foreign") == 0 && argc < 3)) {
        std::printf("usage: com_server_check registered|unregistered|foreign <ucc_sim.dll>\n");
        return 2;
    }
    if (FAILED(CoInitialize(nullptr))) {
        std::printf("FAIL: CoInitialize\n");
        return 1;
    }
    int result = 0;
    if (std::strcmp(argv[1], "foreign") == 0) {
        // A Unix path from ctest gets Wine's Z: drive.
        std::string simPath = argv[2];
        if (!simPath.empty() && simPath.front() == '/') {
            for (char& c : simPath)
                if (c == '/')
                    c = '\\';
            simPath = "Z:" + simPath;
        }
        result = checkForeign(simPath);
    } else {
        // Any mode other than "foreign" and "registered" runs the unregistered checks.
        result = std::strcmp(argv[1], "registered") == 0 ? checkRegistered() : checkUnregistered();
    }
    CoUninitialize();
    if (result == 0)
        std::printf("all checks passed\n");
    return result;
}
