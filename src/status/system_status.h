#pragma once
// The controller's long system status record, read on request for the setup dialog's status pages.

#include "driver/driver_context.h"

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

// Reads the whole record; 0 on success, otherwise the error code after its warning (the record then
// keeps its old contents).
std::int32_t readSystemStatus(DriverContext& ctx, SystemStatusRecord& record);

} // namespace zmk
