#pragma once
// Fits of a surface through given points (no tip radius, no side): the building blocks of fitFeature.

#include "geometry.h"

#include <optional>
#include <string>
#include <vector>

namespace fit::detail {

struct Locus {
    std::optional<Geometry> geometry; // side not yet decided: `inner` copied from the guess
    int iterations = 0;
    std::string error;
};

// Plane: centroid and the principal axis of least spread; direction oriented like guess.direction.
Locus fitPlane(const std::vector<Vec3>& points, const Geometry& guess);

// Line: centroid and the principal axis of most spread, oriented like guess.direction. With a
// non-zero workingPlane the points are first projected into the plane through guess.location.
Locus fitLine(const std::vector<Vec3>& points, const Geometry& guess, const Vec3& workingPlane);

// Circle in the plane through guess.location perpendicular to guess.direction.
Locus fitCircle(const std::vector<Vec3>& points, const Geometry& guess);

Locus fitSphere(const std::vector<Vec3>& points, const Geometry& guess);

// Cylinder and cone start from the guess's axis direction.
Locus fitCylinder(const std::vector<Vec3>& points, const Geometry& guess);
Locus fitCone(const std::vector<Vec3>& points, const Geometry& guess);

} // namespace fit::detail
