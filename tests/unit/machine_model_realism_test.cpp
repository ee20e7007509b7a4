// Machine model: probe pre-travel that depends on the direction of approach (three lobes in the probe's
// plane, its own value along the stylus), and repeatability noise from a seeded generator.

#include "model_fixture.h"

#include <cmath>
#include <numbers>
#include <vector>

namespace zmk::test::model {
namespace {

// A ball of radius 20 at the origin probed towards its centre from `direction` (unit, pointing from
// the centre out to the start) with a 1 mm tip: returns the touch.
uccsim::Touch probeBall(MachineModel& m, const Point& direction) {
    const Point start = uccsim::scale(direction, 40);
    EXPECT_EQ(m.startMove({{0, 0, 100}, start}, 200, 0), 0); // round the ball, over its top
    runToRest(m);
    EXPECT_EQ(m.startMove({{0, 0, 0}}, 100, 10), 0);
    runToRest(m);
    return m.touches().back();
}

const std::string ball = "[machine]\nstart 0 0 100\n[stylus]\ntip 1\n[part ball]\nsphere 0 0 0 20\n";

TEST(MachineModelRealism, PreTravelDependsOnTheDirectionOfApproach) {
    MachineModel m(
        configFrom(ball + "[realism]\nenabled yes\npretravel 0.004\nlobing 0.003\npretravel-z 0.006\n"));
    const double r2 = std::sqrt(0.5);
    struct Case {
        Point from;   // where the stylus comes from
        double extra; // pre-travel, mm
    };
    // Travel direction d = -from. theta = atan2(d.y, d.x); horizontal p + a (1 - cos 3 theta) / 2.
    const Case cases[] = {
        {{-1, 0, 0}, 0.004},                       // travel +X, theta 0: no lobe
        {{1, 0, 0}, 0.007},                        // travel -X, theta 180: the full lobe
        {{0, -1, 0}, 0.004 + 0.003 * 0.5},         // travel +Y, theta 90: cos 270 = 0
        {{-0.5, -std::sqrt(0.75), 0}, 0.007},      // theta 60
        {{0, 0, 1}, 0.006},                        // along the stylus
        {{-r2, 0, r2}, 0.5 * 0.004 + 0.5 * 0.006}, // half horizontal (theta 0), half vertical
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.from[0]) + " " + std::to_string(c.from[1]) + " " +
                     std::to_string(c.from[2]));
        const uccsim::Touch t = probeBall(m, c.from);
        EXPECT_NEAR(distance(t.centre, {0, 0, 0}), 21.0, 1e-9) << "contact itself is where the tip meets";
        // The axes latch the pre-travel beyond contact, along the travel.
        expectPoint(t.head, uccsim::along(t.centre, t.direction, c.extra), 1e-9);
        {
            SCOPED_TRACE("no noise configured");
            expectPoint(t.reported, t.head, 1e-12);
        }
    }
}

TEST(MachineModelRealism, OffByDefaultEvenWithValuesGiven) {
    MachineModel m(configFrom(ball + "[realism]\npretravel 0.004\nlobing 0.003\nnoise 0.01\n"));
    const uccsim::Touch t = probeBall(m, {1, 0, 0});
    expectPoint(t.reported, t.centre, 1e-12);
}

std::vector<Point> noisyTouches(std::uint64_t seed, int count) {
    MachineModel m(
        configFrom(ball + "[realism]\nenabled yes\nnoise 0.002\nseed " + std::to_string(seed) + "\n"));
    std::vector<Point> deviations;
    for (int i = 0; i < count; ++i) {
        const uccsim::Touch t = probeBall(m, {0, 0, 1});
        deviations.push_back(uccsim::sub(t.reported, t.head));
    }
    return deviations;
}

TEST(MachineModelRealism, RepeatabilityNoiseHasItsSigmaAndRepeatsForItsSeed) {
    const int n = 400;
    const auto first = noisyTouches(7, n);
    EXPECT_EQ(first, noisyTouches(7, n)) << "the same seed gives the same run";
    EXPECT_NE(first, noisyTouches(8, n));
    for (std::size_t axis = 0; axis < 3; ++axis) {
        double sum = 0, squares = 0;
        for (const Point& d : first) {
            sum += d[axis];
            squares += d[axis] * d[axis];
        }
        const double mean = sum / n;
        const double sigma = std::sqrt(squares / n - mean * mean);
        SCOPED_TRACE(axis);
        EXPECT_LT(std::fabs(mean), 4 * 0.002 / std::sqrt(double(n)));
        EXPECT_NEAR(sigma, 0.002, 0.002 * 0.15);
    }
}

} // namespace
} // namespace zmk::test::model
