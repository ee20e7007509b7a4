// Machine model: the PH10 head's ranges and index grid, the time a turn takes, and the stylus vector the
// angles give, which moves the tip centre and every touch.

#include "model_fixture.h"

#include <cmath>
#include <numbers>

namespace zmk::test::model {
namespace {

// Configures a PH10 head and checks it as the tests drive it: angles are checked against the
// ranges and the 7.5 degree grid, then turned at 90 deg/s. `now()`, `headMoveEndMs()` and
// `advance()` track a turn's progress, and `stylusVector()` gives the tip offset that
// `tipCentre()` and each touch use. Each test builds its own `MachineModel` from this text, adding
// a start position and parts where needed, so no state carries between tests. A turn cut short by
// the part sets the head error, which the next good turn clears.
const std::string headed =
    "[stylus]\nlength 50\ndiameter 4\n[head]\ntype ph10\na 0 105\nb -180 180\nstep 7.5\nspeed 90\n";

TEST(MachineModelHead, ATurnTakesTimeInProportionToTheLargerAngleTurned) {
    MachineModel m(configFrom(headed));
    struct Turn {
        double a, b;
        double ms;
    };
    // Turns run in sequence from (0, 0); the time is the larger angle over 90 deg/s. For example
    // (90, 90) to (7.5, -90) turns A by 82.5 and B by 180, so it takes 2000 ms, and repeating it
    // takes 0.
    const Turn turns[] = {{90, 0, 1000}, {90, 90, 1000}, {7.5, -90, 2000}, {7.5, -90, 0}, {105, 180, 3000}};
    for (const Turn& turn : turns) {
        SCOPED_TRACE(std::to_string(turn.a) + " " + std::to_string(turn.b));
        const uccsim::HeadAngles from = m.headAngles();
        ASSERT_EQ(m.moveHead(turn.a, turn.b), 0);
        EXPECT_EQ(m.headError(), 0);
        EXPECT_NEAR(m.headMoveEndMs() - m.now(), turn.ms, 1e-9);
        if (turn.ms > 0) {
            EXPECT_TRUE(m.headMoving());
            EXPECT_EQ(m.status()[7] & MachineModel::headTurning, MachineModel::headTurning);
            // Both angles are expected halfway at half time, so A and B move linearly and finish
            // together.
            m.advance(turn.ms / 2);
            const uccsim::HeadAngles half = m.headAngles();
            EXPECT_NEAR(half.a, (from.a + turn.a) / 2, 1e-9);
            EXPECT_NEAR(half.b, (from.b + turn.b) / 2, 1e-9);
            // Stopping 1 us short checks the turn ends exactly at the computed time, not before.
            m.advance(turn.ms / 2 - 0.001);
            EXPECT_TRUE(m.headMoving());
            m.advance(0.001);
        }
        EXPECT_FALSE(m.headMoving());
        EXPECT_EQ(m.status()[7] & MachineModel::headTurning, 0);
        EXPECT_NEAR(m.headAngles().a, turn.a, 1e-12);
        EXPECT_NEAR(m.headAngles().b, turn.b, 1e-12);
    }
}

TEST(MachineModelHead, AnAngleOutsideTheRangesOrOffTheGridGivesTheHeadError) {
    MachineModel m(configFrom(headed));
    ASSERT_EQ(m.moveHead(45, 90), 0);
    m.advance(1000);
    // The first four lie beyond A 0..105 or B -180..180, 10 and 91 are off the 7.5 grid, and NaN
    // and infinity must fail too.
    const double bad[][2] = {{112.5, 0}, {-7.5, 0}, {0, 187.5}, {0, -187.5},
                             {10, 0},    {0, 91},   {NAN, 0},   {0, INFINITY}};
    for (const auto& angles : bad) {
        SCOPED_TRACE(std::to_string(angles[0]) + " " + std::to_string(angles[1]));
        EXPECT_EQ(m.moveHead(angles[0], angles[1]), uccsim::modelError::headAngle);
        EXPECT_EQ(m.headError(), uccsim::modelError::headAngle);
        EXPECT_FALSE(m.headMoving()) << "the head stays where it was";
        // Exact equality holds because a refused move leaves the angles untouched at 45 and 90,
        // both on the grid.
        EXPECT_EQ(m.headAngles().a, 45);
        EXPECT_EQ(m.headAngles().b, 90);
    }
    EXPECT_EQ(m.moveHead(105, -180), 0) << "the ends of the ranges are reachable";
    EXPECT_EQ(m.headError(), 0) << "a good move clears the error";

    // A stylus section without a head section gives a model with no head to turn.
    MachineModel headless(configFrom("[stylus]\nlength 50\n"));
    EXPECT_EQ(headless.moveHead(0, 0), uccsim::modelError::noHead);
}

TEST(MachineModelHead, TheStylusVectorTurnsWithTheAngles) {
    const double h = 50.0 / std::sqrt(2.0);
    struct Case {
        double a, b;
        Point offset;
    };
    // Every case fits 50 (sin A sin B, -sin A cos B, -cos A), with A 0 pointing straight down.
    const Case cases[] = {
        {0, 0, {0, 0, -50}},    {90, 0, {0, -50, 0}},  {90, 90, {50, 0, 0}},
        {90, -90, {-50, 0, 0}}, {45, 180, {0, h, -h}}, {45, 0, {0, -h, -h}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.a) + " " + std::to_string(c.b));
        MachineModel m(configFrom(headed + "[machine]\nstart 100 100 300\n"));
        ASSERT_EQ(m.moveHead(c.a, c.b), 0);
        // 5000 ms covers the longest turn here, B 180 from 0 taking 2000 ms.
        m.advance(5000);
        expectPoint(m.stylusVector(), c.offset, 1e-9);
        expectPoint(m.tipCentre(), uccsim::add({100, 100, 300}, c.offset), 1e-9);
        {
            SCOPED_TRACE("the controller reports the head centre");
            expectPoint(m.position(), {100, 100, 300}, 1e-9);
        }
    }
}

TEST(MachineModelHead, ATouchDependsOnWhereTheStylusPoints) {
    // A wall filling x < 0. The head moves towards it along -x at y = 300, z = 200.
    struct Case {
        double a, b;
        double headX; // head centre where the 2 mm tip meets the wall
    };
    // The head stops when the tip centre reaches x = 2, so head x = 2 minus the stylus x offset.
    // At A 90, B 90 the tip points +x and the head ends inside the wall at -48.
    const Case cases[] = {{0, 0, 2}, {90, -90, 52}, {90, 90, -48}, {45, -90, 2 + 50 / std::sqrt(2.0)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.a) + " " + std::to_string(c.b));
        MachineModel m(configFrom(headed + "[machine]\nstart 200 300 200\n[part wall]\nplane 0 0 0 1 0 0\n"));
        ASSERT_EQ(m.moveHead(c.a, c.b), 0);
        m.advance(5000);
        ASSERT_EQ(m.startMove({{-100, 300, 200}}, 100, 10), 0);
        runToRest(m);
        ASSERT_EQ(m.touches().size(), 1u);
        const uccsim::Touch touch = m.touches()[0];
        expectPoint(touch.head, {c.headX, 300, 200}, 1e-9);
        expectPoint(touch.reported, {c.headX, 300, 200}, 1e-9);
        EXPECT_NEAR(touch.centre[0], 2.0, 1e-9) << "the tip centre one tip radius off the wall";
        expectPoint(touch.centre, uccsim::add(touch.head, m.stylusVector()), 1e-9);
        EXPECT_NEAR(touch.surface[0], 0.0, 1e-9);
    }
}

TEST(MachineModelHead, TheTipMeetingThePartWhileTheHeadTurnsStopsTheHeadWithItsError) {
    // A wall filling y > 20 beside the head at the origin height 100; the stylus swings from down
    // (A 0) towards +Y (A 90, B 180): the tip centre is at 50 (0, sin A, -cos A) and meets the wall,
    // less the 2 mm tip, at 50 sin A = 18.
    MachineModel m(configFrom(headed + "[machine]\nstart 0 0 100\n[part wall]\nplane 0 20 0 0 -1 0\n"));
    // From (0, 0) this turns B by 180 and takes 2000 ms.
    ASSERT_EQ(m.moveHead(0, 180), 0);
    m.advance(2000);
    ASSERT_EQ(m.moveHead(90, 180), 0);
    const double stopA = std::asin(18.0 / 50.0) * 180.0 / std::numbers::pi;
    // The 90 degree turn is cut short where the tip meets the wall, at asin(18 / 50), about 21.1
    // degrees. It takes that fraction of the 1000 ms full turn.
    EXPECT_NEAR(m.headMoveEndMs() - m.now(), 1000.0 * stopA / 90.0, 1e-6) << "the turn ends at the wall";
    EXPECT_EQ(m.headError(), 0) << "not before it gets there";
    m.advance(1000);
    EXPECT_FALSE(m.headMoving());
    EXPECT_EQ(m.headError(), uccsim::modelError::headCollision);
    EXPECT_NEAR(m.headAngles().a, stopA, 1e-6);
    EXPECT_EQ(m.headAngles().b, 180);
    ASSERT_EQ(m.touches().size(), 1u);
    EXPECT_FALSE(m.touches()[0].expected);
    EXPECT_NEAR(m.touches()[0].centre[1], 18.0, 1e-9);
    EXPECT_NEAR(m.touches()[0].surface[1], 20.0, 1e-9);
    EXPECT_FALSE(m.latchedPoint().has_value()) << "not a measured point";
    // Turning back away from the wall clears it.
    ASSERT_EQ(m.moveHead(0, 180), 0);
    // Turning back is clear of the wall and takes 2000 ms, by the same 90 deg/s rule.
    m.advance(2000);
    EXPECT_EQ(m.headError(), 0);
    // The clearing turn adds no touch, so the collision stays the only one.
    EXPECT_EQ(m.touches().size(), 1u);
}

} // namespace
} // namespace zmk::test::model
