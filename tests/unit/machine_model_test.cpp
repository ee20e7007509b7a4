// The virtual controller's machine model: motion in time, blended paths, touches on a virtual part with
// their truth, back-off, status bytes, and a touch measured end to end through the driver.

#include "controller_fixture.h"
#include "machine_model.h"
#include "ucc_sim_api.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace zmk::test {
namespace {

using uccsim::MachineConfig;
using uccsim::MachineModel;
using uccsim::Point;

// Positions that come from double arithmetic on exact inputs are compared to within this; exact
// landings use a tolerance of 0.0 instead.
constexpr double tight = 1e-9;

// A text the parser rejects is recorded as a non-fatal failure that carries the parser's message,
// and a model is still built from `config`, so the test goes on and fails further down.
MachineModel modelFrom(const std::string& text) {
    MachineConfig config;
    std::string error;
    EXPECT_TRUE(uccsim::parseMachineConfig(text, config, error)) << error;
    return MachineModel(config);
}

// Checks each axis on its own, so a failure names the axis that is off.
void expectPoint(const Point& actual, const Point& expected, double tolerance) {
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_NEAR(actual[i], expected[i], tolerance) << "axis " << i;
}

// Straight-line (Euclidean) distance between two points.
double distance(const Point& p, const Point& q) {
    return std::sqrt((p[0] - q[0]) * (p[0] - q[0]) + (p[1] - q[1]) * (p[1] - q[1]) +
                     (p[2] - q[2]) * (p[2] - q[2]));
}

// ---- configuration ----------------------------------------------------------------------------------

TEST(MachineModelConfig, ReadsEveryKeyAndNamesTheLineItCannotRead) {
    // The text covers both comment forms (a whole line and a trailing `#`) and each key once, so
    // every field checked below comes from exactly one line.
    MachineConfig config;
    std::string error;
    ASSERT_TRUE(uccsim::parseMachineConfig("# a part\n"
                                           "start 1 2 3\nspeed 250\naccel 800 # mm/s^2\ntip 1.25\n"
                                           "backoff 2 20\nsphere 10 20 30 5\nplane 0 0 0 0 0 2 40\n"
                                           "box 0 0 0 10 20 30\ncylinder 0 0 0 0 0 1 5 50\nclock manual\n",
                                           config, error))
        << error;
    // Parsed numbers are compared exactly, because the values are small decimals that the parser
    // reproduces without rounding.
    expectPoint(config.start, {1, 2, 3}, 0.0);
    EXPECT_EQ(config.maxSpeed, 250.0);
    EXPECT_EQ(config.maxAccel, 800.0);
    EXPECT_EQ(config.tipRadius, 1.25);
    EXPECT_EQ(config.backOffDistance, 2.0);
    EXPECT_EQ(config.backOffSpeed, 20.0);
    // The primitives are kept in file order, so index 0 is the sphere and index 3 is the cylinder.
    ASSERT_EQ(config.part.size(), 4u);
    EXPECT_EQ(config.part[0].kind, uccsim::Primitive::Kind::Sphere);
    EXPECT_EQ(config.part[0].radius, 5.0);
    EXPECT_EQ(config.part[1].kind, uccsim::Primitive::Kind::Plane);
    // The plane line has a seventh number, which lands in `radius`; the disc tests further down
    // show it bounds the plane.
    EXPECT_EQ(config.part[1].radius, 40.0);
    EXPECT_EQ(config.part[2].kind, uccsim::Primitive::Kind::Box);
    EXPECT_EQ(config.part[3].kind, uccsim::Primitive::Kind::Cylinder);
    EXPECT_EQ(config.part[3].length, 50.0);

    MachineConfig bad;
    EXPECT_FALSE(uccsim::parseMachineConfig("tip 1\nsphere 1 2 x 4\n", bad, error));
    // `rfind(prefix, 0) == 0` is a starts-with check.
    EXPECT_EQ(error.rfind("line 2:", 0), 0u) << error;
    // The six numbers give a point and an all-zero normal, which leaves no direction to face.
    EXPECT_FALSE(uccsim::parseMachineConfig("plane 0 0 0 0 0 0\n", bad, error)) << "a plane needs a normal";
    // An unknown primitive keyword fails the whole parse.
    EXPECT_FALSE(uccsim::parseMachineConfig("torus 1 2 3\n", bad, error));
}

// ---- motion -----------------------------------------------------------------------------------------

TEST(MachineModelMotion, ASpeedLimitedMoveReachesItsTargetAtLengthOverSpeed) {
    // No `accel` key, so the speed is constant from the first instant. 100 mm at 50 mm/s takes
    // 2000 ms: 50 mm at 1000 ms, 99.95 mm at 1999 ms, and the target at 2000 ms.
    MachineModel model = modelFrom("start 0 0 0\nspeed 200\n");
    model.startMove({{100, 0, 0}}, 50, 0);
    EXPECT_TRUE(model.moving());
    EXPECT_EQ(model.status()[2], MachineModel::modeBlendedMove);
    EXPECT_EQ(model.status()[1], 0) << "motion has not ended";

    // `advance` takes milliseconds.
    model.advance(1000);
    expectPoint(model.position(), {50, 0, 0}, tight);
    model.advance(999);
    EXPECT_TRUE(model.moving());
    EXPECT_NEAR(model.position()[0], 99.95, tight);
    model.advance(1);
    EXPECT_FALSE(model.moving());
    // A finished move lands on its target exactly, with no floating-point drift.
    expectPoint(model.position(), {100, 0, 0}, 0.0);
    const auto status = model.status();
    EXPECT_EQ(status[0], MachineModel::probeNotDeflected) << "servo engaged, no probed point";
    EXPECT_EQ(status[1], MachineModel::motionEnded | MachineModel::moveEnd);
    EXPECT_EQ(status[2], MachineModel::modeHold);
    EXPECT_EQ(status[3], MachineModel::datumEstablished);

    // Time that passes after the move has ended does not move the axes.
    model.advance(5000);
    expectPoint(model.position(), {100, 0, 0}, 0.0);
}

TEST(MachineModelMotion, TheMachineMaximumSpeedLimitsACommandedSpeed) {
    // The commanded 1000 mm/s is clamped to the configured 200, so 100 mm takes 500 ms and the
    // axis is at 99.8 mm after 499 ms.
    MachineModel model = modelFrom("speed 200\n");
    model.startMove({{0, 0, -100}}, 1000, 0);
    model.advance(499);
    EXPECT_TRUE(model.moving());
    EXPECT_NEAR(model.position()[2], -99.8, tight);
    model.advance(1);
    EXPECT_FALSE(model.moving());
}

TEST(MachineModelMotion, AccelerationGivesATrapezoidalProfile) {
    MachineModel model = modelFrom("speed 500\naccel 100\n");
    // 100 mm at 50 mm/s: 0.5 s and 12.5 mm to reach the speed, 1.5 s cruise, 0.5 s to stop: 2.5 s.
    model.startMove({{100, 0, 0}}, 50, 0);
    // At 100 mm/s², 0.25 s of acceleration covers 0.5 · 100 · 0.25² = 3.125 mm.
    model.advance(250);
    EXPECT_NEAR(model.position()[0], 3.125, tight);
    model.advance(250);
    EXPECT_NEAR(model.position()[0], 12.5, tight);
    // 1.5 s in: 12.5 mm plus 1 s of cruise at 50 mm/s gives 62.5 mm.
    model.advance(1000);
    EXPECT_NEAR(model.position()[0], 62.5, tight);
    // 2.4 s in: braking began at 2.0 s at 87.5 mm, and 0.4 s of it adds 50 · 0.4 − 0.5 · 100 ·
    // 0.4² = 12 mm, giving 99.5 mm.
    model.advance(900);
    EXPECT_NEAR(model.position()[0], 99.5, tight);
    EXPECT_TRUE(model.moving());
    model.advance(100);
    EXPECT_FALSE(model.moving());
    EXPECT_EQ(model.position()[0], 100.0);

    // 4 mm never reaches 50 mm/s: 20 mm/s at the middle, 0.4 s in all.
    model.startMove({{100, 4, 0}}, 50, 0);
    // The move starts from the previous end at (100, 0, 0). Half of the 4 mm is spent
    // accelerating: t = √(2 · 2 / 100) = 0.2 s, so y = 2 at 200 ms and the move ends at 400 ms.
    model.advance(200);
    EXPECT_NEAR(model.position()[1], 2.0, tight);
    model.advance(199);
    EXPECT_TRUE(model.moving());
    model.advance(1);
    EXPECT_FALSE(model.moving());
}

TEST(MachineModelMotion, ABlendedPathVisitsItsPointsWithTheTouchSpeedOnTheLastSegment) {
    // No acceleration, so each segment runs at constant speed. The first two 10 mm segments take 1
    // s each at 10 mm/s, giving (10, 4, 0) at 1400 ms. Only the last segment runs at the touch
    // speed of 2.5 mm/s.
    MachineModel model = modelFrom("start 0 0 0\n");
    model.startMove({{10, 0, 0}, {10, 10, 0}, {10, 10, -5}}, 10, 2.5);
    model.advance(500);
    expectPoint(model.position(), {5, 0, 0}, tight);
    model.advance(500);
    expectPoint(model.position(), {10, 0, 0}, tight);
    model.advance(400);
    expectPoint(model.position(), {10, 4, 0}, tight);
    model.advance(600);
    expectPoint(model.position(), {10, 10, 0}, tight);
    model.advance(1000); // 5 mm at 2.5 mm/s take 2 s
    expectPoint(model.position(), {10, 10, -2.5}, tight);
    EXPECT_TRUE(model.moving());
    model.advance(1000);
    EXPECT_FALSE(model.moving());
    expectPoint(model.position(), {10, 10, -5}, 0.0);
    // No part is configured, so the model has nothing to touch.
    EXPECT_TRUE(model.touches().empty());
}

TEST(MachineModelMotion, AbortStopsWhereTheAxesAre) {
    // After 1200 ms at 10 mm/s the axis is at y = 12. The abort holds it there, even through the
    // later 1000 ms.
    MachineModel model = modelFrom("start 0 0 0\n");
    model.startMove({{0, 30, 0}}, 10, 0);
    model.advance(1200);
    model.abort();
    model.advance(1000);
    EXPECT_FALSE(model.moving());
    expectPoint(model.position(), {0, 12, 0}, tight);
    // `motionEnded` without `moveEnd` marks an end that was not the normal completion.
    EXPECT_EQ(model.status()[1], MachineModel::motionEnded) << "ended, not normally";
    EXPECT_EQ(model.status()[2], MachineModel::modeHold);
}

// ---- touches ----------------------------------------------------------------------------------------

TEST(MachineModelTouch, ATouchOnAPlaneLatchesTheTipCentreAndBacksOff) {
    // The single segment is the touch segment, so it runs at 10 mm/s, not 50. A tip of radius 2
    // meets z = 0 when its centre reaches z = 2, which is 18 mm down from z = 20, so at 1800 ms.
    // At 1799 ms the centre is at 2.01.
    MachineModel model = modelFrom("start 5 6 20\ntip 2\nplane 0 0 0 0 0 1\n");
    model.startMove({{5, 6, -10}}, 50, 10); // the whole move is the touch part at 10 mm/s
    model.advance(1799);
    EXPECT_TRUE(model.touches().empty());
    EXPECT_NEAR(model.position()[2], 2.01, tight);

    model.advance(1); // the tip centre reaches z = 2 after 18 mm
    ASSERT_EQ(model.touches().size(), 1u);
    const uccsim::Touch touch = model.touches()[0];
    expectPoint(touch.centre, {5, 6, 2}, tight);
    // The surface point is the tip centre moved one tip radius against the surface normal.
    expectPoint(touch.surface, {5, 6, 0}, tight);
    expectPoint(touch.normal, {0, 0, 1}, tight);
    // `direction` is the unit direction of travel at the touch.
    expectPoint(touch.direction, {0, 0, -1}, tight);
    EXPECT_NEAR(touch.timeMs, 1800.0, 1e-6);
    // The touch came on the touch segment, so it counts as expected (compare the positioning move
    // further down).
    EXPECT_TRUE(touch.expected);

    // Just after the touch: `probedPoint` is set in byte 0, the model is in back-off, and byte 1
    // still reports motion.
    auto status = model.status();
    EXPECT_EQ(status[0] & MachineModel::probedPoint, MachineModel::probedPoint);
    EXPECT_EQ(status[2], MachineModel::modeBackOff);
    EXPECT_EQ(status[1], 0);

    // The back-off runs at 10 mm/s here: 50 ms moves the axis 0.5 mm up, from z = 2 to z = 2.5.
    model.advance(50); // backing off at 10 mm/s
    // While `probedPoint` is pending, the first report carries the latched point. That report also
    // consumes the flag, so the second report gives the live position.
    const uccsim::StatusReport first = model.updateStatus();
    expectPoint(first.position, {5, 6, 2}, tight); // the latched point, not the current position
    EXPECT_EQ(first.status[0] & MachineModel::probedPoint, MachineModel::probedPoint);
    const uccsim::StatusReport second = model.updateStatus();
    EXPECT_EQ(second.status[0] & MachineModel::probedPoint, 0) << "a probed point is reported once";
    expectPoint(second.position, {5, 6, 2.5}, tight);
    expectPoint(*model.latchedPoint(), {5, 6, 2}, tight);

    // The back-off here covers 1.5 mm in all: 0.5 mm before and 1.0 mm in these 100 ms, ending at
    // z = 3.5.
    model.advance(100); // 1.5 mm at 10 mm/s
    EXPECT_FALSE(model.moving());
    expectPoint(model.position(), {5, 6, 3.5}, tight);
    status = model.status();
    EXPECT_EQ(status[0], MachineModel::probeNotDeflected);
    EXPECT_EQ(status[1], MachineModel::motionEnded | MachineModel::moveEnd);
    EXPECT_EQ(status[2], MachineModel::modeHold);

    // Starting a new move drops the latched point.
    model.startMove({{5, 6, 10}}, 50, 0);
    EXPECT_FALSE(model.latchedPoint().has_value()) << "a new move forgets the latched point";
}

TEST(MachineModelTouch, TheBackOffCommandSetsDistanceAndSpeed) {
    // Tip 1 on the plane z = 0 touches at z = 1, after 9 mm at 9 mm/s = 1000 ms. The back-off set
    // here then moves 3 mm in 600 ms (5 mm/s) and stops at z = 4.
    MachineModel model = modelFrom("start 0 0 10\ntip 1\nplane 0 0 0 0 0 1\n");
    model.setBackOff(5, 3);
    model.startMove({{0, 0, -10}}, 50, 9);
    model.advance(1000);
    ASSERT_EQ(model.touches().size(), 1u);
    model.advance(599);
    EXPECT_TRUE(model.moving());
    model.advance(1);
    EXPECT_FALSE(model.moving());
    expectPoint(model.position(), {0, 0, 4}, tight);
}

TEST(MachineModelTouch, AnInclinedPlaneIsTouchedExactlyOnItsOffsetSurface) {
    // The plane passes through (1, 2, 3) with normal (1, 1, 1). The first segment stays well above
    // it, so the touch comes on the second segment, which is slightly skewed and runs at the touch
    // speed of 4 mm/s.
    MachineModel model = modelFrom("start 3.3 -1.7 40\ntip 1.5\naccel 700\nplane 1 2 3 1 1 1\n");
    model.startMove({{20, -15, 30}, {20.123, -14.987, -20}}, 80, 4);
    model.advance(20000);
    ASSERT_EQ(model.touches().size(), 1u);
    const uccsim::Touch touch = model.touches()[0];
    // `s` times (1, 1, 1) is the unit normal, so `height` is the signed distance of the centre
    // from the plane.
    const double s = 1.0 / std::sqrt(3.0);
    const double height = ((touch.centre[0] - 1) + (touch.centre[1] - 2) + (touch.centre[2] - 3)) * s;
    EXPECT_NEAR(height, 1.5, tight) << "the tip centre stands one tip radius above the plane";
    expectPoint(touch.surface,
                {touch.centre[0] - 1.5 * s, touch.centre[1] - 1.5 * s, touch.centre[2] - 1.5 * s}, tight);
    // The centre lies on the touch segment.
    const double t = (30.0 - touch.centre[2]) / 50.0;
    expectPoint(touch.centre, {20 + 0.123 * t, -15 + 0.013 * t, 30 - 50 * t}, 1e-9);
}

TEST(MachineModelTouch, ASphereTouchedFromSixDirectionsLatchesOnTheSphere) {
    // The sphere is probed along each axis, in both senses.
    const Point c{10, 20, 30};
    const double radius = 12.5;
    const double tip = 1.5;
    const Point directions[] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    for (const Point& d : directions) {
        // Approach off the centre line by 3 mm in a perpendicular direction.
        const Point side = d[0] != 0 ? Point{0, 1, 0} : Point{1, 0, 0};
        Point start{}, target{};
        for (std::size_t i = 0; i < 3; ++i) {
            // The path runs parallel to `-d`, 3 mm off the centre line.
            start[i] = c[i] + 40 * d[i] + 3 * side[i];
            target[i] = c[i] + 3 * side[i];
        }
        // `%.17g` writes every double so that it reads back exactly, keeping the start point and
        // the expected values in agreement within `tight`.
        char text[200];
        std::snprintf(text, sizeof text,
                      "start %.17g %.17g %.17g\ntip 1.5\naccel 1000\nsphere 10 20 30 12.5\n", start[0],
                      start[1], start[2]);
        MachineModel model = modelFrom(text);
        model.startMove({target}, 100, 8);
        // 10 s covers the whole approach and the back-off.
        model.advance(10000);
        ASSERT_EQ(model.touches().size(), 1u);
        const uccsim::Touch touch = model.touches()[0];
        SCOPED_TRACE(std::to_string(d[0]) + " " + std::to_string(d[1]) + " " + std::to_string(d[2]));
        // The tip meets the sphere when its centre is radius + tip = 14 mm from the sphere's
        // centre.
        EXPECT_NEAR(distance(touch.centre, c), radius + tip, tight);
        EXPECT_NEAR(distance(touch.surface, c), radius, tight);
        // With the path 3 mm off the centre line, the centre is √(14² − 3²) = √187 ≈ 13.67 mm
        // along `d` at the touch.
        const double along = std::sqrt((radius + tip) * (radius + tip) - 9.0);
        Point expected{};
        for (std::size_t i = 0; i < 3; ++i)
            expected[i] = c[i] + along * d[i] + 3 * side[i];
        expectPoint(touch.centre, expected, tight);
        // Backed off 1.5 mm against the direction of travel, i.e. along d.
        Point backedOff{};
        for (std::size_t i = 0; i < 3; ++i)
            backedOff[i] = expected[i] + 1.5 * d[i];
        expectPoint(model.position(), backedOff, tight);
    }
}

TEST(MachineModelTouch, ABoxIsTouchedOnAFaceAndOnAnEdge) {
    {
        // The box spans (0, 0, 0) to (10, 10, 10). The approach runs up y at x = 5, z = 5, so the
        // first contact is the face y = 0, with the centre one tip radius before it.
        MachineModel model = modelFrom("start 5 -20 5\ntip 1\nbox 0 0 0 10 10 10\n");
        model.startMove({{5, 20, 5}}, 50, 5);
        model.advance(10000);
        ASSERT_EQ(model.touches().size(), 1u);
        expectPoint(model.touches()[0].centre, {5, -1, 5}, tight);
        expectPoint(model.touches()[0].surface, {5, 0, 5}, tight);
    }
    {
        // Diagonally at the edge x = 10, y = 10: the tip meets the edge itself.
        MachineModel model = modelFrom("start 30 30 5\ntip 2\nbox 0 0 0 10 10 10\n");
        // The diagonal path reaches the edge before either face. The centre is then 2 mm from (10,
        // 10, 5) along (1, 1)/√2, which puts it at 10 + √2 on x and on y.
        model.startMove({{0, 0, 5}}, 50, 5);
        model.advance(10000);
        ASSERT_EQ(model.touches().size(), 1u);
        const uccsim::Touch touch = model.touches()[0];
        const double r = 2.0 / std::sqrt(2.0);
        expectPoint(touch.centre, {10 + r, 10 + r, 5}, tight);
        expectPoint(touch.surface, {10, 10, 5}, tight);
        // At an edge the normal points from the contact point to the tip centre.
        expectPoint(touch.normal, {1 / std::sqrt(2.0), 1 / std::sqrt(2.0), 0}, tight);
    }
}

TEST(MachineModelTouch, ACylinderIsTouchedOnItsSide) {
    // The cylinder's axis runs along z from the origin, with radius 10 and length 50. The approach
    // runs along x at y = 1, z = 20, so the centre is 11 from the axis, at x = −√120.
    MachineModel model = modelFrom("start -30 1 20\ntip 1\ncylinder 0 0 0 0 0 1 10 50\n");
    model.startMove({{0, 1, 20}}, 50, 5);
    model.advance(10000);
    ASSERT_EQ(model.touches().size(), 1u);
    const uccsim::Touch touch = model.touches()[0];
    EXPECT_NEAR(std::hypot(touch.centre[0], touch.centre[1]), 11.0, tight);
    EXPECT_NEAR(std::hypot(touch.surface[0], touch.surface[1]), 10.0, tight);
    EXPECT_NEAR(touch.centre[1], 1.0, tight);
    EXPECT_NEAR(touch.centre[2], 20.0, tight);
}

TEST(MachineModelTouch, AMoveThatMissesThePartEndsNormallyWithoutATouch) {
    // The line passes 11.5 mm from the sphere's centre, but contact needs 10 + 1 = 11 mm. The
    // plane at z = −20 lies far below, so the move reaches its target untouched.
    MachineModel model = modelFrom("start -30 11.5 0\ntip 1\nsphere 0 0 0 10\nplane 0 0 -20 0 0 1\n");
    model.startMove({{30, 11.5, 0}}, 100, 20); // passes 11.5 mm from the centre at its nearest
    model.advance(10000);
    EXPECT_TRUE(model.touches().empty());
    expectPoint(model.position(), {30, 11.5, 0}, 0.0);
    const auto report = model.updateStatus();
    // No touch leaves the probe undeflected, and the move ends normally.
    EXPECT_EQ(report.status[0], MachineModel::probeNotDeflected);
    EXPECT_EQ(report.status[1], MachineModel::motionEnded | MachineModel::moveEnd);
}

TEST(MachineModelTouch, ATouchDuringAPositioningMoveEndsTheMoveAbnormally) {
    // The plane is a disc of radius 5 at the origin. A touch speed of 0 makes the whole move a
    // positioning move, so hitting the disc ends it abnormally with an unexpected touch.
    MachineModel model = modelFrom("start 0 0 10\ntip 1\nplane 0 0 0 0 0 1 5\n");
    model.startMove({{0, 0, -10}}, 20, 0);
    model.advance(5000);
    ASSERT_EQ(model.touches().size(), 1u);
    EXPECT_FALSE(model.touches()[0].expected);
    // `endFlag02` goes with `motionEnded` instead of `moveEnd` when the end is abnormal.
    EXPECT_EQ(model.status()[1], MachineModel::motionEnded | MachineModel::endFlag02);
}

TEST(MachineModelTouch, AFiniteDiscIsMissedOutsideItsRadius) {
    // The stylus comes down 6 mm from the disc's axis, outside its radius of 5, so the bounded
    // plane is missed.
    MachineModel model = modelFrom("start 6 0 10\ntip 1\nplane 0 0 0 0 0 1 5\n");
    model.startMove({{6, 0, -10}}, 20, 5);
    model.advance(10000);
    EXPECT_TRUE(model.touches().empty());
}

TEST(MachineModelTouch, ATickSourceDrivesTheClock) {
    // With a tick source set, `position()` reads the clock from it, with no call to `advance`: 400
    // ms at 10 mm/s is 4 mm.
    MachineModel model = modelFrom("start 0 0 0\n");
    double ticks = 0;
    model.setTickSource([&ticks] { return ticks; });
    model.startMove({{10, 0, 0}}, 10, 0);
    ticks = 400;
    EXPECT_NEAR(model.position()[0], 4.0, tight);
    // A source value lower than one already seen leaves the model's time where it was.
    ticks = 300; // a source never sends the model back
    EXPECT_NEAR(model.position()[0], 4.0, tight);
}

// ---- through the simulated server and the driver -----------------------------------------------------

TEST(MachineModelSwitch, TheScriptedLayerStaysTheDefaultAndResetSwitchesTheModelOff) {
    // After a reset the driver talks to the scripted layer until a model is loaded.
    uccsim::controller().reset();
    EXPECT_EQ(uccsim::controller().machineModel(), nullptr);
    EXPECT_EQ(UccSim_UseMachineModel("tip 2\nsphere 0 0 0 5\nstart 0 0 50\n"), 1);
    ASSERT_NE(uccsim::controller().machineModel(), nullptr);
    // An unreadable text returns 0. The model loaded before stays in use, as the next lines rely
    // on it.
    EXPECT_EQ(UccSim_UseMachineModel("sphere 0 0\n"), 0);
    auto model = uccsim::controller().machineModel();
    // Sphere of radius 5, tip 2, coming down from z = 50: the centre latches at z = 7 and the
    // surface point at z = 5, which are `truth[2]` and `truth[5]`.
    model->startMove({{0, 0, 0}}, 50, 10);
    UccSim_AdvanceClock(10000);
    ASSERT_EQ(UccSim_TouchCount(), 1);
    double truth[6] = {};
    ASSERT_EQ(UccSim_GetTouch(0, truth), 1);
    EXPECT_NEAR(truth[2], 7.0, tight);
    EXPECT_NEAR(truth[5], 5.0, tight);
    // Index 1 is past the single touch, so nothing is returned.
    EXPECT_EQ(UccSim_GetTouch(1, truth), 0);
    // A reset removes the model and its touches together.
    UccSim_Reset();
    EXPECT_EQ(uccsim::controller().machineModel(), nullptr);
    EXPECT_EQ(UccSim_TouchCount(), 0);
}

constexpr WindowHandle hostWindow = 0x4321;
constexpr std::uint32_t pointReady = 2028;

// Drives the driver against the machine model, with the model's clock and the platform's ticks
// moved together.
class MachineModelDriver : public ControllerTest {
protected:
    // One host poll after `ms` milliseconds on both the model's clock and the tick count.
    void pollAfter(double ms) {
        // Both clocks move by the same amount, so the driver's timeouts and the model's motion see
        // the same elapsed time.
        sim().machineModel()->advance(ms);
        platform.ticks += static_cast<std::uint32_t>(ms);
        api::cntIdleAction(ctx);
    }
    // Keeps only the recorded messages whose id is `pointReady`.
    std::vector<RecordedMessage> pointMessages() const {
        std::vector<RecordedMessage> result;
        for (const auto& m : platform.messages)
            if (m.message == pointReady)
                result.push_back(m);
        return result;
    }
};

TEST_F(MachineModelDriver, AProbingMoveDeliversTheTouchedPointToTheHost) {
    // A plane through (0, 0, 3.21) tilted by the normal (0.1, 0.2, 1). Its speed and acceleration
    // keep the whole probe well inside the polling budget below.
    ASSERT_TRUE(sim().useMachineModel("start 12.3456 7.891 60\ntip 1.5\nspeed 200\naccel 1000\n"
                                      "plane 0 0 3.21 0.1 0.2 1\n"));
    startUp();
    // Messages are posted to this window, which `pointMessages` then finds.
    ctx.state.msgReceiverWindow = hostWindow;
    pollAfter(10); // the driver learns where the machine is
    ASSERT_TRUE(api::cntEnableProbe(ctx, 4));
    // The five probing values go to the driver through pointers. The last check in this test
    // confirms the 2 mm back-off distance.
    double backOffDistance = 2.0, touchSpeed = 5.0, backOffChoice = 0.0, overrun = 2.0, underrun = 5.0;
    double* values[] = {&backOffDistance, &touchSpeed, &backOffChoice, &overrun, &underrun};
    api::motCNCProbewith(ctx, 5, values);

    const double target[3] = {12.3456, 7.891, -3.0};
    ASSERT_TRUE(api::motMoveXYZAbs(ctx, 0, 1, target, 20.0, 100.0, 0.0));
    // The command has reached the model, which is already in motion.
    ASSERT_TRUE(sim().machineModel()->moving());

    // Poll until the move has ended (the poll is then held).
    for (int i = 0; i < 3000 && !ctx.state.moveEndHeld; ++i)
        pollAfter(10);
    ASSERT_TRUE(ctx.state.moveEndHeld) << "the driver saw the end of the move";
    ASSERT_EQ(sim().machineModel()->touches().size(), 1u);
    const uccsim::Touch truth = sim().machineModel()->touches()[0];

    // The axis status is a bit set: 0x4 reports stopped motion, and 0x20000 and 0x4000 stay clear
    // after a probing move that found its point.
    std::uint32_t status = 0;
    ASSERT_TRUE(api::motGetAxisStatus(ctx, &status));
    EXPECT_EQ(status & 0x4u, 0x4u) << "motion stopped";
    EXPECT_EQ(status & 0x20000u, 0u) << "the probing move found its point";
    EXPECT_EQ(status & 0x4000u, 0u);
    EXPECT_EQ(ctx.state.controllerState, 4) << "ready";
    // These further polls come after the end of the move. The message count below covers
    // everything posted up to this point.
    pollAfter(10);
    pollAfter(10);

    // Exactly one data point and one correction point reached the host.
    const auto messages = pointMessages();
    // A `lParam` of 0 marks the data point and 65536 its correction point; `wParam` is the buffer
    // index passed to `cntGetDataFromBuffer`.
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0].lParam, 0u) << "a data point";
    EXPECT_EQ(messages[1].lParam, 65536u) << "then its correction point";
    std::int32_t record[6] = {};
    // The record holds integer counts: each axis is the true centre divided by the axis
    // resolution, to within rounding (0.51 counts).
    ASSERT_TRUE(api::cntGetDataFromBuffer(ctx, static_cast<std::int32_t>(messages[0].wParam), record));
    double resolution = 0.0;
    for (int axis = 0; axis < 3; ++axis) {
        ASSERT_TRUE(api::cntGetAxisResol(ctx, axis, &resolution));
        EXPECT_NEAR(record[axis], truth.centre[static_cast<std::size_t>(axis)] / resolution, 0.51)
            << "axis " << axis;
    }
    EXPECT_LT(record[5], -99000) << "approached along -Z";

    // The truth: the tip centre stands one tip radius above the inclined plane.
    const double n = std::sqrt(0.01 + 0.04 + 1.0);
    EXPECT_NEAR((0.1 * truth.centre[0] + 0.2 * truth.centre[1] + (truth.centre[2] - 3.21)) / n, 1.5, tight);
    // Backed off 2 mm up the line of travel after the touch.
    EXPECT_NEAR(distance(sim().machineModel()->position(), truth.centre), 2.0, 1e-6);
}

} // namespace
} // namespace zmk::test
