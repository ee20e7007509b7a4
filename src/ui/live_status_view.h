#pragma once
// What the driver's subsystems tell the live status window. The window (when it exists) implements this;
// the driver state holds a non-owning pointer that is null while there is no window.

#include <cstdint>

namespace zmk {

struct DriverState;

class LiveStatusView {
public:
    virtual ~LiveStatusView() = default;
    virtual bool visible() const = 0;
    // New status values after a poll.
    virtual void refreshStatus(const DriverState& state) = 0;
    // MCU mode and type (-1 when not read) and joystick enable state (2 when not read).
    virtual void showMcuState(std::int32_t mcuMode, std::int32_t mcuType,
                              std::uint8_t joystickEnableState) = 0;
    // The probe head's last error code, its angles (-1, -1 when they could not be read) and its mode.
    virtual void showHeadError(std::int32_t code) = 0;
    virtual void showHeadAngles(double a, double b) = 0;
    virtual void showHeadMode(bool automatic) = 0;
};

} // namespace zmk
