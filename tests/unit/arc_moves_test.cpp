// Arc moves: the circular-move command with the host's values passed through, its log lines, refusals,
// and whether arcs are offered.

#include "controller_fixture.h"
#include "status/status_word.h"

namespace zmk::test {
namespace {

// Prefix of every recorded circular-move call.
const std::string arcCommand = "CoUCC_cmd_circular_move.execute";

class ArcMoves : public ControllerTest {
protected:
    ArcMoves() {
        startUp(); // currentSpeed 12.5, currentAccel 12.5, resolution 0.001
        // At resolution 0.001 these counts are the position 1, 2, 3 that the arc logs before its
        // command line.
        ctx.state.currentCounts = {1000, 2000, 3000};
        platform.files[logPath].clear();
    }
    // All tests use a 90 degree angle, Z as axis and the centre below.
    bool arc(double speed = 12.5, double accel = 12.5) {
        return api::motMoveArcAbs(ctx, axis.data(), speed, accel, centre.data(), 90.0);
    }
    Triple axis{0, 0, 1};
    Triple centre{10, 20.5, -30};
};

// An accepted arc sends angle, speed, centre x y z and axis i j k in that order, with no
// acceleration in the command; it clears every flag shown, motionStopped included, and sets the
// state to moving.
TEST_F(ArcMoves, AnAcceptedArcPassesTheValuesThroughAndStartsTheMotion) {
    ctx.state.statusFlags = statusBit::motionStopped | statusBit::probeDeflected | statusBit::noMeasuredPoint;
    ctx.state.probeEvent = 1;
    EXPECT_TRUE(arc(20.0));
    EXPECT_EQ(calls(),
              std::vector<std::string>{arcCommand + "(CoUCC_link#1, 90, 20, 10, 20.5, -30, 0, 0, 1)"});
    EXPECT_EQ(ctx.state.controllerState, asMoving);
    EXPECT_EQ(ctx.state.statusFlags, 0u);
    EXPECT_EQ(ctx.state.probeEvent, 0);
    EXPECT_EQ(sim().liveCount("CoUCC_cmd_circular_move"), 0);
    EXPECT_TRUE(platform.boxes.empty());
    // Order of the log: speed setter, current position, the arc's parameters, then the result line
    // with code 0.
    EXPECT_EQ(logLines(),
              (std::vector<std::string>{
                  ">  mot_setaxisspeed    20.0000",
                  "   current position  X=    1.00000  Y=    2.00000  Z=    3.00000",
                  "> Mot_MoveArcAbs : Angle    90.0000,   Speed 20.00,  cenxyz    10.0000   20.5000  "
                  "-30.0000,  ijk   0.00  0.00  1.00",
                  "   VAV1_ArcMove result = 0   ArcMove OK",
              }));
}

// Result code 5 makes the arc return false and show a box with code and text, while state and
// flags stay as they were.
TEST_F(ArcMoves, ARefusedArcIsReportedAndLeavesTheStateAlone) {
    sim().setResult("CoUCC_cmd_circular_move", "execute", 0, 5);
    sim().setErrorText(5, "Radius too small");
    ctx.state.controllerState = asReady;
    ctx.state.statusFlags = statusBit::motionStopped;
    EXPECT_FALSE(arc());
    EXPECT_EQ(boxTexts(), std::vector<std::string>{"Error in VAV1_ArcMove is: 5   Radius too small"});
    EXPECT_EQ(logLines().back(), "   VAV1_ArcMove result = Radius too small");
    EXPECT_EQ(ctx.state.controllerState, asReady);
    EXPECT_EQ(ctx.state.statusFlags, statusBit::motionStopped);
}

// As with absolute moves, probing sends the caller's 30 but keeps the stored 12.5 speed and
// acceleration.
TEST_F(ArcMoves, WhileProbingTheCallersSpeedIsSentButNotStored) {
    ctx.state.probeEnabled = true;
    EXPECT_TRUE(arc(30.0, 40.0));
    EXPECT_EQ(calls(),
              std::vector<std::string>{arcCommand + "(CoUCC_link#1, 90, 30, 10, 20.5, -30, 0, 0, 1)"});
    EXPECT_EQ(ctx.state.driverSettings.currentSpeed, 12.5);
    EXPECT_EQ(ctx.state.driverSettings.currentAccel, 12.5);
}

// An arc neither executes nor empties the collected sequence: its command is the only call, and
// the point stays in slot 0.
TEST_F(ArcMoves, CollectedPointsStayCollectedAcrossAnArc) {
    const double point[3] = {5, 5, 5};
    EXPECT_TRUE(api::motMoveXYZAbs(ctx, 1, 1, point, 12.5, 12.5, 0.0));
    EXPECT_TRUE(arc());
    EXPECT_EQ(ctx.state.blendSequence.blendCount, 1);
    EXPECT_EQ(ctx.state.blendSequence.blendPoints[0].Position, (Triple{5, 5, 5}));
    EXPECT_EQ(calls().size(), 1u);
}

// A null axis or centre returns false before any command or log line, yet the probe bits and
// probeEvent are already cleared; motionStopped stays set.
TEST_F(ArcMoves, WithoutCentreOrAxisNothingIsSentAndTheErrorsAreStillCleared) {
    const struct {
        const char* name;
        const double* axis;
        const double* centre;
    } cases[] = {{"no axis", nullptr, centre.data()}, {"no centre", axis.data(), nullptr}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ctx.state.statusFlags =
            statusBit::motionStopped | statusBit::probeDeflected | statusBit::noMeasuredPoint;
        ctx.state.probeEvent = 1;
        ctx.state.controllerState = asReady;
        EXPECT_FALSE(api::motMoveArcAbs(ctx, c.axis, 12.5, 12.5, c.centre, 90.0));
        EXPECT_EQ(ctx.state.statusFlags, statusBit::motionStopped);
        EXPECT_EQ(ctx.state.probeEvent, 0);
        EXPECT_EQ(ctx.state.controllerState, asReady);
    }
    EXPECT_TRUE(calls().empty());
    EXPECT_TRUE(logLines().empty());
    EXPECT_TRUE(platform.boxes.empty());
}

class ArcMovesOffline : public ControllerTest {};

// Without a link the arc returns false and sends nothing, unlike an absolute move which reports
// success.
TEST_F(ArcMovesOffline, WithoutTheControllerLinkTheArcIsRefusedWithoutACommand) {
    bindLogForTest();
    const Triple axis{0, 0, 1};
    const Triple centre{1, 2, 3};
    EXPECT_FALSE(api::motMoveArcAbs(ctx, axis.data(), 10.0, 10.0, centre.data(), 45.0));
    EXPECT_EQ(sim().callCount(), 0u);
    EXPECT_NE(ctx.state.controllerState, asMoving);
}

// Arcs are offered only when useArcMove is set and probing is off; the other three combinations
// are refused.
TEST_F(ArcMovesOffline, ArcsAreOfferedWhenSetUpAndNotProbing) {
    const struct {
        bool useArcMove;
        bool probe;
        bool offered;
    } cases[] = {{true, false, true}, {true, true, false}, {false, false, false}, {false, true, false}};
    for (const auto& c : cases) {
        ctx.state.driverSettings.useArcMove = c.useArcMove;
        ctx.state.probeEnabled = c.probe;
        EXPECT_EQ(api::motMoveArcImplemented(ctx), c.offered) << c.useArcMove << c.probe;
    }
}

} // namespace
} // namespace zmk::test
