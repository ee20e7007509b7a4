#pragma once
// The controller commands of the straight and arc moves. Each creates a fresh command object, sends the
// command with the link first and returns 0 when the controller accepted it; on refusal it shows the
// warning (prefix, code, three blanks, the server's text) and returns the server's error code.

#include "driver/driver_context.h"

#include <cstdint>

namespace zmk {

// Blended move through `count` points (x[i], y[i], z[i]), point 1 first.
std::int32_t blendedMoveArray(DriverContext& ctx, double speed, double touchSpeed, double blendValue,
                              const double* x, const double* y, const double* z, std::int32_t count);
// Blended move to one point.
std::int32_t blendedMove(DriverContext& ctx, double speed, double touchSpeed, double blendValue,
                         const Triple& target);
// Circular move about `axis` (i, j, k) through the centre, turning through `angle`.
std::int32_t circularMove(DriverContext& ctx, double angle, double speed, const Triple& centre,
                          const Triple& axis);

} // namespace zmk
