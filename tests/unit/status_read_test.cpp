// The status read of every poll (MCU events, position, extended status) and the two status exports.

#include "controller_fixture.h"
#include "status/status_read.h"

namespace zmk::test {
namespace {

// The constructor runs start-up, so each test begins on a started controller. read() seeds the
// event with 0xFF so a test can see that readControllerStatus wrote it, and it reads into the
// state's own position and status fields.
class StatusRead : public ControllerTest {
protected:
    StatusRead() { startUp(); }
    std::uint8_t read() {
        std::uint8_t event = 0xFF;
        readControllerStatus(ctx, ctx.state.positionMm, ctx.state.extendedStatus, event);
        return event;
    }
};

TEST_F(StatusRead, FillsPositionAndStatusBytes) {
    sim().setPosition(1.5, -2.25, 300.125);
    setStatus({0x50, 0x11, 0x05, 0x02, 0xAA, 0xBB, 0x02, 0x08});
    EXPECT_EQ(read(), 0);
    EXPECT_EQ(ctx.state.positionMm, (Triple{1.5, -2.25, 300.125}));
    EXPECT_EQ(ctx.state.extendedStatus,
              (std::array<std::uint8_t, 8>{0x50, 0x11, 0x05, 0x02, 0xAA, 0xBB, 0x02, 0x08}));
}

// The event code depends on the operation, not on its new value: operation 53 set to 9 gives 1,
// and operation 23 set to 2 gives 3.
TEST_F(StatusRead, EventCodeIsThatOfTheLastWatchedValueToChangeToNonZero) {
    // Operations 53 and 23 come after 1 in the watch order.
    sim().setMcuValue(1, 4);
    sim().setMcuValue(53, 9);
    EXPECT_EQ(read(), 1);
    // Unchanged values report nothing.
    EXPECT_EQ(read(), 0);
    sim().setMcuValue(23, 2);
    EXPECT_EQ(read(), 3);
}

// A drop to 0 still updates the stored value (slot 2 holds operation 5) but raises no event. The
// later return to 5 is therefore a fresh change and gives 6 again.
TEST_F(StatusRead, AChangeToZeroIsRememberedWithoutAnEvent) {
    sim().setMcuValue(5, 5);
    EXPECT_EQ(read(), 6);
    sim().setMcuValue(5, 0);
    EXPECT_EQ(read(), 0);
    EXPECT_EQ(ctx.state.mcuWatchedValues[2], 0);
    sim().setMcuValue(5, 5);
    EXPECT_EQ(read(), 6);
}

// Each watched value is read once per poll, and a changed one is read twice more. So operation 7
// is read three times in all, and unchanged operation 1 only once.
TEST_F(StatusRead, AChangedValueIsReadThreeTimes) {
    sim().setMcuValue(7, 1);
    clearCalls();
    read();
    const auto lines = calls();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "MCUState.mcuValue7()"), 3);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "MCUState.mcuValue1()"), 1);
}

// readMcuState returning 0 ends the MCU step before any value is read: the event stays 0 and no
// box appears.
TEST_F(StatusRead, AFailedMcuReadIsSkippedSilently) {
    sim().setResult("CoUCC_MCUAssessor", "readMcuState", 0, 0);
    sim().setMcuValue(53, 1);
    clearCalls();
    EXPECT_EQ(read(), 0);
    EXPECT_FALSE(contains(calls(), "MCUState.mcuValue53()"));
    EXPECT_TRUE(platform.boxes.empty());
}

// Each case resets the simulator and the stored values, so changes seen in an earlier case cannot
// hide the changes here.
TEST_F(StatusRead, AnMcuStateCallThatFailsIsSkippedAndTheReadGoesOn) {
    // Operation 1 changes to 4 (event 4), then operation 53 to 1 (event 1); a call failing on the way
    // ends the detection with the events found before it.
    const struct {
        const char* className;
        const char* operation;
        std::uint8_t event;
    } cases[] = {{"CoUCC_MCUAssessor", "readMcuState", 0},
                 {"MCUState", "mcuValue1", 0},
                 {"MCUState", "mcuValue53", 4},
                 {"MCUState", "none", 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.operation);
        sim().reset();
        ctx.state.mcuWatchedValues = {};
        sim().setMcuValue(1, 4);
        sim().setMcuValue(53, 1);
        sim().setPosition(4, 5, 6);
        setStatus({0x40, 0x01, 0x02});
        sim().setHresult(c.className, c.operation, E_FAIL);
        std::uint8_t event = 0xFF;
        // The position and status reads still run after an MCU failure and the call returns 0.
        EXPECT_EQ(readControllerStatus(ctx, ctx.state.positionMm, ctx.state.extendedStatus, event), 0);
        EXPECT_EQ(event, c.event);
        EXPECT_EQ(ctx.state.positionMm, (Triple{4, 5, 6}));
        EXPECT_EQ(ctx.state.extendedStatus[1], 0x01);
        EXPECT_TRUE(platform.boxes.empty());
    }
}

// While a datum search is followed, the MCU step is skipped, so the status update is the first
// server call.
TEST_F(StatusRead, NoMcuReadWhileADatumSearchIsFollowed) {
    ctx.state.datumSearchActive = true;
    clearCalls();
    read();
    EXPECT_EQ(calls().front(), "CoUCC_axis_position_and_status.updateStatus()");
}

struct ReadFailure {
    const char* operation;
    const char* message;
    // Whether the position from the first read, (1,2,3), survives the failing step.
    bool positionKept;
};

class StatusReadFailure : public StatusRead, public ::testing::WithParamInterface<ReadFailure> {};

// A first good read stores (1,2,3) and status byte 0x40. New values are then staged and one step
// fails with 31. The steps run as update, position, extended status, so a failure in either of the
// first two keeps the old position, while a failure in the last has already taken (7,8,9).
TEST_P(StatusReadFailure, ShowsItsMessageAndKeepsWhatItDidNotReach) {
    sim().setPosition(1, 2, 3);
    setStatus({0x40, 0x01});
    read();
    sim().setPosition(7, 8, 9);
    setStatus({0x50, 0x00});
    sim().setResult("CoUCC_axis_position_and_status", GetParam().operation, 0, 31);
    sim().setErrorText(31, "bus error");
    std::uint8_t event = 0;
    EXPECT_EQ(readControllerStatus(ctx, ctx.state.positionMm, ctx.state.extendedStatus, event), 31);
    EXPECT_EQ(boxTexts(), std::vector<std::string>{GetParam().message});
    EXPECT_EQ(ctx.state.positionMm, GetParam().positionKept ? (Triple{1, 2, 3}) : (Triple{7, 8, 9}));
    EXPECT_EQ(ctx.state.extendedStatus[0], 0x40) << "the status bytes of a failed read are not taken";
}

INSTANTIATE_TEST_SUITE_P(
    Steps, StatusReadFailure,
    ::testing::Values(ReadFailure{"updateStatus", "*** Error in update status is: 31   bus error", true},
                      ReadFailure{"readPosition", "*** Error in read position is: 31   bus error", true},
                      ReadFailure{"readExtendedStatus",
                                  "*** Error in read extended status is: 31   bus error", false}));

// Reading clears bits 0x4000 and 0x20000 and keeps 0x2, so the first read gives 0x24002 and the
// second 0x2. Each read is logged.
TEST_F(StatusRead, ErrorStatusIsReadOnce) {
    clearLog();
    ctx.state.statusFlags = 0x4000 | 0x20000 | 0x2;
    std::uint32_t status = 0;
    EXPECT_TRUE(api::motGetErrorStatus(ctx, &status));
    EXPECT_EQ(status, 0x20000u | 0x4000u | 0x2u);
    EXPECT_TRUE(api::motGetErrorStatus(ctx, &status));
    EXPECT_EQ(status, 0x2u);
    EXPECT_EQ(logLines(), (std::vector<std::string>{">  mot_geterrorstatus = 00024002",
                                                    ">  mot_geterrorstatus = 00000002"}));
}

// Both calls poll the server, but the unchanged word 0x6 is logged only once.
TEST_F(StatusRead, AxisStatusPollsAndLogsOnlyChanges) {
    bindLogForTest();
    std::uint32_t status = 0;
    clearCalls();
    EXPECT_TRUE(api::motGetAxisStatus(ctx, &status));
    EXPECT_TRUE(api::motGetAxisStatus(ctx, &status));
    EXPECT_EQ(status, 0x2u | 0x4u) << "engaged and stopped";
    const auto lines = logLines();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), ">  mot_GetAxisStatus = 00000006"), 1);
    const auto traffic = calls();
    EXPECT_EQ(std::count(traffic.begin(), traffic.end(), "CoUCC_axis_position_and_status.updateStatus()"), 2);
}

// The status export cannot fail: a server call failing inside its poll ends the poll, and the export
// still hands out the word, logs it and releases the move-end hold.
TEST_F(StatusRead, AxisStatusStoresTheWordWhenItsPollFails) {
    bindLogForTest();
    // Flags 0x4004 and a held move end go in. The word comes out unchanged, and the hold is
    // released even though the poll failed.
    ctx.state.statusFlags = 0x4u | 0x4000u;
    ctx.state.moveEndHeld = true;
    sim().setHresult("CoUCC_axis_position_and_status", "updateStatus", E_FAIL);
    std::uint32_t status = 0;
    EXPECT_TRUE(api::motGetAxisStatus(ctx, &status));
    EXPECT_EQ(status, 0x4004u);
    EXPECT_FALSE(ctx.state.moveEndHeld);
    EXPECT_EQ(ctx.state.lastReportedAxisStatus, 0x4004u);
    const auto lines = logLines();
    ASSERT_GE(lines.size(), 2u);
    // The failed poll is logged with what failed, then the word as always.
    EXPECT_EQ(lines[lines.size() - 2],
              "   mot_GetAxisStatus: UCC_axis_position_and_status.updateStatus failed, "
              "HRESULT 0x80004005: system text of 80004005");
    EXPECT_EQ(lines.back(), ">  mot_GetAxisStatus = 00004004");
    EXPECT_TRUE(platform.boxes.empty());

    // A failed poll does not stop the next call from polling.
    sim().setHresult("CoUCC_axis_position_and_status", "updateStatus", S_OK);
    clearCalls();
    EXPECT_TRUE(api::motGetAxisStatus(ctx, &status));
    EXPECT_TRUE(contains(calls(), "CoUCC_axis_position_and_status.updateStatus()")) << "the next poll runs";
}

} // namespace
} // namespace zmk::test
