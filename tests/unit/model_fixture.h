#pragma once
// Helpers of the machine model's tests: a model from configuration text, point comparison, distance.

#include "machine_model.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace zmk::test::model {

using uccsim::MachineConfig;
using uccsim::MachineModel;
using uccsim::Point;

inline MachineConfig configFrom(const std::string& text) {
    MachineConfig config;
    std::string error;
    EXPECT_TRUE(uccsim::parseMachineConfig(text, config, error)) << error;
    return config;
}

inline void expectPoint(const Point& actual, const Point& expected, double tolerance) {
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_NEAR(actual[i], expected[i], tolerance) << "axis " << i;
}

inline double distance(const Point& p, const Point& q) {
    return std::sqrt((p[0] - q[0]) * (p[0] - q[0]) + (p[1] - q[1]) * (p[1] - q[1]) +
                     (p[2] - q[2]) * (p[2] - q[2]));
}

// Runs the clock on until the axes stand still (at most `limitMs`).
inline void runToRest(MachineModel& m, double limitMs = 600000.0) {
    for (double t = 0; t < limitMs && m.moving(); t += 10.0)
        m.advance(10.0);
}

} // namespace zmk::test::model
