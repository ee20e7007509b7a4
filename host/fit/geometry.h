#pragma once
// Geometry shared by the fits, the DMIS interpreter and the reports: vectors, the feature shapes with
// their defining values, distances from a feature's surface, and coordinate frames.
//
// Lengths are millimetres, angles degrees. A feature's "outward" side is the side away from its
// material: above a plane, inside a bore, outside a boss or a sphere.

#include <Eigen/Dense>

#include <string_view>

namespace fit {

using Vec3 = Eigen::Vector3d;

enum class Shape { Point, Line, Plane, Circle, Sphere, Cylinder, Cone };

// The DMIS name of a shape: POINT, LINE, PLANE, CIRCLE, SPHERE, CYLNDR, CONE.
std::string_view shapeName(Shape shape);

// Fewest touches that determine the shape: 1, 2, 3, 3, 4, 5, 6.
int minimumPoints(Shape shape);

// Circle, sphere, cylinder and cone have an inner and an outer side.
bool hasSide(Shape shape);

struct Geometry {
    Shape shape = Shape::Point;
    bool inner = false;             // bore (material outside) rather than boss (material inside)
    Vec3 location = Vec3::Zero();   // point; point on a line or plane; centre; point on an axis; cone apex
    Vec3 direction = Vec3::UnitZ(); // point and plane: outward normal; line: its direction; circle,
                                    // cylinder: axis; cone: axis from the apex into the cone; sphere: pole
    Vec3 normal = Vec3::Zero();     // line only: outward normal of the surface it lies on (zero: unknown)
    double diameter = 0.0;          // circle, sphere, cylinder
    double angle = 0.0;             // cone: full included angle in degrees
    double length = 0.0;            // cylinder, bounded line (0: not given)
};

// Signed distance of p from the feature's surface, positive on the outward side. Circles measure in
// their plane (the component along the axis is ignored), lines in the plane of their normal.
double signedDistance(const Geometry& feature, const Vec3& p);

// Unit normal of the feature's surface nearest p, pointing outward. Zero where it is undefined (on the
// axis of a circle, at the centre of a sphere, on a line without a normal).
Vec3 outwardNormal(const Geometry& feature, const Vec3& p);

// Unit vector perpendicular to v (v need not be unit), chosen continuously enough for pattern starts:
// the projection of X, or of Y when v is close to X.
Vec3 anyPerpendicular(const Vec3& v);

// A coordinate system given in machine coordinates: columns of `axes` are its unit X, Y and Z axes,
// `origin` its origin. Frame coordinates p map to machine coordinates origin + axes * p.
struct Frame {
    Eigen::Matrix3d axes = Eigen::Matrix3d::Identity();
    Vec3 origin = Vec3::Zero();

    Vec3 toMachine(const Vec3& p) const { return origin + axes * p; }
    Vec3 toFrame(const Vec3& m) const { return axes.transpose() * (m - origin); }
    Vec3 directionToMachine(const Vec3& d) const { return axes * d; }
    Vec3 directionToFrame(const Vec3& d) const { return axes.transpose() * d; }
};

// The feature expressed in machine coordinates (from frame coordinates), and back.
Geometry toMachine(const Frame& frame, const Geometry& feature);
Geometry toFrame(const Frame& frame, const Geometry& feature);

// Every length of the feature (location, diameter, length) multiplied by factor: unit changes.
Geometry scaled(const Geometry& feature, double factor);

} // namespace fit
