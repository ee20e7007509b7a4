// Fits on synthetic touches generated from analytic features: exact, noisy with a known sigma, with
// the fewest points, obliquely approached, and degenerate input that must be refused.

#include "fit/fit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <random>
#include <string>
#include <vector>

namespace {

using fit::Geometry;
using fit::Shape;
using fit::Vec3;

constexpr double pi = std::numbers::pi;
constexpr double tip = 2.0; // tip radius used throughout

Vec3 unit(double x, double y, double z) {
    return Vec3(x, y, z).normalized();
}

// Frame (e1, e2, axis) around an axis, as the tests use it to place points.
struct Basis {
    Vec3 e1, e2, a;
    explicit Basis(const Vec3& axis) : a(axis.normalized()) {
        e1 = fit::anyPerpendicular(a);
        e2 = a.cross(e1);
    }
};

// Surface points of a feature, `count` of them spread over the feature, at parameter u in [0, 1).
std::vector<Vec3> surfacePoints(const Geometry& g, int count) {
    std::vector<Vec3> pts;
    const Basis b(g.direction);
    for (int i = 0; i < count; ++i) {
        const double u = (i + 0.25) / count;
        const double ang = 2.0 * pi * u * 0.999 + 0.3;
        switch (g.shape) {
        case Shape::Point:
            pts.push_back(g.location);
            break;
        case Shape::Plane:
            pts.push_back(g.location + b.e1 * (40.0 * std::cos(ang) * (0.3 + u)) +
                          b.e2 * (30.0 * std::sin(ang) * (0.5 + u)));
            break;
        case Shape::Line:
            pts.push_back(g.location + g.direction.normalized() * (-30.0 + 60.0 * u));
            break;
        case Shape::Circle:
            pts.push_back(g.location + g.diameter / 2.0 * (b.e1 * std::cos(ang) + b.e2 * std::sin(ang)));
            break;
        case Shape::Sphere: {
            const double lat = (i % 3) * 0.5; // 0, 28.6, 57.3 degrees above the equator
            const double lon = ang * 2.7;
            const Vec3 n =
                std::cos(lat) * (b.e1 * std::cos(lon) + b.e2 * std::sin(lon)) + std::sin(lat) * b.a;
            pts.push_back(g.location + g.diameter / 2.0 * n);
            break;
        }
        case Shape::Cylinder: {
            const double h = (i % 2 == 0) ? -5.0 : -25.0;
            const double a2 = ang * 3.1;
            pts.push_back(g.location + b.a * h +
                          g.diameter / 2.0 * (b.e1 * std::cos(a2) + b.e2 * std::sin(a2)));
            break;
        }
        case Shape::Cone: {
            const double w = (i % 2 == 0) ? 8.0 : 20.0; // distance from the apex along the axis
            const double half = g.angle / 2.0 * pi / 180.0;
            const double a2 = ang * 3.1;
            pts.push_back(g.location + b.a * w +
                          w * std::tan(half) * (b.e1 * std::cos(a2) + b.e2 * std::sin(a2)));
            break;
        }
        }
    }
    return pts;
}

// Touches of those points with a probe of tip radius `tip` approaching along the inward normal;
// `noise` moves each tip centre along the normal (a gauge error), `tilt` turns the approach.
std::vector<fit::Touch> touchesOf(const Geometry& g, const std::vector<Vec3>& pts, double noise = 0.0,
                                  unsigned seed = 1, double tiltDegrees = 0.0) {
    std::mt19937 rng(seed);
    std::normal_distribution<double> gauss(0.0, 1.0);
    std::vector<fit::Touch> out;
    for (const Vec3& p : pts) {
        Vec3 n = fit::outwardNormal(g, p);
        if (n.norm() == 0.0)
            n = g.direction.normalized();
        fit::Touch t;
        t.centre = p + n * (tip + noise * gauss(rng));
        Vec3 side = fit::anyPerpendicular(n);
        const double tilt = tiltDegrees * pi / 180.0;
        t.approach = (-n * std::cos(tilt) + side * std::sin(tilt)).normalized();
        // An oblique approach touches where the tip, travelling that way, meets the surface: the tip
        // centre still lies on the normal at distance r, only the direction differs.
        out.push_back(t);
    }
    return out;
}

struct FeatureCase {
    std::string name;
    Geometry truth;
    Vec3 workingPlane = Vec3::Zero();
};

Geometry make(Shape s, bool inner, Vec3 loc, Vec3 dir, double diameter = 0.0, double angle = 0.0) {
    Geometry g;
    g.shape = s;
    g.inner = inner;
    g.location = loc;
    g.direction = dir.normalized();
    g.diameter = diameter;
    g.angle = angle;
    return g;
}

std::vector<FeatureCase> featureCases() {
    Geometry line = make(Shape::Line, false, Vec3(10, 20, 30), unit(1, 0.2, 0));
    line.normal = unit(-0.2, 1, 0);
    return {
        {"plane", make(Shape::Plane, false, Vec3(300, 250, 60), unit(0.01, -0.02, 1))},
        {"tilted_plane", make(Shape::Plane, false, Vec3(10, -5, 3), unit(1, 1, 1))},
        {"line", line, Vec3(0, 0, 1)},
        {"bore_circle", make(Shape::Circle, true, Vec3(290, 240, 55), Vec3(0, 0, 1), 20.0)},
        {"boss_circle", make(Shape::Circle, false, Vec3(350, 310, 80), Vec3(0, 0, 1), 30.0)},
        {"outer_sphere", make(Shape::Sphere, false, Vec3(600, 450, 150), Vec3(0, 0, 1), 25.0)},
        {"inner_sphere", make(Shape::Sphere, true, Vec3(-3, 4, 5), Vec3(0, 0, 1), 40.0)},
        {"bore_cylinder", make(Shape::Cylinder, true, Vec3(410, 240, 60), unit(0.002, -0.001, 1), 20.0)},
        {"boss_cylinder", make(Shape::Cylinder, false, Vec3(0, 0, 0), unit(1, 0.5, 0.2), 30.0)},
        {"outer_cone", make(Shape::Cone, false, Vec3(100, 100, 100), unit(0, 0, -1), 0.0, 60.0)},
        {"inner_cone", make(Shape::Cone, true, Vec3(5, 6, -7), unit(0.1, 0, 1), 0.0, 90.0)},
    };
}

// The nominal the fit starts from: the truth moved and turned a little, as a real part lies.
Geometry nominalFrom(const Geometry& truth) {
    Geometry n = truth;
    n.location += Vec3(0.3, -0.2, 0.1);
    if (truth.shape == Shape::Cylinder || truth.shape == Shape::Cone)
        n.direction = (truth.direction + fit::anyPerpendicular(truth.direction) * 0.03).normalized();
    if (truth.shape == Shape::Circle) // a circle is fitted in its nominal plane: keep the plane
        n.location = truth.location + fit::anyPerpendicular(truth.direction) * 0.3;
    if (truth.shape == Shape::Line) // so is a line in its working plane (Z here)
        n.location = truth.location + Vec3(0.3, -0.2, 0.0);
    n.diameter = truth.diameter + 0.1;
    n.angle = truth.angle + (truth.shape == Shape::Cone ? 2.0 : 0.0);
    return n;
}

int pointsFor(Shape s) {
    return s == Shape::Point ? 1 : 12;
}

// Compares the fitted surface with the truth to within tol (lengths) and tol/10 rad (directions).
void expectMatches(const Geometry& truth, const fit::Result& r, double tol, const std::string& what) {
    const Geometry& a = r.actual;
    SCOPED_TRACE(what);
    EXPECT_EQ(a.inner, truth.inner);
    switch (truth.shape) {
    case Shape::Point:
        EXPECT_NEAR((a.location - truth.location).norm(), 0.0, tol);
        break;
    case Shape::Plane:
        EXPECT_NEAR(std::fabs((a.location - truth.location).dot(truth.direction)), 0.0, tol);
        EXPECT_GT(a.direction.dot(truth.direction), 1.0 - tol);
        break;
    case Shape::Line:
        EXPECT_NEAR((a.location - truth.location).cross(truth.direction).norm(), 0.0, tol);
        EXPECT_GT(a.direction.dot(truth.direction), 1.0 - tol);
        break;
    case Shape::Circle:
    case Shape::Sphere:
        EXPECT_NEAR((a.location - truth.location).norm(), 0.0, tol);
        EXPECT_NEAR(a.diameter, truth.diameter, tol);
        break;
    case Shape::Cylinder:
        EXPECT_NEAR((a.location - truth.location).cross(truth.direction).norm(), 0.0, tol);
        EXPECT_GT(a.direction.dot(truth.direction), 1.0 - tol);
        EXPECT_NEAR(a.diameter, truth.diameter, tol);
        break;
    case Shape::Cone:
        EXPECT_NEAR((a.location - truth.location).norm(), 0.0, tol * 10.0);
        EXPECT_GT(a.direction.dot(truth.direction), 1.0 - tol);
        EXPECT_NEAR(a.angle, truth.angle, tol * 10.0);
        break;
    }
}

fit::Request requestFor(const FeatureCase& c, std::vector<fit::Touch> touches) {
    fit::Request req;
    req.nominal = nominalFrom(c.truth);
    req.touches = std::move(touches);
    req.tipRadius = tip;
    req.workingPlane = c.workingPlane;
    return req;
}

TEST(Fit, ExactPointsGiveTheFeatureAndNoFormError) {
    for (const FeatureCase& c : featureCases()) {
        const auto pts = surfacePoints(c.truth, pointsFor(c.truth.shape));
        const fit::Outcome o = fit::fitFeature(requestFor(c, touchesOf(c.truth, pts)));
        ASSERT_TRUE(o.ok()) << c.name << ": " << o.error;
        expectMatches(c.truth, *o.result, 1e-9, c.name);
        EXPECT_LT(o.result->formError, 1e-9) << c.name;
        ASSERT_EQ(o.result->surfacePoints.size(), pts.size());
        for (std::size_t i = 0; i < pts.size(); ++i)
            EXPECT_NEAR((o.result->surfacePoints[i] - pts[i]).norm(), 0.0, 1e-9) << c.name << " point " << i;
    }
}

TEST(Fit, FewestPointsStillDetermineTheFeature) {
    for (const FeatureCase& c : featureCases()) {
        const int n = fit::minimumPoints(c.truth.shape);
        auto pts = surfacePoints(c.truth, c.truth.shape == Shape::Sphere ? 5 : n);
        pts.resize(static_cast<std::size_t>(n));
        const fit::Outcome o = fit::fitFeature(requestFor(c, touchesOf(c.truth, pts)));
        ASSERT_TRUE(o.ok()) << c.name << ": " << o.error;
        expectMatches(c.truth, *o.result, 1e-7, c.name);
    }
}

TEST(Fit, NoisyPointsStayWithinTheirSigma) {
    const double sigma = 0.002;
    for (const FeatureCase& c : featureCases()) {
        if (c.truth.shape == Shape::Point)
            continue;
        const int n = 400;
        const auto pts = surfacePoints(c.truth, n);
        const fit::Outcome o = fit::fitFeature(requestFor(c, touchesOf(c.truth, pts, sigma, 7)));
        ASSERT_TRUE(o.ok()) << c.name << ": " << o.error;
        // Each fitted value averages n points: its error is a few sigma / sqrt(n) (1e-3 mm here); the
        // cone's apex lies far from its points and moves more.
        expectMatches(c.truth, *o.result, 6.0 * sigma / std::sqrt(static_cast<double>(n)) * 4.0, c.name);
        double sum = 0.0;
        for (double r : o.result->residuals)
            sum += r * r;
        const double rms = std::sqrt(sum / n);
        EXPECT_NEAR(rms, sigma, 0.15 * sigma) << c.name;
        EXPECT_GT(o.result->formError, 4.0 * sigma) << c.name;
        EXPECT_LT(o.result->formError, 8.0 * sigma) << c.name;
    }
}

TEST(Fit, TheApproachDirectionsDecideTheSide) {
    // A bore whose nominal claims OUTER: touches travelling outward make it a bore all the same.
    Geometry bore = make(Shape::Circle, true, Vec3(0, 0, 0), Vec3(0, 0, 1), 20.0);
    fit::Request req;
    req.nominal = bore;
    req.nominal.inner = false;
    req.touches = touchesOf(bore, surfacePoints(bore, 6));
    req.tipRadius = tip;
    const fit::Outcome o = fit::fitFeature(req);
    ASSERT_TRUE(o.ok()) << o.error;
    EXPECT_TRUE(o.result->actual.inner);
    EXPECT_NEAR(o.result->actual.diameter, 20.0, 1e-9);

    // A plane touched from below has its outward normal downwards, whatever the nominal says.
    Geometry under = make(Shape::Plane, false, Vec3(0, 0, 0), Vec3(0, 0, -1));
    fit::Request p;
    p.nominal = under;
    p.nominal.direction = Vec3(0, 0, 1);
    p.touches = touchesOf(under, surfacePoints(under, 5));
    p.tipRadius = tip;
    const fit::Outcome po = fit::fitFeature(p);
    ASSERT_TRUE(po.ok()) << po.error;
    EXPECT_NEAR(po.result->actual.direction.z(), -1.0, 1e-12);
    EXPECT_NEAR(po.result->actual.location.z(), 0.0, 1e-12);
}

TEST(Fit, ObliqueApproachIsExactAlongTheNormalAndCarriesTheCosineErrorAlongTheApproach) {
    const Geometry bore = make(Shape::Circle, true, Vec3(5, 5, 0), Vec3(0, 0, 1), 20.0);
    const double tilt = 25.0;
    fit::Request req;
    req.nominal = bore;
    req.touches = touchesOf(bore, surfacePoints(bore, 8), 0.0, 1, tilt);
    req.tipRadius = tip;
    const fit::Outcome normal = fit::fitFeature(req);
    ASSERT_TRUE(normal.ok()) << normal.error;
    EXPECT_NEAR(normal.result->actual.diameter, 20.0, 1e-9);

    req.compensation = fit::Compensation::AlongApproach;
    const fit::Outcome approach = fit::fitFeature(req);
    ASSERT_TRUE(approach.ok()) << approach.error;
    // Moving the centre by r along a direction 25 degrees off the normal reaches only r cos 25 towards
    // the wall (the rest goes along it): the diameter comes out short, by 2 r (1 - cos 25) at most.
    const double loss = 2.0 * tip * (1.0 - std::cos(tilt * pi / 180.0));
    EXPECT_LT(approach.result->actual.diameter, 20.0 - 0.5 * loss);
    EXPECT_GT(approach.result->actual.diameter, 20.0 - 1.01 * loss);
}

TEST(Fit, CylinderConvergesFromANominalAxisThreeDegreesOff) {
    const Geometry truth = make(Shape::Cylinder, true, Vec3(410, 240, 60), Vec3(0, 0, 1), 20.0);
    fit::Request req;
    req.nominal = truth;
    req.nominal.direction = unit(std::sin(3.0 * pi / 180.0), 0, std::cos(3.0 * pi / 180.0));
    req.nominal.location += Vec3(0.8, -0.6, 0);
    req.touches = touchesOf(truth, surfacePoints(truth, 8));
    req.tipRadius = tip;
    const fit::Outcome o = fit::fitFeature(req);
    ASSERT_TRUE(o.ok()) << o.error;
    EXPECT_NEAR(o.result->actual.direction.z(), 1.0, 1e-12);
    EXPECT_NEAR(o.result->actual.diameter, 20.0, 1e-9);
    EXPECT_NEAR(o.result->actual.length, 20.0, 1e-9); // touched 5 and 25 deep
    EXPECT_GT(o.result->iterations, 0);
}

struct Degenerate {
    std::string name;
    Shape shape;
    std::vector<Vec3> points;
    std::string reason;
};

TEST(Fit, DegenerateInputIsRefusedWithAReason) {
    const double nan = std::nan("");
    const std::vector<Degenerate> cases = {
        {"too_few_plane", Shape::Plane, {{0, 0, 0}, {1, 0, 0}}, "a PLANE needs at least 3 points, got 2"},
        {"too_few_cylinder",
         Shape::Cylinder,
         {{10, 0, 0}, {0, 10, 0}, {-10, 0, 0}, {0, -10, 5}},
         "a CYLNDR needs at least 5 points, got 4"},
        {"collinear_plane", Shape::Plane, {{0, 0, 0}, {1, 1, 0}, {2, 2, 0}, {5, 5, 0}}, "straight line"},
        {"collinear_circle", Shape::Circle, {{0, 0, 0}, {1, 1, 0}, {2, 2, 0}, {4, 4, 0}}, "straight line"},
        {"coincident_line", Shape::Line, {{1, 2, 3}, {1, 2, 3}}, "coincide"},
        {"coplanar_sphere",
         Shape::Sphere,
         {{10, 0, 0}, {0, 10, 0}, {-10, 0, 0}, {0, -10, 0}, {7.0710678, 7.0710678, 0}},
         "one plane"},
        {"one_section_cylinder",
         Shape::Cylinder,
         {{10, 0, 0},
          {0, 10, 0},
          {-10, 0, 0},
          {0, -10, 0},
          {7.0710678, 7.0710678, 0},
          {-7.0710678, 7.0710678, 0}},
         "two sections"},
        {"one_section_cone",
         Shape::Cone,
         {{10, 0, 5},
          {0, 10, 5},
          {-10, 0, 5},
          {0, -10, 5},
          {7.0710678, 7.0710678, 5},
          {-7.0710678, 7.0710678, 5}},
         "two sections"},
        {"not_a_number", Shape::Circle, {{10, 0, 0}, {0, 10, 0}, {-10, nan, 0}}, "not a finite number"},
    };
    for (const Degenerate& c : cases) {
        fit::Request req;
        req.nominal.shape = c.shape;
        req.nominal.direction = Vec3(0, 0, 1);
        req.nominal.angle = 60.0;
        for (const Vec3& p : c.points)
            req.touches.push_back({p, Vec3(1, 0, 0)});
        const fit::Outcome o = fit::fitFeature(req);
        EXPECT_FALSE(o.ok()) << c.name;
        EXPECT_NE(o.error.find(c.reason), std::string::npos) << c.name << ": " << o.error;
    }
}

TEST(Fit, TipLargerThanTheBossIsRefused) {
    const Geometry pin = make(Shape::Circle, false, Vec3(0, 0, 0), Vec3(0, 0, 1), 3.0);
    fit::Request req;
    req.nominal = pin;
    for (const Vec3& p : surfacePoints(pin, 4)) // tip centres only 1 mm from the axis, approaching inwards
        req.touches.push_back({p * (1.0 / 1.5), (-p).normalized()});
    req.tipRadius = 2.0;
    const fit::Outcome o = fit::fitFeature(req);
    EXPECT_FALSE(o.ok());
    EXPECT_NE(o.error.find("tip is larger"), std::string::npos) << o.error;
}

} // namespace
