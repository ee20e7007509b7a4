// Gauss-Newton fits of circles, spheres, cylinders and cones (geometric distances), each started from
// an algebraic fit or from the nominal axis.

#include "fit_internal.h"
#include "gauss_newton.h"

#include <cmath>
#include <numbers>

namespace fit::detail {

namespace {

// Circle in the uv plane, together with the iteration count of its Gauss-Newton refinement.
struct Circle2 {
    double cx = 0.0, cy = 0.0, r = 0.0;
    int iterations = 0;
};

// Circle through 2-D points (rows of uv): algebraic fit on centred, scaled data, then Gauss-Newton.
std::optional<Circle2> circle2d(const Eigen::MatrixXd& uv, std::string& error) {
    const Eigen::Index n = uv.rows();
    const Eigen::RowVector2d mean = uv.colwise().mean();
    // Centring the points and dividing by their RMS distance keep the algebraic system well
    // conditioned whatever the units and offset.
    const Eigen::MatrixXd c = uv.rowwise() - mean;
    const double spread = std::sqrt(c.rowwise().squaredNorm().mean());
    if (!(spread > 1e-9)) {
        error = "the points coincide";
        return std::nullopt;
    }
    const Eigen::MatrixXd s = c / spread;
    // Algebraic circle u²+v²+Du+Ev+F=0, which is linear in D, E and F and is solved by least
    // squares.
    Eigen::MatrixXd a(n, 3);
    a.col(0) = s.col(0);
    a.col(1) = s.col(1);
    a.col(2).setOnes();
    const Eigen::VectorXd b = -s.rowwise().squaredNorm();
    Eigen::JacobiSVD<Eigen::MatrixXd> svd(a, Eigen::ComputeThinU | Eigen::ComputeThinV);
    const auto& sv = svd.singularValues();
    // A vanishing smallest singular value means the columns u, v and 1 are dependent, so the
    // points are collinear.
    if (sv[2] < 1e-8 * sv[0]) {
        error = "the points lie on a straight line";
        return std::nullopt;
    }
    const Eigen::Vector3d def = svd.solve(b);
    // In scaled units the centre is (-D/2, -E/2) and r² = (D²+E²)/4 - F. Example: D=-2, E=0, F=0
    // gives centre (1,0) and radius 1.
    const double r2 = (def[0] * def[0] + def[1] * def[1]) / 4.0 - def[2];
    if (!(r2 > 0.0)) {
        error = "the points do not lie on a circle";
        return std::nullopt;
    }
    Eigen::VectorXd x(3);
    // Undoes the scaling by multiplying by spread and adding back the mean.
    x << -def[0] / 2.0 * spread + mean[0], -def[1] / 2.0 * spread + mean[1], std::sqrt(r2) * spread;
    // Geometric residual: each point's distance from the centre minus the radius.
    const ResidualFunction f = [&uv](const Eigen::VectorXd& p, Eigen::VectorXd& r) {
        for (Eigen::Index i = 0; i < uv.rows(); ++i)
            r[i] = std::hypot(uv(i, 0) - p[0], uv(i, 1) - p[1]) - p[2];
    };
    const Eigen::VectorXd scale = Eigen::VectorXd::Constant(3, std::max(spread, x[2]));
    const GaussNewtonOutcome g = gaussNewton(f, x, static_cast<int>(n), scale);
    // The fit is refused on rank loss, on non-finite parameters or on a radius that is not
    // positive.
    if (g.rankDeficient || !g.params.allFinite() || g.params[2] <= 0.0) {
        error = "the points do not determine a circle";
        return std::nullopt;
    }
    return Circle2{g.params[0], g.params[1], g.params[2], g.iterations};
}

// A zero axis falls back to +Z.
Vec3 unitAxis(const Vec3& v) {
    return v.norm() > 0.0 ? Vec3(v.normalized()) : Vec3(Vec3::UnitZ());
}

Vec3 centroidOf(const std::vector<Vec3>& points) {
    Vec3 c = Vec3::Zero();
    for (const Vec3& p : points)
        c += p;
    return c / static_cast<double>(points.size());
}

} // namespace

Locus fitCircle(const std::vector<Vec3>& points, const Geometry& guess) {
    Locus out;
    // e1 and e2 span the plane through guess.location perpendicular to the nominal axis; each
    // point's component along a is dropped.
    const Vec3 a = unitAxis(guess.direction);
    const Vec3 e1 = anyPerpendicular(a);
    const Vec3 e2 = a.cross(e1);
    Eigen::MatrixXd uv(static_cast<Eigen::Index>(points.size()), 2);
    for (std::size_t i = 0; i < points.size(); ++i) {
        const Vec3 d = points[i] - guess.location;
        uv(static_cast<Eigen::Index>(i), 0) = d.dot(e1);
        uv(static_cast<Eigen::Index>(i), 1) = d.dot(e2);
    }
    std::string why;
    const auto c = circle2d(uv, why);
    if (!c) {
        out.error = why + " and do not determine a circle";
        return out;
    }
    Geometry g = guess;
    g.shape = Shape::Circle;
    // The centre found in the plane is lifted back into 3-D, and the direction stays the nominal
    // axis.
    g.location = guess.location + c->cx * e1 + c->cy * e2;
    g.direction = a;
    g.diameter = 2.0 * c->r;
    out.geometry = g;
    out.iterations = c->iterations;
    return out;
}

Locus fitSphere(const std::vector<Vec3>& points, const Geometry& guess) {
    Locus out;
    const Eigen::Index n = static_cast<Eigen::Index>(points.size());
    const Vec3 mean = centroidOf(points);
    double spread = 0.0;
    for (const Vec3& p : points)
        spread += (p - mean).squaredNorm();
    // RMS distance from the centroid, used to scale the algebraic system as in circle2d.
    spread = std::sqrt(spread / static_cast<double>(n));
    if (!(spread > 1e-9)) {
        out.error = "the points coincide and do not determine a sphere";
        return out;
    }
    // Algebraic sphere |x|²+Dx+Ey+Fz+G=0, using the same centring and scaling as the circle.
    Eigen::MatrixXd a(n, 4);
    Eigen::VectorXd b(n);
    for (Eigen::Index i = 0; i < n; ++i) {
        const Vec3 s = (points[static_cast<std::size_t>(i)] - mean) / spread;
        a.row(i) << s.x(), s.y(), s.z(), 1.0;
        b[i] = -s.squaredNorm();
    }
    Eigen::JacobiSVD<Eigen::MatrixXd> svd(a, Eigen::ComputeThinU | Eigen::ComputeThinV);
    const auto& sv = svd.singularValues();
    // Coplanar points make the four columns dependent.
    if (sv[3] < 1e-8 * sv[0]) {
        out.error = "the points lie in one plane and do not determine a sphere";
        return out;
    }
    const Eigen::Vector4d def = svd.solve(b);
    // r² = (D²+E²+F²)/4 - G, with centre -(D,E,F)/2; both are rescaled below.
    const double r2 = (def[0] * def[0] + def[1] * def[1] + def[2] * def[2]) / 4.0 - def[3];
    if (!(r2 > 0.0)) {
        out.error = "the points do not lie on a sphere";
        return out;
    }
    Eigen::VectorXd x(4);
    x << -def[0] / 2.0 * spread + mean.x(), -def[1] / 2.0 * spread + mean.y(),
        -def[2] / 2.0 * spread + mean.z(), std::sqrt(r2) * spread;
    // Residual: each point's distance from the centre minus the radius.
    const ResidualFunction f = [&points](const Eigen::VectorXd& p, Eigen::VectorXd& r) {
        const Vec3 c(p[0], p[1], p[2]);
        for (std::size_t i = 0; i < points.size(); ++i)
            r[static_cast<Eigen::Index>(i)] = (points[i] - c).norm() - p[3];
    };
    const Eigen::VectorXd scale = Eigen::VectorXd::Constant(4, std::max(spread, x[3]));
    const GaussNewtonOutcome g = gaussNewton(f, x, static_cast<int>(n), scale);
    if (g.rankDeficient || !g.params.allFinite() || g.params[3] <= 0.0) {
        out.error = "the points do not determine a sphere";
        return out;
    }
    Geometry res = guess;
    res.shape = Shape::Sphere;
    res.location = Vec3(g.params[0], g.params[1], g.params[2]);
    res.diameter = 2.0 * g.params[3];
    out.geometry = res;
    out.iterations = g.iterations;
    return out;
}

namespace {

// Axis through origin + e1 x + e2 y with direction e1 alpha + e2 beta + a0 (normalised): the
// parametrisation of the cylinder and cone fits around a starting axis a0.
struct AxisFrame {
    // p[0] and p[1] shift the axis point in the plane perpendicular to a0, and p[2] and p[3] tilt
    // the direction; all zeros give the starting axis.
    Vec3 origin, e1, e2, a0;
    Vec3 point(const Eigen::VectorXd& p) const { return origin + e1 * p[0] + e2 * p[1]; }
    Vec3 direction(const Eigen::VectorXd& p) const { return (e1 * p[2] + e2 * p[3] + a0).normalized(); }
};

AxisFrame axisFrameAt(const Vec3& origin, const Vec3& axis) {
    AxisFrame f;
    f.origin = origin;
    f.a0 = unitAxis(axis);
    f.e1 = anyPerpendicular(f.a0);
    f.e2 = f.a0.cross(f.e1);
    return f;
}

} // namespace

Locus fitCylinder(const std::vector<Vec3>& points, const Geometry& guess) {
    Locus out;
    const Vec3 a0 = unitAxis(guess.direction);
    const Vec3 centroid = centroidOf(points);
    // Start: the axis through the centroid's level of the nominal axis, the circle of the points seen
    // along the nominal axis.
    const Vec3 origin = guess.location + (centroid - guess.location).dot(a0) * a0;
    const AxisFrame frame = axisFrameAt(origin, a0);
    // The points are projected onto e1 and e2, which views them along the nominal axis; their
    // circle gives the starting offset and radius.
    Eigen::MatrixXd uv(static_cast<Eigen::Index>(points.size()), 2);
    for (std::size_t i = 0; i < points.size(); ++i) {
        const Vec3 d = points[i] - origin;
        uv(static_cast<Eigen::Index>(i), 0) = d.dot(frame.e1);
        uv(static_cast<Eigen::Index>(i), 1) = d.dot(frame.e2);
    }
    std::string why;
    const auto c = circle2d(uv, why);
    if (!c) {
        out.error = why + " seen along the axis and do not determine a cylinder";
        return out;
    }
    Eigen::VectorXd x(5);
    // The fit starts without tilt: offset from the circle centre, p[2] and p[3] zero, and p[4] the
    // radius.
    x << c->cx, c->cy, 0.0, 0.0, c->r;
    // Residual: each point's distance from the axis, taken as the cross product with the unit
    // direction, minus the radius.
    const ResidualFunction f = [&points, &frame](const Eigen::VectorXd& p, Eigen::VectorXd& r) {
        const Vec3 q = frame.point(p);
        const Vec3 d = frame.direction(p);
        for (std::size_t i = 0; i < points.size(); ++i)
            r[static_cast<Eigen::Index>(i)] = (points[i] - q).cross(d).norm() - p[4];
    };
    Eigen::VectorXd scale(5);
    // Offsets and radius scale with the radius, while the tilts are dimensionless.
    scale << c->r, c->r, 1.0, 1.0, c->r;
    const GaussNewtonOutcome g = gaussNewton(f, x, static_cast<int>(points.size()), scale);
    if (g.rankDeficient || !g.params.allFinite() || g.params[4] <= 0.0) {
        out.error = "the points do not determine a cylinder (touch it on two sections at least)";
        return out;
    }
    Geometry res = guess;
    res.shape = Shape::Cylinder;
    const Vec3 d = frame.direction(g.params);
    // The fitted axis is oriented like the nominal.
    res.direction = d.dot(a0) < 0.0 ? Vec3(-d) : d;
    res.location = frame.point(g.params);
    res.diameter = 2.0 * g.params[4];
    out.geometry = res;
    out.iterations = g.iterations;
    return out;
}

Locus fitCone(const std::vector<Vec3>& points, const Geometry& guess) {
    Locus out;
    const Vec3 a0 = unitAxis(guess.direction);
    const Vec3 centroid = centroidOf(points);
    const Vec3 origin = guess.location + (centroid - guess.location).dot(a0) * a0;
    const AxisFrame frame = axisFrameAt(origin, a0);
    // Start: the nominal axis, radius growing linearly along it (a straight line through the
    // points' (axial, radial) positions).
    const Eigen::Index n = static_cast<Eigen::Index>(points.size());
    // Rows (1, w) against the radial distance rho fit rho ≈ line[0] + line[1]·w, the radius at the
    // origin plus the tangent of the half angle times the axial position.
    Eigen::MatrixXd a(n, 2);
    Eigen::VectorXd rho(n);
    for (Eigen::Index i = 0; i < n; ++i) {
        const Vec3 d = points[static_cast<std::size_t>(i)] - origin;
        const double w = d.dot(a0);
        a.row(i) << 1.0, w;
        rho[i] = (d - w * a0).norm();
    }
    // RMS spread of the axial positions; points on a single section give no slope.
    const double wSpread = std::sqrt((a.col(1).array() - a.col(1).mean()).square().mean());
    if (!(wSpread > 1e-6 * std::max(1.0, rho.mean()))) {
        out.error = "the points lie on one section and do not determine a cone (touch it on two sections at "
                    "least)";
        return out;
    }
    const Eigen::Vector2d line = a.colPivHouseholderQr().solve(rho);
    double half = guess.angle / 2.0 * std::numbers::pi / 180.0;
    // The regression slope replaces the nominal half angle only inside this range; otherwise the
    // nominal's half angle, in radians, starts the fit.
    if (line[1] > 1e-3 && line[1] < 1e3)
        half = std::atan(line[1]);
    Eigen::VectorXd x(6);
    // Parameters: axis offset (2), tilt (2), radius at the axis point, and half angle.
    x << 0.0, 0.0, 0.0, 0.0, line[0], half;
    const ResidualFunction f = [&points, &frame](const Eigen::VectorXd& p, Eigen::VectorXd& r) {
        const Vec3 q = frame.point(p);
        const Vec3 d = frame.direction(p);
        const double c = std::cos(p[5]), t = std::tan(p[5]);
        for (std::size_t i = 0; i < points.size(); ++i) {
            const Vec3 v = points[i] - q;
            const double w = v.dot(d);
            // The radial excess over the cone's radius at axial position w, times cos(half angle),
            // is the perpendicular distance to the surface. Example: at a 45 degree half angle an
            // excess of 1 gives about 0.707.
            r[static_cast<Eigen::Index>(i)] = ((v - w * d).norm() - p[4] - w * t) * c;
        }
    };
    const double size = std::max(1.0, std::fabs(line[0]));
    Eigen::VectorXd scale(6);
    scale << size, size, 1.0, 1.0, size, 1.0;
    const GaussNewtonOutcome g = gaussNewton(f, x, static_cast<int>(n), scale);
    if (g.rankDeficient || !g.params.allFinite()) {
        out.error = "the points do not determine a cone";
        return out;
    }
    Vec3 d = frame.direction(g.params);
    double psi = g.params[5];
    if (psi < 0.0) { // radius shrinking along d: the cone opens the other way
        d = -d;
        psi = -psi;
    }
    // A half angle below 1e-4 rad is taken as a cylinder, and one within 1e-4 of 90 degrees as a
    // plane; both are refused.
    if (psi < 1e-4) {
        out.error = "the points lie on a cylinder, not a cone";
        return out;
    }
    if (psi > std::numbers::pi / 2.0 - 1e-4) {
        out.error = "the points lie on a plane, not a cone";
        return out;
    }
    // Radius at the fitted axis point is s; the apex lies where the radius is zero.
    const double s = g.params[4];
    Geometry res = guess;
    res.shape = Shape::Cone;
    res.direction = d;
    // Example: with s 5 and psi 45 degrees the apex lies 5 before the fitted axis point along d.
    res.location = frame.point(g.params) - d * (s / std::tan(psi));
    // Stored as the full included angle in degrees, the same convention fitFeature checks on the
    // nominal.
    res.angle = 2.0 * psi * 180.0 / std::numbers::pi;
    out.geometry = res;
    out.iterations = g.iterations;
    return out;
}

} // namespace fit::detail
