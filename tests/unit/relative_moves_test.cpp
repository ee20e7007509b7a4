// Relative moves: one blended move per call, or a two-point path for a split touch move; the short move
// rules, the log block, refusals and the emptied blend sequence.

#include "controller_fixture.h"
#include "status/status_word.h"

namespace zmk::test {
namespace {

// Single-target form; its arguments are the link, speed, touch speed, a 0, then the target X, Y
// and Z.
const std::string singleMove = "CoUCC_cmd_blended_move.execute";
// Path form; its arguments are the link, speed, touch speed, point count, the X, Y and Z arrays,
// and the count again.
const std::string arrayMove = "CoUCC_cmd_blended_move.executeArray";

class RelativeMoves : public ControllerTest {
protected:
    RelativeMoves() {
        // At resolution 0.001 these counts are X=1, Y=2, Z=3 mm, as the logged current position
        // shows; a vector (3, 4, -0.5) therefore targets (4, 6, 2.5).
        startUp(); // currentSpeed 12.5, currentAccel 12.5, touchSpeed 2.5, resolution 0.001
        ctx.state.currentCounts = {1000, 2000, 3000};
        platform.files[logPath].clear();
    }
    // The defaults equal the fixture's current speed and acceleration, so the tests that leave
    // them out change neither.
    bool move(Triple vector, double speed = 12.5, double accel = 12.5) {
        return api::motMoveXYZRel(ctx, vector.data(), speed, accel);
    }
    // A probe that is enabled, with these run lengths set, makes the move a touch move, which may
    // be split.
    void touchSettings(double underrun, double overrun) {
        ctx.state.probeEnabled = true;
        ctx.state.driverSettings.touchUnderrun = underrun;
        ctx.state.driverSettings.touchOverrun = overrun;
    }
};

TEST_F(RelativeMoves, APositioningMoveGoesFromTheCurrentPositionInOneCommand) {
    // The stopped, deflected and no-point flags and a pending probe event are set beforehand to
    // show that starting a move clears them.
    ctx.state.statusFlags = statusBit::motionStopped | statusBit::probeDeflected | statusBit::noMeasuredPoint;
    ctx.state.probeEvent = 1;
    EXPECT_TRUE(move({3, 4, -0.5}, 40.0));
    // A positioning move sends the caller's speed 40 and a touch speed of 0.
    EXPECT_EQ(calls(), std::vector<std::string>{singleMove + "(CoUCC_link#1, 40, 0, 0, 4, 6, 2.5)"});
    EXPECT_EQ(ctx.state.controllerState, asMoving);
    EXPECT_EQ(ctx.state.statusFlags, 0u);
    EXPECT_EQ(ctx.state.probeEvent, 0);
    EXPECT_EQ(sim().liveCount("CoUCC_cmd_blended_move"), 0);
    // The new speed gets its own log line before the move block. The block logs the current
    // position in mm, the vector, and then the speed, touch speed and acceleration.
    EXPECT_EQ(logLines(),
              (std::vector<std::string>{
                  ">  mot_setaxisspeed    40.0000",
                  ">  mot_moveXYZRel ",
                  "   current position       X=    1.00000  Y=    2.00000  Z=    3.00000",
                  "   vector                PX=    3.00000 PY=    4.00000 PZ=   -0.50000",
                  "   speed, touchspeed, and acceleration       40.0000       0.0000      12.5000",
              }));
}

// The length is the vector's Euclidean norm: (3,4,0) is 5 and (6,8,0) is exactly 10, both short at
// a limit of 10, so they use shortMoveSpeed 5. (6,8,1) is about 10.05, over the limit, so it keeps
// 40. A zero vector and a limit of 0 also keep 40.
TEST_F(RelativeMoves, ShortPositioningMovesAreSlowedInTheLogAndTheCommand) {
    ctx.state.driverSettings.shortMoveSpeed = 5.0;
    const struct {
        double shortLength;
        Triple vector;
        std::string sent;
    } cases[] = {
        {10.0, {3, 4, 0}, "5, 0, 0, 4, 6, 3"},   // 5 mm
        {10.0, {6, 8, 0}, "5, 0, 0, 7, 10, 3"},  // exactly 10 mm
        {10.0, {6, 8, 1}, "40, 0, 0, 7, 10, 4"}, // longer
        {10.0, {0, 0, 0}, "40, 0, 0, 1, 2, 3"},  // no length: a move to where the machine is
        {0.0, {3, 4, 0}, "40, 0, 0, 4, 6, 3"},   // rule switched off
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sent);
        platform.files[logPath].clear();
        clearCalls();
        ctx.state.driverSettings.shortMoveLength = c.shortLength;
        EXPECT_TRUE(move(c.vector, 40.0));
        EXPECT_EQ(calls(), std::vector<std::string>{singleMove + "(CoUCC_link#1, " + c.sent + ")"});
        // The expected log speed is read back from the first field of the sent arguments, so the
        // log and the command must agree.
        const std::string logged = c.sent.substr(0, c.sent.find(',')) == "5" ? "    5.0000" : "   40.0000";
        EXPECT_EQ(logLines().back(),
                  "   speed, touchspeed, and acceleration    " + logged + "       0.0000      12.5000");
    }
}

// From Z=0 to -20 with an underrun of 5 and an overrun of 2, the last 7 mm form the touch part,
// giving a split point at -13. The move speed is the current 12.5, not the caller's 30. The touch
// speed is 8, or 5 where the matching part is no longer than shortMoveLength. With an underrun of
// 4.9 a single move is sent instead.
TEST_F(RelativeMoves, TouchMovesAreSplitIntoATwoPointPath) {
    ctx.state.currentCounts = {0, 0, 0};
    ctx.state.driverSettings.touchSpeed = 8.0;
    ctx.state.driverSettings.shortMoveSpeed = 5.0;
    const struct {
        double underrun;
        double shortLength;
        std::string sent;
    } cases[] = {
        {5.0, 0.0, arrayMove + "(CoUCC_link#1, 12.5, 8, 2, [0, 0], [0, 0], [-13, -20], 2)"},
        // The 7 mm touch part is short, the 13 mm before it is not.
        {5.0, 10.0, arrayMove + "(CoUCC_link#1, 12.5, 5, 2, [0, 0], [0, 0], [-13, -20], 2)"},
        {5.0, 15.0, arrayMove + "(CoUCC_link#1, 5, 5, 2, [0, 0], [0, 0], [-13, -20], 2)"},
        {4.9, 0.0, singleMove + "(CoUCC_link#1, 12.5, 8, 0, 0, 0, -20)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sent);
        platform.files[logPath].clear();
        clearCalls();
        touchSettings(c.underrun, 2.0);
        ctx.state.driverSettings.shortMoveLength = c.shortLength;
        EXPECT_TRUE(move({0, 0, -20}, 30.0, 99.0));
        EXPECT_EQ(calls(), std::vector<std::string>{c.sent});
        // The log must show the pre-rule speeds 12.5 and 8 with the caller's acceleration 99, and
        // a split-point line only for the cases that were split.
        const auto lines = logLines();
        // The logged speeds are those before the touch move's short move rule.
        EXPECT_TRUE(contains(
            lines, "   speed, touchspeed, and acceleration       12.5000       8.0000      99.0000"));
        EXPECT_EQ(contains(lines, "   split point           sX=    0.00000 sY=    0.00000 sZ=  -13.00000"),
                  c.underrun == 5.0);
    }
    // The caller's speed of 30 for a touch move does not become the current speed.
    EXPECT_EQ(ctx.state.driverSettings.currentSpeed, 12.5);
}

TEST_F(RelativeMoves, ATouchMoveWithoutATouchSpeedTouchesAtTheCallersSpeed) {
    touchSettings(0.0, 0.0);
    ctx.state.driverSettings.touchSpeed = 0.0;
    // With no touch speed set, the caller's 3 becomes the touch speed, the move speed stays 12.5,
    // and the target is (1, 2, 3-1=2).
    EXPECT_TRUE(move({0, 0, -1}, 3.0));
    EXPECT_EQ(calls(), std::vector<std::string>{singleMove + "(CoUCC_link#1, 12.5, 3, 0, 1, 2, 2)"});
}

// Both forms write the same log line, but the message boxes name them differently; a refused move
// changes neither the controller state nor the status flags.
TEST_F(RelativeMoves, ARefusalOfEitherFormIsReportedWithTheSameLogLine) {
    sim().setErrorText(12, "Axis limit");
    const struct {
        bool split;
        const char* operation;
        std::string box;
    } cases[] = {{false, "execute", "Error in VAV1_BlendedMove is: 12   Axis limit"},
                 {true, "executeArray", "Error in BlendedMove Arr is: 12   Axis limit"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.operation);
        platform.boxes.clear();
        sim().setResult("CoUCC_cmd_blended_move", c.operation, 0, 12);
        // Reset on each pass so the later checks show that the refusal itself left the state and
        // flags alone.
        ctx.state.controllerState = asReady;
        ctx.state.statusFlags = statusBit::motionStopped;
        touchSettings(c.split ? 5.0 : 0.0, 2.0);
        EXPECT_FALSE(move({0, 0, -20}));
        EXPECT_EQ(boxTexts(), std::vector<std::string>{c.box});
        EXPECT_EQ(logLines().back(), "   VAV1_BlendedMove result = Axis limit");
        EXPECT_EQ(ctx.state.controllerState, asReady);
        EXPECT_EQ(ctx.state.statusFlags, statusBit::motionStopped);
        // The operation is set back to success so it does not fail in any later case.
        sim().setResult("CoUCC_cmd_blended_move", c.operation, 1, 0);
    }
}

TEST_F(RelativeMoves, ARelativeMoveDiscardsCollectedPoints) {
    const double point[3] = {50, 50, 50};
    // The absolute move only collects a point; the calls checked below show it sends nothing.
    EXPECT_TRUE(api::motMoveXYZAbs(ctx, 1, 1, point, 12.5, 12.5, 0.0));
    EXPECT_EQ(ctx.state.blendSequence.blendCount, 1);
    EXPECT_TRUE(move({1, 0, 0}));
    EXPECT_EQ(ctx.state.blendSequence.blendCount, 0);
    // The discarded slot is zeroed as well, not just the count. The target sent is the current (1,
    // 2, 3) plus (1, 0, 0).
    EXPECT_EQ(ctx.state.blendSequence.blendPoints[0].Position, (Triple{0, 0, 0}));
    EXPECT_EQ(calls(), std::vector<std::string>{singleMove + "(CoUCC_link#1, 12.5, 0, 0, 2, 2, 3)"});
}

TEST_F(RelativeMoves, WithoutAVectorNothingIsSent) {
    ctx.state.blendSequence.blendCount = 3;
    // The blend count is emptied even though the call fails for lack of a vector.
    EXPECT_FALSE(api::motMoveXYZRel(ctx, nullptr, 40.0, 12.5));
    EXPECT_TRUE(calls().empty());
    EXPECT_EQ(ctx.state.blendSequence.blendCount, 0);
    EXPECT_NE(ctx.state.controllerState, asMoving);
}

TEST_F(RelativeMoves, TheSingleAxisMoveDoesNothing) {
    // Not even a log line is written.
    EXPECT_FALSE(api::motMoveAxisRel(ctx));
    EXPECT_TRUE(calls().empty());
    EXPECT_TRUE(logLines().empty());
}

class RelativeMovesOffline : public ControllerTest {};

TEST_F(RelativeMovesOffline, WithoutAControllerTheMoveIsLoggedAndFails) {
    bindLogForTest();
    const Triple vector{1, 0, 0};
    // The move is logged before it fails, but no server call is made.
    EXPECT_FALSE(api::motMoveXYZRel(ctx, vector.data(), 10.0, 10.0));
    EXPECT_EQ(sim().callCount(), 0u);
    EXPECT_TRUE(contains(logLines(), ">  mot_moveXYZRel "));
    EXPECT_NE(ctx.state.controllerState, asMoving);
}

} // namespace
} // namespace zmk::test
