#pragma once

#include "driver/driver_context.h"

namespace zmk {

// Follows a running scanning-probe calibration; called by every idle poll of an initialised driver.
void calibrationPoll(DriverContext& ctx);

} // namespace zmk
