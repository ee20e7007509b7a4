#pragma once
// The machine setup file named by the "MachineSetupFile" setting.

#include "config/driver_settings.h"
#include "driver/driver_context.h"

namespace zmk {

// Reads the driver settings file, then the machine setup file into the machine description, move limits
// and servo configuration, and finally gives a short-move speed or acceleration of exactly 0 the
// machine's maximum touch speed or acceleration.
void loadMachineSetup(DriverContext& ctx);

} // namespace zmk
