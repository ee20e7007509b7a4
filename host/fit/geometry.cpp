/*
 * Implements the shape helpers declared alongside `Geometry`: DMIS names, minimum touch counts,
 * which shapes have a side, signed distances and outward normals, and changes of frame and of
 * length unit. `signedDistance` and `outwardNormal` work the same way. Each turns `direction` into
 * a unit axis, falling back to Z when it is zero. Each splits the offset from `location` into its
 * part along that axis and its radial part. Each flips the sign with `inner` for the shapes that
 * have a side.
 */
#include "geometry.h"

#include <cmath>
#include <numbers>

namespace fit {

std::string_view shapeName(Shape shape) {
    switch (shape) {
    case Shape::Point:
        return "POINT";
    case Shape::Line:
        return "LINE";
    case Shape::Plane:
        return "PLANE";
    case Shape::Circle:
        return "CIRCLE";
    case Shape::Sphere:
        return "SPHERE";
    case Shape::Cylinder:
        return "CYLNDR";
    case Shape::Cone:
        return "CONE";
    }
    return "?";
}

int minimumPoints(Shape shape) {
    switch (shape) {
    case Shape::Point:
        return 1;
    case Shape::Line:
        return 2;
    case Shape::Plane:
    case Shape::Circle:
        return 3;
    case Shape::Sphere:
        return 4;
    case Shape::Cylinder:
        return 5;
    case Shape::Cone:
        return 6;
    }
    return 1;
}

bool hasSide(Shape shape) {
    return shape == Shape::Circle || shape == Shape::Sphere || shape == Shape::Cylinder ||
           shape == Shape::Cone;
}

namespace {

// Returns `fallback` instead of dividing by zero, so a zero vector never turns into NaN. Callers
// pass Z for axes and zero where a normal is undefined.
Vec3 unitOr(const Vec3& v, const Vec3& fallback) {
    const double n = v.norm();
    return n > 0.0 ? Vec3(v / n) : fallback;
}

// Component of d perpendicular to the unit axis a.
Vec3 radial(const Vec3& d, const Vec3& a) {
    return d - d.dot(a) * a;
}

} // namespace

// Points and planes give the height along the unit axis. A line with a known normal gives the
// projection on that normal, which can be signed. Without a normal it gives the unsigned distance
// from the line.
double signedDistance(const Geometry& f, const Vec3& p) {
    const Vec3 a = unitOr(f.direction, Vec3::UnitZ());
    const Vec3 d = p - f.location;
    const double sideSign = f.inner ? -1.0 : 1.0;
    switch (f.shape) {
    case Shape::Point:
    case Shape::Plane:
        return d.dot(a);
    case Shape::Line:
        if (f.normal.norm() > 0.0)
            return d.dot(f.normal.normalized());
        return radial(d, a).norm();
    case Shape::Circle:
    case Shape::Cylinder:
        return sideSign * (radial(d, a).norm() - f.diameter / 2.0);
    case Shape::Sphere:
        return sideSign * (d.norm() - f.diameter / 2.0);
    case Shape::Cone: {
        // `angle` is the full included angle, so half of it is converted to radians. The radial
        // excess over the generator, multiplied by cos(half), is the perpendicular distance.
        // Example: angle 90, w 10, rho 12 gives (12 − 10) × 0.7071 ≈ 1.414.
        const double half = f.angle / 2.0 * std::numbers::pi / 180.0;
        const double w = d.dot(a);
        const double rho = radial(d, a).norm();
        return sideSign * (rho - w * std::tan(half)) * std::cos(half);
    }
    }
    return 0.0;
}

Vec3 outwardNormal(const Geometry& f, const Vec3& p) {
    const Vec3 a = unitOr(f.direction, Vec3::UnitZ());
    const Vec3 d = p - f.location;
    const double sideSign = f.inner ? -1.0 : 1.0;
    switch (f.shape) {
    case Shape::Point:
    case Shape::Plane:
        return a;
    case Shape::Line:
        return unitOr(f.normal, Vec3::Zero());
    case Shape::Circle:
    case Shape::Cylinder:
        return sideSign * unitOr(radial(d, a), Vec3::Zero());
    case Shape::Sphere:
        return sideSign * unitOr(d, Vec3::Zero());
    case Shape::Cone: {
        const double half = f.angle / 2.0 * std::numbers::pi / 180.0;
        const Vec3 out = unitOr(radial(d, a), Vec3::Zero());
        // On the axis the radial direction is undefined, so the zero vector is returned as is
        // rather than −a·sin(half).
        if (out.norm() == 0.0)
            return out;
        // Tilts the radial direction back against the axis by the half angle, so the normal stands
        // perpendicular to the cone's generator.
        return sideSign * (out * std::cos(half) - a * std::sin(half));
    }
    }
    return Vec3::Zero();
}

Vec3 anyPerpendicular(const Vec3& v) {
    const Vec3 a = unitOr(v, Vec3::UnitZ());
    // X is used unless the axis is nearly parallel to it (|x| ≥ 0.9). In that case Y is used, so
    // the projection never shrinks towards zero before it is normalised.
    Vec3 seed = std::fabs(a.x()) < 0.9 ? Vec3::UnitX() : Vec3::UnitY();
    return radial(seed, a).normalized();
}

// The location maps as a point, including the origin. Direction and normal map as directions, by
// rotation only. Diameter, angle and length are copied unchanged.
Geometry toMachine(const Frame& frame, const Geometry& f) {
    Geometry m = f;
    m.location = frame.toMachine(f.location);
    m.direction = frame.directionToMachine(f.direction);
    m.normal = frame.directionToMachine(f.normal);
    return m;
}

Geometry toFrame(const Frame& frame, const Geometry& f) {
    Geometry m = f;
    m.location = frame.toFrame(f.location);
    m.direction = frame.directionToFrame(f.direction);
    m.normal = frame.directionToFrame(f.normal);
    return m;
}

// Lengths are scaled about the origin. Direction, normal and angle carry no unit and stay as they
// are.
Geometry scaled(const Geometry& f, double factor) {
    Geometry s = f;
    s.location = f.location * factor;
    s.diameter = f.diameter * factor;
    s.length = f.length * factor;
    return s;
}

} // namespace fit
