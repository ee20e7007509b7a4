// Joystick and program operation, and accurate or approximate positioning.

#include "controller/command_messages.h"
#include "controller/server_objects.h"
#include "controller/servo_commands.h"
#include "driver/api.h"
#include "driver/log.h"
#include "driver/operator_messages.h"
#include "motion/mcu_commands.h"

namespace zmk {
namespace {

// Blocks for at least ms milliseconds of the system tick count (wrap-around safe).
void pause(DriverContext& ctx, std::int32_t ms) {
    if (ms <= 0)
        return;
    const std::uint32_t start = ctx.platform.tickCount();
    // Unsigned subtraction keeps the elapsed time right across a tick wrap: start 0xFFFFFFF0 and
    // now 0x10 give 0x20, which is 32 ms. The loop busy-waits.
    while (ctx.platform.tickCount() - start < static_cast<std::uint32_t>(ms)) {
    }
}

// The switch between joystick (true) and program operation. A refused command does not stop the
// sequence; the result is the code of the last refused command, 0 when all were accepted.
std::int32_t joystickSwitch(DriverContext& ctx, bool joystick) {
    DriverState& st = ctx.state;
    const std::uint8_t mcuMode = joystick ? 2 : 1;
    const std::int32_t delay = st.driverSettings.joystickCmdDelay;
    std::int32_t result = 0;
    auto setMode = createMcuSetMode(ctx.platform);
    auto enable = createJoystickEnable(ctx.platform);

    auto sendMode = [&] {
        std::int32_t ok = 0;
        check(setMode->execute(st.linkObject.get(), mcuMode, 1, &ok), "UCC_cmd_mcu_set_mode.execute");
        // ok of 0 means refused; the error code is fetched, and what reportCommandError returns
        // replaces any earlier result.
        if (ok == 0) {
            std::int32_t code = 0;
            check(setMode->errorCode(&code), "UCC_cmd_mcu_set_mode.errorCode");
            result = reportCommandError(ctx, "Error in set MCU mode: ", code);
        }
    };
    auto sendEnable = [&](bool on) {
        std::int32_t ok = 0;
        check(enable->execute(st.linkObject.get(), on ? 1 : 0, &ok), "UCC_cmd_joystick_enable.execute");
        if (ok == 0) {
            std::int32_t code = 0;
            check(enable->errorCode(&code), "UCC_cmd_joystick_enable.errorCode");
            result = reportCommandError(ctx, "Error in enable joystick: ", code);
        }
    };

    // The 397 order sends the mode, then the enable, with a pause before, between and after. The
    // other order enables the joystick first only when switching to it, then sets the mode;
    // switching to program operation it sends no disable.
    if (st.driverSettings.use397JoystickCmd) {
        logLine(ctx, std::string("UccJoystickCommand397 : ") + (joystick ? "1" : "0"));
        pause(ctx, delay);
        sendMode();
        pause(ctx, delay);
        sendEnable(joystick);
        pause(ctx, delay);
    } else {
        if (joystick) {
            pause(ctx, delay);
            sendEnable(true);
            pause(ctx, delay);
        }
        sendMode();
        pause(ctx, delay);
    }
    // The display is refreshed even when a command was refused.
    refreshJoystickDisplay(ctx);
    return result;
}

} // namespace

namespace api {

bool motSetJoystickMode(DriverContext& ctx, bool on) {
    logLine(ctx, ">  mot_SetJoystickMode " + boolText(on));
    if (!ctx.state.driverInitialised)
        return false;
    const bool accepted = joystickSwitch(ctx, on) == 0;
    // joystickMode takes the requested value even after a refusal; only an accepted switch
    // re-engages the servo, and motEnableAxis's result is ignored.
    ctx.state.joystickMode = on;
    if (accepted)
        motEnableAxis(ctx);
    return accepted;
}

bool motJoystickInstalled(DriverContext& ctx) {
    logEntry(ctx, "mot_joystickinstalled");
    return ctx.state.machineDescription.joystickType == 1;
}

bool motGetJoystickMode(DriverContext& ctx) {
    // Clears joystickMode when the driver is not initialised; the call reports false whatever the
    // mode.
    ctx.state.joystickMode = ctx.state.joystickMode && ctx.state.driverInitialised;
    return false;
}

bool motSetMotionMode(DriverContext& ctx, std::int32_t mode) {
    logLine(ctx, ">  mot_SetMotionMode " + intText(mode, 5));
    ctx.state.driverSettings.motionMode = mode;
    const ServoConfiguration& servo = ctx.state.servoConfiguration;
    // A nonzero mode picks the accurate tolerance and 0 the approximate one.
    const double tolerance =
        mode != 0 ? servo.accuratePositionalTolerance : servo.approximatePositionalTolerance;
    // motionMode is stored even without an initialised driver; only the tolerance command needs
    // it.
    if (!ctx.state.driverInitialised)
        return false;
    return enterPositionalTolerance(ctx, tolerance) == 0;
}

} // namespace api
} // namespace zmk
