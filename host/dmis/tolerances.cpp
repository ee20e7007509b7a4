/*
 * Turns a tolerance definition and its measured features into a report record: evaluateTolerance
 * copies the label, the kind word, the datums and the feature labels, then computes an actual
 * value according to the kind. Diameter and distance tolerances are checked as a deviation from a
 * nominal against a lower/upper band and return early. Position, form and orientation tolerances
 * fall through to a shared tail that checks the actual zone against the band 0..zone. Position and
 * axis-aligned distances first map fitted locations into the supplied frame with toFrame, while
 * point-to-point distance, form and orientation use the fitted geometry as it is.
 */
#include "tolerances.h"

#include <algorithm>
#include <cmath>

namespace dmis {

namespace {

using fit::Shape;

// Short keyword written to the record's kind; a value outside the listed cases gives "?".
const char* kindWord(TolKind k) {
    switch (k) {
    case TolKind::Diameter:
        return "DIAM";
    case TolKind::Position:
        return "POS";
    case TolKind::Flatness:
        return "FLAT";
    case TolKind::Straightness:
        return "STRGHT";
    case TolKind::Circularity:
        return "CIRLTY";
    case TolKind::Cylindricity:
        return "CYLCTY";
    case TolKind::Perpendicularity:
        return "PERP";
    case TolKind::Parallelism:
        return "PARLEL";
    case TolKind::Distance:
        return "DISTB";
    }
    return "?";
}

// Qualifier for distance tolerances; a value outside the listed cases falls back to the
// point-to-point word.
const char* axisWord(DistanceAxis a) {
    switch (a) {
    case DistanceAxis::PointToPoint:
        return "PT2PT";
    case DistanceAxis::X:
        return "XAXIS";
    case DistanceAxis::Y:
        return "YAXIS";
    case DistanceAxis::Z:
        return "ZAXIS";
    }
    return "PT2PT";
}

// Spread of the contact points along a unit direction.
double spreadAlong(const MeasuredFeature& f, const Vec3& n) {
    // Projects each contact point onto n and keeps the smallest and largest projection, so with no
    // points the result stays 0. Example: projections 1.0, 1.3 and 0.9 give a spread of 0.4.
    double lo = 0.0, hi = 0.0;
    bool first = true;
    for (const Vec3& p : f.fit.surfacePoints) {
        const double d = p.dot(n);
        lo = first ? d : std::min(lo, d);
        hi = first ? d : std::max(hi, d);
        first = false;
    }
    return hi - lo;
}

// Removes the component of v along unitAxis, which must have unit length for the subtraction to be
// exact. Example: v (1,2,3) across the Z axis gives (1,2,0).
Vec3 across(const Vec3& v, const Vec3& unitAxis) {
    return v - v.dot(unitAxis) * unitAxis;
}

// Orientation zone of feature f relative to the datum direction: perpendicular (perp true) or
// parallel. The datum is a plane (normal) or an axis (line, cylinder, cone).
double orientationZone(const MeasuredFeature& f, const MeasuredFeature& datum, bool perp) {
    const fit::Geometry& g = f.fit.actual;
    const fit::Geometry& d = datum.fit.actual;
    const Vec3 dn = d.direction.normalized();
    const bool datumIsPlane = d.shape == Shape::Plane;
    if (g.shape == Shape::Plane) {
        // Zone planes: their normal is the datum normal (parallel to a plane, perpendicular to an axis)
        // or the feature normal turned into the datum plane / across the datum axis.
        Vec3 zoneNormal;
        // The condition holds for parallel-to-a-plane and perpendicular-to-an-axis; in both cases
        // the zone planes are normal to the datum direction itself. Otherwise the feature normal
        // is stripped of its component along the datum direction.
        if (datumIsPlane == !perp)
            zoneNormal = dn;
        else
            zoneNormal = across(g.direction, dn);
        // When the feature normal lies along the datum direction, across() leaves almost nothing,
        // so the feature's own normal is used and normalized() never sees a zero vector.
        if (zoneNormal.norm() < 1e-12)
            zoneNormal = g.direction;
        return spreadAlong(f, zoneNormal.normalized());
    }
    // An axis: its measured stretch from axialMin to axialMax.
    const Vec3 stretch = g.direction.normalized() * (f.fit.axialMax - f.fit.axialMin);
    if (datumIsPlane == perp) // perpendicular to a plane, parallel to an axis: a cylindrical zone
        return across(stretch, dn).norm();
    // Example: a 50 mm stretch with a 0.02 mm component along the datum direction gives a zone of
    // 0.02.
    return std::fabs(stretch.dot(dn)); // parallel to a plane, perpendicular to an axis: two planes
}

double distanceBetween(const MeasuredFeature& a, const MeasuredFeature& b, DistanceAxis axis,
                       const fit::Frame& frame) {
    const fit::Geometry& ga = a.fit.actual;
    const fit::Geometry& gb = b.fit.actual;
    // Both locations are compared in the frame. Indexing with the axis value minus one requires X,
    // Y and Z to follow PointToPoint in the enum as 1, 2 and 3.
    if (axis != DistanceAxis::PointToPoint) {
        const Vec3 d = frame.toFrame(gb.location) - frame.toFrame(ga.location);
        return std::fabs(d[static_cast<int>(axis) - 1]);
    }
    // When a plane is involved, the other location is measured along that plane's normal, so where
    // the plane's reported location sits does not matter. A plane as the first feature takes
    // precedence over a plane as the second.
    if (ga.shape == Shape::Plane)
        return std::fabs((gb.location - ga.location).dot(ga.direction.normalized()));
    if (gb.shape == Shape::Plane)
        return std::fabs((ga.location - gb.location).dot(gb.direction.normalized()));
    // Neither feature is a plane, so this is the straight distance between the two locations.
    return (gb.location - ga.location).norm();
}

} // namespace

report::ToleranceRecord evaluateTolerance(const TolDef& t,
                                          const std::vector<const MeasuredFeature*>& features,
                                          const MeasuredFeature* datum, const fit::Frame& frame) {
    report::ToleranceRecord r;
    r.label = t.label;
    r.kind = kindWord(t.kind);
    r.datums = t.datums;
    for (const MeasuredFeature* f : features)
        r.features.push_back(f->definition.label);
    // Slack on the limit comparisons, so that a deviation equal to a limit up to rounding still
    // passes.
    const double eps = 1e-9;
    // Every kind except Distance reads only this first feature, so features must not be empty.
    const MeasuredFeature& f = *features.front();
    switch (t.kind) {
    case TolKind::Diameter:
        r.nominal = f.definition.nominal.diameter;
        r.actual = f.fit.actual.diameter;
        r.deviation = r.actual - r.nominal;
        r.lower = t.lower;
        r.upper = t.upper;
        // Example: nominal 10.000, actual 10.012 and limits -0.01/+0.02 give a deviation of 0.012,
        // which is in tolerance.
        r.inTolerance = r.deviation >= t.lower - eps && r.deviation <= t.upper + eps;
        return r;
    case TolKind::Distance:
        r.qualifier = axisWord(t.axis);
        r.nominal = t.nominal;
        // Distance reads the second feature as well, so features needs two entries here.
        r.actual = distanceBetween(*features[0], *features[1], t.axis, frame);
        r.deviation = r.actual - r.nominal;
        r.lower = t.lower;
        r.upper = t.upper;
        r.inTolerance = r.deviation >= t.lower - eps && r.deviation <= t.upper + eps;
        return r;
    case TolKind::Position: {
        r.qualifier = t.threeD ? "3D" : "2D";
        // Only the actual location is mapped into the frame; the nominal location is used as it is
        // given.
        const Vec3 actual = frame.toFrame(f.fit.actual.location);
        const Vec3 nominal = f.definition.nominal.location;
        Vec3 d = actual - nominal;
        // 2D drops the offset along the nominal direction, so only the lateral error counts.
        if (!t.threeD)
            d = across(d, f.definition.nominal.direction.normalized());
        // The position zone is a diameter, twice the offset. Example: an offset of (0.03, 0.04, 0)
        // has length 0.05 and gives a position of 0.10.
        r.actual = 2.0 * d.norm();
        break;
    }
    case TolKind::Flatness:
    case TolKind::Straightness:
    case TolKind::Circularity:
    case TolKind::Cylindricity:
        // The form kinds reuse the fit's range of residuals without checking the feature's shape.
        r.actual = f.fit.formError;
        break;
    case TolKind::Perpendicularity:
    case TolKind::Parallelism:
        // Without a datum the actual is 0, so the check below passes for any non-negative zone.
        r.actual = datum ? orientationZone(f, *datum, t.kind == TolKind::Perpendicularity) : 0.0;
        break;
    }
    // Zone kinds report the actual as their deviation against limits 0 and zone; only the upper
    // limit is tested.
    r.deviation = r.actual;
    r.lower = 0.0;
    r.upper = t.zone;
    r.inTolerance = r.actual <= t.zone + eps;
    return r;
}

} // namespace dmis
