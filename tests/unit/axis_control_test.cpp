// Path speed and acceleration limits, axis limits, servo engage and the abort: stored values, results,
// log lines and the exact controller traffic.

#include "controller_fixture.h"

namespace zmk::test {
namespace {

// The machine file sets maximum speed 80 and acceleration 40; it is written before the tests call
// startUp, which reads these limits.
class AxisControlTest : public ControllerTest {
protected:
    AxisControlTest() {
        platform.files[machinePath] =
            "[MoveConfiguration]\r\nMaximumMoveSpeed=80\r\nMaximumMoveAcceleration=40\r\n";
    }
};

// A value is kept only when above 0 and below the maximum; otherwise the maximum is stored. Speed
// 80 is replaced by the maximum 80. The speed setter always returns true, the acceleration setter
// false whenever it replaces the value, so 40 stores 40 but returns false.
TEST_F(AxisControlTest, SpeedAndAccelerationOutsideTheOpenRangeAreReplacedByTheMaximum) {
    startUp();
    // Maximum speed 80, maximum acceleration 40: the same given values against both limits.
    const struct {
        double given;
        double speed;
        double accel;
        bool accelResult;
        std::string speedLog;
    } cases[] = {
        {0.0, 80.0, 40.0, false, ">  mot_setaxisspeed     0.0000"},
        {-5.0, 80.0, 40.0, false, ">  mot_setaxisspeed    -5.0000"},
        {40.0, 40.0, 40.0, false, ">  mot_setaxisspeed    40.0000"},
        {80.0, 80.0, 40.0, false, ">  mot_setaxisspeed    80.0000"},
        {20.0, 20.0, 20.0, true, ">  mot_setaxisspeed    20.0000"},
        {12.34567, 12.34567, 12.34567, true, ">  mot_setaxisspeed    12.3457"},
        {1000.0, 80.0, 40.0, false, ">  mot_setaxisspeed  1000.0000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.given);
        platform.files[logPath].clear();
        // Presetting -1 proves each case stores its own value rather than leaving an older one.
        ctx.state.driverSettings.currentSpeed = -1.0;
        ctx.state.driverSettings.currentAccel = -1.0;
        EXPECT_TRUE(api::motSetAxisSpeed(ctx, c.given));
        EXPECT_EQ(api::motSetAxisAccel(ctx, c.given), c.accelResult);
        EXPECT_DOUBLE_EQ(ctx.state.driverSettings.currentSpeed, c.speed);
        EXPECT_DOUBLE_EQ(ctx.state.driverSettings.currentAccel, c.accel);
        // The speed is logged as given, to four places, so 12.34567 shows as 12.3457; the
        // acceleration line carries no value.
        EXPECT_EQ(logLines(), (std::vector<std::string>{c.speedLog, ">  mot_setaxisaccel "}));
    }
    EXPECT_TRUE(calls().empty());
}

// Without startUp the limits are set directly; both setters still store and return true while
// nothing is sent.
TEST_F(AxisControlTest, SettersStoreWithoutAControllerAndSendNothing) {
    bindLogForTest();
    ctx.state.moveLimits.maximumMoveSpeed = 50.0;
    ctx.state.moveLimits.maximumMoveAcceleration = 50.0;
    EXPECT_TRUE(api::motSetAxisSpeed(ctx, 25.0));
    EXPECT_TRUE(api::motSetAxisAccel(ctx, 25.0));
    EXPECT_DOUBLE_EQ(ctx.state.driverSettings.currentSpeed, 25.0);
    EXPECT_DOUBLE_EQ(ctx.state.driverSettings.currentAccel, 25.0);
    EXPECT_EQ(sim().callCount(), 0u);
}

// Both outputs are set to 0 and the result is false; null pointers are accepted as well.
TEST_F(AxisControlTest, AxisLimitsAreZeroAndTheResultFalse) {
    startUp();
    double low = 7.0;
    double high = 8.0;
    EXPECT_FALSE(api::motGetAxisLimits(ctx, &low, &high));
    EXPECT_EQ(low, 0.0);
    EXPECT_EQ(high, 0.0);
    EXPECT_FALSE(api::motGetAxisLimits(ctx, nullptr, nullptr));
    EXPECT_EQ(logLines().back(), ">  mot_getaxislimits ");
    EXPECT_TRUE(calls().empty());
}

// Engaging moves the controller from off to ready, sends one engage command, releases it and logs
// entry and exit lines.
TEST_F(AxisControlTest, EnableAxisEngagesTheMotorsAndMakesTheControllerReady) {
    startUp();
    ctx.state.controllerState = csOff;
    platform.files[logPath].clear();
    EXPECT_TRUE(api::motEnableAxis(ctx));
    EXPECT_EQ(ctx.state.controllerState, asReady);
    EXPECT_EQ(calls(), std::vector<std::string>{"CoUCC_cmd_engage_servo_motors.execute(CoUCC_link#1)"});
    EXPECT_EQ(logLines(), (std::vector<std::string>{">  mot_EnableAxis ", ">  mot_EnableAxis"}));
    EXPECT_TRUE(platform.boxes.empty());
    EXPECT_EQ(sim().liveCount("CoUCC_cmd_engage_servo_motors"), 0);
}

// A refused engage returns false, sets the controller off, queries errorCode right after execute
// and shows a box with code 31 and its text.
TEST_F(AxisControlTest, RefusedEngageSwitchesTheControllerOffAndShowsTheCode) {
    startUp();
    sim().setResult("CoUCC_cmd_engage_servo_motors", "execute", 0, 31);
    sim().setErrorText(31, "amplifier fault");
    platform.files[logPath].clear();
    EXPECT_FALSE(api::motEnableAxis(ctx));
    EXPECT_EQ(ctx.state.controllerState, csOff);
    const auto sent = calls();
    ASSERT_GE(sent.size(), 2u);
    EXPECT_EQ(sent[0], "CoUCC_cmd_engage_servo_motors.execute(CoUCC_link#1)");
    EXPECT_EQ(sent[1], "CoUCC_cmd_engage_servo_motors.errorCode()");
    EXPECT_EQ(boxTexts(), std::vector<std::string>{"Error in engage motors is: 31   amplifier fault"});
    EXPECT_EQ(logLines(), (std::vector<std::string>{">  mot_EnableAxis ", ">  mot_EnableAxis"}));
}

// Without a link all three return false, leave csError in place, show no box and log only their
// entry lines.
TEST_F(AxisControlTest, EnableAndStopWithoutAControllerSendNothing) {
    bindLogForTest();
    ctx.state.controllerState = csError;
    EXPECT_FALSE(api::motEnableAxis(ctx));
    EXPECT_FALSE(api::motStopAxis(ctx));
    EXPECT_FALSE(api::motDisableAxis(ctx));
    EXPECT_EQ(ctx.state.controllerState, csError);
    EXPECT_EQ(sim().callCount(), 0u);
    EXPECT_TRUE(platform.boxes.empty());
    EXPECT_EQ(logLines(),
              (std::vector<std::string>{">  mot_EnableAxis ", ">  mot_stopaxis ", ">  mot_DisableAxis "}));
}

// Disable returns true with a link but sends no command.
TEST_F(AxisControlTest, DisableAxisReportsTheLinkAndSendsNothing) {
    startUp();
    EXPECT_TRUE(api::motDisableAxis(ctx));
    EXPECT_TRUE(calls().empty());
    EXPECT_EQ(logLines().back(), ">  mot_DisableAxis ");
}

// Each stop creates its own abort object and releases it, two objects for two calls, and leaves
// the controller state unchanged.
TEST_F(AxisControlTest, StopAxisSendsOneAbortPerCall) {
    startUp();
    const std::uint8_t before = ctx.state.controllerState;
    EXPECT_TRUE(api::motStopAxis(ctx));
    EXPECT_TRUE(api::motStopAxis(ctx));
    EXPECT_EQ(calls(), (std::vector<std::string>{"CoUCC_cmd_abort.execute(CoUCC_link#1)",
                                                 "CoUCC_cmd_abort.execute(CoUCC_link#1)"}));
    EXPECT_EQ(sim().createdCount("CoUCC_cmd_abort"), 2);
    EXPECT_EQ(sim().liveCount("CoUCC_cmd_abort"), 0);
    EXPECT_EQ(ctx.state.controllerState, before);
    EXPECT_TRUE(platform.boxes.empty());
    EXPECT_EQ(logLines().back(), ">  mot_stopaxis ");
}

// Even a refused abort returns true; it queries errorCode and shows a box, and the object is still
// released.
TEST_F(AxisControlTest, RefusedAbortShowsItsBoxAndStillCountsAsSent) {
    startUp();
    sim().setResult("CoUCC_cmd_abort", "execute", 0, 12);
    sim().setErrorText(12, "busy");
    EXPECT_TRUE(api::motStopAxis(ctx));
    const auto sent = calls();
    ASSERT_GE(sent.size(), 2u);
    EXPECT_EQ(sent[0], "CoUCC_cmd_abort.execute(CoUCC_link#1)");
    EXPECT_EQ(sent[1], "CoUCC_cmd_abort.errorCode()");
    EXPECT_EQ(boxTexts(), std::vector<std::string>{"Error in Abort: 12   busy"});
    EXPECT_EQ(sim().liveCount("CoUCC_cmd_abort"), 0);
}

} // namespace
} // namespace zmk::test
