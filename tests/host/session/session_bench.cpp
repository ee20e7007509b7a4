/*
 * Sets up the bench once per process and hands it to every test. makeInstallation finds the test
 * program's folder, then either checks the Windows installation layout or builds a temporary one.
 * It loads the virtual controller's module and resolves its scripting functions into a Sim. Any
 * failure is written to Installation::problem, which tests assert on before they run. Sim's
 * helpers read back the controller's call record, Installation writes the driver's settings and
 * reads its log, and benchOptions wires a SimClock and a log collector into the session options
 * that openSession opens.
 */
#include "session_bench.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#include <unistd.h>
#endif

namespace bench {
namespace fs = std::filesystem;

namespace {

// On Windows a null module gives the running program's own path; elsewhere the procfs link is
// resolved by canonical to the real file, so a symlinked test binary still finds the libraries
// beside the real one.
fs::path executableDirectory() {
#if defined(_WIN32)
    char path[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    return fs::path(path).parent_path();
#else
    return fs::canonical("/proc/self/exe").parent_path();
#endif
}

// Both branches return null when the module cannot be loaded, which loadSim treats as failure.
void* openModule(const std::string& path) {
#if defined(_WIN32)
    return reinterpret_cast<void*>(LoadLibraryA(path.c_str()));
#else
    return dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
#endif
}

// The address is copied bit for bit into the function pointer of type F, and the static_assert
// guarantees the sizes match. A missing symbol leaves the pointer null and returns false.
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

// The && chain stops at the first missing symbol, so the members after it stay null.
bool loadSim(void* module, Sim& sim) {
    return module != nullptr && resolve(module, "UccSim_Reset", sim.reset) &&
           resolve(module, "UccSim_SetResult", sim.setResult) &&
           resolve(module, "UccSim_SetErrorText", sim.setErrorText) &&
           resolve(module, "UccSim_SetValues", sim.setValues) &&
           resolve(module, "UccSim_QueueValues", sim.queueValues) &&
           resolve(module, "UccSim_SetPosition", sim.setPosition) &&
           resolve(module, "UccSim_SetExtendedStatus", sim.setExtendedStatus) &&
           resolve(module, "UccSim_QueueHomingStatus", sim.queueHomingStatus) &&
           resolve(module, "UccSim_CallCount", sim.callCount) &&
           resolve(module, "UccSim_GetCall", sim.getCall) &&
           resolve(module, "UccSim_LiveCount", sim.liveCount) &&
           resolve(module, "UccSim_UseMachineModel", sim.useMachineModel) &&
           resolve(module, "UccSim_LoadConfigFile", sim.loadConfigFile) &&
           resolve(module, "UccSim_LastError", sim.lastError) &&
           resolve(module, "UccSim_AdvanceClock", sim.advanceClock) &&
           resolve(module, "UccSim_TouchCount", sim.touchCount) &&
           resolve(module, "UccSim_GetTouch", sim.getTouch) &&
           resolve(module, "UccSim_QueueResult", sim.queueResult) &&
           resolve(module, "UccSim_InjectFault", sim.injectFault) &&
           resolve(module, "UccSim_ClearFault", sim.clearFault);
}

#if !defined(_WIN32)
// The native installation lives as long as the test process.
struct TemporaryInstallation {
    fs::path root;
    // Removes the folder recursively when the static is destroyed at process exit, ignoring
    // errors; an unset root removes nothing.
    ~TemporaryInstallation() {
        std::error_code ignored;
        if (!root.empty())
            fs::remove_all(root, ignored);
    }
};
#endif

Installation makeInstallation() {
    Installation inst;
    const fs::path exeDir = executableDirectory();
#if defined(_WIN32)
    // The name is upper-cased so the check ignores case. Any folder whose name contains BIN
    // passes, e.g. "bin" or "BIN64".
    std::string folder = exeDir.filename().string();
    for (char& c : folder)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (folder.find("BIN") == std::string::npos) {
        inst.problem = "the Windows session tests run from the BIN folder of an installation "
                       "(tests/host/session/run_windows_session_tests.sh lays it out)";
        return inst;
    }
    inst.base = exeDir.parent_path();
    inst.driverPath = exeDir / "ZMK_VAV1.dll";
    // An unset or empty variable both end up as an empty path and a recorded problem.
    std::string simPath = std::getenv("ZMK_TEST_UCC_SIM") != nullptr ? std::getenv("ZMK_TEST_UCC_SIM") : "";
    if (simPath.empty()) {
        inst.problem = "ZMK_TEST_UCC_SIM names no registered ucc_sim.dll";
        return inst;
    }
    // A Unix absolute path is mapped onto Wine's Z: drive, e.g. /opt/sim/ucc_sim.dll becomes
    // Z:/opt/sim/ucc_sim.dll.
    if (simPath.front() == '/')
        simPath = "Z:" + simPath;
#else
    // Static, so the folder is made once and removed at exit. The process id in the name keeps
    // parallel test processes apart.
    static TemporaryInstallation temporary;
    temporary.root = fs::temp_directory_path() / ("zmk-session-test-" + std::to_string(getpid()));
    inst.base = temporary.root / "CMM";
    fs::create_directories(inst.base / "BIN");
    // The driver takes this folder for the host executable's, so its base directory is inst.base.
    setenv("ZMK_EXECUTABLE_DIR", (inst.base / "BIN").c_str(), 1);
    // Cleared so that values from the calling environment do not reach the driver loaded in this
    // process.
    unsetenv("ZMK_UCC_SERVER");
    unsetenv("ZMK_BOX_ANSWERS");
    inst.driverPath = exeDir / "libZMK_VAV1.so";
    // The module the driver creates its objects from: libucc_sim.so beside the driver library.
    const std::string simPath = (exeDir / "libucc_sim.so").string();
#endif
    // Both platforms need INI for writeSettings and LOG for driverLog.
    fs::create_directories(inst.base / "INI");
    fs::create_directories(inst.base / "LOG");
    // On failure some Sim members may already be resolved and others null, so tests must check
    // problem first.
    if (!loadSim(openModule(simPath), inst.sim))
        inst.problem = "cannot load the virtual controller " + simPath;
    return inst;
}

} // namespace

std::vector<std::string> Sim::calls(std::int32_t from) const {
    std::vector<std::string> lines;
    char buffer[512];
    // The count is taken once, so calls recorded while reading are not returned. Entries for which
    // getCall returns a negative value are skipped.
    const std::int32_t n = callCount();
    for (std::int32_t i = from; i < n; ++i)
        if (getCall(i, buffer, sizeof buffer) >= 0)
            lines.emplace_back(buffer);
    return lines;
}

std::size_t Sim::count(const std::string& prefix, std::int32_t from) const {
    std::size_t n = 0;
    for (const auto& call : calls(from))
        if (call.rfind(prefix, 0) == 0)
            ++n;
    return n;
}

void Sim::status(std::uint8_t b0, std::uint8_t b1, std::uint8_t b2, std::uint8_t b3) const {
    // The four given bytes lead the eight-byte extended status and the last four are always zero.
    // b3 defaults to 0x02 in the declaration.
    const std::uint8_t bytes[8] = {b0, b1, b2, b3, 0, 0, 0, 0};
    setExtendedStatus(bytes);
}

Installation& installation() {
    static Installation inst = makeInstallation();
    return inst;
}

void Installation::writeSettings(const std::string& extraSetup) const {
    const fs::path machine = base / "INI" / "machine.ini";
    // Both files are truncated and rewritten with CR LF line ends. extraSetup is appended as is,
    // so it must end with its own CR LF, as in "NoDPError=1\r\n".
    std::ofstream settings(base / "INI" / "vav1_drv.ini", std::ios::binary | std::ios::trunc);
    settings << "[Setup]\r\nInstalled=1\r\nMachineSetupFile=" << machine.string()
             << "\r\nDirTrackingMs=-1\r\nDirTrackingDn=0.2\r\n"
             << extraSetup;
    std::ofstream machineFile(machine, std::ios::binary | std::ios::trunc);
    machineFile << "[MachineDescription]\r\nDescription=Virtual CMM\r\n"
                   "[MachineConfiguration]\r\nXScaleIncrement=0.0001\r\nYScaleIncrement=0.0001\r\n"
                   "ZScaleIncrement=0.0001\r\n"
                   "[MoveConfiguration]\r\nMaximumMoveSpeed=200\r\nMaximumMoveAcceleration=1000\r\n"
                   "MaximumTouchSpeed=10\r\n";
}

std::vector<std::string> Installation::driverLog() const {
    // A missing log leaves the stream failed and the byte string empty, giving no lines.
    std::ifstream in(base / "LOG" / "ZMK_VAV1.LOG", std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::string> lines;
    std::size_t start = 0;
    // Splits on LF and drops one trailing CR. A final LF adds no empty line: "a\r\nb\r\n" gives
    // {"a", "b"}.
    while (start < bytes.size()) {
        std::size_t end = bytes.find('\n', start);
        if (end == std::string::npos)
            end = bytes.size();
        std::string line = bytes.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

void SimClock::pause(std::uint32_t ms) {
    // now_ is advanced before the model's clock and the callback, so onPause sees the time after
    // the pause.
    now_ += ms;
    sim_.advanceClock(static_cast<double>(ms));
    if (onPause)
        onPause(now_);
}

zmkhost::SessionOptions benchOptions(BenchSession& bench) {
    auto& inst = installation();
    // Each call replaces bench.clock with a fresh clock at time zero. The log lambda holds bench
    // by reference, so the BenchSession must outlive the session it owns.
    bench.clock = std::make_shared<SimClock>(inst.sim);
    zmkhost::SessionOptions options;
    options.driverPath = inst.driverPath.string();
    options.clock = bench.clock;
    options.log = [&bench](const std::string& line) { bench.log.push_back(line); };
    options.pollIntervalMs = 5;
    options.moveTimeoutMs = 60000;
    options.speed = 100.0;
    options.acceleration = 1000.0;
    return options;
}

bool openSession(BenchSession& bench, zmkhost::SessionOptions options) {
    // A failed open is reported through EXPECT, which marks the test failed without ending it; the
    // caller sees false.
    auto opened = zmkhost::Session::open(std::move(options));
    EXPECT_TRUE(opened.ok()) << (opened.ok() ? "" : zmkhost::describe(opened.error()));
    if (!opened)
        return false;
    bench.session = std::move(opened).value();
    return true;
}

std::string modelConfig(const std::string& part, const std::string& start) {
    // The part text comes after the fixed header lines. start is three coordinates in the model's
    // syntax.
    return "clock manual\nstart " + start + "\nspeed 500\naccel 0\ntip 2\nbackoff 1 10\n" + part;
}

} // namespace bench
