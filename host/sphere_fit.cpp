/*
 * Fits a sphere by least squares: each point gives one equation linear in the centre (a, b, c) and
 * d, whose 4×4 normal equations are summed and solved by Gauss-Jordan elimination, and the radius
 * then follows from d and the centre.
 */
#include "sphere_fit.h"

#include <cmath>

std::optional<SphereFit> fitSphere(const std::vector<std::array<double, 3>>& points) {
    // Four unknowns need at least four points.
    if (points.size() < 4)
        return std::nullopt;
    // Normal equations of the linear problem in (a, b, c, d).
    double m[4][5] = {};
    for (const auto& p : points) {
        const double row[4] = {2 * p[0], 2 * p[1], 2 * p[2], 1.0};
        const double rhs = p[0] * p[0] + p[1] * p[1] + p[2] * p[2];
        for (int i = 0; i < 4; ++i) {
            for (int j = 0; j < 4; ++j)
                m[i][j] += row[i] * row[j];
            m[i][4] += row[i] * rhs;
        }
    }
    // Gauss-Jordan elimination with partial pivoting.
    for (int col = 0; col < 4; ++col) {
        int pivot = col;
        for (int r = col + 1; r < 4; ++r)
            if (std::fabs(m[r][col]) > std::fabs(m[pivot][col]))
                pivot = r;
        // A near-zero best pivot means the points leave the system singular, for instance when all
        // of them lie in one plane.
        if (std::fabs(m[pivot][col]) < 1e-12)
            return std::nullopt;
        for (int k = 0; k < 5; ++k)
            std::swap(m[col][k], m[pivot][k]);
        for (int r = 0; r < 4; ++r) {
            if (r == col)
                continue;
            const double f = m[r][col] / m[col][col];
            for (int k = col; k < 5; ++k)
                m[r][k] -= f * m[col][k];
        }
    }
    SphereFit fit;
    // Elimination clears every off-diagonal entry, so each unknown is its right-hand side over its
    // diagonal.
    for (int i = 0; i < 3; ++i)
        fit.centre[static_cast<std::size_t>(i)] = m[i][4] / m[i][i];
    const double d = m[3][4] / m[3][3];
    // Rearranging gives (x−a)²+(y−b)²+(z−c)² = d+a²+b²+c². For example, a unit sphere about the
    // origin yields d = 1 and r² = 1.
    const double r2 =
        d + fit.centre[0] * fit.centre[0] + fit.centre[1] * fit.centre[1] + fit.centre[2] * fit.centre[2];
    // Written as a negation so that a NaN r² is refused too.
    if (!(r2 > 0.0))
        return std::nullopt;
    fit.radius = std::sqrt(r2);
    return fit;
}
