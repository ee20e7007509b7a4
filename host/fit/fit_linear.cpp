// Total least squares lines and planes: the principal axes of the points' scatter.

#include "fit_internal.h"

#include <cmath>

namespace fit::detail {

namespace {

// Centroid and eigen-decomposition of the points' scatter matrix; each value is the sum of squared
// offsets along the matching column of vectors.
struct Scatter {
    Vec3 centroid = Vec3::Zero();
    Eigen::Vector3d values = Eigen::Vector3d::Zero(); // ascending
    Eigen::Matrix3d vectors = Eigen::Matrix3d::Identity();
};

Scatter scatterOf(const std::vector<Vec3>& points) {
    Scatter s;
    for (const Vec3& p : points)
        s.centroid += p;
    s.centroid /= static_cast<double>(points.size());
    Eigen::Matrix3d c = Eigen::Matrix3d::Zero();
    for (const Vec3& p : points) {
        const Vec3 d = p - s.centroid;
        c += d * d.transpose();
    }
    Eigen::SelfAdjointEigenSolver<Eigen::Matrix3d> eig(c);
    // Values are clamped at zero because rounding can produce tiny negative eigenvalues of a
    // positive semidefinite matrix.
    s.values = eig.eigenvalues().cwiseMax(0.0);
    s.vectors = eig.eigenvectors();
    return s;
}

Vec3 orientedLike(const Vec3& v, const Vec3& reference) {
    return v.dot(reference) < 0.0 ? Vec3(-v) : v;
}

} // namespace

Locus fitPlane(const std::vector<Vec3>& points, const Geometry& guess) {
    Locus out;
    const Scatter s = scatterOf(points);
    // The two larger spreads must both be real: collinear points leave the plane free to turn.
    if (s.values[2] <= 0.0 || std::sqrt(s.values[1]) < 1e-4 * std::sqrt(s.values[2]) + 1e-12) {
        out.error = "the points lie on a straight line and do not determine a plane";
        return out;
    }
    Geometry g = guess;
    g.shape = Shape::Plane;
    g.location = s.centroid;
    // Column 0 is the direction of least spread, which is the plane normal; it is flipped to agree
    // with the guess.
    g.direction = orientedLike(s.vectors.col(0).normalized(), guess.direction);
    out.geometry = g;
    return out;
}

Locus fitLine(const std::vector<Vec3>& points, const Geometry& guess, const Vec3& workingPlane) {
    Locus out;
    std::vector<Vec3> projected = points;
    const double wn = workingPlane.norm();
    // The projection runs along the plane normal through guess.location, so the fitted line lies
    // in that plane.
    if (wn > 0.0) {
        const Vec3 w = workingPlane / wn;
        for (Vec3& p : projected)
            p -= (p - guess.location).dot(w) * w;
    }
    const Scatter s = scatterOf(projected);
    if (std::sqrt(s.values[2]) < 1e-9) {
        out.error = "the points coincide and do not determine a line";
        return out;
    }
    Geometry g = guess;
    g.shape = Shape::Line;
    g.location = s.centroid;
    // Column 2 is the direction of most spread, which is the line direction.
    g.direction = orientedLike(s.vectors.col(2).normalized(), guess.direction);
    out.geometry = g;
    return out;
}

} // namespace fit::detail
