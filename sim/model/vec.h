/*
 * Points are plain arrays of three doubles, and each operation is a free inline function built on
 * the others: norm on dot, along on add and scale, unitOf and perpendicular on norm. A Matrix
 * keeps its rows as points, so times takes one dot per row.
 */
#pragma once
// Small vector arithmetic on the model's three-component points (mm, machine axes X, Y, Z).

#include <array>
#include <cmath>
#include <optional>

namespace uccsim {

using Point = std::array<double, 3>;

inline Point add(const Point& p, const Point& q) {
    return {p[0] + q[0], p[1] + q[1], p[2] + q[2]};
}
inline Point sub(const Point& p, const Point& q) {
    return {p[0] - q[0], p[1] - q[1], p[2] - q[2]};
}
inline Point scale(const Point& p, double f) {
    return {p[0] * f, p[1] * f, p[2] * f};
}
inline double dot(const Point& p, const Point& q) {
    return p[0] * q[0] + p[1] * q[1] + p[2] * q[2];
}
inline Point cross(const Point& p, const Point& q) {
    return {p[1] * q[2] - p[2] * q[1], p[2] * q[0] - p[0] * q[2], p[0] * q[1] - p[1] * q[0]};
}
inline double norm(const Point& p) {
    return std::sqrt(dot(p, p));
}
inline Point along(const Point& from, const Point& unit, double distance) {
    return add(from, scale(unit, distance));
}
inline std::optional<Point> unitOf(const Point& p) {
    const double length = norm(p);
    // The negated test also rejects NaN, so a zero, NaN or infinite length gives nothing; {3, 4,
    // 0} gives {0.6, 0.8, 0}.
    if (!(length > 0.0) || !std::isfinite(length))
        return std::nullopt;
    return scale(p, 1.0 / length);
}
// Any unit vector perpendicular to the unit vector u.
inline Point perpendicular(const Point& u) {
    // For a unit u the chosen axis lies far enough from u that the cross product is at least about
    // 0.43 long, never zero; {1, 0, 0} takes the Y axis and gives {0, 0, 1}.
    const Point other = std::fabs(u[0]) < 0.9 ? Point{1, 0, 0} : Point{0, 1, 0};
    const Point c = cross(u, other);
    return scale(c, 1.0 / norm(c));
}

// A 3 x 3 matrix, rows first.
using Matrix = std::array<Point, 3>;

inline Point times(const Matrix& m, const Point& p) {
    return {dot(m[0], p), dot(m[1], p), dot(m[2], p)};
}
inline Matrix identityMatrix() {
    return {Point{1, 0, 0}, Point{0, 1, 0}, Point{0, 0, 1}};
}

} // namespace uccsim
