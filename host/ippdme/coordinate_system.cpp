/*
 * Converts points and directions between machine coordinates and a part system given by an origin
 * and three Euler angles in degrees. normalisedTransformation rejects non-finite values or a theta
 * outside 0..180 and wraps psi and phi. setPartTransformation then caches the rotation matrix and
 * origin so that conversions need not rebuild them. Into the part system, points subtract the
 * origin and then rotate. Back to machine, the transpose is used as the inverse, and directions
 * never use the origin. While machine is selected, each conversion returns its input unchanged.
 */
#include "coordinate_system.h"

#include <cmath>
#include <numbers>

namespace ippdme {

namespace {

double radians(double degrees) {
    return degrees * std::numbers::pi / 180.0;
}
// fmod keeps the sign of angle, so results fall in -180 exclusive to 180 inclusive: 540 gives 180,
// and -190 gives 170.
double wrapDegrees(double angle) {
    double a = std::fmod(angle, 360.0);
    if (a > 180.0)
        a -= 360.0;
    if (a <= -180.0)
        a += 360.0;
    return a;
}

} // namespace

std::optional<CsyTransformation> normalisedTransformation(const CsyTransformation& t) {
    for (const double v : {t.x0, t.y0, t.z0, t.theta, t.psi, t.phi})
        if (!std::isfinite(v))
            return std::nullopt;
    if (t.theta < 0.0 || t.theta > 180.0)
        return std::nullopt;
    CsyTransformation n = t;
    n.psi = wrapDegrees(t.psi);
    n.phi = wrapDegrees(t.phi);
    return n;
}

Mat3 rotationMatrix(const CsyTransformation& t) {
    const double c1 = std::cos(radians(t.theta)), s1 = std::sin(radians(t.theta));
    const double c2 = std::cos(radians(t.psi)), s2 = std::sin(radians(t.psi));
    const double c3 = std::cos(radians(t.phi)), s3 = std::sin(radians(t.phi));
    Mat3 m;
    m << c2 * c3 - c1 * s2 * s3, s2 * c3 + c1 * c2 * s3, s1 * s3,  //
        -c2 * s3 - c1 * s2 * c3, -s2 * s3 + c1 * c2 * c3, s1 * c3, //
        s1 * s2, -s1 * c2, c1;
    return m;
}

void CoordinateSystems::setPartTransformation(const CsyTransformation& t) {
    part_ = t;
    rotation_ = rotationMatrix(t);
    origin_ = Vec3(t.x0, t.y0, t.z0);
}

Vec3 CoordinateSystems::pointFromMachine(const Vec3& machine) const {
    if (current_ == CoordSystem::machine)
        return machine;
    return rotation_ * (machine - origin_);
}

Vec3 CoordinateSystems::pointToMachine(const Vec3& current) const {
    if (current_ == CoordSystem::machine)
        return current;
    return rotation_.transpose() * current + origin_;
}

Vec3 CoordinateSystems::directionFromMachine(const Vec3& machine) const {
    if (current_ == CoordSystem::machine)
        return machine;
    return rotation_ * machine;
}

Vec3 CoordinateSystems::directionToMachine(const Vec3& current) const {
    if (current_ == CoordSystem::machine)
        return current;
    return rotation_.transpose() * current;
}

} // namespace ippdme
