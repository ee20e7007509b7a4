#pragma once
// The warning texts of failed controller operations.

#include "driver/driver_context.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace zmk {

// prefix + code in decimal + three blanks + the server's text for the code.
std::string codeMessage(DriverContext& ctx, std::string_view prefix, std::int32_t code);
// prefix + the server's text for the code (prefixes that end in a colon and four blanks).
std::string textMessage(DriverContext& ctx, std::string_view prefix, std::int32_t code);

// Shows codeMessage and returns the code: the tail of every refused command routine.
std::int32_t reportCommandError(DriverContext& ctx, std::string_view prefix, std::int32_t code);

} // namespace zmk
