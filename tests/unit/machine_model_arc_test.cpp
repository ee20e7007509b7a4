// Machine model: circular moves interpolated in time about their centre and axis, refused arcs, and the
// touch of a bore wall met along an arc.

#include "model_fixture.h"

#include <numbers>

namespace zmk::test::model {
namespace {

constexpr double pi = std::numbers::pi;
constexpr double count = 0.0001; // one count of the configured resolution

struct ArcCase {
    Point start;
    Point centre;
    Point axis;
    double angle; // degrees
    Point end;
};

TEST(MachineModelArc, PointsOfTheArcLieOnItWithinOneCountAndItEndsWhereItTurnedTo) {
    const ArcCase cases[] = {
        {{200, 100, 50}, {100, 100, 50}, {0, 0, 1}, 90, {100, 200, 50}},
        {{200, 100, 50}, {100, 100, 50}, {0, 0, -1}, 90, {100, 0, 50}},
        {{200, 100, 50}, {100, 100, 50}, {0, 0, 1}, -180, {0, 100, 50}},
        {{100, 150, 50}, {100, 100, 50}, {1, 0, 0}, 90, {100, 100, 100}},
        // The centre given off the start's plane: the arc turns in the plane of the start.
        {{200, 100, 50}, {100, 100, 0}, {0, 0, 2}, 270, {100, 0, 50}},
    };
    for (const ArcCase& c : cases) {
        char text[200];
        std::snprintf(text, sizeof text, "[machine]\nresolution 0.0001\nstart %g %g %g\n", c.start[0],
                      c.start[1], c.start[2]);
        MachineModel m(configFrom(text));
        const double speed = 25.0;
        ASSERT_EQ(m.startArc(c.centre, c.axis, c.angle, speed), 0);
        const Point axis = *uccsim::unitOf(c.axis);
        const Point centre = uccsim::along(c.centre, axis, uccsim::dot(uccsim::sub(c.start, c.centre), axis));
        const double radius = distance(c.start, centre);
        const double totalMs = 1000.0 * radius * std::fabs(c.angle) * pi / 180.0 / speed;
        for (int i = 1; i <= 8; ++i) {
            m.advance(totalMs / 8.0 - (i == 8 ? 0.001 : 0.0));
            SCOPED_TRACE(i);
            EXPECT_EQ(m.status()[2], MachineModel::modeCircularMove);
            const Point p = m.position();
            const Point off = uccsim::sub(p, centre);
            EXPECT_NEAR(uccsim::dot(off, axis), 0.0, count) << "in the plane of the arc";
            EXPECT_NEAR(uccsim::norm(off), radius, count) << "on the circle";
            // Turned by the time's share of the angle, in the arc's sense.
            const double turned = std::fabs(c.angle) * (i == 8 ? 1.0 - 0.001 / totalMs : i / 8.0);
            const Point r0 = uccsim::sub(c.start, centre);
            const double cosine = uccsim::dot(off, r0) / (radius * radius);
            EXPECT_NEAR(cosine, std::cos(turned * pi / 180.0), 1e-5);
            const double sense = uccsim::dot(uccsim::cross(r0, off), axis) * (c.angle < 0 ? -1 : 1);
            if (std::fabs(std::sin(turned * pi / 180.0)) > 1e-3) {
                EXPECT_GT(sense * std::sin(turned * pi / 180.0), 0.0) << "turned the right way";
            }
        }
        m.advance(0.001);
        EXPECT_FALSE(m.moving());
        expectPoint(m.position(), c.end, count);
        EXPECT_EQ(m.status()[1], MachineModel::motionEnded | MachineModel::moveEnd);
        EXPECT_EQ(m.status()[2], MachineModel::modeHold);
    }
}

TEST(MachineModelArc, AnArcThatCannotBeDrawnOrLeavesTheTravelIsRefused) {
    MachineModel m(configFrom("[machine]\ntravel 0 800 0 700 0 600\nstart 700 350 300\n"));
    EXPECT_EQ(m.startArc({700, 350, 300}, {0, 0, 1}, 90, 10), uccsim::modelError::arcUndefined)
        << "the start on the axis";
    EXPECT_EQ(m.startArc({600, 350, 300}, {0, 0, 0}, 90, 10), uccsim::modelError::arcUndefined);
    EXPECT_EQ(m.startArc({600, 350, 300}, {0, 0, 1}, std::nan(""), 10), uccsim::modelError::badValue);
    // A full circle of radius 60 about (760, 350) reaches x = 820, beyond the travel; a half circle of
    // radius 100 about (600, 350) stays within it.
    EXPECT_EQ(m.startArc({760, 350, 300}, {0, 0, 1}, 360, 10), uccsim::modelError::outsideTravel);
    EXPECT_FALSE(m.moving());
    EXPECT_EQ(m.startArc({600, 350, 300}, {0, 0, 1}, 180, 10), 0);
}

TEST(MachineModelArc, AnArcMeetingABoreWallLatchesThePointWhereTheTipReachesIt) {
    // A block with a bore of radius 10 at the origin, 30 deep; tip radius 2, stylus length 0. The tip
    // turns inside the bore at z = 45 about (-3, 0) with radius 6 from (3, 0): its distance from the
    // bore's axis grows to 8 (the wall less the tip radius) after acos(-19/36).
    MachineModel m(configFrom("[machine]\nstart 3 0 45\n[stylus]\ntip 2\n[part block]\n"
                              "box -50 -50 0 50 50 60\nbore 0 0 60 0 0 1 10 30\n"));
    const double speed = 10.0;
    ASSERT_EQ(m.startArc({-3, 0, 45}, {0, 0, 1}, 180, speed), 0);
    const double t = std::acos(-19.0 / 36.0);
    const double contactMs = 1000.0 * 6.0 * t / speed;
    m.advance(contactMs - 0.01);
    EXPECT_TRUE(m.touches().empty());
    EXPECT_EQ(m.status()[2], MachineModel::modeCircularMove);
    m.advance(0.02);
    ASSERT_EQ(m.touches().size(), 1u);
    const uccsim::Touch touch = m.touches()[0];
    const Point centre{-3 + 6 * std::cos(t), 6 * std::sin(t), 45};
    expectPoint(touch.centre, centre, 1e-9);
    EXPECT_NEAR(std::hypot(touch.centre[0], touch.centre[1]), 8.0, 1e-9);
    const Point radial{centre[0] / 8.0, centre[1] / 8.0, 0};
    expectPoint(touch.surface, {10 * radial[0], 10 * radial[1], 45}, 1e-9);
    {
        SCOPED_TRACE("the wall faces the bore's axis");
        expectPoint(touch.normal, {-radial[0], -radial[1], 0}, 1e-9);
    }
    {
        SCOPED_TRACE("the arc's tangent");
        expectPoint(touch.direction, {-std::sin(t), std::cos(t), 0}, 1e-9);
    }
    EXPECT_FALSE(touch.expected) << "an arc is a positioning move";
    EXPECT_NEAR(touch.timeMs, contactMs, 1e-6);
    // The latched point is reported once, then the axes back off along the tangent.
    const auto report = m.updateStatus();
    EXPECT_EQ(report.status[0] & MachineModel::probedPoint, MachineModel::probedPoint);
    expectPoint(report.position, centre, 1e-9);
    runToRest(m);
    expectPoint(m.position(), uccsim::along(centre, touch.direction, -1.5), 1e-9);
    EXPECT_EQ(m.status()[1], MachineModel::motionEnded | MachineModel::endFlag02);
}

} // namespace
} // namespace zmk::test::model
