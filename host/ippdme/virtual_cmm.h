#pragma once
// The virtual CMM behind the driver: vav1dme loads the virtual controller's module (ucc_sim.dll /
// libucc_sim.so, the very module the driver creates its server objects from, so both share its state)
// and switches its machine model on with a configuration file before the driver starts.

#include <string>

namespace ippdme {

struct VirtualCmm {
    // Loads the module at `modulePath` and hands it the text of `configPath` (UccSim_UseMachineModel).
    // False with the reason when the module, its scripting interface or the file cannot be had, or the
    // model refuses the configuration. The module stays loaded for the life of the process.
    static bool configure(const std::string& modulePath, const std::string& configPath, std::string& error);
};

} // namespace ippdme
