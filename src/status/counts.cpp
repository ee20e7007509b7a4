#include "status/counts.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace zmk {
namespace {

// Rounds to the nearest integer, halves to even (what nearbyint gives in the default rounding mode),
// without a call into the maths library: this runs three times per idle poll. `value` lies in
// [-2^31, 2^31); its distance from its truncation is exact in float arithmetic.
std::int32_t roundHalfEven(float value) {
    const auto whole = static_cast<std::int64_t>(value);
    const float fraction = value - static_cast<float>(whole);
    std::int64_t rounded = whole;
    if (fraction > 0.5f || (fraction == 0.5f && (whole & 1) != 0))
        ++rounded;
    else if (fraction < -0.5f || (fraction == -0.5f && (whole & 1) != 0))
        --rounded;
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(rounded, INT32_MIN, INT32_MAX));
}

} // namespace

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
    return roundHalfEven(ratio);
}

std::int32_t directionWord(double component) {
    return toCount(component, directionResolution);
}

} // namespace zmk
