#include "config/machine_setup.h"

namespace zmk {

void loadDriverSettings(DriverContext&) {}

void loadMachineSetup(DriverContext& ctx) { loadDriverSettings(ctx); }

std::optional<std::string> saveDriverSettings(DriverContext&) { return std::nullopt; }

} // namespace zmk
