#pragma once
// The driver settings file "INI\vav1_drv.ini" under the driver's base directory: sections "Setup" and
// "messages".

#include "driver/driver_context.h"

#include <optional>
#include <string>

namespace zmk {

// driverBaseDir + "INI\vav1_drv.ini".
std::string driverSettingsPath(const DriverState& state);

// Reads every "Setup" key into driverSettings and the driver state, and the "messages" keys into the
// operator text replacements (an empty value keeps the replacement held before). A missing file or key
// gives the defaults.
void loadDriverSettings(DriverContext& ctx);

// Writes "Installed", "MachineSetupFile", the two positional tolerances, "PHC1050_DampingEnabled",
// "MinimumUnderrun", "MinimumSplitDistance" and "UseArcMove" to "Setup", in that order. Stops at the
// first key that cannot be written and gives "Unable to write to <path>"; nullopt when all were written.
std::optional<std::string> saveDriverSettings(DriverContext& ctx);

} // namespace zmk
