#pragma once
// Least-squares fits of measured features.
//
// Input: the tip centres of the touches with their measured approach directions (the direction the
// tip travelled into the surface), the tip radius and the nominal feature (shape, side and a starting
// guess). Lines and planes are total least squares (principal axes); circles, spheres, cylinders and
// cones are Gauss-Newton fits of the geometric distances, started from an algebraic fit or the nominal.
// Circles are fitted in the nominal circle's plane: the points are projected into it, so the centre
// lies in that plane. Lines with a working-plane normal are fitted in that plane likewise.
//
// Tip radius compensation. By default the surface of tip centres is fitted and then moved by the tip
// radius along the fitted surface normal, to the side the probe came from (the measured approach
// directions decide the side, the nominal only when they do not). This is exact for every shape here,
// whatever the approach angle. `Compensation::AlongApproach` instead moves each tip centre by the tip
// radius along its own approach direction before fitting; it carries a cosine error when a touch
// approaches obliquely.
//
// A fit is refused, with a reason, for too few points, non-finite input, and points that do not
// determine the feature (collinear points for a plane or circle, coplanar points for a sphere, a
// cylinder or cone touched on one section only).

#include "geometry.h"

#include <optional>
#include <string>
#include <vector>

namespace fit {

struct Touch {
    Vec3 centre = Vec3::Zero();   // tip centre at the touch
    Vec3 approach = Vec3::Zero(); // unit direction of travel into the surface
};

enum class Compensation { AlongNormal, AlongApproach };

struct Request {
    Geometry nominal; // shape, side, starting guess, projection plane of a circle
    std::vector<Touch> touches;
    double tipRadius = 0.0;
    Compensation compensation = Compensation::AlongNormal;
    Vec3 workingPlane = Vec3::Zero(); // line: normal of the plane the line is fitted in (zero: 3-D line)
};

struct Result {
    Geometry actual;                 // the fitted surface, oriented like the nominal
    std::vector<Vec3> surfacePoints; // contact point of each touch (tip radius taken off)
    std::vector<double> residuals;   // signed distance of each contact point from the fitted surface
    double formError = 0.0;          // range of the residuals
    double axialMin = 0.0;           // line, cylinder, cone: extent of the points along the axis,
    double axialMax = 0.0;           // measured from actual.location
    int iterations = 0;              // Gauss-Newton iterations (0 for closed-form fits)
};

struct Outcome {
    std::optional<Result> result;
    std::string error; // why there is no result
    bool ok() const { return result.has_value(); }
};

Outcome fitFeature(const Request& request);

} // namespace fit
