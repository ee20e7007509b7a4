// The idle poll against the scripted controller: motion state, status word and messages, direction
// tracking, touch capture into the point buffer and the one-per-poll announcement.

#include "controller_fixture.h"

#include <cmath>
#include <limits>

namespace zmk::test {
namespace {

// Every posted message in these tests is expected to carry this handle, because the fixture makes
// it the message receiver.
constexpr WindowHandle hostWindow = 0x1234;
constexpr std::uint8_t engagedNotDeflected = 0x40; // servo engaged, probe not deflected
constexpr std::uint8_t latched = 0x80;             // the position is a probed point
// Third status byte; the tests show that other values (5, 28) take an idle controller to asMoving,
// and that this one takes it back to asReady.
constexpr std::uint8_t modeHold = 2;

// Fixture for the idle poll: it starts the controller, names the receiving window and binds and
// clears the log, so each test sees only its own messages and log lines.
class IdlePoll : public ControllerTest {
protected:
    IdlePoll() {
        startUp();
        ctx.state.msgReceiverWindow = hostWindow;
        bindLogForTest();
        clearLog();
    }

    // One poll with the controller reporting this position and these status bytes; the tick count
    // moves on by `ms` first.
    bool poll(Triple mm, std::array<std::uint8_t, 8> ext, std::uint32_t ms = 300) {
        // The ticks move on before the poll, so the default of 300 ms passes the 200 ms
        // direction-tracking interval that the direction test relies on.
        platform.ticks += ms;
        sim().setPosition(mm[0], mm[1], mm[2]);
        setStatus(ext);
        return api::cntIdleAction(ctx);
    }
    // Keeps only point announcements, in posting order, so the index into the result matches the
    // order of announcement.
    std::vector<RecordedMessage> pointMessages() const {
        std::vector<RecordedMessage> result;
        for (const auto& m : platform.messages)
            if (m.message == wmPointReady)
                result.push_back(m);
        return result;
    }
    // A failed fetch fails the test through EXPECT, but the caller still gets the zeroed record
    // and the comparison goes on.
    PointRecord fetch(std::int32_t index) {
        PointRecord record{};
        EXPECT_TRUE(api::cntGetDataFromBuffer(ctx, index, record.data()));
        return record;
    }
};

// A touch after travel along +X: the data point is announced on the touch poll and the correction
// point on the next poll. The correction point takes the position two polls back: with polls at
// 10.0, 10.3 and 10.4 that is 10.0.
TEST_F(IdlePoll, ATouchWritesADataPointAndACorrectionPointAnnouncedOnePerPoll) {
    ctx.state.probeEnabled = true;
    const std::array<std::uint8_t, 8> moving{engagedNotDeflected, 0, modeHold};
    const std::array<std::uint8_t, 8> touch{engagedNotDeflected | latched, 0, modeHold};
    // The first poll only sets the reference position. The second one, 0.3 mm further on, is long
    // enough and late enough to set the direction.
    poll({10.0, 20.0, 30.0}, moving);
    poll({10.3, 20.0, 30.0}, moving); // 0.3 mm along +X: direction (1, 0, 0)
    // The touch poll returns false even though it wrote a data point.
    EXPECT_FALSE(poll({10.4, 20.0, 30.0}, touch));

    ASSERT_EQ(pointMessages().size(), 1u);
    EXPECT_EQ(pointMessages()[0], (RecordedMessage{hostWindow, wmPointReady, 1, 0}));
    EXPECT_EQ(fetch(1), (PointRecord{10400, 20000, 30000, 100000, 0, 0}));

    // The same position without the latch bit; this poll announces the correction point written at
    // the touch.
    EXPECT_FALSE(poll({10.4, 20.0, 30.0}, moving));
    ASSERT_EQ(pointMessages().size(), 2u);
    EXPECT_EQ(pointMessages()[1], (RecordedMessage{hostWindow, wmPointReady, 2, 65536}));
    EXPECT_EQ(fetch(2), (PointRecord{10000, 20000, 30000, 0, 0, 0}))
        << "counts two polls back, marker cleared";

    // Both points are already announced, so a further poll posts nothing.
    poll({10.4, 20.0, 30.0}, moving);
    EXPECT_EQ(pointMessages().size(), 2u) << "nothing more to announce";

    const auto lines = logLines();
    // The data line carries the tracked direction and the 0.3 mm travel that produced it.
    EXPECT_TRUE(contains(lines,
                         "   data       point      10.4000   20.0000   30.0000   dir:   1.000000  0.000000"
                         "  0.000000 dn:   0.300000"));
    EXPECT_TRUE(contains(lines, "   correction point      10.0000   20.0000   30.0000"));
    // find returns end when the line is absent, so the ASSERT stops the test before it
    // dereferences past the end.
    auto correction =
        std::find(lines.begin(), lines.end(), "   correction point      10.0000   20.0000   30.0000");
    ASSERT_NE(correction + 1, lines.end());
    EXPECT_EQ(*(correction + 1), "") << "an empty line closes the touch";
}

// probeEnabled stays at its default here. A latched position still sets the probe event, but
// nothing goes into the buffer and nothing is announced.
TEST_F(IdlePoll, ALatchedPointWithProbingOffOnlyMarksTheProbeEvent) {
    poll({1, 2, 3}, {engagedNotDeflected | latched, 0, modeHold});
    EXPECT_TRUE(pointMessages().empty());
    EXPECT_EQ(ctx.state.pointWriteIndex, 0);
    EXPECT_EQ(ctx.state.probeEvent, 1);
}

// Seventh status byte 0x02: the point message is posted with the fixed first parameter expected
// here, probeEvent becomes 3, and the write index does not move.
TEST_F(IdlePoll, ALearnPointPostsItsMessageAndWritesNoEntry) {
    poll({1, 2, 3}, {engagedNotDeflected, 0, modeHold, 0, 0, 0, 0x02});
    ASSERT_EQ(pointMessages().size(), 1u);
    EXPECT_EQ(pointMessages()[0], (RecordedMessage{hostWindow, wmPointReady, 0xFFFF8005u, 0}));
    EXPECT_EQ(ctx.state.pointWriteIndex, 0);
    EXPECT_EQ(ctx.state.probeEvent, 3);
}

// Two cases where a touch writes nothing: while headMoving is set, and at a move end whose second
// status byte carries 0x04. The second case also sets both 0x20 and 0x40 in the status flags.
TEST_F(IdlePoll, NoPointFromATouchDuringAHeadMoveOrAMoveEndWithEndFlag04) {
    ctx.state.probeEnabled = true;
    ctx.state.headMoving = true;
    poll({1, 2, 3}, {engagedNotDeflected | latched, 0, modeHold});
    EXPECT_EQ(ctx.state.pointWriteIndex, 0);

    ctx.state.headMoving = false;
    ctx.state.controllerState = asMoving;
    // The second status byte 0x05 makes this an abnormal move end with flag 0x04 set, as the
    // trailing comment says.
    poll({1, 2, 3}, {engagedNotDeflected | latched, 0x05, modeHold}); // abnormal end with flag 0x04
    EXPECT_EQ(ctx.state.statusFlags & 0x60u, 0x60u);
    EXPECT_EQ(ctx.state.pointWriteIndex, 0);
    EXPECT_TRUE(pointMessages().empty());
}

// With write index 0 and read index 59, the backlog comes from write minus read taken as it
// stands, not wrapped. The poll returns true, announces entry 0 with the parameters shown and
// zeroes the last three fields of that entry.
TEST_F(IdlePoll, BacklogFlagUsesThePlainIndexDifference) {
    ctx.state.pointWriteIndex = 0;
    ctx.state.pointReadIndex = 59;
    ctx.state.pointBuffer[0] = {7, 8, 9, 1, 1, 1};
    EXPECT_TRUE(poll({0, 0, 0}, {engagedNotDeflected, 0, modeHold}));
    ASSERT_EQ(pointMessages().size(), 1u);
    EXPECT_EQ(pointMessages()[0], (RecordedMessage{hostWindow, wmPointReady, 0, 65537}));
    EXPECT_EQ(ctx.state.pointBuffer[0], (PointRecord{7, 8, 9, 0, 0, 0}));
}

// Read index 1 and write index 0 leave the 59 entries the comment counts, so the buffer is full.
// The latched point is dropped: the write index stays 0 and only the status line is logged.
TEST_F(IdlePoll, AFullBufferDropsTheNewPointsSilently) {
    ctx.state.probeEnabled = true;
    ctx.state.pointReadIndex = 1;
    ctx.state.pointWriteIndex = 0; // 59 entries waiting
    const auto before = logLines().size();
    poll({1, 2, 3}, {engagedNotDeflected | latched, 0, modeHold});
    EXPECT_EQ(ctx.state.pointWriteIndex, 0);
    EXPECT_EQ(logLines().size() - before, 1u) << "only the status-changed line; no point lines";
}

// The direction changes only when the travel since the reference exceeds the distance and the
// interval has passed. A negative interval lifts the time check. The reference is still (5, 5,
// 5.3), so the move to 5.5 on X gives direction (1, 0, 0) and distance 0.5.
TEST_F(IdlePoll, DirectionKeepsUntilTheTravelExceedsTheDistanceAndANegativeIntervalEvaluatesEveryPoll) {
    const std::array<std::uint8_t, 8> idle{engagedNotDeflected, 0, modeHold};
    poll({5, 5, 5}, idle);
    poll({5, 5, 5.3}, idle);
    EXPECT_EQ(ctx.state.travelDirection, (Triple{0, 0, 1}));
    poll({5.1, 5, 5.3}, idle); // 0.1 mm: too short
    EXPECT_EQ(ctx.state.travelDirection, (Triple{0, 0, 1}));
    poll({5.5, 5, 5.3}, idle, 100); // long enough but within the 200 ms interval
    EXPECT_EQ(ctx.state.travelDirection, (Triple{0, 0, 1}));

    // With -1 the zero-millisecond poll below is still evaluated.
    ctx.state.driverSettings.dirTrackingMs = -1;
    poll({5.5, 5, 5.3}, idle, 0);
    EXPECT_NEAR(ctx.state.travelDirection[0], 1.0, 1e-9);
    EXPECT_NEAR(ctx.state.travelDistance, 0.5, 1e-9);
}

// A travel whose squared length overflows (scale increments of absurd size in the machine file) gives no
// direction: the previous one is kept instead of turning into zeros over an infinite distance.
TEST_F(IdlePoll, ATravelWhoseLengthIsNotFiniteKeepsThePreviousDirection) {
    const std::array<std::uint8_t, 8> idle{engagedNotDeflected, 0, modeHold};
    poll({5, 5, 5}, idle);
    poll({5, 5, 5.3}, idle);
    ASSERT_EQ(ctx.state.travelDirection, (Triple{0, 0, 1}));
    ctx.state.machineDescription.axisResolution = {1e300, 1e300, 1e300};
    poll({5, 5, 5.3}, idle);
    EXPECT_EQ(ctx.state.travelDirection, (Triple{0, 0, 1}));
    EXPECT_NEAR(ctx.state.travelDistance, 0.3, 1e-9);
    EXPECT_EQ(ctx.state.trackRefCounts, (Counts{5000, 5000, 5300}));
}

// The first poll fixes the status word and its messages and log lines are cleared. The unchanged
// poll posts nothing, and the poll with bit 0x01 in the first byte posts exactly one status
// message and writes one log line.
TEST_F(IdlePoll, StatusChangesArePostedAndLogged) {
    poll({0, 0, 0}, {engagedNotDeflected, 0, modeHold});
    platform.messages.clear();
    clearLog();
    poll({0, 0, 0}, {engagedNotDeflected, 0, modeHold});        // unchanged: no message
    poll({0, 0, 0}, {engagedNotDeflected | 0x01, 0, modeHold}); // emergency stop
    std::vector<RecordedMessage> statusMessages;
    for (const auto& m : platform.messages)
        if (m.message == wmStatusChanged)
            statusMessages.push_back(m);
    ASSERT_EQ(statusMessages.size(), 1u);
    EXPECT_EQ(statusMessages[0], (RecordedMessage{hostWindow, wmStatusChanged, 0, 0x2 | 0x4 | 0x8 | 0x2000}));
    const auto lines = logLines();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "?  Status changed "), 1);
}

// Three MCU values are set on three polls. The test expects two host messages, in poll order, with
// the event numbers and parameters shown; the third value posts nothing.
TEST_F(IdlePoll, McuEventsOneAndThreeArePosted) {
    sim().setMcuValue(53, 1);
    poll({0, 0, 0}, {engagedNotDeflected, 0, modeHold});
    sim().setMcuValue(23, 1);
    poll({0, 0, 0}, {engagedNotDeflected, 0, modeHold});
    sim().setMcuValue(1, 1); // event code 4: not reported to the host
    poll({0, 0, 0}, {engagedNotDeflected, 0, modeHold});
    std::vector<RecordedMessage> mcu;
    for (const auto& m : platform.messages)
        if (m.message == wmMcuEvent)
            mcu.push_back(m);
    EXPECT_EQ(mcu, (std::vector<RecordedMessage>{{hostWindow, wmMcuEvent, 11, 0},
                                                 {hostWindow, wmMcuEvent, 28, 1}}));
}

// In program operation, a move end (second byte 0x11) while asMoving sets moveEndHeld and asReady.
// Later polls make no controller calls and keep the status word until motGetAxisStatus reads it,
// which releases the hold. The next poll talks to the controller again and, with mode 5, goes to
// asMoving.
TEST_F(IdlePoll, AMoveEndInProgramOperationHoldsPollsUntilTheStatusIsRead) {
    ctx.state.joystickMode = false;
    ctx.state.controllerState = asMoving;
    poll({0, 0, 0}, {engagedNotDeflected, 0x11, modeHold});
    EXPECT_TRUE(ctx.state.moveEndHeld);
    EXPECT_EQ(ctx.state.controllerState, asReady);
    EXPECT_TRUE(contains(logLines(), "1. mots_stopped:  asMoving, mode = MoveEnd"));
    EXPECT_TRUE(contains(logLines(), "   probedpoint= 0  nm_probe_on= FALSE"));

    clearCalls();
    const auto flags = ctx.state.statusFlags;
    EXPECT_FALSE(poll({1, 1, 1}, {engagedNotDeflected | 0x01, 0x00, 5}));
    EXPECT_TRUE(calls().empty());
    EXPECT_EQ(ctx.state.statusFlags, flags);

    std::uint32_t status = 0;
    EXPECT_TRUE(api::motGetAxisStatus(ctx, &status));
    EXPECT_EQ(status, flags) << "the word computed at the move end";
    EXPECT_FALSE(ctx.state.moveEndHeld);
    poll({1, 1, 1}, {engagedNotDeflected, 0x00, 5});
    EXPECT_FALSE(calls().empty());
    EXPECT_EQ(ctx.state.controllerState, asMoving);
}

// In joystick operation a move end still sets moveEndHeld, but the next poll calls the controller
// anyway. Mode 28 gives asMoving with bit 0x4 clear, and modeHold gives asReady with 0x4 set.
TEST_F(IdlePoll, InJoystickOperationPollingNeverHolds) {
    ctx.state.joystickMode = true;
    ctx.state.controllerState = asMoving;
    poll({0, 0, 0}, {engagedNotDeflected, 0x11, 28});
    EXPECT_TRUE(ctx.state.moveEndHeld);
    clearCalls();
    poll({0, 0, 0}, {engagedNotDeflected, 0x00, 28});
    EXPECT_FALSE(calls().empty());
    EXPECT_EQ(ctx.state.controllerState, asMoving);
    EXPECT_EQ(ctx.state.statusFlags & 0x4u, 0u);

    poll({0, 0, 0}, {engagedNotDeflected, 0x00, modeHold});
    EXPECT_EQ(ctx.state.controllerState, asReady);
    EXPECT_EQ(ctx.state.statusFlags & 0x4u, 0x4u);
}

// The log numbers the cases: 2 for a stop while ready, 3 for a blended move that clears the stop.
// Moving clears bit 0x4 of the status flags.
TEST_F(IdlePoll, ReadyAndMovingLinesInProgramOperation) {
    ctx.state.joystickMode = false;
    ctx.state.controllerState = asReady;
    poll({0, 0, 0}, {engagedNotDeflected, 0x01, modeHold});
    EXPECT_TRUE(contains(logLines(), "2. mots_stopped:  asReady, mode = Hold state"));
    poll({0, 0, 0}, {engagedNotDeflected, 0x00, 5});
    EXPECT_TRUE(
        contains(logLines(), "3. mots_stopped:  asMoving, mode = blended move (mots_stopped cleared)"));
    EXPECT_EQ(ctx.state.controllerState, asMoving);
    EXPECT_EQ(ctx.state.statusFlags & 0x4u, 0u);
}

// The poll's status update is made to fail with code 4, which shows a box. The box callback runs a
// second poll while the first is still active. That inner poll must return false without
// controller calls or log writes, only one box may appear, and pollRunning is false once the outer
// poll ends.
TEST_F(IdlePoll, APollReenteredFromAWarningBoxReturnsAtOnceAndTouchesNothing) {
    sim().setResult("CoUCC_axis_position_and_status", "updateStatus", 0, 4);
    int nested = 0;
    bool nestedResult = true;
    std::size_t callsInBox = 0;
    platform.onBox = [&] {
        ++nested;
        callsInBox = sim().callCount();
        const auto logBefore = platform.files[logPath];
        nestedResult = api::cntIdleAction(ctx);
        EXPECT_EQ(sim().callCount(), callsInBox) << "the nested poll made controller calls";
        EXPECT_EQ(platform.files[logPath], logBefore);
    };
    poll({0, 0, 0}, {engagedNotDeflected, 0, modeHold});
    EXPECT_EQ(nested, 1) << "boxes do not stack";
    EXPECT_FALSE(nestedResult);
    EXPECT_EQ(platform.boxes.size(), 1u);
    platform.onBox = nullptr;
    EXPECT_FALSE(ctx.state.pollRunning);
}

// One conversion from millimetres to counts: the position on X, the X increment and the count
// expected in currentCounts.
struct CountCase {
    const char* name;
    double position;
    double increment;
    std::int32_t count;
};

class PollCounts : public IdlePoll, public ::testing::WithParamInterface<CountCase> {};

TEST_P(PollCounts, EveryPositionGivesADefinedCount) {
    ctx.state.machineDescription.axisResolution[0] = GetParam().increment;
    poll({GetParam().position, 0, 0}, {engagedNotDeflected, 0, modeHold});
    EXPECT_EQ(ctx.state.currentCounts[0], GetParam().count) << GetParam().name;
}

// Ties round to even (2.5 gives 2, 3.5 gives 4). 16777217 is not representable in single precision
// and comes back as 16777216. A zero increment saturates toward the position's sign, NaN gives 0,
// and 1e12 / 0.001 = 1e15 clamps to the int32 maximum.
INSTANTIATE_TEST_SUITE_P(
    Conversions, PollCounts,
    ::testing::Values(
        CountCase{"plain", 12.3456, 0.001, 12346}, CountCase{"tie to even down", 0.0025, 0.001, 2},
        CountCase{"tie to even up", 0.0035, 0.001, 4}, CountCase{"negative", -1.5, 0.001, -1500},
        CountCase{"float step loses low bits", 16777217.0, 1.0, 16777216},
        CountCase{"zero increment", 1.0, 0.0, std::numeric_limits<std::int32_t>::max()},
        CountCase{"zero increment, negative", -1.0, 0.0, std::numeric_limits<std::int32_t>::min()},
        CountCase{"NaN position", std::nan(""), 0.001, 0},
        CountCase{"beyond 32 bits", 1e12, 0.001, std::numeric_limits<std::int32_t>::max()}));

// Starting a data transfer clears probing, the write index and the probe event, turns on joystick
// operation and sends the status update, enable, mode and engage commands.
TEST_F(ControllerTest, DataTransferStartResetsTheBufferPollsAndSwitchesJoystickOn) {
    startUp();
    ctx.state.probeEnabled = true;
    ctx.state.pointWriteIndex = 5;
    ctx.state.probeEvent = 1;
    EXPECT_TRUE(api::cntInitDataTransfer(ctx, hostWindow));
    EXPECT_FALSE(ctx.state.probeEnabled);
    EXPECT_EQ(ctx.state.pointWriteIndex, 0);
    EXPECT_EQ(ctx.state.probeEvent, 0);
    EXPECT_TRUE(ctx.state.joystickMode);
    const auto traffic = calls();
    EXPECT_TRUE(contains(traffic, "CoUCC_axis_position_and_status.updateStatus()"));
    EXPECT_TRUE(contains(traffic, "CoUCC_cmd_joystick_enable.execute(CoUCC_link#1, 1)"));
    EXPECT_TRUE(contains(traffic, "CoUCC_cmd_mcu_set_mode.execute(CoUCC_link#1, 2, 1)"));
    EXPECT_TRUE(contains(traffic, "CoUCC_cmd_engage_servo_motors.execute(CoUCC_link#1)"));
    const auto lines = logLines();
    EXPECT_TRUE(contains(lines, ">  cnt_initdatatransfer "));
    EXPECT_TRUE(contains(lines, ">  mot_SetJoystickMode TRUE"));
}

} // namespace
} // namespace zmk::test
