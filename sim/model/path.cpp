#include "model/path.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace uccsim {
namespace {

// The smallest marching step (mm): a path that dips into the part by less than this within one step is
// not seen; the touch itself is then pinned by bisection.
constexpr double minimumStep = 0.002;
// Steps before a search gives up (a path grazing the part for metres).
constexpr int maximumSteps = 4'000'000;

} // namespace

PathGeometry PathGeometry::line(const Point& from, const Point& to) {
    PathGeometry g;
    g.kind = Kind::Line;
    g.from = from;
    const Point d = sub(to, from);
    g.length = norm(d);
    g.unit = g.length > 0.0 ? scale(d, 1.0 / g.length) : Point{1, 0, 0};
    return g;
}

std::optional<PathGeometry> PathGeometry::arc(const Point& start, const Point& centre, const Point& axis,
                                              double angleDeg, const Matrix& map, const Point& shift) {
    const auto n = unitOf(axis);
    if (!n || !std::isfinite(angleDeg))
        return std::nullopt;
    // The centre moved into the plane of the start.
    const Point c = along(centre, *n, dot(sub(start, centre), *n));
    const Point r0 = sub(start, c);
    const double radius = norm(r0);
    if (!(radius > 1e-9))
        return std::nullopt;
    const double sweep = angleDeg * std::numbers::pi / 180.0;
    PathGeometry g;
    g.kind = Kind::Arc;
    g.radius = radius;
    g.length = radius * std::fabs(sweep);
    const Point quarter = cross(*n, r0); // r0 turned a quarter turn about n, same length
    const Point v = sweep >= 0.0 ? quarter : scale(quarter, -1.0);
    g.centre = add(times(map, c), shift);
    g.u = times(map, r0);
    g.v = times(map, v);
    return g;
}

Point PathGeometry::pointAt(double s) const {
    s = std::clamp(s, 0.0, length);
    if (kind == Kind::Line)
        return along(from, unit, s);
    const double t = s / radius;
    return add(centre, add(scale(u, std::cos(t)), scale(v, std::sin(t))));
}

Point PathGeometry::tangentAt(double s) const {
    if (kind == Kind::Line)
        return unit;
    const double t = std::clamp(s, 0.0, length) / radius;
    return unitOf(add(scale(u, -std::sin(t)), scale(v, std::cos(t)))).value_or(Point{1, 0, 0});
}

std::optional<PathContact> findContact(const PathGeometry& path, const Point& tipOffset, double tipRadius,
                                       const std::vector<Primitive>& scene) {
    if (scene.empty() || !(path.length > 0.0))
        return std::nullopt;
    // An arc in machine space may be stretched a little by the axes' errors: march a little shorter.
    const double lipschitz = path.kind == PathGeometry::Kind::Arc ? 1.01 : 1.0;
    const auto clearance = [&](double s) {
        return sceneDistance(scene, add(path.pointAt(s), tipOffset)).distance - tipRadius;
    };
    double s = 0.0;
    double f = clearance(0.0);
    int steps = 0;
    // Starting in or on the material: no touch until the tip is clear of it.
    while (!(f > 1e-12)) {
        if (s >= path.length || ++steps > maximumSteps)
            return std::nullopt;
        s = std::min(path.length, s + std::max(minimumStep, 0.5 * std::fabs(f)));
        f = clearance(s);
    }
    while (s < path.length) {
        if (++steps > maximumSteps || !std::isfinite(s))
            return std::nullopt;
        const double next = std::min(path.length, s + std::max(minimumStep, f / lipschitz));
        const double fn = clearance(next);
        // Touching without moving into the part (a tangent graze) is no touch: it takes a real overlap.
        if (fn < -1e-10) {
            double lo = s;
            double hi = next;
            for (int i = 0; i < 200 && hi - lo > 1e-13; ++i) {
                const double mid = 0.5 * (lo + hi);
                if (clearance(mid) > 0.0)
                    lo = mid;
                else
                    hi = mid;
            }
            PathContact contact;
            contact.distance = hi;
            contact.tipCentre = add(path.pointAt(hi), tipOffset);
            const SurfaceDistance d = sceneDistance(scene, contact.tipCentre);
            contact.normal = d.normal;
            contact.surface = sub(contact.tipCentre, scale(d.normal, d.distance));
            contact.primitive = d.primitive;
            return contact;
        }
        s = next;
        f = fn;
    }
    return std::nullopt;
}

} // namespace uccsim
