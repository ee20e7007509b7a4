/*
 * Plans automatic touch points on a nominal feature and the tip path to, between and after them.
 * planAutomaticPoints builds a Planner, whose constructor sets up cylindrical coordinates about
 * the feature's axis, with e1 along the part X axis made perpendicular. plan() fills touches_ with
 * the pattern for the shape, then buildPaths() writes each touch's approach into its before list
 * and the exit into the plan's after list. The Planner holds references to the nominal and the
 * settings, and it lives only inside planAutomaticPoints.
 */
#include "auto_points.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace dmis {

namespace {

using fit::Shape;
constexpr double pi = std::numbers::pi;

struct Level {
    Vec3 centre; // axis point of the section
    double radius;
};

// Cylindrical coordinates about the feature's axis.
struct AxisCoords {
    Vec3 origin, v, e1, e2;
    // The signed height is measured along the unit axis from the feature location, so positions
    // above the location along v are positive.
    double height(const Vec3& p) const { return (p - origin).dot(v); }
    Vec3 radial(const Vec3& p) const {
        const Vec3 d = p - origin;
        return d - d.dot(v) * v;
    }
    double angle(const Vec3& p) const {
        const Vec3 r = radial(p);
        return std::atan2(r.dot(e2), r.dot(e1));
    }
    // This is the inverse of height, radial and angle: at(height(p), radial(p).norm(), angle(p))
    // returns p.
    Vec3 at(double h, double rho, double ang) const {
        return origin + v * h + rho * (e1 * std::cos(ang) + e2 * std::sin(ang));
    }
};

// Steps so that the chord of an arc of radius rho turning by `span` stays `keep` close to the arc.
int arcSteps(double rho, double span, double keep) {
    // When the radius is no larger than the tolerance, a single chord already stays within it.
    if (rho <= keep)
        return 1;
    // A chord turning by θ deviates from the arc by rho(1−cos(θ/2)), which gives the largest step
    // 2·acos(1−keep/rho). For example, rho=10 and keep=1 give about 0.902 rad, so a half turn
    // needs ceil(3.48)=4 steps. The 1e-3 floor caps the count.
    const double maxStep = 2.0 * std::acos(std::clamp(1.0 - keep / rho, -1.0, 1.0));
    return std::max(1, static_cast<int>(std::ceil(std::fabs(span) / std::max(maxStep, 1e-3))));
}

// Angle difference in (-pi, pi].
double turn(double from, double to) {
    // std::remainder gives a value in [−pi, pi], and −pi is mapped to +pi. For example, going from
    // 0 to 3pi/2 gives −pi/2.
    double d = std::remainder(to - from, 2.0 * pi);
    return d <= -pi ? d + 2.0 * pi : d;
}

class Planner {
public:
    Planner(const fit::Geometry& g, const AutoSettings& s, const Vec3& tip) : g_(g), s_(s), tip_(tip) {
        ax_.origin = g.location;
        ax_.v = g.direction.normalized();
        Vec3 x = s.partX - s.partX.dot(ax_.v) * ax_.v;
        // If the part X axis is parallel to the feature axis, any perpendicular vector is used
        // instead.
        ax_.e1 = x.norm() > 1e-6 ? Vec3(x.normalized()) : fit::anyPerpendicular(ax_.v);
        // With e2 = v × e1, the set (e1, e2, v) is right-handed, so angles grow counter-clockwise
        // seen from +v.
        ax_.e2 = ax_.v.cross(ax_.e1);
        // At the pre-position, the tip centre stands this far from the nominal surface.
        standoff_ = s.tipRadius + s.approach;
    }

    AutoPlan plan(int count) {
        switch (g_.shape) {
        case Shape::Point:
            addTouch(g_.location, ax_.v);
            break;
        case Shape::Circle:
            ring({g_.location - ax_.v * s_.depth, g_.diameter / 2.0}, count, 0.0);
            break;
        case Shape::Cylinder: {
            // lower is never less than inset, so a short cylinder gets both sections at the same
            // depth. For example, length 50 and depth 2 give sections 5 and 45 below the axis
            // point.
            const double inset = std::max(s_.depth, g_.length / 10.0);
            const double lower = std::max(inset, g_.length - inset);
            // On an odd count, the first section takes the extra point: 7 points split 4 and 3.
            // The second section is turned by half of its own step.
            const int first = (count + 1) / 2;
            ring({g_.location - ax_.v * std::min(inset, lower), g_.diameter / 2.0}, first, 0.0);
            ring({g_.location - ax_.v * lower, g_.diameter / 2.0}, count - first,
                 pi / std::max(count - first, 1));
            break;
        }
        case Shape::Cone: {
            // The nominal angle is the full cone angle in degrees, so a section at distance d from
            // the apex has radius d·tan(angle/2).
            const double t = std::tan(g_.angle / 2.0 * pi / 180.0);
            const int first = (count + 1) / 2;
            ring({g_.location + ax_.v * s_.coneFrom, s_.coneFrom * t}, first, 0.0);
            ring({g_.location + ax_.v * s_.coneTo, s_.coneTo * t}, count - first,
                 pi / std::max(count - first, 1));
            break;
        }
        case Shape::Sphere:
            sphere(count);
            break;
        case Shape::Line:
        case Shape::Plane:
            // No touches are added here, so buildPaths returns an empty plan.
            break; // refused by the checker: their extent is unknown
        }
        return buildPaths();
    }

private:
    void addTouch(const Vec3& surface, const Vec3& normal) {
        touches_.push_back({surface, normal.normalized(), {}});
    }

    void ring(const Level& level, int n, double offset) {
        // This covers a second section with no points, for example count 1, which gives 1 and 0.
        if (n <= 0)
            return;
        for (int k = 0; k < n; ++k) {
            // With offset 0, the first point lies on e1, the part X direction.
            const double ang = offset + 2.0 * pi * k / n;
            const Vec3 radial = ax_.e1 * std::cos(ang) + ax_.e2 * std::sin(ang);
            const Vec3 surface = level.centre + radial * level.radius;
            addTouch(surface, fit::outwardNormal(g_, surface));
        }
    }

    void sphere(int count) {
        const double r = g_.diameter / 2.0;
        const double sign = g_.inner ? -1.0 : 1.0;
        // The stored normal is +v at both the outer top pole and the inner bottom pole.
        addTouch(g_.location + sign * ax_.v * r, ax_.v); // outward at either pole: along v
        const int rest = count - 1;
        std::vector<std::pair<double, int>> rings; // latitude (degrees), points
        // For example, an outer sphere with count 12 (rest 11) gets 5 points at 45 degrees and 6
        // at the equator. An inner one gets 6 at −30 degrees and 5 at −60 degrees.
        if (rest >= 8)
            rings = g_.inner ? std::vector<std::pair<double, int>>{{-30.0, (rest + 1) / 2}, {-60.0, rest / 2}}
                             : std::vector<std::pair<double, int>>{{45.0, rest / 2}, {0.0, (rest + 1) / 2}};
        else
            rings = {{g_.inner ? -45.0 : 0.0, rest}};
        double offset = 0.0;
        for (const auto& [lat, n] : rings) {
            const double phi = lat * pi / 180.0;
            for (int k = 0; k < n; ++k) {
                const double ang = offset + 2.0 * pi * k / n;
                const Vec3 dir =
                    std::cos(phi) * (ax_.e1 * std::cos(ang) + ax_.e2 * std::sin(ang)) + std::sin(phi) * ax_.v;
                const Vec3 surface = g_.location + dir * r;
                // Inside a hollow sphere, the outward normal points back toward the centre.
                addTouch(surface, g_.inner ? Vec3(-dir) : dir);
            }
            // Each ring is turned by half the previous ring's step, so the points of the two rings
            // alternate.
            offset += pi / std::max(n, 1);
        }
    }

    // pre is the approach position on the normal. retracted is where the tip backs off to after
    // contact.
    Vec3 pre(const PlannedTouch& t) const { return t.surface + t.normal * standoff_; }
    Vec3 retracted(const PlannedTouch& t) const { return t.surface + t.normal * (s_.tipRadius + s_.retract); }

    double transitHeight() const {
        // Heights are measured from the feature location along v. The transit height is never
        // below the tip's current height, and with a clearance it is also at least clearance plus
        // tip radius above the feature's top (the top of an outer sphere lies one radius up).
        double h = ax_.height(tip_);
        if (s_.clearance) {
            double top = 0.0;
            if (g_.shape == Shape::Sphere && !g_.inner)
                top = g_.diameter / 2.0;
            h = std::max(h, top + *s_.clearance + s_.tipRadius);
        }
        return h;
    }

    // The point moves only along v, so its radial position and angle stay the same.
    Vec3 lift(const Vec3& p, double h) const { return p + ax_.v * (h - ax_.height(p)); }

    bool inside() const { return g_.inner; }
    bool isSphere() const { return g_.shape == Shape::Sphere; }

    // Tip path between two stand-off positions around an outer feature: out to the larger radius, round
    // the axis, along it, in.
    void aroundAxis(std::vector<Vec3>& path, const Vec3& from, const Vec3& to) const {
        // The arc runs at the larger of the two radii, so neither end lies outside it. The tip
        // first moves radially out from `from`, goes round at h0, moves along the axis to h1 and
        // then straight in to `to`.
        const double rho = std::max(ax_.radial(from).norm(), ax_.radial(to).norm());
        const double h0 = ax_.height(from), h1 = ax_.height(to);
        const double a0 = ax_.angle(from), span = turn(a0, ax_.angle(to));
        const int steps = arcSteps(rho, span, s_.approach / 2.0);
        path.push_back(ax_.at(h0, rho, a0));
        for (int k = 1; k <= steps; ++k)
            path.push_back(ax_.at(h0, rho, a0 + span * k / steps));
        // An exact comparison: only identical heights skip the axial move.
        if (h1 != h0)
            path.push_back(ax_.at(h1, rho, a0 + span));
        path.push_back(to);
    }

    // Tip path over an outer sphere along the great circle at the stand-off radius.
    void overSphere(std::vector<Vec3>& path, const Vec3& from, const Vec3& to) const {
        const double rho = g_.diameter / 2.0 + standoff_;
        const Vec3 a = (from - g_.location).normalized(), b = (to - g_.location).normalized();
        // Points between the two directions are found by spherical interpolation. When they nearly
        // coincide (span below 1e-9), b is used directly to avoid dividing by sin(0).
        const double span = std::acos(std::clamp(a.dot(b), -1.0, 1.0));
        path.push_back(g_.location + a * rho);
        const int steps = arcSteps(rho, span, s_.approach / 2.0);
        for (int k = 1; k <= steps; ++k) {
            const double t = static_cast<double>(k) / steps;
            Vec3 d;
            if (span < 1e-9)
                d = b;
            else
                d = (std::sin((1.0 - t) * span) * a + std::sin(t * span) * b) / std::sin(span);
            path.push_back(g_.location + d.normalized() * rho);
        }
        // The last arc point is replaced by the exact target, which lies at the stand-off distance
        // along its own normal.
        path.back() = to;
    }

    Vec3 axisPointOf(const Vec3& p) const { return ax_.origin + ax_.v * ax_.height(p); }

    AutoPlan buildPaths() {
        AutoPlan plan;
        if (touches_.empty())
            return plan;
        const double h = transitHeight();
        const bool round =
            g_.shape == Shape::Circle || g_.shape == Shape::Cylinder || g_.shape == Shape::Cone;
        // In bores and inner spheres the tip travels through the axis or the centre instead of
        // along the wall.
        const bool throughCentre = (round || isSphere()) && inside();
        auto entryOf = [&](const PlannedTouch& t) {
            if (throughCentre)
                return isSphere() ? Vec3(g_.location) : axisPointOf(t.surface);
            return pre(t);
        };
        // Entry.
        std::vector<Vec3>& first = touches_.front().before;
        // The tip rises first only when it is below the transit height.
        if (ax_.height(tip_) < h - 1e-9)
            first.push_back(lift(tip_, h));
        const Vec3 entry = entryOf(touches_.front());
        // The tip crosses at transit height to above the entry point, then descends to it.
        first.push_back(lift(entry, h));
        first.push_back(entry);
        // From the axis or centre, the tip moves out to the first pre-position.
        if (throughCentre)
            first.push_back(pre(touches_.front()));
        // Between touches.
        for (std::size_t k = 1; k < touches_.size(); ++k) {
            // The previous retract position starts the arcs. A through-centre path returns instead
            // to the previous touch's axis point.
            const Vec3 from = retracted(touches_[k - 1]);
            std::vector<Vec3>& path = touches_[k].before;
            if (throughCentre) {
                path.push_back(entryOf(touches_[k - 1]));
                path.push_back(entryOf(touches_[k]));
                path.push_back(pre(touches_[k]));
            } else if (isSphere()) {
                overSphere(path, from, pre(touches_[k]));
            } else if (round) {
                aroundAxis(path, from, pre(touches_[k]));
            } else {
                path.push_back(pre(touches_[k]));
            }
        }
        // Exit.
        const Vec3 last = retracted(touches_.back());
        if (throughCentre) {
            const Vec3 e = entryOf(touches_.back());
            plan.after.push_back(e);
            plan.after.push_back(lift(e, h));
        } else if (round) {
            // The exit radius is at least that of every pre-position, so the way back up clears
            // them all.
            double rho = ax_.radial(last).norm();
            for (const PlannedTouch& t : touches_)
                rho = std::max(rho, ax_.radial(pre(t)).norm());
            // The exit point keeps the height and angle of the last retract, at the outermost
            // radius.
            const Vec3 out = ax_.at(ax_.height(last), rho, ax_.angle(last));
            plan.after.push_back(out);
            plan.after.push_back(lift(out, h));
        } else {
            // Other shapes rise straight up from the last retract.
            plan.after.push_back(lift(last, h));
        }
        plan.touches = touches_;
        return plan;
    }

    const fit::Geometry& g_;
    const AutoSettings& s_;
    Vec3 tip_;
    AxisCoords ax_;
    double standoff_ = 0.0;
    std::vector<PlannedTouch> touches_;
};

} // namespace

AutoPlan planAutomaticPoints(const fit::Geometry& nominal, int count, const AutoSettings& settings,
                             const Vec3& tip) {
    // The Planner keeps references to nominal and settings, which are valid for the length of this
    // call.
    Planner p(nominal, settings, tip);
    return p.plan(count);
}

} // namespace dmis
