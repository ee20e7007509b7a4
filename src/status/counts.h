#pragma once
// Conversions from millimetres and unit vectors to the signed 32-bit words the host receives.

#include <cstdint>

namespace zmk {

// Resolution of the three direction words: direction cosines in units of 0.00001.
inline constexpr double directionResolution = 0.00001;

// value / resolution through a 32-bit float, rounded to nearest (ties to even). A result that is NaN or
// does not fit 32 bits (zero resolution, a controller reporting NaN or a huge value) is clamped: NaN
// gives 0, overflow the nearest 32-bit limit.
std::int32_t toCount(double value, double resolution);
// A direction component as a word: component / 0.00001 by the same rule.
std::int32_t directionWord(double component);

} // namespace zmk
