#pragma once
// The simulated machine's workpiece: the shared sample part ("block" with two bores, a boss and the
// reference sphere on its stem) standing on the table, described by signed distance functions of
// analytic primitives. A distance is exact on faces and cylinder walls and a lower bound elsewhere,
// which is all the contact search needs.

#include "vec3.h"

#include <optional>

namespace ippdme {

class PartGeometry {
public:
    // The sample part on the table (true) or the bare table (false).
    explicit PartGeometry(bool withSamplePart = true) : withSamplePart_(withSamplePart) {}

    // Signed distance from p to the material (negative inside).
    double distance(const Vec3& p) const;

    // Outward unit normal of the material near p.
    Vec3 normal(const Vec3& p) const;

    // The first arc length s in 0..|to - from| at which a sphere of the given radius moving from `from`
    // to `to` touches the material, or nullopt when it touches nothing. 0 when it starts in contact.
    std::optional<double> firstContact(const Vec3& from, const Vec3& to, double radius) const;

private:
    bool withSamplePart_;
};

} // namespace ippdme
