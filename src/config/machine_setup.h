#pragma once
// The driver settings file "INI\vav1_drv.ini" and the machine setup file it names.

#include "driver/driver_context.h"

#include <optional>
#include <string>

namespace zmk {

// Reads the driver settings file into driverSettings and the driver state.
void loadDriverSettings(DriverContext& ctx);
// Reads the driver settings file, then the machine setup file, into the three machine records.
void loadMachineSetup(DriverContext& ctx);
// Writes the operator-editable keys back; the error text "Unable to write to <path>" when a key could
// not be written (the keys after it are not written), nullopt on success.
std::optional<std::string> saveDriverSettings(DriverContext& ctx);

} // namespace zmk
