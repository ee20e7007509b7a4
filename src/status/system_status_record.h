#pragma once
// The controller's long system status record as the driver holds it.

#include <array>
#include <cstdint>

namespace zmk {

struct SystemStatusRecord {
    // System Units, MachineType, Probe Type, Probe Head Type, AutoChanger, Joystick Type, Pencil Mode,
    // Datum Status, Error Corrections, Probe/Limit override, Probe Calib Status, Data Filtering.
    std::array<std::uint8_t, 12> bytes{};
    // XY, YZ, ZX Squareness; the X, Y, Z direction vectors of orthogonality (three each); X, Y, Z and
    // probe filter constants 1 to 4; X, Y, Z and probe proportional gains.
    std::array<double, 32> reals{};
};

} // namespace zmk
