#pragma once
// The MCU commands the live status window sends directly, and the refresh of its MCU display. None of
// them examines an error code or shows a box.

#include "driver/driver_context.h"

#include <cstdint>

namespace zmk {

struct McuDisplayState {
    std::int32_t mcuMode = -1;
    std::int32_t mcuType = -1;
    std::uint8_t joystickEnableState = 2;
};

void liveSetMcuMode(DriverContext& ctx, std::uint8_t mode);
void liveEnableJoystick(DriverContext& ctx, bool enable);
// Reads the MCU mode and type and the joystick enable state; values not read keep -1, -1 and 2.
McuDisplayState readMcuDisplayState(DriverContext& ctx);
// Hands the MCU state to the live window when the driver is initialised and the window is visible.
void refreshJoystickDisplay(DriverContext& ctx);

} // namespace zmk
