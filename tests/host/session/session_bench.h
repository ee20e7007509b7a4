#pragma once
// The bench the session tests run on: the real driver library loaded by the session, the virtual
// controller's module (the very module the driver creates its server objects from, so scripts set here
// are what the driver sees), an installation whose settings say a controller is installed, and a manual
// clock that moves the machine model's time instead of sleeping.
//
// Natively the installation is a temporary folder per test process (the driver finds it through
// ZMK_EXECUTABLE_DIR), the driver is libZMK_VAV1.so and the controller libucc_sim.so beside the test.
// Under Wine the test program runs from <root>\CMM\BIN\ of an installation laid out by
// run_windows_session_tests.sh, the driver is ZMK_VAV1.dll beside it and the controller the registered
// ucc_sim.dll named by ZMK_TEST_UCC_SIM.

#include "session/session.h"
#include "ucc_sim_api.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace bench {

// The virtual controller's scripting interface, resolved from the loaded module.
struct Sim {
    decltype(&UccSim_Reset) reset = nullptr;
    decltype(&UccSim_SetResult) setResult = nullptr;
    decltype(&UccSim_SetErrorText) setErrorText = nullptr;
    decltype(&UccSim_SetValues) setValues = nullptr;
    decltype(&UccSim_QueueValues) queueValues = nullptr;
    decltype(&UccSim_SetPosition) setPosition = nullptr;
    decltype(&UccSim_SetExtendedStatus) setExtendedStatus = nullptr;
    decltype(&UccSim_QueueHomingStatus) queueHomingStatus = nullptr;
    decltype(&UccSim_CallCount) callCount = nullptr;
    decltype(&UccSim_GetCall) getCall = nullptr;
    decltype(&UccSim_LiveCount) liveCount = nullptr;
    decltype(&UccSim_UseMachineModel) useMachineModel = nullptr;
    decltype(&UccSim_LoadConfigFile) loadConfigFile = nullptr;
    decltype(&UccSim_LastError) lastError = nullptr;
    decltype(&UccSim_AdvanceClock) advanceClock = nullptr;
    decltype(&UccSim_TouchCount) touchCount = nullptr;
    decltype(&UccSim_GetTouch) getTouch = nullptr;
    decltype(&UccSim_QueueResult) queueResult = nullptr;
    decltype(&UccSim_InjectFault) injectFault = nullptr;
    decltype(&UccSim_ClearFault) clearFault = nullptr;

    // The recorded calls from index `from` on, "Class.operation(args)". (Reading a call costs as much as
    // the whole record holds, so tests with many calls read from an index taken just before.)
    std::vector<std::string> calls(std::int32_t from = 0) const;
    // How many recorded calls from index `from` on start with `prefix`.
    std::size_t count(const std::string& prefix, std::int32_t from = 0) const;
    void status(std::uint8_t b0, std::uint8_t b1, std::uint8_t b2, std::uint8_t b3 = 0x02) const;
};

// The installation and the two modules, set up once per process.
struct Installation {
    std::filesystem::path base; // the driver's base directory (holds INI\ and LOG\)
    std::filesystem::path driverPath;
    std::string problem; // why the bench cannot run, empty when it can
    Sim sim;

    // Writes INI\vav1_drv.ini (Installed=1, the machine file, direction tracking on every poll, plus
    // `extraSetup` lines) and INI\machine.ini (resolution 0.0001 mm, speeds).
    void writeSettings(const std::string& extraSetup = "") const;
    // The driver's log as lines (CR LF removed).
    std::vector<std::string> driverLog() const;
};
Installation& installation();

// Time moved on by the session's pauses: the machine model's clock follows, and `onPause` (when set)
// is called after each pause with the new time, so a test can change scripted status at given times.
class SimClock final : public zmkhost::Clock {
public:
    explicit SimClock(const Sim& sim) : sim_(sim) {}
    std::uint64_t nowMs() override { return now_; }
    void pause(std::uint32_t ms) override;
    std::function<void(std::uint64_t now)> onPause;

private:
    const Sim& sim_;
    std::uint64_t now_ = 0;
};

// A session on the bench with its clock and its log lines.
struct BenchSession {
    std::shared_ptr<SimClock> clock;
    std::vector<std::string> log;
    std::unique_ptr<zmkhost::Session> session;
};

// The session's default options on the bench: the driver, the manual clock, the log collected.
zmkhost::SessionOptions benchOptions(BenchSession& bench);
// Opens a session with `options` (from benchOptions, possibly changed); fails the test when it cannot.
bool openSession(BenchSession& bench, zmkhost::SessionOptions options);

// Configuration texts for the machine model.
std::string modelConfig(const std::string& part, const std::string& start = "100 100 150");

} // namespace bench
