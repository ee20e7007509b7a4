#pragma once
// The geometry of one piece of the axes' path in machine space, and the search for the first point of it
// at which the stylus tip meets the part.
//
// A piece is a straight line or a circular arc, parameterised by the distance travelled along it. The
// tip search marches the tip centre (the path point plus the stylus vector) along the piece by the
// distance to the part (never farther than that, never less than a small floor), and pins the point
// where that distance falls to the tip radius by bisection, to well below a nanometre.

#include "model/part_geometry.h"
#include "model/vec.h"

#include <optional>
#include <vector>

namespace uccsim {

struct PathGeometry {
    enum class Kind { Line, Arc };
    Kind kind = Kind::Line;
    double length = 0.0;
    // Line: start and unit direction.
    Point from{};
    Point unit{};
    // Arc: point(s) = centre + cos(t) * u + sin(t) * v with t = s / radius (a positive sweep turns from
    // u towards v). u and v are the start radius vector and the one a quarter turn on; in machine space
    // they may be slightly unequal or not square when the axes carry geometric errors.
    Point centre{};
    Point u{};
    Point v{};
    double radius = 0.0;

    static PathGeometry line(const Point& from, const Point& to);
    // The arc from `start` about the axis through `centre` by `angleDeg` degrees (right-handed about
    // `axis`), in the plane through the start; `map` turns those coordinates into machine space. Empty
    // when the axis is zero or the start lies on the axis.
    static std::optional<PathGeometry> arc(const Point& start, const Point& centre, const Point& axis,
                                           double angleDeg, const Matrix& map, const Point& shift);

    Point pointAt(double s) const;
    Point tangentAt(double s) const; // unit direction of travel
    Point end() const { return pointAt(length); }
};

struct PathContact {
    double distance = 0.0; // along the piece
    Point tipCentre{};
    Point surface{};
    Point normal{};
    std::size_t primitive = 0;
};

// The first point of the piece at which the tip (centre = path point + tipOffset) meets the scene while
// moving into it. A piece that starts with the tip in or on the material finds nothing until the tip is
// clear of it.
std::optional<PathContact> findContact(const PathGeometry& path, const Point& tipOffset, double tipRadius,
                                       const std::vector<Primitive>& scene);

} // namespace uccsim
