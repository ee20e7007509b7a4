/*
 * Sends the live window's MCU mode and joystick enable commands and reads back the MCU state it
 * displays. Each setter returns at once when the driver is not initialised; otherwise it creates a
 * fresh command object, executes it on the shared link object and then refreshes the window. The
 * refresh rereads both status commands only when the window exists and is visible, and defaults
 * stand in for anything the controller did not report.
 */
#include "motion/mcu_commands.h"

#include "controller/server_objects.h"

namespace zmk {

void liveSetMcuMode(DriverContext& ctx, std::uint8_t mode) {
    if (!ctx.state.driverInitialised)
        return;
    auto command = createMcuSetMode(ctx.platform);
    std::int32_t ok = 0;
    check(command->execute(ctx.state.linkObject.get(), mode, 1, &ok), "UCC_cmd_mcu_set_mode.execute");
    // Reread after the change so the window shows the controller's new mode rather than the one it
    // had.
    refreshJoystickDisplay(ctx);
}

void liveEnableJoystick(DriverContext& ctx, bool enable) {
    if (!ctx.state.driverInitialised)
        return;
    auto command = createJoystickEnable(ctx.platform);
    std::int32_t ok = 0;
    // The bool goes to the server as 1 or 0.
    check(command->execute(ctx.state.linkObject.get(), enable ? 1 : 0, &ok),
          "UCC_cmd_joystick_enable.execute");
    refreshJoystickDisplay(ctx);
}

// This does not test driverInitialised itself; refreshJoystickDisplay does that before calling it.
McuDisplayState readMcuDisplayState(DriverContext& ctx) {
    McuDisplayState display;
    IUccLink* link = ctx.state.linkObject.get();
    auto status = createMcuReadStatus(ctx.platform);
    std::int32_t ok = 0;
    check(status->execute(link, &ok), "UCC_cmd_mcu_read_status.execute");
    // Mode and type are read only when the status command reports success; otherwise the -1
    // defaults stay.
    if (ok != 0) {
        check(status->mcuMode(&display.mcuMode), "UCC_cmd_mcu_read_status.mcuMode");
        check(status->mcuType(&display.mcuType), "UCC_cmd_mcu_read_status.mcuType");
    }
    auto enableState = createJoystickReadEnableState(ctx.platform);
    // Reset so a success left by the status read cannot make a failed enable-state read look
    // successful.
    ok = 0;
    check(enableState->execute(link, &ok), "UCC_cmd_joystick_read_enable_state.execute");
    if (ok != 0)
        check(enableState->enableState(&display.joystickEnableState),
              "UCC_cmd_joystick_read_enable_state.read");
    return display;
}

void refreshJoystickDisplay(DriverContext& ctx) {
    DriverState& st = ctx.state;
    // The null test comes before visible(), so a missing window is never dereferenced.
    if (!st.driverInitialised || st.liveWindow == nullptr || !st.liveWindow->visible())
        return;
    const McuDisplayState display = readMcuDisplayState(ctx);
    st.liveWindow->showMcuState(display.mcuMode, display.mcuType, display.joystickEnableState);
}

} // namespace zmk
