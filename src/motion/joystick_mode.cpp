// Joystick and program operation, and accurate or approximate positioning.

#include "driver/api.h"
#include "driver/log.h"

namespace zmk::api {

bool motSetJoystickMode(DriverContext& ctx, bool on) {
    logLine(ctx, ">  mot_SetJoystickMode " + boolText(on));
    if (!ctx.state.driverInitialised)
        return false;
    return false;
}

bool motJoystickInstalled(DriverContext& ctx) {
    logEntry(ctx, "mot_joystickinstalled");
    return ctx.state.machineDescription.joystickType == 1;
}

bool motGetJoystickMode(DriverContext& ctx) {
    ctx.state.joystickMode = ctx.state.joystickMode && ctx.state.driverInitialised;
    return false;
}

bool motSetMotionMode(DriverContext& ctx, std::int32_t mode) {
    logLine(ctx, ">  mot_SetMotionMode " + intText(mode, 5));
    ctx.state.driverSettings.motionMode = mode;
    if (!ctx.state.driverInitialised)
        return false;
    return false;
}

} // namespace zmk::api
