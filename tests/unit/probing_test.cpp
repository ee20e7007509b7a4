// CNC probing parameters: which values are taken, their log lines, and the back-off command sent after
// every call while the controller is initialised.

#include "controller_fixture.h"

#include <optional>

namespace zmk::test {
namespace {

// Name under which the simulator records the back-off command; each expected call string appends
// the link, then the back-off speed, then the back-off distance, so "(CoUCC_link#1, 5, 2)" means
// speed 5 and distance 2.
const std::string backOffCommand = "CoUCC_cmd_enter_backoff_parameters.execute";

// Fixture that starts the controller from a machine file, so the values a probing call leaves out
// fall back to the machine's touch and back-off settings.
class Probing : public ControllerTest {
protected:
    Probing() {
        // The tests read these values back: the back-off speed choice 0 gives 7, the untouched
        // back-off distance stays 1.5, and the touch speed range tests accept 10.0 and refuse
        // 10.5, matching MaximumTouchSpeed here.
        platform.files[machinePath] = "[MoveConfiguration]\r\nMaximumTouchSpeed=10\r\n"
                                      "[TouchTrigger]\r\nTouchBackOffSpeed=7\r\nTouchBackOffDistance=1.5\r\n";
        startUp(); // touchSpeed 2.5, backOffSpeed 7, backOffDistance 1.5
        // Emptying the log after start-up means logLines() holds only the lines written by the
        // call under test.
        platform.files[logPath].clear();
    }
    // Null entries stand for values the host leaves out.
    void probeWith(const std::vector<std::optional<double>>& given) {
        // Storage is sized once before any address is taken; growing it inside the loop could
        // reallocate and leave the earlier pointers dangling.
        storage.assign(given.size(), 0.0);
        std::vector<double*> pointers;
        for (std::size_t i = 0; i < given.size(); ++i) {
            // Absent entries still get a slot so the indexes line up; only the null pointer tells
            // the driver a value was left out.
            storage[i] = given[i].value_or(0.0);
            pointers.push_back(given[i] ? &storage[i] : nullptr);
        }
        // The vector's size becomes the count, so a trailing null entry still counts as a
        // position, as ValuesOutsideTheirRangeAreIgnored relies on.
        api::motCNCProbewith(ctx, static_cast<std::int32_t>(pointers.size()), pointers.data());
    }
    // Kept as a member so the values the pointers refer to stay valid for the whole call.
    std::vector<double> storage;
};

TEST_F(Probing, AllFiveValuesAreTakenAndTheBackOffSent) {
    // Positions, as the expectations show: 0 is the back-off distance, 1 the touch speed, 2 the
    // back-off speed choice (1 copies the touch speed), 3 the overrun and 4 the underrun; position
    // 5 is only logged.
    probeWith({2.0, 5.0, 1.0, 2.0, 6.0, 42.0});
    const DriverSettings& s = ctx.state.driverSettings;
    EXPECT_EQ(s.backOffDistance, 2.0);
    EXPECT_EQ(s.touchSpeed, 5.0);
    EXPECT_EQ(s.backOffSpeed, 5.0); // the touch speed taken in the same call
    EXPECT_EQ(s.touchOverrun, 2.0);
    EXPECT_EQ(s.touchUnderrun, 6.0);
    EXPECT_EQ(calls(), std::vector<std::string>{backOffCommand + "(CoUCC_link#1, 5, 2)"});
    // The command object created for the back-off is released again once the call returns.
    EXPECT_EQ(sim().liveCount("CoUCC_cmd_enter_backoff_parameters"), 0);
    // One header line, then one line per non-null position: the index right-aligned in five
    // columns and the value with four decimals.
    EXPECT_EQ(logLines(), (std::vector<std::string>{
                              ">  mot_CNCProbewith",
                              "   i=    0     2.0000",
                              "   i=    1     5.0000",
                              "   i=    2     1.0000",
                              "   i=    3     2.0000",
                              "   i=    4     6.0000",
                              "   i=    5    42.0000",
                          }));
}

TEST_F(Probing, ValuesOutsideTheirRangeAreIgnored) {
    const struct {
        std::size_t index;
        double value;
        double touchSpeed;
        double backOffSpeed;
        double overrun;
        double underrun;
    } cases[] = {
        {1, 0.05, 2.5, 7.0, 0.0, 0.0},  {1, 10.5, 2.5, 7.0, 0.0, 0.0}, {1, 0.1, 0.1, 7.0, 0.0, 0.0},
        {1, 10.0, 10.0, 7.0, 0.0, 0.0}, {2, 0.5, 2.5, 7.0, 0.0, 0.0},  {2, 1.0, 2.5, 2.5, 0.0, 0.0},
        {3, -1.0, 2.5, 7.0, 0.0, 0.0},  {3, 3.0, 2.5, 7.0, 3.0, 0.0},  {4, -0.1, 2.5, 7.0, 0.0, 0.0},
        {4, 0.0, 2.5, 7.0, 0.0, 0.0},   {4, 4.0, 2.5, 7.0, 0.0, 4.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.index) + " " + std::to_string(c.value));
        DriverSettings& s = ctx.state.driverSettings;
        // The settings persist across iterations, so they are reset before each case; otherwise an
        // earlier accepted value would show up as the expected result of a later case.
        s.touchSpeed = 2.5;
        s.backOffSpeed = 7.0;
        s.touchOverrun = 0.0;
        s.touchUnderrun = 0.0;
        // All positions before the tested one are null, so only the value under test can change a
        // setting.
        std::vector<std::optional<double>> given(c.index + 1);
        given[c.index] = c.value;
        probeWith(given);
        EXPECT_EQ(s.touchSpeed, c.touchSpeed);
        EXPECT_EQ(s.backOffSpeed, c.backOffSpeed);
        EXPECT_EQ(s.touchOverrun, c.overrun);
        EXPECT_EQ(s.touchUnderrun, c.underrun);
        // The distance at position 0 is always null here, so it keeps the 1.5 from the machine
        // file.
        EXPECT_EQ(s.backOffDistance, 1.5);
    }
}

TEST_F(Probing, BackOffSpeedChoiceZeroTakesTheMachineValue) {
    ctx.state.driverSettings.backOffSpeed = 3.0;
    // Position 1 is null and not logged. A distance of -4 is taken as given, and choice 0 replaces
    // the stored 3.0 with the machine file's 7.
    probeWith({-4.0, std::nullopt, 0.0});
    EXPECT_EQ(ctx.state.driverSettings.backOffSpeed, 7.0);
    EXPECT_EQ(ctx.state.driverSettings.backOffDistance, -4.0);
    EXPECT_EQ(calls(), std::vector<std::string>{backOffCommand + "(CoUCC_link#1, 7, -4)"});
    EXPECT_EQ(logLines(), (std::vector<std::string>{">  mot_CNCProbewith", "   i=    0    -4.0000",
                                                    "   i=    2     0.0000"}));
}

TEST_F(Probing, NoValuesSendsTheStoredBackOffAndANullArraySendsNothing) {
    // A null array sends no back-off at all; only the header line is logged.
    api::motCNCProbewith(ctx, 0, nullptr);
    EXPECT_TRUE(calls().empty());
    EXPECT_EQ(logLines(), std::vector<std::string>{">  mot_CNCProbewith"});

    double* none[1] = {nullptr};
    // A non-null array with a count of 0 or a negative count still sends the back-off with the
    // stored speed 7 and distance 1.5.
    for (std::int32_t count : {0, -3}) {
        // Cleared on each pass so each expectation sees only that pass's single call.
        clearCalls();
        api::motCNCProbewith(ctx, count, none);
        EXPECT_EQ(calls(), std::vector<std::string>{backOffCommand + "(CoUCC_link#1, 7, 1.5)"});
    }
}

TEST_F(Probing, ARefusedBackOffIsShownAndTheValuesStay) {
    // The back-off command is made to fail with code 9, and the next line gives that code its
    // text; the message box joins the two.
    sim().setResult("CoUCC_cmd_enter_backoff_parameters", "execute", 0, 9);
    sim().setErrorText(9, "Out of range");
    probeWith({3.0});
    EXPECT_EQ(boxTexts(), std::vector<std::string>{"Error in set BackOff parameters: 9   Out of range"});
    // The distance is stored before the command is sent, so a refused command does not undo it.
    EXPECT_EQ(ctx.state.driverSettings.backOffDistance, 3.0);
}

// None of the three calls changes probeEnabled, whichever way it is set. Only motEnableProbe
// writes a log line, so two calls to it give the two lines.
TEST_F(Probing, TheProbeExportsThatDoNothingAnswerFalse) {
    ctx.state.probeEnabled = true;
    EXPECT_FALSE(api::motEnableProbe(ctx));
    EXPECT_FALSE(api::motDisableProbe(ctx));
    EXPECT_FALSE(api::motContour(ctx));
    EXPECT_TRUE(ctx.state.probeEnabled);
    ctx.state.probeEnabled = false;
    EXPECT_FALSE(api::motEnableProbe(ctx));
    EXPECT_FALSE(ctx.state.probeEnabled);
    EXPECT_TRUE(calls().empty());
    EXPECT_EQ(logLines(), (std::vector<std::string>{">  mot_enableprobe ", ">  mot_enableprobe "}));
}

// No startUp here, so no controller link exists.
class ProbingOffline : public ControllerTest {};

TEST_F(ProbingOffline, WithoutAControllerTheValuesAreOnlyStored) {
    bindLogForTest();
    double distance = 2.0;
    double* values[1] = {&distance};
    api::motCNCProbewith(ctx, 1, values);
    EXPECT_EQ(ctx.state.driverSettings.backOffDistance, 2.0);
    // No call reaches the simulated server.
    EXPECT_EQ(sim().callCount(), 0u);
}

} // namespace
} // namespace zmk::test
