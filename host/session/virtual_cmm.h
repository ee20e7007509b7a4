#pragma once
// The virtual controller as a host sees it from outside the driver: its scripting interface, resolved
// from the very module the driver creates its server objects from (ucc_sim.dll / libucc_sim.so, so the
// machine model configured here is the one the driver moves), and a clock that moves the model's time
// instead of sleeping.

#include "clock.h"
#include "ucc_sim_api.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace zmkhost {

struct VirtualCmm {
    decltype(&UccSim_Reset) reset = nullptr;
    decltype(&UccSim_UseMachineModel) useMachineModel = nullptr;
    decltype(&UccSim_LoadConfigFile) loadConfigFile = nullptr;
    decltype(&UccSim_LastError) lastErrorText = nullptr;
    decltype(&UccSim_AdvanceClock) advanceClock = nullptr;
    decltype(&UccSim_TouchCount) touchCount = nullptr;
    decltype(&UccSim_GetTouch) getTouch = nullptr;
    // Null for a module that records every call without a limit.
    decltype(&UccSim_SetRecordLimit) setRecordLimit = nullptr;

    // Truth of touch `index` (0 first): the tip centre the model latched, and the surface point.
    struct TouchTruth {
        std::array<double, 3> tipCentre{};
        std::array<double, 3> surface{};
    };
    std::optional<TouchTruth> touch(std::int32_t index) const;
    // Why the last configuration was refused ("<file>:<line>: <reason>").
    std::string lastError() const;
};

// Loads the module at `path` (the registered ucc_sim.dll, or libucc_sim.so) and resolves the functions;
// an empty optional with `problem` set when it cannot.
std::optional<VirtualCmm> loadVirtualCmm(const std::string& path, std::string& problem);

// Session time that runs on the machine model's manual clock: a pause moves the model on by as much.
class VirtualClock final : public Clock {
public:
    explicit VirtualClock(const VirtualCmm& cmm) : cmm_(cmm) {}
    std::uint64_t nowMs() override { return now_; }
    void pause(std::uint32_t ms) override;

private:
    const VirtualCmm& cmm_;
    std::uint64_t now_ = 0;
};

// True when the configuration text asks for the model's real clock ("clock real").
bool usesRealClock(const std::string& configText);

} // namespace zmkhost
