#include "gauss_newton.h"

#include <cmath>

namespace fit {

namespace {

void jacobian(const ResidualFunction& f, const Eigen::VectorXd& x, const Eigen::VectorXd& scale, int m,
              Eigen::MatrixXd& j) {
    j.resize(m, x.size());
    Eigen::VectorXd plus(m), minus(m);
    Eigen::VectorXd probe = x;
    for (Eigen::Index k = 0; k < x.size(); ++k) {
        const double h = 1e-6 * scale[k];
        probe[k] = x[k] + h;
        f(probe, plus);
        probe[k] = x[k] - h;
        f(probe, minus);
        probe[k] = x[k];
        j.col(k) = (plus - minus) / (2.0 * h);
    }
}

} // namespace

GaussNewtonOutcome gaussNewton(const ResidualFunction& f, Eigen::VectorXd x, int m,
                               const Eigen::VectorXd& scale, int maxIterations) {
    GaussNewtonOutcome out;
    Eigen::VectorXd r(m);
    f(x, r);
    double cost = r.squaredNorm();
    Eigen::MatrixXd j;
    Eigen::VectorXd trial(m);
    for (int it = 1; it <= maxIterations; ++it) {
        out.iterations = it;
        jacobian(f, x, scale, m, j);
        const Eigen::VectorXd step = j.colPivHouseholderQr().solve(-r);
        if (!step.allFinite())
            break;
        // Step halving: accept the first fraction of the step that does not raise the cost.
        double fraction = 1.0;
        bool accepted = false;
        for (int halving = 0; halving < 30; ++halving, fraction /= 2.0) {
            const Eigen::VectorXd candidate = x + fraction * step;
            f(candidate, trial);
            const double c = trial.squaredNorm();
            if (std::isfinite(c) && c <= cost * (1.0 + 1e-12) + 1e-300) {
                x = candidate;
                r = trial;
                cost = c;
                accepted = true;
                break;
            }
        }
        const bool small = (fraction * step).cwiseQuotient(scale).cwiseAbs().maxCoeff() < 1e-12;
        if (!accepted || small) {
            out.converged = true;
            break;
        }
    }
    jacobian(f, x, scale, m, j);
    // Parameters the data cannot tell apart show as a vanishing singular value (columns scaled to the
    // parameters' typical sizes, so that the test does not depend on units).
    const Eigen::MatrixXd scaled = j * scale.asDiagonal();
    Eigen::JacobiSVD<Eigen::MatrixXd> svd(scaled);
    const auto& s = svd.singularValues();
    out.rankDeficient = s.size() == 0 || s[0] <= 0.0 || s[s.size() - 1] < 1e-9 * s[0];
    out.params = x;
    out.cost = cost;
    return out;
}

} // namespace fit
