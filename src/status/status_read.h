#pragma once
// One read of the controller's condition: MCU events, position and the extended status bytes.

#include "driver/driver_context.h"

#include <array>
#include <cstdint>

namespace zmk {

// Reads into the given records; 0 on success, otherwise the code of the failed step (after its warning
// box). A failed step leaves the records it did not reach as they were.
std::int32_t readControllerStatus(DriverContext& ctx, Triple& positionMm,
                                  std::array<std::uint8_t, 8>& extendedStatus, std::uint8_t& mcuEvent);

} // namespace zmk
