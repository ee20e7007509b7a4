#pragma once
// Automatic touch points: the even pattern a MEAS without PTMEAS measures, and the collision-free path
// of the tip between them. Everything here is in machine coordinates, millimetres, tip centres.
//
// Patterns (v the nominal's unit vector):
//  - POINT: the nominal point along its vector.
//  - CIRCLE: `count` points evenly around, starting on the part's X axis, at DEPTH below the nominal
//    centre (against v).
//  - CYLNDR: two sections, at max(DEPTH, length/10) below the nominal axis point and as far above the
//    other end (the cylinder runs from its axis point against v for its length); the points are shared
//    between them, the second section turned by half a step.
//  - CONE: two sections at the nominal's two distances from the apex along v.
//  - SPHERE: one point at the pole (v for an outer sphere, -v for an inner one) and the rest on one
//    ring (at the equator, or 45 degrees below it for an inner sphere) or, from eight remaining
//    points, two rings (0 and 45 degrees; inner: -30 and -60).
// Paths: the tip first rises along v to the transit height (the current height, or the clearance
// plane SNSET/CLRSRF above the feature when that is higher), crosses to above the entry and goes down.
// Inside bores it moves between touches through the axis; around bosses and spheres it follows an
// arc at the approach distance from the surface, in segments short enough to keep at least half the
// approach distance. At the end it returns to the transit height.

#include "fit/geometry.h"

#include <optional>
#include <vector>

namespace dmis {

using fit::Vec3;

struct AutoSettings {
    double tipRadius = 0.0;
    double approach = 0.0;
    double retract = 0.0;
    double depth = 0.0;
    std::optional<double> clearance; // SNSET/CLRSRF distance above the feature, none: OFF
    double coneFrom = 0.0, coneTo = 0.0;
    Vec3 partX = Vec3::UnitX(); // the part's X axis, where patterns start
};

struct PlannedTouch {
    Vec3 surface = Vec3::Zero(); // nominal contact point
    Vec3 normal = Vec3::Zero();  // outward unit normal there: the tip approaches against it
    std::vector<Vec3> before;    // tip positions to pass through; the last is the pre-position
};

struct AutoPlan {
    std::vector<PlannedTouch> touches;
    std::vector<Vec3> after; // tip positions after the last touch
};

// The nominal is in machine coordinates; `tip` is where the tip centre stands now.
AutoPlan planAutomaticPoints(const fit::Geometry& nominal, int count, const AutoSettings& settings,
                             const Vec3& tip);

} // namespace dmis
