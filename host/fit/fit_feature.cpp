// fitFeature: checks the input, fits the surface of tip centres (or of contact points), decides the
// material side from the approach directions and takes the tip radius off.

#include "fit.h"
#include "fit_internal.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace fit {

namespace {

using detail::Locus;

// Dispatches to the closed-form or iterative locus fit for the nominal's shape. A point is the
// mean of the given points with the nominal's other fields kept. A shape outside the cases returns
// a Locus with no geometry.
Locus fitLocus(const std::vector<Vec3>& points, const Request& request) {
    switch (request.nominal.shape) {
    case Shape::Point: {
        Locus out;
        Geometry g = request.nominal;
        g.location = Vec3::Zero();
        for (const Vec3& p : points)
            g.location += p;
        g.location /= static_cast<double>(points.size());
        out.geometry = g;
        return out;
    }
    case Shape::Line:
        return detail::fitLine(points, request.nominal, request.workingPlane);
    case Shape::Plane:
        return detail::fitPlane(points, request.nominal);
    case Shape::Circle:
        return detail::fitCircle(points, request.nominal);
    case Shape::Sphere:
        return detail::fitSphere(points, request.nominal);
    case Shape::Cylinder:
        return detail::fitCylinder(points, request.nominal);
    case Shape::Cone:
        return detail::fitCone(points, request.nominal);
    }
    return {};
}

// Unit vector of v, or fallback when v is shorter than 1e-12 and cannot be normalised.
Vec3 unitOr(const Vec3& v, const Vec3& fallback) {
    const double n = v.norm();
    return n > 1e-12 ? Vec3(v / n) : fallback;
}

// Mean of the approach directions' components along the locus's outward normal taken as for an outer
// feature: positive when the probe travelled away from the axis or centre, i.e. into a bore's wall.
double meanOutwardTravel(const Geometry& locus, const std::vector<Touch>& touches) {
    // Treating the locus as outer makes outwardNormal point away from the axis or centre whatever
    // side was guessed, so the sign of the mean alone decides. Example: touches moving radially
    // outward into a bore wall give a travel near +1.
    Geometry outer = locus;
    outer.inner = false;
    double sum = 0.0;
    for (const Touch& t : touches)
        sum += t.approach.dot(outwardNormal(outer, t.centre));
    return sum / static_cast<double>(touches.size());
}

// Decides the side (round shapes) or the outward normal (points, planes, lines) of the locus.
void decideSide(Geometry& g, const Request& request) {
    const auto& touches = request.touches;
    Vec3 meanApproach = Vec3::Zero();
    for (const Touch& t : touches)
        meanApproach += t.approach;
    // Mean approach direction; its component along the fitted normal decides the orientation for
    // points, planes and lines.
    meanApproach /= static_cast<double>(touches.size());
    switch (g.shape) {
    case Shape::Point: {
        const Vec3 nominal = unitOr(request.nominal.direction, Vec3::Zero());
        // A point keeps the nominal direction if it has one. Otherwise its normal points against
        // the mean travel, back towards the probe, and falls back to +Z when the approaches
        // cancel.
        g.direction = nominal.norm() > 0.0 ? nominal : unitOr(-meanApproach, Vec3::UnitZ());
        break;
    }
    case Shape::Plane: {
        // The fitted normal follows the guess. It is flipped when the mean travel runs more than
        // 0.1 along it, because the probe travels into the material, against the outward normal. A
        // smaller component keeps the guessed orientation.
        const double along = meanApproach.dot(g.direction);
        if (std::fabs(along) > 0.1 && along > 0.0) // the probe travelled along the normal: it points in
            g.direction = -g.direction;
        break;
    }
    case Shape::Line: {
        // The line's outward normal is the reversed mean travel, with its part along the line
        // removed and, when a working plane is given, its part across that plane removed too.
        Vec3 across = -meanApproach;
        across -= across.dot(g.direction) * g.direction;
        if (request.workingPlane.norm() > 0.0) {
            const Vec3 w = request.workingPlane.normalized();
            across -= across.dot(w) * w;
        }
        Vec3 fallback = request.nominal.normal - request.nominal.normal.dot(g.direction) * g.direction;
        // Below 0.1 the travel gives no usable side, so the nominal normal made perpendicular to
        // the fitted line is used instead; this can end up as a zero vector.
        g.normal = across.norm() > 0.1 ? Vec3(across.normalized()) : unitOr(fallback, Vec3::Zero());
        break;
    }
    case Shape::Circle:
    case Shape::Sphere:
    case Shape::Cylinder:
    case Shape::Cone: {
        // A clear mean outward travel above 0.1 marks a bore. A near-zero mean, for example from
        // touches made on opposite sides, keeps the nominal's side.
        const double travel = meanOutwardTravel(g, touches);
        if (std::fabs(travel) > 0.1)
            g.inner = travel > 0.0;
        else
            g.inner = request.nominal.inner;
        break;
    }
    }
}

// Moves the locus of tip centres by the tip radius r towards the material.
Geometry offsetTowardsMaterial(Geometry g, double r) {
    // Example: tip centres on a 9.0 mm circle inside a bore with r 1.0 give an 11.0 mm bore; the
    // same centres outside a boss give 7.0 mm.
    const double side = g.inner ? 1.0 : -1.0; // bores grow, bosses shrink
    switch (g.shape) {
    case Shape::Point:
    case Shape::Plane:
        // Points and planes move against their outward normal, which decideSide pointed towards
        // the probe.
        g.location -= r * g.direction;
        break;
    case Shape::Line:
        // A line moves against the outward normal that decideSide computed for it.
        g.location -= r * g.normal;
        break;
    case Shape::Circle:
    case Shape::Sphere:
    case Shape::Cylinder:
        g.diameter += side * 2.0 * r;
        break;
    case Shape::Cone: {
        // The surface of centres of a cone is the same cone shifted along its axis, and a normal
        // offset r moves the apex by r/sin(half angle). Example: a 90 degree cone with r 1 moves
        // the apex about 1.414.
        const double half = g.angle / 2.0 * std::numbers::pi / 180.0;
        g.location -= side * g.direction * (r / std::sin(half));
        break;
    }
    }
    return g;
}

// Reported location: the point of the fitted feature nearest the nominal where the feature has no
// natural point (plane, line, cylinder axis).
void placeNearNominal(Geometry& g, const Vec3& nominal) {
    // A plane takes the projection of the nominal onto it; a line or cylinder takes the foot of
    // the nominal on its axis. Every other shape keeps its fitted centre or apex.
    switch (g.shape) {
    case Shape::Plane:
        g.location = nominal - (nominal - g.location).dot(g.direction) * g.direction;
        break;
    case Shape::Line:
    case Shape::Cylinder:
        g.location = g.location + (nominal - g.location).dot(g.direction) * g.direction;
        break;
    default:
        break;
    }
}

bool finite(const Vec3& v) {
    return v.allFinite();
}

} // namespace

Outcome fitFeature(const Request& request) {
    Outcome out;
    const Shape shape = request.nominal.shape;
    const auto count = static_cast<int>(request.touches.size());
    const std::string name(shapeName(shape));
    // Too few touches for the shape are refused, and the message names the shape and both counts.
    if (count < minimumPoints(shape)) {
        out.error = "a " + name + " needs at least " + std::to_string(minimumPoints(shape)) +
                    " points, got " + std::to_string(count);
        return out;
    }
    // The negated comparison also rejects a NaN tip radius.
    if (!(request.tipRadius >= 0.0) || !std::isfinite(request.tipRadius)) {
        out.error = "the tip radius is not a length";
        return out;
    }
    for (const Touch& t : request.touches) {
        if (!finite(t.centre) || !finite(t.approach)) {
            out.error = "a point is not a finite number";
            return out;
        }
    }
    if (!finite(request.nominal.location) || !finite(request.nominal.direction)) {
        out.error = "the nominal is not a finite number";
        return out;
    }
    // Circles, cylinders and cones take their starting axis or projection plane from the nominal
    // direction, so a zero vector is refused.
    if ((shape == Shape::Circle || shape == Shape::Cylinder || shape == Shape::Cone) &&
        request.nominal.direction.norm() == 0.0) {
        out.error = "a " + name + " needs a nominal axis direction";
        return out;
    }
    // The angle is the full included angle in degrees. The cone fit halves it and uses its
    // tangent, so 0 and 180 are excluded.
    if (shape == Shape::Cone && !(request.nominal.angle > 0.0 && request.nominal.angle < 180.0)) {
        out.error = "a CONE needs a nominal angle between 0 and 180 degrees";
        return out;
    }

    const bool alongApproach = request.compensation == Compensation::AlongApproach;
    const double r = request.tipRadius;
    std::vector<Vec3> points;
    points.reserve(request.touches.size());
    for (const Touch& t : request.touches)
        points.push_back(alongApproach ? Vec3(t.centre + r * unitOr(t.approach, Vec3::Zero())) : t.centre);

    Locus locus = fitLocus(points, request);
    if (!locus.geometry) {
        out.error = locus.error;
        return out;
    }
    Geometry g = *locus.geometry;
    decideSide(g, request);
    // With AlongApproach the radius has already been taken off, so the fitted locus is itself the
    // surface.
    Geometry surface = alongApproach ? g : offsetTowardsMaterial(g, r);
    // A point measured along the approach is reported as its first compensated touch, not as the
    // mean.
    if (surface.shape == Shape::Point && alongApproach)
        surface.location = points.front();
    // A diameter of zero or less after shrinking a boss means the tip radius exceeded the measured
    // radius. Cones are skipped because their size is carried by the angle.
    if (hasSide(shape) && surface.shape != Shape::Cone && surface.diameter <= 0.0) {
        out.error = "the tip is larger than the measured " + name;
        return out;
    }
    // This runs after the offset, so the location is placed on the final surface.
    placeNearNominal(surface, request.nominal.location);

    Result res;
    res.iterations = locus.iterations;
    res.residuals.reserve(points.size());
    res.surfacePoints.reserve(points.size());
    for (std::size_t i = 0; i < points.size(); ++i) {
        const Vec3& p = points[i];
        // Distances from the surface of centres equal distances of the contact points from the surface.
        if (shape == Shape::Point) {
            res.surfacePoints.push_back(alongApproach ? p : Vec3(p - r * surface.direction));
            res.residuals.push_back(0.0);
            continue;
        }
        // g, not surface, is used because under AlongNormal the points are the uncompensated
        // centres; under AlongApproach g and surface are the same.
        res.residuals.push_back(signedDistance(g, p));
        const Vec3 n = outwardNormal(g, p);
        res.surfacePoints.push_back(alongApproach ? p : Vec3(p - r * n));
    }
    // The form error is the range of the residuals. Example: residuals from -0.004 to +0.006 give
    // 0.010.
    const auto [lo, hi] = std::minmax_element(res.residuals.begin(), res.residuals.end());
    res.formError = *hi - *lo;
    if (shape == Shape::Line || shape == Shape::Cylinder || shape == Shape::Cone) {
        // Axial positions are measured from the final location that placeNearNominal set; the
        // tolerance code uses only their difference.
        res.axialMin = res.axialMax = (res.surfacePoints.front() - surface.location).dot(surface.direction);
        for (const Vec3& p : res.surfacePoints) {
            const double w = (p - surface.location).dot(surface.direction);
            res.axialMin = std::min(res.axialMin, w);
            res.axialMax = std::max(res.axialMax, w);
        }
        // A cone's location is its apex, so its length field is left as it came from the nominal.
        if (shape != Shape::Cone)
            surface.length = res.axialMax - res.axialMin;
    }
    res.actual = surface;
    out.result = std::move(res);
    return out;
}

} // namespace fit
