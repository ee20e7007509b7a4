#pragma once

#include "driver/driver_context.h"

namespace zmk {

// Follows a running datum search; called by every idle poll of an initialised driver.
void datumPoll(DriverContext& ctx);

} // namespace zmk
