#pragma once
// The steps that link, prepare, configure and release the controller. Each returns 0 or the server's
// error code after showing its own warning.

#include "driver/driver_context.h"

#include <cstdint>

namespace zmk {

std::int32_t openLink(DriverContext& ctx);
std::int32_t initStatusObjects(DriverContext& ctx);
std::int32_t configureController(DriverContext& ctx);
std::int32_t configureMetrology(DriverContext& ctx);
void releaseServerObjects(DriverContext& ctx);

} // namespace zmk
