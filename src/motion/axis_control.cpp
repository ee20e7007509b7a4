// Path speed and acceleration, axis limits, servo engage and the abort.

#include "controller/command_routine.h"
#include "controller/servo_commands.h"
#include "driver/api.h"
#include "driver/log.h"

namespace zmk::api {

bool motSetAxisSpeed(DriverContext& ctx, double speed) {
    logLine(ctx, ">  mot_setaxisspeed " + fixedText(speed, 10, 4));
    const double maximum = ctx.state.moveLimits.maximumMoveSpeed;
    // A speed of zero or less, or at or above the maximum, stores the maximum. With a maximum of
    // 100, 50 stays, while 100 and 150 become 100; true is returned either way.
    ctx.state.driverSettings.currentSpeed = (speed > 0.0 && speed < maximum) ? speed : maximum;
    return true;
}

bool motSetAxisAccel(DriverContext& ctx, double accel) {
    logEntry(ctx, "mot_setaxisaccel");
    const double maximum = ctx.state.moveLimits.maximumMoveAcceleration;
    if (accel > 0.0 && accel < maximum) {
        ctx.state.driverSettings.currentAccel = accel;
        return true;
    }
    // Unlike the speed, an out-of-range acceleration stores the maximum and reports false.
    ctx.state.driverSettings.currentAccel = maximum;
    return false;
}

bool motGetAxisLimits(DriverContext& ctx, double* low, double* high) {
    logEntry(ctx, "mot_getaxislimits");
    // Both outputs are zeroed, a null pointer is skipped, and the call always reports false.
    if (low != nullptr)
        *low = 0.0;
    if (high != nullptr)
        *high = 0.0;
    return false;
}

bool motEnableAxis(DriverContext& ctx) {
    logEntry(ctx, "mot_EnableAxis");
    if (!ctx.state.driverInitialised)
        return false;
    const bool engaged = engageServo(ctx) == 0;
    // A refused engage sets csOff, so the controller state follows the last engage attempt.
    ctx.state.controllerState = engaged ? asReady : csOff;
    logLine(ctx, ">  mot_EnableAxis");
    return engaged;
}

bool motDisableAxis(DriverContext& ctx) {
    logEntry(ctx, "mot_DisableAxis");
    // No command is sent; the result only tells whether the driver is initialised.
    return ctx.state.driverInitialised;
}

bool motStopAxis(DriverContext& ctx) {
    logEntry(ctx, "mot_stopaxis");
    if (!ctx.state.driverInitialised)
        return false;
    // Every call sends the same abort; a refused abort has shown its box and still counts as sent.
    runCommand(ctx, createAbort(ctx.platform), "Error in Abort: ");
    return true;
}

} // namespace zmk::api
