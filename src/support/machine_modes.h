#pragma once
// Names of the controller's 32 system modes (extended status byte 2, low five bits).

#include <array>
#include <cstdint>
#include <string_view>

namespace zmk {

inline constexpr std::array<std::string_view, 32> machineModeNames{{
    "Disengaged",    "Engaging",       "Hold",          "Not defined", "Declutched",    "Blended Move",
    "Scan OTM 3D",   "Scan 2D",        "Scan 3D",       "Velocity",    "Wave",          "25D Scan",
    "Circular Move", "Not defined",    "Freeing Probe", "K P S Cylinder", "K P S Gasket", "K P S Grid",
    "Not defined",   "Not defined",    "Not defined",   "Not defined", "Not defined",   "Not defined",
    "Not defined",   "Pencil Mode",    "Not defined",   "Not defined", "Joystick Mode", "Fast Stop",
    "Back-Off",      "Joystick Wait",
}};

// The name of a mode number; only the low five bits count, so any byte is safe.
inline std::string_view machineModeName(std::uint8_t mode) { return machineModeNames[mode & 31u]; }

} // namespace zmk
