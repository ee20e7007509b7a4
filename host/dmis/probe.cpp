/*
 * Turns the head angles or the fixed probe geometry of a sensor definition into the tip centre's
 * offset from the axes position.
 */
#include "probe.h"

#include <cmath>
#include <numbers>

namespace dmis {

Vec3 stylusDirection(double tiltDegrees, double rotationDegrees) {
    const double a = tiltDegrees * std::numbers::pi / 180.0;
    const double b = rotationDegrees * std::numbers::pi / 180.0;
    return Vec3(std::sin(a) * std::sin(b), -std::sin(a) * std::cos(b), -std::cos(a));
}

Vec3 indexedTipOffset(double tiltDegrees, double rotationDegrees, double length, const Vec3& mount) {
    return mount + length * stylusDirection(tiltDegrees, rotationDegrees);
}

Vec3 fixedTipOffset(const Vec3& offset, const Vec3& stem, double length, const Vec3& mount) {
    // Normalizing the stem keeps the tip exactly length away from the offset point even when the
    // stem vector is not of unit length.
    return mount + offset - length * stem.normalized();
}

} // namespace dmis
