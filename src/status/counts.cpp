#include "status/counts.h"

#include <cmath>
#include <limits>

namespace zmk {

std::int32_t toCount(double value, double resolution) {
    constexpr double limit = 2147483648.0; // 2^31, exact in float and double
    const double exact = value / resolution;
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
    return static_cast<std::int32_t>(std::nearbyint(ratio));
}

std::int32_t directionWord(double component) {
    return toCount(component, directionResolution);
}

} // namespace zmk
