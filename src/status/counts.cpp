#include "status/counts.h"

#include <limits>

namespace zmk {

std::int32_t edgeCount(double exact) {
    constexpr double limit = 2147483648.0; // 2^31, exact in float and double
    if (std::isnan(exact))
        return 0;
    // Range checks before and after narrowing: a double just below 2^31 can round up to 2^31 as float.
    if (exact >= limit)
        return std::numeric_limits<std::int32_t>::max();
    if (exact < -limit)
        return std::numeric_limits<std::int32_t>::min();
    const float ratio = static_cast<float>(exact);
    if (ratio >= static_cast<float>(limit))
        return std::numeric_limits<std::int32_t>::max();
    // Here |ratio| is at least 2^31 - 128, a whole number as a float: no rounding is left to do.
    return static_cast<std::int32_t>(ratio);
}

} // namespace zmk
