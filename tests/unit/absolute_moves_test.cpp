// Absolute moves: collection into the blend sequence, the one blended-path command per execution, split
// points of touch moves, the short move rule, refusals and the state the idle action follows.

#include "controller/server_objects.h"
#include "controller_fixture.h"
#include "status/status_word.h"

#include <optional>

namespace zmk::test {
namespace {

// Prefix of every recorded blended-path call; the arguments after it are speed, touch speed,
// blend, the X, Y and Z lists and the point count.
const std::string arrayMove = "CoUCC_cmd_blended_move.executeArray";

// Each test starts from a started-up controller whose log is then emptied, so logLines() holds
// only the lines written by the test's own calls.
class AbsoluteMoves : public ControllerTest {
protected:
    AbsoluteMoves() {
        startUp(); // maximum move speed 50: currentSpeed 12.5, currentAccel 12.5, touchSpeed 2.5
        platform.files[logPath].clear();
    }

    // Flattens the triples into one x,y,z,x,y,z array and passes points.size() as the count; the
    // defaults equal the stored speed and acceleration after startUp. The vector lives until the
    // API call returns, so the pointer stays valid.
    bool move(std::int32_t more, std::vector<Triple> points, double speed = 12.5, double accel = 12.5,
              double blend = 0.5) {
        std::vector<double> flat;
        for (const auto& p : points)
            flat.insert(flat.end(), p.begin(), p.end());
        return api::motMoveXYZAbs(ctx, more, static_cast<std::int32_t>(points.size()), flat.data(), speed,
                                  accel, blend);
    }
    // Turns probing on, which makes a move run at once and, with a large enough underrun, split
    // before its target.
    void touchSettings(double underrun, double overrun) {
        ctx.state.probeEnabled = true;
        ctx.state.driverSettings.touchUnderrun = underrun;
        ctx.state.driverSettings.touchOverrun = overrun;
    }
};

// With more set to 1 the points are only collected; the call with more set to 0 appends its own
// point and sends all three as one command.
TEST_F(AbsoluteMoves, PointsWithMoreToFollowAreCollectedAndSentAsOnePath) {
    EXPECT_TRUE(move(1, {{1, 2, 3}}, 20.0));
    EXPECT_TRUE(move(1, {{4, 5, 6}}, 20.0));
    EXPECT_TRUE(calls().empty());
    EXPECT_EQ(ctx.state.blendSequence.blendCount, 2);
    EXPECT_NE(ctx.state.controllerState, asMoving);

    EXPECT_TRUE(move(0, {{7, 8, 9}}, 20.0));
    // The path is sent per axis, not per point: (1,2,3), (4,5,6), (7,8,9) become X [1, 4, 7], Y
    // [2, 5, 8], Z [3, 6, 9]. Touch speed is 0 because probing is off.
    EXPECT_EQ(calls(),
              std::vector<std::string>{arrayMove + "(CoUCC_link#1, 20, 0, 0.5, [1, 4, 7], [2, 5, 8], "
                                                   "[3, 6, 9], 3)"});
    EXPECT_EQ(ctx.state.controllerState, asMoving);
    EXPECT_EQ(ctx.state.statusFlags & statusBit::motionStopped, 0u);
    EXPECT_EQ(ctx.state.blendSequence.blendCount, 0);
    // Executing resets the stored slot to zero as well as the count, so no old point can reappear.
    EXPECT_EQ(ctx.state.blendSequence.blendPoints[0].Position, (Triple{0, 0, 0}));
    // The command object is released after the call.
    EXPECT_EQ(sim().liveCount("CoUCC_cmd_blended_move"), 0);
    EXPECT_TRUE(platform.boxes.empty());
    // The speed line appears once although all three calls pass 20.
    EXPECT_EQ(logLines(), (std::vector<std::string>{
                              ">  mot_setaxisspeed    20.0000",
                              ">  mot_moveXYZAbs ",
                              "   > COLLECT blend move 1 :    1.0000    2.0000    3.0000",
                              ">  mot_moveXYZAbs ",
                              "   > COLLECT blend move 2 :    4.0000    5.0000    6.0000",
                              ">  mot_moveXYZAbs ",
                              "   > COLLECT blend move 3 :    7.0000    8.0000    9.0000",
                              "   > execute blend sequence: 3",
                              "    1     1.0000    2.0000    3.0000",
                              "    2     4.0000    5.0000    6.0000",
                              "    3     7.0000    8.0000    9.0000",
                              "   speed, touchspeed : " + std::string("   20.0000    0.0000"),
                          }));
}

// The point keeps the caller's speed 30 and blend 0.25; with probing off it is no touch point and
// its touch speed is 0.
TEST_F(AbsoluteMoves, CollectedPointsKeepTheCallersValues) {
    EXPECT_TRUE(move(1, {{1, 2, 3}}, 30.0, 12.5, 0.25));
    const BlendPoint& p = ctx.state.blendSequence.blendPoints[0];
    EXPECT_EQ(p.Position, (Triple{1, 2, 3}));
    EXPECT_EQ(p.BlendValue, 0.25);
    EXPECT_FALSE(p.IsTouch);
    EXPECT_EQ(p.Speed, 30.0);
    EXPECT_EQ(p.TouchSpeed, 0.0);
}

// The duplicate check compares a new point with the last collected one and only applies once two
// points are held, so the second point is taken however close it is.
TEST_F(AbsoluteMoves, ANearDuplicateOfTheLastPointIsSkippedOnlyOnceTwoAreCollected) {
    EXPECT_TRUE(move(1, {{1, 1, 1}}));
    EXPECT_TRUE(move(1, {{1.000001, 1, 1}})); // one point collected: taken again
    EXPECT_EQ(ctx.state.blendSequence.blendCount, 2);
    EXPECT_TRUE(move(1, {{1.000005, 0.999995, 1.000009}})); // within 0.00001 on every axis: skipped
    EXPECT_EQ(ctx.state.blendSequence.blendCount, 2);
    // The SKIP line names the current count 2 and prints the rejected point rounded to four
    // places.
    EXPECT_EQ(logLines().back(), "   > SKIP    blend move 2 :    1.0000    1.0000    1.0000");
    EXPECT_TRUE(move(1, {{1.00002, 1, 1}})); // 0.00002 away on X: collected
    EXPECT_EQ(ctx.state.blendSequence.blendCount, 3);
    EXPECT_TRUE(calls().empty());
}

// The target is the position from counts times resolution: 1000 * 0.001 = 1, -2000 * 0.001 = -2,
// 3500 * 0.002 = 7.
TEST_F(AbsoluteMoves, WithoutPointsTheTargetIsTheCurrentPosition) {
    ctx.state.currentCounts = {1000, -2000, 3500};
    ctx.state.machineDescription.axisResolution = {0.001, 0.001, 0.002};
    const double point[6] = {9, 9, 9, 9, 9, 9};
    const struct {
        const double* points;
        std::int32_t count;
    } cases[] = {{nullptr, 1}, {nullptr, 0}, {point, 0}, {point, -5}, {point, INT32_MIN}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.count);
        clearCalls();
        EXPECT_TRUE(api::motMoveXYZAbs(ctx, 0, c.count, c.points, 12.5, 12.5, 0.0));
        EXPECT_EQ(calls(),
                  std::vector<std::string>{arrayMove + "(CoUCC_link#1, 12.5, 0, 0, [1], [-2], [7], 1)"});
    }
}

// Speed 80 and acceleration 70 exceed the maximum of 50: the stored values are limited to 50, yet
// the command carries the caller's 80.
TEST_F(AbsoluteMoves, PositioningSpeedReachesTheCommandAsGivenWhileTheStoredOneIsLimited) {
    EXPECT_TRUE(move(0, {{1, 2, 3}}, 80.0, 70.0));
    EXPECT_EQ(ctx.state.driverSettings.currentSpeed, 50.0);
    EXPECT_EQ(ctx.state.driverSettings.currentAccel, 50.0);
    EXPECT_EQ(calls(), std::vector<std::string>{arrayMove + "(CoUCC_link#1, 80, 0, 0.5, [1], [2], [3], 1)"});
}

// Worked case: underrun 5 plus overrun 2 gives 7 mm of slow travel, so the split sits at -20 + 7 =
// -13; the 20 mm move exceeds 7 by more than 1. Underrun 4.9 is below the minimum 5, so no split.
TEST_F(AbsoluteMoves, TouchMovesAreSplitBeforeTheTarget) {
    // From (0,0,0) to (0,0,-20), touchOverrun 2, minimumUnderrun 5, minimumSplitDistance 1.
    const struct {
        double underrun;
        std::vector<Triple> points;
        std::string sent;
        bool split;
    } cases[] = {
        {5.0, {{0, 0, -20}}, "[0, 0], [0, 0], [-13, -20], 2", true},
        {4.9, {{0, 0, -20}}, "[0], [0], [-20], 1", false},
        {0.0, {{0, 0, -20}}, "[0], [0], [-20], 1", false},
        // Length 7.5 against 7 of slow travel: 0.5 is not more than 1.
        {5.0, {{0, 0, -7.5}}, "[0], [0], [-7.5], 1", false},
        // The start point of element 1 gives the direction and length: 10 mm from (0,0,-10).
        {5.0, {{0, 0, -20}, {0, 0, -10}}, "[0, 0], [0, 0], [-13, -20], 2", true},
        // From (0,0,-15) only 5 mm long: no split.
        {5.0, {{0, 0, -20}, {0, 0, -15}}, "[0], [0], [-20], 1", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sent);
        platform.files[logPath].clear();
        clearCalls();
        touchSettings(c.underrun, 2.0);
        // With the probe enabled the move runs at once even with more points announced.
        EXPECT_TRUE(move(1, c.points, 40.0, 99.0, 0.5));
        // The positioning speed sent is the stored 12.5, not the caller's 40, and the touch speed
        // is the stored 2.5. In the two-point cases the second point only gives the start and is
        // not itself sent.
        EXPECT_EQ(calls(),
                  std::vector<std::string>{arrayMove + "(CoUCC_link#1, 12.5, 2.5, 0.5, " + c.sent + ")"});
        EXPECT_EQ(contains(logLines(), "SPLIT"), c.split);
        EXPECT_TRUE(contains(logLines(), "   speed, touchspeed : " + std::string("   12.5000    2.5000")));
        // The sequence is emptied after the run even though more points were announced.
        EXPECT_EQ(ctx.state.blendSequence.blendCount, 0);
    }
    // The touch move's speed and acceleration are not stored.
    EXPECT_EQ(ctx.state.driverSettings.currentSpeed, 12.5);
    EXPECT_EQ(ctx.state.driverSettings.currentAccel, 12.5);
}

// With touch speed 0 the caller's 4 is sent as touch speed while positioning stays at the stored
// 12.5; underrun 0 prevents a split.
TEST_F(AbsoluteMoves, ATouchMoveWithoutATouchSpeedTouchesAtTheCallersSpeed) {
    touchSettings(0.0, 0.0);
    ctx.state.driverSettings.touchSpeed = 0.0;
    EXPECT_TRUE(move(0, {{0, 0, -20}}, 4.0));
    EXPECT_EQ(calls(),
              std::vector<std::string>{arrayMove + "(CoUCC_link#1, 12.5, 4, 0.5, [0], [0], [-20], 1)"});
}

// The collected positioning point (0,0,10) runs first in the same command, followed by the split
// point -13 and the target -20.
TEST_F(AbsoluteMoves, PointsCollectedForPositioningRunWithTheNextTouchMove) {
    EXPECT_TRUE(move(1, {{0, 0, 10}}));
    touchSettings(5.0, 2.0);
    EXPECT_TRUE(move(1, {{0, 0, -20}}));
    EXPECT_EQ(calls(),
              std::vector<std::string>{
                  arrayMove + "(CoUCC_link#1, 12.5, 2.5, 0.5, [0, 0, 0], [0, 0, 0], [10, -13, -20], 3)"});
}

// Short-move rule: a move no longer than shortMoveLength is sent at shortMoveSpeed 5 instead.
TEST_F(AbsoluteMoves, ShortMovesAreSlowed) {
    const struct {
        double shortLength;
        bool probe;
        Triple target;
        std::string sentSpeeds;
    } cases[] = {
        {10.0, false, {0, 8, 0}, "5, 0"},     // 8 mm positioning move at 50: slowed to 5
        {10.0, false, {0, 10, 0}, "5, 0"},    // exactly the short length
        {10.0, false, {0, 12, 0}, "50, 0"},   // longer: unchanged
        {10.0, false, {0, 0, 0}, "50, 0"},    // no distance: unchanged
        {0.0, false, {0, 8, 0}, "50, 0"},     // rule switched off
        {10.0, true, {0, 0, -4}, "5, 5"},     // single touch point: both speeds lowered
        {10.0, true, {0, 0, -20}, "12.5, 5"}, // split: 7 mm touch segment slowed, positioning kept
        {5.0, true, {0, 0, -20}, "12.5, 8"},  // split with a touch segment longer than the rule
    };
    // Every setting is rewritten per case so no case inherits the previous one's speeds or probe
    // state.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sentSpeeds);
        platform.files[logPath].clear();
        clearCalls();
        ctx.state.driverSettings.shortMoveLength = c.shortLength;
        ctx.state.driverSettings.shortMoveSpeed = 5.0;
        ctx.state.driverSettings.touchSpeed = 8.0;
        ctx.state.driverSettings.currentSpeed = 12.5;
        if (c.probe)
            touchSettings(5.0, 2.0);
        else
            ctx.state.probeEnabled = false;
        // Without probing the caller's 50 is the positioning speed; with probing the stored 12.5
        // and touch speed 8 are used.
        EXPECT_TRUE(move(0, {c.target}, 50.0));
        ASSERT_EQ(calls().size(), 1u);
        // rfind at position 0 is a prefix test, so only the two speeds are compared.
        EXPECT_EQ(calls()[0].rfind(arrayMove + "(CoUCC_link#1, " + c.sentSpeeds + ", 0.5,", 0), 0u)
            << calls()[0];
        // The log shows the speeds before the rule.
        const std::string logged = c.probe ? "   12.5000    8.0000" : "   50.0000    0.0000";
        EXPECT_TRUE(contains(logLines(), "   speed, touchspeed : " + logged));
    }
}

// The executeArray call is made to return code 77 with its text.
TEST_F(AbsoluteMoves, ARefusedPathIsReportedAndTheSequenceEmptied) {
    sim().setResult("CoUCC_cmd_blended_move", "executeArray", 0, 77);
    sim().setErrorText(77, "Path blocked");
    ctx.state.controllerState = asReady;
    ctx.state.statusFlags = statusBit::motionStopped;
    EXPECT_TRUE(move(1, {{1, 2, 3}}));
    // A refused path returns false, shows a box with code and text, leaves state and flags
    // untouched and still empties the sequence.
    EXPECT_FALSE(move(0, {{4, 5, 6}}));
    EXPECT_EQ(boxTexts(), std::vector<std::string>{"Error in BlendedMove Arr is: 77   Path blocked"});
    EXPECT_EQ(logLines().back(), "   VAV1_BlendedMoveArr result = Path blocked");
    EXPECT_EQ(ctx.state.controllerState, asReady);
    EXPECT_EQ(ctx.state.statusFlags, statusBit::motionStopped);
    EXPECT_EQ(ctx.state.blendSequence.blendCount, 0);
    EXPECT_EQ(sim().liveCount("CoUCC_cmd_blended_move"), 0);
}

// A failed call result throws ServerCallFailed out of the move, yet the sequence is emptied and
// the object released before it leaves.
TEST_F(AbsoluteMoves, AFailingServerCallStillEmptiesTheSequence) {
    sim().setHresult("CoUCC_cmd_blended_move", "executeArray", E_FAIL);
    EXPECT_TRUE(move(1, {{1, 2, 3}}));
    EXPECT_THROW(move(0, {{4, 5, 6}}), ServerCallFailed);
    EXPECT_EQ(ctx.state.blendSequence.blendCount, 0);
    EXPECT_EQ(sim().liveCount("CoUCC_cmd_blended_move"), 0);

    // The next path holds only its own point, not the ones of the failed call.
    sim().setHresult("CoUCC_cmd_blended_move", "executeArray", S_OK);
    clearCalls();
    EXPECT_TRUE(move(0, {{7, 8, 9}}));
    EXPECT_EQ(calls(),
              std::vector<std::string>{arrayMove + "(CoUCC_link#1, 12.5, 0, 0.5, [7], [8], [9], 1)"});
}

// Ten points fill the sequence; the eleventh is refused with false and logs only its entry line,
// with no COLLECT line.
TEST_F(AbsoluteMoves, AFullSequenceDropsThePointAndReportsIt) {
    for (int i = 1; i <= 10; ++i)
        EXPECT_TRUE(move(1, {{double(i), 0, 0}}));
    EXPECT_EQ(ctx.state.blendSequence.blendCount, 10);
    platform.files[logPath].clear();
    EXPECT_FALSE(move(1, {{11, 0, 0}}));
    EXPECT_EQ(ctx.state.blendSequence.blendCount, 10);
    EXPECT_EQ(ctx.state.blendSequence.blendPoints[9].Position, (Triple{10, 0, 0}));
    EXPECT_EQ(logLines(), std::vector<std::string>{">  mot_moveXYZAbs "});
    EXPECT_TRUE(calls().empty());

    // The collected path still runs, but the dropped target is not reached: the call reports false.
    EXPECT_FALSE(move(0, {{12, 0, 0}}));
    ASSERT_EQ(calls().size(), 1u);
    EXPECT_EQ(calls()[0], arrayMove + "(CoUCC_link#1, 12.5, 0, 0.5, [1, 2, 3, 4, 5, 6, 7, 8, 9, 10], "
                                      "[0, 0, 0, 0, 0, 0, 0, 0, 0, 0], [0, 0, 0, 0, 0, 0, 0, 0, 0, 0], 10)");
    EXPECT_EQ(ctx.state.blendSequence.blendCount, 0);
}

// Nine points leave one free slot; the touch move would need two for split and target, so the
// split is dropped and only -20 is added, giving 10 points.
TEST_F(AbsoluteMoves, ASplitWithOneFreeSlotKeepsOnlyTheTarget) {
    for (int i = 1; i <= 9; ++i)
        EXPECT_TRUE(move(1, {{double(i), 0, 0}}));
    touchSettings(5.0, 2.0);
    EXPECT_TRUE(move(0, {{9, 0, -20}, {9, 0, 0}}));
    ASSERT_EQ(calls().size(), 1u);
    EXPECT_NE(calls()[0].find("[0, 0, 0, 0, 0, 0, 0, 0, 0, -20], 10)"), std::string::npos) << calls()[0];
}

// Without probing a point can be added only below 9; with probing only below 8, keeping a slot for
// a split point. The query writes no log line.
TEST_F(AbsoluteMoves, CanAddBlendMoveLeavesRoomForASplitPointWhileProbing) {
    const struct {
        std::int32_t count;
        bool probe;
        bool canAdd;
    } cases[] = {{0, false, true}, {8, false, true}, {9, false, false}, {10, false, false},
                 {7, true, true},  {8, true, false}, {9, true, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.count);
        ctx.state.blendSequence.blendCount = c.count;
        ctx.state.probeEnabled = c.probe;
        EXPECT_EQ(api::motCanAddBlendMove(ctx), c.canAdd);
    }
    EXPECT_TRUE(logLines().empty());
}

// The probe bits and probeEvent are cleared by every call; motionStopped is cleared only when the
// path is executed, and unrelated bit 0x2 is kept.
TEST_F(AbsoluteMoves, EveryCallForgetsTheProbeEventAndTheProbingErrors) {
    ctx.state.statusFlags =
        statusBit::motionStopped | statusBit::probeDeflected | statusBit::noMeasuredPoint | 0x2;
    ctx.state.probeEvent = 1;
    EXPECT_TRUE(move(1, {{1, 2, 3}}));
    EXPECT_EQ(ctx.state.statusFlags, statusBit::motionStopped | 0x2);
    EXPECT_EQ(ctx.state.probeEvent, 0);
    EXPECT_TRUE(move(0, {{1, 2, 4}}));
    EXPECT_EQ(ctx.state.statusFlags, 0x2u);
}

// Without startUp there is no controller link.
class AbsoluteMovesOffline : public ControllerTest {};

// The call still walks the execute path and logs it, but sends nothing, returns true and leaves
// the sequence empty and the state not moving.
TEST_F(AbsoluteMovesOffline, WithoutAControllerNothingIsSentAndTheCallSucceeds) {
    bindLogForTest();
    ctx.state.blendSequence.blendCount = 0;
    const double point[3] = {1, 2, 3};
    EXPECT_TRUE(api::motMoveXYZAbs(ctx, 0, 1, point, 10.0, 10.0, 0.0));
    EXPECT_EQ(sim().callCount(), 0u);
    EXPECT_EQ(ctx.state.blendSequence.blendCount, 0);
    EXPECT_NE(ctx.state.controllerState, asMoving);
    EXPECT_TRUE(contains(logLines(), "   > execute blend sequence: 1"));
}

} // namespace
} // namespace zmk::test
