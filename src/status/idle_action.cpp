// The idle poll the host runs from its loop.

#include "driver/api.h"

namespace zmk::api {

bool cntIdleAction(DriverContext& ctx) {
    const DriverState& st = ctx.state;
    if (!st.driverInitialised || (st.moveEndHeld && !st.joystickMode))
        return false;
    return false;
}

bool motIdleAction(DriverContext&) { return false; }

} // namespace zmk::api
