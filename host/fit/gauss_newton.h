#pragma once
// Gauss-Newton least squares with a numerical Jacobian (central differences) and step halving.

#include <Eigen/Dense>

#include <functional>

namespace fit {

// Fills the residual vector for the parameters; its size stays the same between calls.
using ResidualFunction = std::function<void(const Eigen::VectorXd& params, Eigen::VectorXd& residuals)>;

struct GaussNewtonOutcome {
    Eigen::VectorXd params;
    int iterations = 0;
    bool converged = false;
    bool rankDeficient = false; // the Jacobian at the solution does not determine every parameter
    double cost = 0.0;          // sum of squared residuals
};

// `scale` gives each parameter's typical size (the difference step and the convergence test use it).
GaussNewtonOutcome gaussNewton(const ResidualFunction& residuals, Eigen::VectorXd start, int residualCount,
                               const Eigen::VectorXd& scale, int maxIterations = 100);

} // namespace fit
