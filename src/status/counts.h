#pragma once
// Conversions from millimetres and unit vectors to the signed 32-bit words the host receives.

#include <cmath>
#include <cstdint>

#if defined(__SSE_MATH__) || defined(_M_X64)
#include <xmmintrin.h>
#endif

namespace zmk {

// Resolution of the three direction words: direction cosines in units of 0.00001.
inline constexpr double directionResolution = 0.00001;

// toCount for a quotient that is NaN or of magnitude 2^31 - 128 or more: NaN gives 0, a value that does
// not fit 32 bits after narrowing to float the nearest 32-bit limit, the others their rounded value.
std::int32_t edgeCount(double exact);

// value / resolution through a 32-bit float, rounded to nearest (ties to even). A result that is NaN or
// does not fit 32 bits (zero resolution, a controller reporting NaN or a huge value) is clamped: NaN
// gives 0, overflow the nearest 32-bit limit. Inline: the idle poll converts three positions.
inline std::int32_t toCount(double value, double resolution) {
    const double exact = value / resolution;
    // Below 2^31 - 128 in magnitude the quotient stays below 2^31 as a float; the rest (NaN, the edges of
    // the range, where a double just below 2^31 can round up to 2^31 as float) takes the careful path.
    if (!(std::fabs(exact) < 2147483520.0)) [[unlikely]]
        return edgeCount(exact);
    const float ratio = static_cast<float>(exact);
#if defined(__SSE_MATH__) || defined(_M_X64)
    // Float arithmetic in SSE registers: one conversion in the current rounding mode (to nearest, ties to
    // even, unless the host changed it), which is what nearbyint does.
    return _mm_cvtss_si32(_mm_set_ss(ratio));
#else
    // Round half to even without a call into the maths library. The distance of `ratio` from its
    // truncation is exact in float arithmetic (also in the x87's wider registers).
    const auto whole = static_cast<std::int64_t>(ratio);
    const float fraction = ratio - static_cast<float>(whole);
    std::int64_t rounded = whole;
    if (fraction > 0.5f || (fraction == 0.5f && (whole & 1) != 0))
        ++rounded;
    else if (fraction < -0.5f || (fraction == -0.5f && (whole & 1) != 0))
        --rounded;
    return static_cast<std::int32_t>(rounded);
#endif
}

// A direction component as a word: component / 0.00001 by the same rule.
inline std::int32_t directionWord(double component) {
    return toCount(component, directionResolution);
}

} // namespace zmk
