// Machine model: MCU mode and joystick enable, the jog input moving the axes in joystick mode, a touch
// while jogging, and button presses stepping the MCU state values.

#include "model_fixture.h"

namespace zmk::test::model {
namespace {

TEST(MachineModelMcu, TheJogInputMovesTheAxesOnlyInJoystickModeWithTheJoystickEnabled) {
    struct Case {
        std::int32_t mode;
        bool enabled;
        double x; // after the script
    };
    const Case cases[] = {{2, true, 20 + 5}, {2, false, 0}, {1, true, 0}, {3, true, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.mode) + (c.enabled ? " enabled" : " disabled"));
        MachineModel m(configFrom("[machine]\nstart 100 100 100\n"));
        EXPECT_EQ(m.mcuMode(), 1);
        EXPECT_EQ(m.setMcuMode(c.mode), 0);
        m.setJoystickEnabled(c.enabled);
        EXPECT_EQ(m.mcuMode(), c.mode);
        EXPECT_EQ(m.joystickEnabled(), c.enabled);
        // 10 mm/s along X for 2 s, then 5 mm/s along -Y ... and +X for 1 s, then stop.
        m.scriptJog({{0, {10, 0, 0}}, {2000, {5, -5, 0}}, {3000, {0, 0, 0}}});
        m.advance(1000);
        const bool moves = c.x != 0;
        EXPECT_EQ(m.status()[2], moves ? MachineModel::modeJoystick : MachineModel::modeHold);
        expectPoint(m.position(), {moves ? 110.0 : 100.0, 100, 100}, 1e-9);
        m.advance(1500);
        expectPoint(m.position(), {moves ? 122.5 : 100, moves ? 97.5 : 100, 100}, 1e-9);
        m.advance(1000);
        EXPECT_FALSE(m.moving());
        EXPECT_EQ(m.status()[2], MachineModel::modeHold);
        expectPoint(m.position(), {100 + c.x, moves ? 95.0 : 100.0, 100}, 1e-9);
    }
}

TEST(MachineModelMcu, LeavingJoystickModeStopsTheJog) {
    MachineModel m(configFrom("[machine]\nstart 100 100 100\n"));
    m.setMcuMode(2);
    m.setJoystickEnabled(true);
    m.jog({0, 0, -20});
    m.advance(500);
    EXPECT_TRUE(m.moving());
    m.setMcuMode(1);
    EXPECT_FALSE(m.moving());
    m.advance(1000);
    expectPoint(m.position(), {100, 100, 90}, 1e-9);
    EXPECT_EQ(m.setMcuMode(8), uccsim::modelError::badMcuMode);
    EXPECT_EQ(m.mcuMode(), 1);
}

TEST(MachineModelMcu, AJogIntoThePartTakesAPointAndHoldsUntilTheInputChanges) {
    MachineModel m(configFrom("[machine]\nstart 100 100 30\ntravel 0 800 0 700 0 600\n[stylus]\ntip 1\n"
                              "[part table]\nplane 0 0 0 0 0 1\n[mcu]\njog 0 0 0 -10\njog 5 0 0 10\n"));
    m.setMcuMode(2);
    m.setJoystickEnabled(true);
    m.advance(2900 - 1);
    EXPECT_TRUE(m.touches().empty());
    m.advance(1);
    ASSERT_EQ(m.touches().size(), 1u);
    EXPECT_TRUE(m.touches()[0].expected) << "a jogged touch is a measured point";
    const auto report = m.updateStatus();
    EXPECT_EQ(report.status[0] & MachineModel::probedPoint, MachineModel::probedPoint);
    expectPoint(report.position, {100, 100, 1}, 1e-9);
    m.advance(1000); // backed off 1.5 mm, then held although the input still pushes down
    expectPoint(m.position(), {100, 100, 2.5}, 1e-9);
    EXPECT_EQ(m.touches().size(), 1u);
    m.advance(1200); // from 5 s the input lifts at 10 mm/s
    expectPoint(m.position(), {100, 100, 3.5}, 1e-9);
    // The travel stops a jog: Z reaches 600 and stays.
    m.advance(120000);
    expectPoint(m.position(), {100, 100, 600}, 1e-9);
    EXPECT_FALSE(m.moving());
}

TEST(MachineModelMcu, ButtonPressesStepTheMcuStateValuesAndTheLearnButtonIsReportedOnce) {
    MachineModel m(configFrom("[mcu]\ntype 2\npress 53 1.5\npress 23 2\nlearn 3\n"));
    EXPECT_EQ(m.mcuType(), 2);
    EXPECT_EQ(m.mcuValue(53), 0);
    m.advance(1500);
    EXPECT_EQ(m.mcuValue(53), 1);
    EXPECT_EQ(m.mcuValue(23), 0);
    m.pressButton(53);
    EXPECT_EQ(m.mcuValue(53), 2);
    m.advance(500);
    EXPECT_EQ(m.mcuValue(23), 1);
    EXPECT_EQ(m.updateStatus().status[6] & MachineModel::learnPoint, 0);
    m.advance(1000);
    EXPECT_EQ(m.updateStatus().status[6] & MachineModel::learnPoint, MachineModel::learnPoint);
    EXPECT_EQ(m.updateStatus().status[6] & MachineModel::learnPoint, 0) << "reported once";
    m.pressButton(0);
    EXPECT_EQ(m.updateStatus().status[6] & MachineModel::learnPoint, MachineModel::learnPoint);
}

} // namespace
} // namespace zmk::test::model
