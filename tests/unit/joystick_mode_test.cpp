// Joystick and program operation, the pacing of the switch, accurate and approximate positioning, and
// the live window's MCU commands and display.

#include "config/machine_setup.h"
#include "controller_fixture.h"
#include "fake_live_window.h"
#include "motion/mcu_commands.h"

#include <optional>
#include <tuple>

namespace zmk::test {
namespace {

// The call strings as the simulated controller records them; every test below compares whole call
// lists against these.
const std::string setModeToJoystick = "CoUCC_cmd_mcu_set_mode.execute(CoUCC_link#1, 2, 1)";
const std::string setModeToAuto = "CoUCC_cmd_mcu_set_mode.execute(CoUCC_link#1, 1, 1)";
const std::string enableOn = "CoUCC_cmd_joystick_enable.execute(CoUCC_link#1, 1)";
const std::string enableOff = "CoUCC_cmd_joystick_enable.execute(CoUCC_link#1, 0)";
const std::string engage = "CoUCC_cmd_engage_servo_motors.execute(CoUCC_link#1)";

// The live window as the driver sees it: records what it is shown.
using test::FakeLiveWindow;

// Fixture for the joystick switch, the motion-mode tolerances and the live window, on top of the
// controller fixture.
class JoystickTest : public ControllerTest {
protected:
    // The keys are appended to the settings file before startUp reads it. The log is cleared
    // afterwards, so the expected log lines start at the call under test.
    void startWith(const std::string& setupKeys) {
        platform.files[settingsPath] += setupKeys;
        startUp();
        platform.files[logPath].clear();
    }
    // Ticks the switch consumed beyond the pauses' own reads are few; a pause of d consumes at least d.
    std::uint32_t ticksUsedBy(bool joystick) {
        const std::uint32_t before = platform.ticks;
        EXPECT_TRUE(api::motSetJoystickMode(ctx, joystick));
        return platform.ticks - before;
    }
    // LiveWindowTest's window member is destroyed before this destructor runs; clearing the
    // pointer keeps ctx from holding it for the rest of teardown.
    ~JoystickTest() override { ctx.state.liveWindow = nullptr; }
};

// Default order: enable, then set the mode, then engage. The way back only sets the auto mode and
// engages. Each switch logs its entry and two enable-axis lines. Neither command class is counted
// live afterwards.
TEST_F(JoystickTest, DefaultOrderEnablesTheJoystickBeforeTheMcuModeAndOnlySetsTheModeBack) {
    startWith("");
    EXPECT_TRUE(api::motSetJoystickMode(ctx, true));
    EXPECT_EQ(calls(), (std::vector<std::string>{enableOn, setModeToJoystick, engage}));
    EXPECT_TRUE(ctx.state.joystickMode);
    EXPECT_EQ(ctx.state.controllerState, asReady);

    clearCalls();
    EXPECT_TRUE(api::motSetJoystickMode(ctx, false));
    EXPECT_EQ(calls(), (std::vector<std::string>{setModeToAuto, engage}));
    EXPECT_FALSE(ctx.state.joystickMode);
    EXPECT_TRUE(platform.boxes.empty());
    EXPECT_EQ(logLines(), (std::vector<std::string>{">  mot_SetJoystickMode TRUE", ">  mot_EnableAxis ",
                                                    ">  mot_EnableAxis", ">  mot_SetJoystickMode FALSE",
                                                    ">  mot_EnableAxis ", ">  mot_EnableAxis"}));
    EXPECT_EQ(sim().liveCount("CoUCC_cmd_mcu_set_mode"), 0);
    EXPECT_EQ(sim().liveCount("CoUCC_cmd_joystick_enable"), 0);
}

// With Use397JoystickCmd the mode is set before the enable, the way back sends an explicit
// disable, and the second log line records the 397 command.
TEST_F(JoystickTest, Order397SetsTheMcuModeFirstAndDisablesTheJoystickOnTheWayBack) {
    startWith("Use397JoystickCmd=1\r\n");
    EXPECT_TRUE(api::motSetJoystickMode(ctx, true));
    EXPECT_EQ(calls(), (std::vector<std::string>{setModeToJoystick, enableOn, engage}));
    clearCalls();
    EXPECT_TRUE(api::motSetJoystickMode(ctx, false));
    EXPECT_EQ(calls(), (std::vector<std::string>{setModeToAuto, enableOff, engage}));
    const auto log = logLines();
    ASSERT_GE(log.size(), 6u);
    EXPECT_EQ(log[0], ">  mot_SetJoystickMode TRUE");
    EXPECT_EQ(log[1], "UccJoystickCommand397 : 1");
    EXPECT_EQ(log[4], ">  mot_SetJoystickMode FALSE");
    EXPECT_EQ(log[5], "UccJoystickCommand397 : 0");
}

// The refused enable queries its error code and shows a box with code and text. The mode is still
// sent last, engaging is skipped and the function returns false. The joystick flag is set anyway,
// and the error state is left as it was.
TEST_F(JoystickTest, RefusedEnableStillSendsTheModeChangesTheFlagAndDoesNotEngage) {
    startWith("");
    ctx.state.joystickMode = false;
    ctx.state.controllerState = csError;
    sim().setResult("CoUCC_cmd_joystick_enable", "execute", 0, 44);
    sim().setErrorText(44, "no joystick");
    EXPECT_FALSE(api::motSetJoystickMode(ctx, true));
    const auto sent = calls();
    EXPECT_EQ(sent.front(), enableOn);
    EXPECT_TRUE(contains(sent, "CoUCC_cmd_joystick_enable.errorCode()"));
    EXPECT_EQ(sent.back(), setModeToJoystick);
    EXPECT_FALSE(contains(sent, engage));
    EXPECT_EQ(boxTexts(), std::vector<std::string>{"Error in enable joystick: 44   no joystick"});
    EXPECT_TRUE(ctx.state.joystickMode);
    EXPECT_EQ(ctx.state.controllerState, csError);
}

// Both commands are refused: two boxes appear in the order sent, the disable is still sent,
// nothing engages and the flag follows the request.
TEST_F(JoystickTest, EveryRefusedCommandShowsItsBoxAndTheSequenceRunsToTheEnd) {
    startWith("Use397JoystickCmd=1\r\n");
    sim().setResult("CoUCC_cmd_mcu_set_mode", "execute", 0, 21);
    sim().setResult("CoUCC_cmd_joystick_enable", "execute", 0, 22);
    sim().setErrorText(21, "mode refused");
    sim().setErrorText(22, "enable refused");
    EXPECT_FALSE(api::motSetJoystickMode(ctx, false));
    EXPECT_EQ(boxTexts(), (std::vector<std::string>{"Error in set MCU mode: 21   mode refused",
                                                    "Error in enable joystick: 22   enable refused"}));
    EXPECT_TRUE(contains(calls(), enableOff));
    EXPECT_FALSE(contains(calls(), engage));
    EXPECT_FALSE(ctx.state.joystickMode);
}

TEST_F(JoystickTest, RefusedModeInDefaultOrderIsReported) {
    startWith("");
    sim().setResult("CoUCC_cmd_mcu_set_mode", "execute", 0, 23);
    sim().setErrorText(23, "mcu busy");
    EXPECT_FALSE(api::motSetJoystickMode(ctx, false));
    EXPECT_EQ(boxTexts(), std::vector<std::string>{"Error in set MCU mode: 23   mcu busy"});
    EXPECT_FALSE(contains(calls(), engage));
}

// Without startUp nothing reaches the controller and the flag stays false; only the entry line is
// logged.
TEST_F(JoystickTest, WithoutAControllerNothingIsSentAndTheModeIsKept) {
    bindLogForTest();
    ctx.state.joystickMode = false;
    EXPECT_FALSE(api::motSetJoystickMode(ctx, true));
    EXPECT_FALSE(ctx.state.joystickMode);
    EXPECT_EQ(sim().callCount(), 0u);
    EXPECT_EQ(logLines(), std::vector<std::string>{">  mot_SetJoystickMode TRUE"});
}

// Each pause uses at least the delay but less than one more delay in all, so n pauses fall in
// [n×200, (n+1)×200). The default order pauses three times toward the joystick and once back, the
// 397 order three times each way. The last case starts 256 ticks below the wrap, so the count
// wraps during the pauses.
TEST_F(JoystickTest, PausesBlockForTheConfiguredDelayOnTheTickCount) {
    const struct {
        bool use397;
        std::uint32_t startTick;
        std::uint32_t step;
        std::uint32_t toJoystickPauses;
        std::uint32_t backPauses;
    } cases[] = {
        {false, 1000, 1, 3, 1},
        {true, 1000, 1, 3, 3},
        {false, 0xFFFFFF00u, 7, 3, 1}, // the tick count wraps during the pauses
    };
    startWith("");
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "use397 " << c.use397 << " start " << c.startTick);
        constexpr std::uint32_t delay = 200;
        ctx.state.driverSettings.use397JoystickCmd = c.use397;
        ctx.state.driverSettings.joystickCmdDelay = static_cast<std::int32_t>(delay);
        platform.ticks = c.startTick;
        platform.tickStep = c.step;
        const std::uint32_t toJoystick = ticksUsedBy(true);
        EXPECT_GE(toJoystick, c.toJoystickPauses * delay);
        EXPECT_LT(toJoystick, (c.toJoystickPauses + 1) * delay);
        const std::uint32_t back = ticksUsedBy(false);
        EXPECT_GE(back, c.backPauses * delay);
        EXPECT_LT(back, (c.backPauses + 1) * delay);
    }
}

// Mode 0 sends the approximate tolerance (0.1 by default). Every other mode, including -1 and
// 12345, sends the accurate one (0.01). The mode is stored and logged right-aligned in five
// columns.
TEST_F(JoystickTest, MotionModeSendsTheAccurateOrApproximateTolerance) {
    const struct {
        std::int32_t mode;
        std::string tolerance;
        std::string log;
    } cases[] = {
        {0, "0.1", ">  mot_SetMotionMode     0"},
        {1, "0.01", ">  mot_SetMotionMode     1"},
        {-1, "0.01", ">  mot_SetMotionMode    -1"},
        {12345, "0.01", ">  mot_SetMotionMode 12345"},
    };
    startWith("");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.log);
        clearCalls();
        platform.files[logPath].clear();
        EXPECT_TRUE(api::motSetMotionMode(ctx, c.mode));
        EXPECT_EQ(calls(),
                  std::vector<std::string>{"CoUCC_cmd_enter_positional_tolerance.execute(CoUCC_link#1, " +
                                           c.tolerance + ")"});
        EXPECT_EQ(ctx.state.driverSettings.motionMode, c.mode);
        EXPECT_EQ(logLines(), std::vector<std::string>{c.log});
    }
}

// Both tolerances come from the settings file: mode 0 sends the approximate 0.25 and mode 2 the
// accurate 0.004.
TEST_F(JoystickTest, MotionModeTolerancesComeFromTheSettingsFile) {
    startWith("Accurate Positional Tolerance=0.004\r\nApproximate Positional Tolerance=0.25\r\n");
    EXPECT_TRUE(api::motSetMotionMode(ctx, 0));
    EXPECT_TRUE(api::motSetMotionMode(ctx, 2));
    EXPECT_EQ(calls(), (std::vector<std::string>{
                           "CoUCC_cmd_enter_positional_tolerance.execute(CoUCC_link#1, 0.25)",
                           "CoUCC_cmd_enter_positional_tolerance.execute(CoUCC_link#1, 0.004)"}));
}

// A refused tolerance shows a box and returns false. Without a driver no command is sent, but the
// mode is still stored.
TEST_F(JoystickTest, MotionModeRefusedOrWithoutAController) {
    startWith("");
    sim().setResult("CoUCC_cmd_enter_positional_tolerance", "execute", 0, 9);
    sim().setErrorText(9, "out of range");
    EXPECT_FALSE(api::motSetMotionMode(ctx, 0));
    EXPECT_EQ(boxTexts(), std::vector<std::string>{"Error in positional tolerance is: 9   out of range"});

    ctx.state.driverInitialised = false;
    clearCalls();
    EXPECT_FALSE(api::motSetMotionMode(ctx, 3));
    EXPECT_EQ(ctx.state.driverSettings.motionMode, 3);
    EXPECT_TRUE(calls().empty());
}

// With a controller the query returns false and leaves the flag as it is; without one it also
// clears the flag. Neither case sends calls or writes log lines.
TEST_F(JoystickTest, GetJoystickModeAnswersFalseAndClearsTheModeWithoutAController) {
    startWith("");
    ctx.state.joystickMode = true;
    EXPECT_FALSE(api::motGetJoystickMode(ctx));
    EXPECT_TRUE(ctx.state.joystickMode);
    ctx.state.driverInitialised = false;
    EXPECT_FALSE(api::motGetJoystickMode(ctx));
    EXPECT_FALSE(ctx.state.joystickMode);
    EXPECT_TRUE(calls().empty());
    EXPECT_TRUE(logLines().empty());
}

// Each case rewrites the machine file and reloads it. An empty file counts as installed, and of
// the listed types only JoystickType=1 does.
TEST_F(JoystickTest, JoystickInstalledOnlyForTypeOne) {
    const std::pair<std::string, bool> cases[] = {
        {"", true},
        {"[MachineConfiguration]\r\nJoystickType=1\r\n", true},
        {"[MachineConfiguration]\r\nJoystickType=0\r\n", false},
        {"[MachineConfiguration]\r\nJoystickType=2\r\n", false},
    };
    startWith("");
    for (const auto& [machine, installed] : cases) {
        SCOPED_TRACE(machine);
        platform.files[machinePath] = machine;
        loadMachineSetup(ctx);
        platform.files[logPath].clear();
        EXPECT_EQ(api::motJoystickInstalled(ctx), installed);
        EXPECT_EQ(logLines(), std::vector<std::string>{">  mot_joystickinstalled "});
    }
}

// Fixture that hands ctx the fake window before any test body runs.
class LiveWindowTest : public JoystickTest {
protected:
    LiveWindowTest() { ctx.state.liveWindow = &window; }
    FakeLiveWindow window;
};

// The five calls of one display refresh, in order: read the MCU status with mode and type, then
// read the joystick enable state.
const std::vector<std::string> displayReads = {
    "CoUCC_cmd_mcu_read_status.execute(CoUCC_link#1)",
    "CoUCC_cmd_mcu_read_status.mcuMode()",
    "CoUCC_cmd_mcu_read_status.mcuType()",
    "CoUCC_cmd_joystick_read_enable_state.execute(CoUCC_link#1)",
    "CoUCC_cmd_joystick_read_enable_state.enableState()",
};

// Each live-window button sends its one command and then refreshes. The window is shown a (mode,
// type, enable state) tuple, and nothing is logged.
TEST_F(LiveWindowTest, ButtonsSendTheirCommandAndRefreshTheDisplay) {
    startWith("");
    sim().setValues("CoUCC_cmd_mcu_read_status", "mcuMode", {2});
    sim().setValues("CoUCC_cmd_mcu_read_status", "mcuType", {5});
    sim().setValues("CoUCC_cmd_joystick_read_enable_state", "enableState", {1});
    liveSetMcuMode(ctx, 2);
    std::vector<std::string> expected{setModeToJoystick};
    expected.insert(expected.end(), displayReads.begin(), displayReads.end());
    EXPECT_EQ(calls(), expected);

    clearCalls();
    liveEnableJoystick(ctx, false);
    expected[0] = enableOff;
    EXPECT_EQ(calls(), expected);
    EXPECT_EQ(window.shown, (std::vector<std::tuple<std::int32_t, std::int32_t, int>>{{2, 5, 1}, {2, 5, 1}}));
    EXPECT_TRUE(logLines().empty());
}

// When an execute is refused, its value queries are skipped and no box appears. The window gets
// the tuple the test expects, with -1 for the unread mode and type.
TEST_F(LiveWindowTest, RefusedCommandsAndReadsShowNoBoxAndTheUnreadValues) {
    startWith("");
    sim().setResult("CoUCC_cmd_mcu_set_mode", "execute", 0, 5);
    sim().setResult("CoUCC_cmd_mcu_read_status", "execute", 0, 6);
    sim().setResult("CoUCC_cmd_joystick_read_enable_state", "execute", 0, 7);
    sim().setValues("CoUCC_cmd_mcu_read_status", "mcuMode", {2});
    liveSetMcuMode(ctx, 1);
    EXPECT_EQ(calls(),
              (std::vector<std::string>{setModeToAuto, "CoUCC_cmd_mcu_read_status.execute(CoUCC_link#1)",
                                        "CoUCC_cmd_joystick_read_enable_state.execute(CoUCC_link#1)"}));
    EXPECT_EQ(window.shown, (std::vector<std::tuple<std::int32_t, std::int32_t, int>>{{-1, -1, 2}}));
    EXPECT_TRUE(platform.boxes.empty());
}

// A hidden window still gets its command, but there is no refresh. Without a driver neither button
// sends anything.
TEST_F(LiveWindowTest, HiddenWindowOrNoControllerIsNotRefreshed) {
    startWith("");
    window.isVisible = false;
    liveEnableJoystick(ctx, true);
    EXPECT_EQ(calls(), std::vector<std::string>{enableOn});
    EXPECT_TRUE(window.shown.empty());

    window.isVisible = true;
    ctx.state.driverInitialised = false;
    clearCalls();
    liveSetMcuMode(ctx, 2);
    liveEnableJoystick(ctx, true);
    EXPECT_TRUE(calls().empty());
    EXPECT_TRUE(window.shown.empty());
}

// During a joystick switch the refresh runs after the mode command and before engaging. The enable
// state was never set here, so it shows as 0.
TEST_F(LiveWindowTest, JoystickSwitchRefreshesTheDisplayBeforeReEngaging) {
    startWith("");
    sim().setValues("CoUCC_cmd_mcu_read_status", "mcuMode", {2});
    sim().setValues("CoUCC_cmd_mcu_read_status", "mcuType", {3});
    EXPECT_TRUE(api::motSetJoystickMode(ctx, true));
    std::vector<std::string> expected{enableOn, setModeToJoystick};
    expected.insert(expected.end(), displayReads.begin(), displayReads.end());
    expected.push_back(engage);
    EXPECT_EQ(calls(), expected);
    EXPECT_EQ(window.shown, (std::vector<std::tuple<std::int32_t, std::int32_t, int>>{{2, 3, 0}}));
}

} // namespace
} // namespace zmk::test
