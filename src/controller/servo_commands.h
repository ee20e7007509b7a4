#pragma once
// One-shot controller commands outside the motion path. Each returns 0 or the server's error code after
// showing its warning.

#include "driver/driver_context.h"

#include <cstdint>

namespace zmk {

std::int32_t disengageServo(DriverContext& ctx);
std::int32_t engageServo(DriverContext& ctx);
std::int32_t enterPositionalTolerance(DriverContext& ctx, double tolerance);
// axis: 1 = X, 2 = Y, 3 = Z.
std::int32_t setPartDatum(DriverContext& ctx, std::uint8_t axis, double value);

} // namespace zmk
