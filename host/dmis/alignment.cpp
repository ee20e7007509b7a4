/*
 * Builds new part frames: alignFrame turns the DATSET terms of measured features into axes and an
 * origin, translatedFrame moves the origin and rotatedFrame turns the axes about one of the
 * current axes. alignFrame makes two passes over the items. The first collects direction vectors
 * in term order and builds an orthonormal basis from the first two. The second writes each ORIG
 * coordinate on the new axes and keeps the other coordinates from the current origin.
 */
#include "alignment.h"

#include <cmath>
#include <numbers>

namespace dmis {

namespace {

using fit::Shape;

int index(Axis a) {
    return static_cast<int>(a);
}

// These shapes have no direction of their own, so their centre, taken from the current reference
// point, serves as one.
bool pointLike(Shape s) {
    return s == Shape::Point || s == Shape::Circle || s == Shape::Sphere;
}

} // namespace

std::optional<fit::Frame> alignFrame(const fit::Frame& current, const std::vector<AlignmentItem>& items,
                                     std::string& error) {
    struct Direction {
        int axis;
        Vec3 v;
    };
    std::vector<Direction> dirs;
    // The reference moves to a feature only after all of that item's terms are read, so an item's
    // own direction is still taken from the previous reference.
    Vec3 reference = current.origin;
    for (const AlignmentItem& item : items) {
        const fit::Geometry& g = item.feature;
        bool setsOrigin = false;
        for (const DatsetTerm& s : item.terms) {
            if (s.origin) {
                setsOrigin = true;
                continue;
            }
            // For example, a reference at (0,0,0) and a circle centred at (10,0,0) give the
            // direction (10,0,0).
            Vec3 v = pointLike(g.shape) ? Vec3(g.location - reference) : Vec3(g.direction);
            dirs.push_back({index(s.axis), v});
        }
        if (setsOrigin)
            reference = g.location;
    }

    Eigen::Matrix3d axes = current.axes;
    if (!dirs.empty()) {
        const Vec3 primary = dirs[0].v;
        // A zero vector comes from a point-like feature that sits on the reference point.
        if (primary.norm() < 1e-9) {
            error = "the first direction is undefined (the feature lies on the origin)";
            return std::nullopt;
        }
        const int p = dirs[0].axis;
        Vec3 ep = primary.normalized();
        int s;
        Vec3 secondary;
        if (dirs.size() > 1) {
            s = dirs[1].axis;
            secondary = dirs[1].v;
        } else {
            // With one direction, the next current axis is borrowed, or the one after it if it is
            // nearly parallel to the primary. For example, a primary Z (p=2) borrows X (s=0).
            s = (p + 1) % 3;
            secondary = current.axes.col(s);
            if ((secondary - secondary.dot(ep) * ep).norm() < 1e-6) {
                s = (p + 2) % 3;
                secondary = current.axes.col(s);
            }
        }
        secondary -= secondary.dot(ep) * ep;
        // The tolerance grows with the length of a given second vector, so a long vector taken
        // from a point is judged relative to its size. A borrowed axis has unit length.
        if (secondary.norm() < 1e-6 * std::max(1.0, dirs.size() > 1 ? dirs[1].v.norm() : 1.0)) {
            error = "the second direction is parallel to the first";
            return std::nullopt;
        }
        const Vec3 es = secondary.normalized();
        // For distinct p and s, t is the remaining index. For example, p=2 and s=0 give t=1, and
        // since s==(p+1)%3 the case is cyclic, so e_t = e_z × e_x = e_y.
        const int t = 3 - p - s;
        // (p, s, t) cyclic (X,Y,Z / Y,Z,X / Z,X,Y): e_t = e_p x e_s; otherwise the other way round.
        const bool cyclic = (s == (p + 1) % 3);
        const Vec3 et = cyclic ? Vec3(ep.cross(es)) : Vec3(es.cross(ep));
        axes.col(p) = ep;
        axes.col(s) = es;
        axes.col(t) = et;
    }

    // The current origin's coordinates along the new orthonormal axes, which are its projections
    // onto them.
    Vec3 c;
    for (int k = 0; k < 3; ++k)
        c[k] = axes.col(k).dot(current.origin);
    for (const AlignmentItem& item : items)
        for (const DatsetTerm& s : item.terms)
            if (s.origin)
                c[index(s.axis)] = axes.col(index(s.axis)).dot(item.feature.location);
    fit::Frame f;
    f.axes = axes;
    // The coordinates, some of them replaced by ORIG terms, are turned back into a machine
    // position.
    f.origin = axes * c;
    return f;
}

fit::Frame translatedFrame(const fit::Frame& current, const Vec3& newOrigin) {
    fit::Frame f = current;
    // newOrigin is given in current-system coordinates, so it is converted to machine coordinates.
    // The axes stay unchanged.
    f.origin = current.toMachine(newOrigin);
    return f;
}

fit::Frame rotatedFrame(const fit::Frame& current, Axis axis, double degrees) {
    const double a = degrees * std::numbers::pi / 180.0;
    const Vec3 k = Vec3::Unit(index(axis));
    const Eigen::Matrix3d r = Eigen::AngleAxisd(a, k).toRotationMatrix();
    fit::Frame f = current;
    // Multiplying on the right turns the frame about its own axis, so the chosen column of the
    // axes keeps its direction.
    f.axes = current.axes * r;
    return f;
}

} // namespace dmis
