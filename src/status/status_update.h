#pragma once

#include "driver/driver_context.h"

namespace zmk {

// The motion-state machine of one poll: status word, move ends, controllerState, the status-changed
// message and its log lines.
void statusUpdate(DriverContext& ctx);

} // namespace zmk
