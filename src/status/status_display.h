#pragma once
// The operator's view of the controller status: the texts the live status window shows.

#include "driver/driver_state.h"

#include <array>
#include <string>
#include <vector>

namespace zmk {

struct StatusDisplay {
    std::string system;                 // the name of systemMode
    std::string probe;                  // "Deflected" / "not Deflected"
    std::string data;                   // "probed point" / "current CMM"
    std::string faults;                 // "Fatal error" / "no Fatal"
    std::vector<std::string> faultList; // one row per fault bit, or the last trigger (empty: leave as is)
    std::string servo;                  // "Engaged" / "Disengaged"
    std::string axisStatus;             // statusFlags as eight upper-case hex digits
    std::string state;                  // the controllerState text
    std::string probing;                // "ON" / "OFF"
    std::string operation;              // "Joystick" / "CNC operation"
};

StatusDisplay describeStatus(const DriverState& st);

std::string controllerStateText(std::uint8_t state);
std::string mcuTypeText(std::int32_t type);
std::string mcuModeText(std::int32_t mode);
std::string joystickEnableText(std::int32_t state);

} // namespace zmk
