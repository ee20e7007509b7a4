// The data side of the driver API: buffered points, counts and directions, resolutions, the part datum
// per axis and the probing switch; the write rule of the point buffer and the count conversion.

#include "controller_fixture.h"
#include "status/counts.h"
#include "status/point_buffer.h"

#include <cmath>
#include <limits>

namespace zmk::test {
namespace {

using Record = std::array<std::int32_t, 6>;
// Sentinel that fills a record, so a test can tell whether an export wrote to it.
constexpr Record untouched{-7, -7, -7, -7, -7, -7};

// ---- Point buffer ----------------------------------------------------------------------------------

TEST(PointBuffer, FirstEntryAfterAResetIsEntryOne) {
    DriverState st;
    st.pointWriteIndex = 17;
    st.pointReadIndex = 9;
    st.pointBuffer[3] = {1, 2, 3, 4, 5, 6};
    st.currentCounts = {1, 2, 3};
    st.countsTwoBack = {4, 5, 6};
    st.countsPrevious = {7, 8, 9};
    st.trackCounts = {1, 1, 1};
    st.trackRefCounts = {2, 2, 2};
    st.travelDirection = {0.6, 0.8, 0.0};
    st.travelDistance = 3.5;
    // Zeroes both indices, every buffer entry, the current, two-back and track counts, and the
    // travel direction and distance, but keeps countsPrevious.
    resetMeasurementBuffer(st);
    EXPECT_EQ(st.pointWriteIndex, 0);
    EXPECT_EQ(st.pointReadIndex, 0);
    for (const auto& entry : st.pointBuffer)
        EXPECT_EQ(entry, PointRecord{});
    EXPECT_EQ(st.currentCounts, Counts{});
    EXPECT_EQ(st.countsTwoBack, Counts{});
    EXPECT_EQ(st.trackCounts, Counts{});
    EXPECT_EQ(st.trackRefCounts, Counts{});
    EXPECT_EQ(st.travelDirection, Triple{});
    EXPECT_EQ(st.travelDistance, 0.0);
    EXPECT_EQ(st.countsPrevious, (Counts{7, 8, 9})); // the history before the reset is kept
    // takeWriteSlot advances the write index and returns the new value, so after a reset slot 0 is
    // skipped and the first two calls give 1 and then 2.
    EXPECT_EQ(takeWriteSlot(st), 1);
    EXPECT_EQ(takeWriteSlot(st), 2);
    EXPECT_EQ(st.pointWriteIndex, 2);
}

TEST(PointBuffer, WithFiftyNineWaitingTheNextEntryIsDroppedAndTheIndexKept) {
    const struct { std::int32_t read; } cases[] = {{0}, {1}, {30}, {59}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.read);
        DriverState st;
        st.pointReadIndex = c.read;
        st.pointWriteIndex = c.read;
        // Starting with equal indices, 59 takes succeed at (read + i) % 60. For read 30 they run
        // from 31 round to 29.
        for (int i = 1; i <= 59; ++i)
            EXPECT_EQ(takeWriteSlot(st), (c.read + i) % 60);
        const std::int32_t last = st.pointWriteIndex;
        EXPECT_EQ(last, (c.read + 59) % 60);
        // The next take would land on the read index, so it returns -1 and the write index stays
        // where it was.
        EXPECT_EQ(takeWriteSlot(st), -1);
        EXPECT_EQ(takeWriteSlot(st), -1);
        EXPECT_EQ(st.pointWriteIndex, last);
        // Announcing one entry frees exactly one slot.
        st.pointReadIndex = (c.read + 1) % 60;
        // Moving read forward by one lets exactly the old read slot be taken, and the take after
        // it fails again.
        EXPECT_EQ(takeWriteSlot(st), c.read);
        EXPECT_EQ(takeWriteSlot(st), -1);
    }
}

TEST(PointBuffer, WriteIndexWrapsFrom59To0) {
    DriverState st;
    st.pointReadIndex = 40;
    st.pointWriteIndex = 58;
    // Wraps from 59 to 0; read 40 is far enough back not to block either take.
    EXPECT_EQ(takeWriteSlot(st), 59);
    EXPECT_EQ(takeWriteSlot(st), 0);
    EXPECT_EQ(st.pointWriteIndex, 0);
}

// ---- Count conversion ------------------------------------------------------------------------------

TEST(CountConversion, RoundsToNearestEvenThroughA32BitFloat) {
    constexpr auto max = std::numeric_limits<std::int32_t>::max();
    constexpr auto min = std::numeric_limits<std::int32_t>::min();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // toCount divides value by resolution, rounds the quotient through a float with ties to even,
    // and clamps to the int32 range. NaN in either input gives 0. A zero resolution saturates by
    // the sign of the quotient: 5 / -0.0 is negative infinity and gives min, while 0 / 0 is NaN
    // and gives 0.
    const struct {
        double value;
        double resolution;
        std::int32_t count;
    } cases[] = {
        {12.345, 0.001, 12345},
        {-12.345, 0.001, -12345},
        {2.5, 1.0, 2},
        {3.5, 1.0, 4},
        {-2.5, 1.0, -2},
        {0.4999, 1.0, 0},
        {0.0005, 0.001, 0},              // 0.5 counts: tie to even
        {0.0015, 0.001, 2},              // 1.5 counts
        {16777217.0, 1.0, 16777216},     // 2^24 + 1 is not a float
        {2.5000001, 1.0, 2},             // the float of 2.5000001 is 2.5: the tie goes to even
        {2147483520.0, 1.0, 2147483520}, // the largest float below 2^31
        {2147483647.0, 1.0, max},        // rounds up to 2^31 as a float
        {-2147483648.0, 1.0, min},
        {3e9, 1.0, max},
        {-3e9, 1.0, min},
        {1e300, 1e-300, max},
        {5.0, 0.0, max}, // zero resolution
        {-5.0, 0.0, min},
        {0.0, 0.0, 0},
        {5.0, -0.0, min},
        {nan, 0.001, 0},
        {1.0, nan, 0},
        {inf, 0.001, max},
        {-inf, 0.001, min},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.value << " / " << c.resolution);
        EXPECT_EQ(toCount(c.value, c.resolution), c.count);
    }
}

TEST(CountConversion, DirectionWordsAreUnitsOfOneHundredThousandth) {
    // directionWord scales a direction component by 100000 and rounds ties to even: 0.6 gives
    // 60000 and -0.8 gives -80000.
    EXPECT_EQ(directionWord(0.6), 60000);
    EXPECT_EQ(directionWord(-0.8), -80000);
    EXPECT_EQ(directionWord(1.0), 100000);
    EXPECT_EQ(directionWord(0.000015), 2); // 1.5 units: tie to even
    EXPECT_EQ(directionWord(0.0), 0);
}

// ---- Exports ---------------------------------------------------------------------------------------

class DataExportsTest : public ControllerTest {
protected:
    DataExportsTest() {
        // A different scale increment per axis, so AxisResolutionPerWord can tell the axes apart.
        platform.files[machinePath] =
            "[MachineConfiguration]\r\nXScaleIncrement=0.0005\r\nYScaleIncrement=0.001\r\n"
            "ZScaleIncrement=0.002\r\n";
    }
    void startQuietly() {
        startUp();
        // Empties the log after start-up, so later log checks see only the export calls.
        platform.files[logPath].clear();
    }
};

// Every index copies entry index % 60, but only indices 0 to 59 return true. For example, 179
// still copies entry 59 and returns false.
TEST_F(DataExportsTest, GetDataFromBufferCopiesTheEntryAtIndexModulo60) {
    bindLogForTest();
    for (std::size_t i = 0; i < PointBufferSize; ++i)
        ctx.state.pointBuffer[i] = {static_cast<std::int32_t>(i), 1, 2, 3, 4, -5};
    const struct {
        std::int32_t index;
        std::int32_t entry;
        bool result;
    } cases[] = {{0, 0, true},   {1, 1, true},   {59, 59, true},
                 {60, 0, false}, {61, 1, false}, {179, 59, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        Record record = untouched;
        EXPECT_EQ(api::cntGetDataFromBuffer(ctx, c.index, record.data()), c.result);
        EXPECT_EQ(record, (Record{c.entry, 1, 2, 3, 4, -5}));
    }
    EXPECT_EQ(logLines().back(), ">  cnt_getdatafrombuffer ");
}

// Negative indices and a null record return false and leave the record untouched. Each of the four
// calls still logs a line.
TEST_F(DataExportsTest, GetDataFromBufferRefusesANegativeIndexOrAMissingRecord) {
    bindLogForTest();
    ctx.state.pointBuffer[4] = {9, 9, 9, 9, 9, 9};
    for (const std::int32_t index : {-1, -56, std::numeric_limits<std::int32_t>::min()}) {
        SCOPED_TRACE(index);
        Record record = untouched;
        EXPECT_FALSE(api::cntGetDataFromBuffer(ctx, index, record.data()));
        EXPECT_EQ(record, untouched);
    }
    EXPECT_FALSE(api::cntGetDataFromBuffer(ctx, 4, nullptr));
    EXPECT_EQ(logLines().size(), 4u);
}

TEST_F(DataExportsTest, ReadDataGivesTheLastPolledCountsAndTheDirection) {
    startQuietly();
    ctx.state.currentCounts = {100, -200, 300};
    ctx.state.travelDirection = {0.6, -0.8, 0.0};
    clearCalls();
    Record record = untouched;
    // Returns 3 and fills the counts followed by the direction words, using values already in
    // state without calling the controller. A null record still gives 3.
    EXPECT_EQ(api::cntReadData(ctx, record.data()), 3);
    EXPECT_EQ(record, (Record{100, -200, 300, 60000, -80000, 0}));
    EXPECT_TRUE(calls().empty());
    EXPECT_EQ(api::cntReadData(ctx, nullptr), 3);
}

// Without startUp the counts are written as 0, while the direction words keep the sentinel.
TEST_F(DataExportsTest, ReadDataWithoutAControllerZeroesOnlyTheCounts) {
    bindLogForTest();
    ctx.state.currentCounts = {100, -200, 300};
    ctx.state.travelDirection = {0.6, -0.8, 0.0};
    Record record = untouched;
    EXPECT_EQ(api::cntReadData(ctx, record.data()), 3);
    EXPECT_EQ(record, (Record{0, 0, 0, -7, -7, -7}));
}

TEST_F(DataExportsTest, AxisResolutionPerWord) {
    startQuietly();
    const struct {
        std::int32_t axis;
        double resolution;
    } cases[] = {{0, 0.0005},  {1, 0.001}, {2, 0.002}, {3, 0.00001}, {4, 0.00001},
                 {5, 0.00001}, {6, -1.0},  {7, -1.0},  {-1, -1.0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.axis);
        double resolution = -1.0;
        EXPECT_TRUE(api::cntGetAxisResol(ctx, c.axis, &resolution));
        EXPECT_EQ(resolution, c.resolution);
        EXPECT_TRUE(api::cntGetAxisResol(ctx, c.axis, nullptr));
    }
}

TEST_F(DataExportsTest, SetCounterValSetsThePartDatumToTheAxisPosition) {
    startQuietly();
    ctx.state.currentCounts = {2000, 12345, -500};
    const struct {
        std::int32_t axis;
        std::string call;
    } cases[] = {
        {0, "CoUCC_cmd_set_part_datum.execute(CoUCC_link#1, 1, 1)"},
        {1, "CoUCC_cmd_set_part_datum.execute(CoUCC_link#1, 2, 12.345)"},
        {2, "CoUCC_cmd_set_part_datum.execute(CoUCC_link#1, 3, -1)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.axis);
        clearCalls();
        EXPECT_TRUE(api::cntSetCounterVal(ctx, c.axis));
        EXPECT_EQ(calls(), std::vector<std::string>{c.call});
    }
    EXPECT_TRUE(platform.boxes.empty());
    EXPECT_EQ(logLines().back(), ">  cnt_setcountervalue ");
}

TEST_F(DataExportsTest, SetCounterValOutsideTheAxesOrWithoutAControllerSendsNothing) {
    startQuietly();
    for (const std::int32_t axis : {-1, 3, 4, 100}) {
        SCOPED_TRACE(axis);
        EXPECT_FALSE(api::cntSetCounterVal(ctx, axis));
    }
    ctx.state.driverInitialised = false;
    EXPECT_FALSE(api::cntSetCounterVal(ctx, 0));
    EXPECT_TRUE(calls().empty());
    EXPECT_TRUE(platform.boxes.empty());
    // One log line for each of the five refused calls, although none reaches the controller or
    // shows a box.
    EXPECT_EQ(logLines().size(), 5u);
}

TEST_F(DataExportsTest, RefusedPartDatumIsReportedAndGivesFalse) {
    startQuietly();
    // 1000 counts × 0.002 gives the datum 2 on axis 3.
    ctx.state.currentCounts = {0, 0, 1000};
    sim().setResult("CoUCC_cmd_set_part_datum", "execute", 0, 14);
    sim().setErrorText(14, "axis moving");
    EXPECT_FALSE(api::cntSetCounterVal(ctx, 2));
    EXPECT_EQ(calls().front(), "CoUCC_cmd_set_part_datum.execute(CoUCC_link#1, 3, 2)");
    // A nonzero result from execute shows one box with the code and the controller's text, and the
    // export returns false.
    EXPECT_EQ(boxTexts(), std::vector<std::string>{"Error in Set Part Datum: 14   axis moving"});
}

// Of the types tried, only 4 and 5 turn probing on. The state reads 3 while probing is on and 2
// while it is off, and a rejected type keeps the current setting. Every enable and disable call
// logs a line, cntGetProbeInState logs none, and nothing reaches the controller.
TEST_F(DataExportsTest, ProbingSwitchAndItsState) {
    bindLogForTest();
    std::int16_t state = -1;
    EXPECT_TRUE(api::cntGetProbeInState(ctx, &state));
    EXPECT_EQ(state, 2);
    for (const std::int32_t type : {0, 1, 3, 6, -4}) {
        SCOPED_TRACE(type);
        EXPECT_FALSE(api::cntEnableProbe(ctx, type));
        EXPECT_FALSE(ctx.state.probeEnabled);
    }
    EXPECT_TRUE(api::cntEnableProbe(ctx, 5));
    EXPECT_TRUE(api::cntGetProbeInState(ctx, &state));
    EXPECT_EQ(state, 3);
    EXPECT_FALSE(api::cntEnableProbe(ctx, 2)); // a wrong type leaves probing on
    EXPECT_TRUE(ctx.state.probeEnabled);
    EXPECT_TRUE(api::cntDisableProbe(ctx));
    EXPECT_TRUE(api::cntGetProbeInState(ctx, &state));
    EXPECT_EQ(state, 2);
    EXPECT_TRUE(api::cntEnableProbe(ctx, 4));
    EXPECT_TRUE(ctx.state.probeEnabled);
    EXPECT_TRUE(api::cntGetProbeInState(ctx, nullptr));
    const auto log = logLines();
    ASSERT_EQ(log.size(), 9u);
    EXPECT_EQ(log[0], ">  cnt_EnableProbe ");
    EXPECT_EQ(log[7], ">  cnt_disableprober ");
    EXPECT_EQ(sim().callCount(), 0u);
}

// The window comes from msgReceiverWindow. Only it and cntNewProbeData log, both pacer clock calls
// return false, and cntSetScanParameters changes nothing the test can see.
TEST_F(DataExportsTest, MeasureWindowAndTheHostCallsThatDoNothing) {
    bindLogForTest();
    ctx.state.msgReceiverWindow = 0x1234;
    WindowHandle window = 0;
    EXPECT_TRUE(api::cntGetMeasureWindow(ctx, &window));
    EXPECT_EQ(window, WindowHandle{0x1234});
    api::cntNewProbeData(ctx);
    EXPECT_FALSE(api::cntStartPacerClock(ctx));
    EXPECT_FALSE(api::cntStopPacerClock(ctx));
    api::cntSetScanParameters(ctx);
    EXPECT_EQ(logLines(), (std::vector<std::string>{">  cnt_getmeasurewindow ", ">  cnt_newprobedata "}));
}

} // namespace
} // namespace zmk::test
