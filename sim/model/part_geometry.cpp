#include "model/part_geometry.h"

#include <algorithm>
#include <cmath>

namespace uccsim {
namespace {

// How far a bore's hole reaches out of its opening, so that the hole's own far end is never the nearest
// surface for a stylus above the opening.
constexpr double boreReach = 1.0e4;

// Distance in a 2D half-plane section (r >= 0 from the axis, h along it) mapped back to 3D.
struct Section {
    double distance = 0.0;
    double gr = 0.0; // gradient along the radial direction
    double gh = 0.0; // gradient along the axis
};

// The region {x <= 0, y <= 0} of the plane: exact signed distance and gradient.
Section corner(double x, double y) {
    Section s;
    if (x > 0.0 || y > 0.0) {
        const double cx = std::max(x, 0.0);
        const double cy = std::max(y, 0.0);
        s.distance = std::hypot(cx, cy);
        s.gr = cx / s.distance;
        s.gh = cy / s.distance;
    } else if (x > y) {
        s.distance = x;
        s.gr = 1.0;
    } else {
        s.distance = y;
        s.gh = 1.0;
    }
    return s;
}

// Exact signed distance to a convex polygon (counter-clockwise vertices) in the (r, h) half-plane,
// leaving out the edges on the axis (r = 0 at both ends): the solid of revolution has no surface there.
Section polygon(const std::array<std::array<double, 2>, 4>& v, std::size_t count, double r, double h) {
    Section best;
    best.distance = std::numeric_limits<double>::infinity();
    bool inside = true;
    for (std::size_t i = 0; i < count; ++i) {
        const auto& p = v[i];
        const auto& q = v[(i + 1) % count];
        const double ex = q[0] - p[0];
        const double ey = q[1] - p[1];
        const double wx = r - p[0];
        const double wy = h - p[1];
        // Outward normal of a counter-clockwise edge: (ey, -ex).
        if (ey * wx - ex * wy > 0.0)
            inside = false;
        if (p[0] == 0.0 && q[0] == 0.0)
            continue;
        const double len2 = ex * ex + ey * ey;
        const double t = len2 > 0.0 ? std::clamp((wx * ex + wy * ey) / len2, 0.0, 1.0) : 0.0;
        const double dx = wx - t * ex;
        const double dy = wy - t * ey;
        const double d = std::hypot(dx, dy);
        if (d < best.distance) {
            best.distance = d;
            if (d > 0.0) {
                best.gr = dx / d;
                best.gh = dy / d;
            } else {
                const double l = std::sqrt(len2);
                best.gr = ey / l;
                best.gh = -ex / l;
            }
        }
    }
    if (inside) {
        best.distance = -best.distance;
        best.gr = -best.gr;
        best.gh = -best.gh;
    }
    return best;
}

// A point's section coordinates about an axis (base, unit axis).
struct Axial {
    double r = 0.0;
    double h = 0.0;
    Point radial{};
};

Axial axial(const Point& p, const Point& base, const Point& axis) {
    Axial a;
    const Point w = sub(p, base);
    a.h = dot(w, axis);
    const Point off = sub(w, scale(axis, a.h));
    a.r = norm(off);
    a.radial = a.r > 1e-300 ? scale(off, 1.0 / a.r) : perpendicular(axis);
    return a;
}

SurfaceDistance fromSection(const Section& s, const Axial& a, const Point& axis) {
    SurfaceDistance d;
    d.distance = s.distance;
    const Point g = add(scale(a.radial, s.gr), scale(axis, s.gh));
    d.normal = unitOf(g).value_or(axis);
    return d;
}

} // namespace

bool primitiveValid(const Primitive& p) {
    const auto finite = [](const Point& q) {
        return std::isfinite(q[0]) && std::isfinite(q[1]) && std::isfinite(q[2]);
    };
    if (!finite(p.a) || !finite(p.b) || !std::isfinite(p.radius) || !std::isfinite(p.length) ||
        !std::isfinite(p.topRadius))
        return false;
    switch (p.kind) {
    case Primitive::Kind::Plane:
        return unitOf(p.b).has_value() && p.radius >= 0.0;
    case Primitive::Kind::Sphere:
        return p.radius > 0.0;
    case Primitive::Kind::Box:
        return p.a[0] < p.b[0] && p.a[1] < p.b[1] && p.a[2] < p.b[2];
    case Primitive::Kind::Cylinder:
    case Primitive::Kind::Bore:
        return unitOf(p.b).has_value() && p.radius > 0.0 && p.length > 0.0;
    case Primitive::Kind::Cone:
        return unitOf(p.b).has_value() && p.radius >= 0.0 && p.topRadius >= 0.0 &&
               p.radius + p.topRadius > 0.0 && p.length > 0.0;
    }
    return false;
}

SurfaceDistance primitiveDistance(const Primitive& p, const Point& q) {
    switch (p.kind) {
    case Primitive::Kind::Sphere: {
        SurfaceDistance d;
        const Point w = sub(q, p.a);
        const double r = norm(w);
        d.distance = r - p.radius;
        d.normal = r > 0.0 ? scale(w, 1.0 / r) : Point{0, 0, 1};
        return d;
    }
    case Primitive::Kind::Plane: {
        const Point n = unitOf(p.b).value_or(Point{0, 0, 1});
        if (p.radius <= 0.0) {
            SurfaceDistance d;
            d.distance = dot(sub(q, p.a), n);
            d.normal = n;
            return d;
        }
        const Axial a = axial(q, p.a, n);
        return fromSection(corner(a.r - p.radius, a.h), a, n);
    }
    case Primitive::Kind::Box: {
        const Point lo{std::min(p.a[0], p.b[0]), std::min(p.a[1], p.b[1]), std::min(p.a[2], p.b[2])};
        const Point hi{std::max(p.a[0], p.b[0]), std::max(p.a[1], p.b[1]), std::max(p.a[2], p.b[2])};
        Point e{};    // excess over the half size, per axis
        Point sign{}; // which side of the centre
        for (std::size_t k = 0; k < 3; ++k) {
            const double centre = 0.5 * (lo[k] + hi[k]);
            const double half = 0.5 * (hi[k] - lo[k]);
            e[k] = std::fabs(q[k] - centre) - half;
            sign[k] = q[k] >= centre ? 1.0 : -1.0;
        }
        SurfaceDistance d;
        if (e[0] > 0.0 || e[1] > 0.0 || e[2] > 0.0) {
            const Point out{std::max(e[0], 0.0) * sign[0], std::max(e[1], 0.0) * sign[1],
                            std::max(e[2], 0.0) * sign[2]};
            d.distance = norm(out);
            d.normal = scale(out, 1.0 / d.distance);
        } else {
            std::size_t k = 0;
            for (std::size_t j = 1; j < 3; ++j)
                if (e[j] > e[k])
                    k = j;
            d.distance = e[k];
            d.normal = {};
            d.normal[k] = sign[k];
        }
        return d;
    }
    case Primitive::Kind::Cylinder:
    case Primitive::Kind::Bore: {
        const Point axis = unitOf(p.b).value_or(Point{0, 0, 1});
        // A bore's hole: from its bottom out through the opening and far beyond.
        const Point base = p.kind == Primitive::Kind::Bore ? along(p.a, axis, -p.length) : p.a;
        const double length = p.kind == Primitive::Kind::Bore ? p.length + boreReach : p.length;
        const Axial a = axial(q, base, axis);
        const double half = 0.5 * length;
        Section s = corner(a.r - p.radius, std::fabs(a.h - half) - half);
        if (a.h < half)
            s.gh = -s.gh;
        return fromSection(s, a, axis);
    }
    case Primitive::Kind::Cone: {
        const Point axis = unitOf(p.b).value_or(Point{0, 0, 1});
        const Axial a = axial(q, p.a, axis);
        // The section: base on the axis, base rim, top rim, top on the axis (a rim of radius 0 left out).
        std::array<std::array<double, 2>, 4> v{};
        std::size_t count = 0;
        v[count++] = {0.0, 0.0};
        if (p.radius > 0.0)
            v[count++] = {p.radius, 0.0};
        if (p.topRadius > 0.0)
            v[count++] = {p.topRadius, p.length};
        v[count++] = {0.0, p.length};
        return fromSection(polygon(v, count, a.r, a.h), a, axis);
    }
    }
    return {};
}

SurfaceDistance sceneDistance(const std::vector<Primitive>& primitives, const Point& p) {
    SurfaceDistance scene;
    SurfaceDistance part;
    bool partOpen = false;
    std::size_t current = 0;
    const auto closePart = [&] {
        if (partOpen && part.distance < scene.distance)
            scene = part;
        part = SurfaceDistance{};
        partOpen = false;
    };
    for (std::size_t i = 0; i < primitives.size(); ++i) {
        const Primitive& prim = primitives[i];
        if (!partOpen || prim.part != current) {
            closePart();
            current = prim.part;
            partOpen = true;
        }
        SurfaceDistance d = primitiveDistance(prim, p);
        d.primitive = i;
        if (prim.cut || prim.kind == Primitive::Kind::Bore) {
            // Outside the cut: the distance into the cut's solid, turned round.
            const double outside = -d.distance;
            if (outside > part.distance) {
                part.distance = outside;
                part.normal = scale(d.normal, -1.0);
                part.primitive = i;
            }
        } else if (d.distance < part.distance) {
            part = d;
        }
    }
    closePart();
    return scene;
}

} // namespace uccsim
