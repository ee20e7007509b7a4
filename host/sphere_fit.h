#pragma once
// Least-squares sphere through measured points: x² + y² + z² = 2ax + 2by + 2cz + d.

#include <array>
#include <optional>
#include <vector>

struct SphereFit {
    std::array<double, 3> centre{};
    double radius = 0.0;
};

// Nothing for fewer than four points or points that do not determine a sphere.
std::optional<SphereFit> fitSphere(const std::vector<std::array<double, 3>>& points);
