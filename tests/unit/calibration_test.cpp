// Scanning-probe calibration against the scripted controller: the settings sent for a parameter record,
// the refused prepare, and the idle poll that collects the state and the results for the host.

#include "controller/server_objects.h"
#include "controller_fixture.h"
#include "probe/calibration.h"

#include <cstring>

namespace zmk::test {
namespace {

using api::probCalibGetResults;
using api::probStartCalibrate;

// Class names that key the simulator's scripted values, results and created counts; every traffic
// line starts with one of them followed by a dot.
const std::string calibrationClass = "CoUCC_scanning_probe_calibration";
const std::string informationClass = "CoUCC_scanning_probe_calibration_information";

using Parameters = std::array<double, 17>;

// The whole traffic of a start with an all-zero record.
const std::vector<std::string> allZeroStart{
    "CoUCC_scanning_probe_calibration_information.setM1(0)",
    "CoUCC_scanning_probe_calibration_information.setK1(0, 0.2)",
    "CoUCC_scanning_probe_calibration_information.setK1(1, 0.5)",
    "CoUCC_scanning_probe_calibration_information.setA1(0, 0)",
    "CoUCC_scanning_probe_calibration_information.setA1(1, 0)",
    "CoUCC_scanning_probe_calibration_information.setA1(2, 0)",
    "CoUCC_scanning_probe_calibration.setC5(100)",
    "CoUCC_scanning_probe_calibration.setC4(50)",
    "CoUCC_scanning_probe_calibration.setC3(10)",
    "CoUCC_scanning_probe_calibration.setC1(10)",
    "CoUCC_scanning_probe_calibration.setC2(10)",
    "CoUCC_scanning_probe_calibration.setC7(10)",
    "CoUCC_scanning_probe_calibration.setC6(4)",
    "CoUCC_scanning_probe_calibration.setC8(0.5)",
    "CoUCC_scanning_probe_calibration.setC8(0.5)",
    "CoUCC_scanning_probe_calibration.setFileName(\"C:\\CMM\\machine.ini\")",
    "CoUCC_scanning_probe_calibration.prepare(CoUCC_link#1, CoUCC_axis_position_and_status#1, "
    "CoUCC_scanning_probe_calibration_information#1)",
    "CoUCC_scanning_probe_calibration.start()",
};

// The fixture adds helpers that read back the 56-byte result record the host gets, and that script
// the values a finishing poll reads from the information object.
class Calibration : public ControllerTest {
protected:
    // The result record as the host receives it.
    std::array<unsigned char, 56> hostRecord() {
        // Zero-filled, so any byte the call leaves unwritten reads back as 0.
        std::array<unsigned char, 56> bytes{};
        EXPECT_TRUE(probCalibGetResults(ctx, bytes.data()));
        return bytes;
    }
    // Reads a T at a byte offset with memcpy, so no alignment is needed. The layout the tests use
    // is int32 state at 0, int32 at 4, doubles at 8, 16, 24, 32 and 40, int32 at 48 and int32 at
    // 52, which fills all 56 bytes.
    template <class T> static T at(const std::array<unsigned char, 56>& bytes, std::size_t offset) {
        T value{};
        std::memcpy(&value, bytes.data() + offset, sizeof value);
        return value;
    }
    // The three queued axisResult values are used in order by axisResult(0), (1) and (2) and land
    // at offsets 8, 16 and 24. readR1, readR2 and readR3 land at 32, 40 and 48.
    void scriptResults() {
        sim().queueValues(informationClass, "axisResult", {0.125});
        sim().queueValues(informationClass, "axisResult", {-0.25});
        sim().queueValues(informationClass, "axisResult", {3.5});
        sim().setValues(informationClass, "readR1", {1.75});
        sim().setValues(informationClass, "readR2", {-2.5});
        sim().setValues(informationClass, "readR3", {42});
    }
    // Starts a calibration and clears the traffic.
    void startCalibration() {
        startUp();
        ASSERT_TRUE(probStartCalibrate(ctx, nullptr));
        // After this, a test's traffic holds only what the poll sends.
        clearCalls();
    }
};

// Fields left at zero are not sent and their defaults go instead: C5 100, C4 50, C3 10, C1 10, C2
// 10, C7 10, C6 4. M1, K1 and C8 get fixed values, with C8 sent twice, then the file name, the
// prepare with the three objects, and start. A successful start raises no message box.
TEST_F(Calibration, AnAllZeroRecordSendsTheDefaultsInTheirFixedOrder) {
    startUp();
    const Parameters zeros{};
    EXPECT_TRUE(probStartCalibrate(ctx, zeros.data()));
    EXPECT_EQ(calls(), allZeroStart);
    EXPECT_TRUE(ctx.state.calibrationRunning);
    EXPECT_TRUE(platform.boxes.empty());
}

// On the first call there is no earlier record to repeat, so a null record gives exactly the
// all-zero traffic.
TEST_F(Calibration, ANullRecordOnTheFirstCallActsAsAnAllZeroRecord) {
    startUp();
    EXPECT_TRUE(probStartCalibrate(ctx, nullptr));
    EXPECT_EQ(calls(), allZeroStart);
    EXPECT_TRUE(ctx.state.calibrationRunning);
}

// Traced from the expected traffic: p[0] goes to S1, p[1..3] to V1(0..2), p[4] to S2 and p[5..7]
// to A1(0..2). Then p[8]=8 goes to C2, p[9]=9 to C4, p[10] to C3, p[11] to C1, p[12..14] to
// V2(0..2), p[15] to C7 and p[16] to C6. C5 stays 100 and is sent before the C settings that take
// fields.
TEST_F(Calibration, AFullRecordSendsEveryFieldToItsSetting) {
    startUp();
    const Parameters p{1.5, 0.1, 0.2, 0.3, 2.5, 5, 6, 7, 8, 9, 10.5, -11, 12, 13, 14, 15, 16};
    EXPECT_TRUE(probStartCalibrate(ctx, p.data()));
    EXPECT_EQ(calls(),
              (std::vector<std::string>{
                  "CoUCC_scanning_probe_calibration_information.setM1(0)",
                  "CoUCC_scanning_probe_calibration_information.setK1(0, 0.2)",
                  "CoUCC_scanning_probe_calibration_information.setK1(1, 0.5)",
                  "CoUCC_scanning_probe_calibration_information.setS1(1.5)",
                  "CoUCC_scanning_probe_calibration_information.setV1(0, 0.1)",
                  "CoUCC_scanning_probe_calibration_information.setV1(1, 0.2)",
                  "CoUCC_scanning_probe_calibration_information.setV1(2, 0.3)",
                  "CoUCC_scanning_probe_calibration_information.setS2(2.5)",
                  "CoUCC_scanning_probe_calibration_information.setA1(0, 5)",
                  "CoUCC_scanning_probe_calibration_information.setA1(1, 6)",
                  "CoUCC_scanning_probe_calibration_information.setA1(2, 7)",
                  "CoUCC_scanning_probe_calibration.setC5(100)",
                  "CoUCC_scanning_probe_calibration.setC4(9)",
                  "CoUCC_scanning_probe_calibration.setC3(10.5)",
                  "CoUCC_scanning_probe_calibration.setC1(-11)",
                  "CoUCC_scanning_probe_calibration.setC2(8)",
                  "CoUCC_scanning_probe_calibration.setV2(0, 12)",
                  "CoUCC_scanning_probe_calibration.setV2(1, 13)",
                  "CoUCC_scanning_probe_calibration.setV2(2, 14)",
                  "CoUCC_scanning_probe_calibration.setC7(15)",
                  "CoUCC_scanning_probe_calibration.setC6(16)",
                  "CoUCC_scanning_probe_calibration.setC8(0.5)",
                  "CoUCC_scanning_probe_calibration.setC8(0.5)",
                  "CoUCC_scanning_probe_calibration.setFileName(\"C:\\CMM\\machine.ini\")",
                  "CoUCC_scanning_probe_calibration.prepare(CoUCC_link#1, CoUCC_axis_position_and_status#1, "
                  "CoUCC_scanning_probe_calibration_information#1)",
                  "CoUCC_scanning_probe_calibration.start()",
              }));
}

// One field set, everything else zero: the lines that field changes against the all-zero traffic.
struct FieldCase {
    // Index into the 17-value parameter record; the case sets only this entry.
    std::size_t field;
    // Value stored at that index; every other entry is zero.
    double value;
    std::vector<std::string> replaced; // lines of the all-zero traffic that are no longer sent
    std::vector<std::string> added;    // lines sent instead, in order, where the first replaced one stood
    std::size_t insertBefore;          // index in the all-zero traffic when nothing is replaced
};

// Builds the expected traffic from the all-zero lines. If both lists are empty, the result is the
// all-zero traffic unchanged. Replaced lines must stand consecutively in allZeroStart. Example:
// {9, 60, {setC4(50)}, {setC4(60)}} finds setC4(50) at index 7, erases that one line and inserts
// setC4(60) at index 7.
std::vector<std::string> expectedFor(const FieldCase& c) {
    std::vector<std::string> lines = allZeroStart;
    if (c.replaced.empty()) {
        lines.insert(lines.begin() + static_cast<long>(c.insertBefore), c.added.begin(), c.added.end());
        return lines;
    }
    // The first replaced line fixes the position; erasing replaced.size() lines from it relies on
    // them being consecutive and present.
    auto first = std::find(lines.begin(), lines.end(), c.replaced.front());
    const auto position = first - lines.begin();
    lines.erase(first, first + static_cast<long>(c.replaced.size()));
    lines.insert(lines.begin() + position, c.added.begin(), c.added.end());
    return lines;
}

// What the cases pin down: S1 and S2 go only for positive values. Any nonzero V1 entry sends all
// three, negative ones too. A1 keeps a negative value. C2 with -1, C4 with -5, C7 with 0 and C6
// with -4 keep their defaults, while C4 60, C3 20, C7 25, C6 8 and C1 -5 replace them. Index 3 is
// before A1(0); index 11 is before setC7, where V2 stands in the full record.
TEST_F(Calibration, EachFieldIsSentOnlyUnderItsConditionOtherwiseItsDefault) {
    const std::string info = "CoUCC_scanning_probe_calibration_information.";
    const std::string cal = "CoUCC_scanning_probe_calibration.";
    const std::vector<FieldCase> cases{
        {0, 2.0, {}, {info + "setS1(2)"}, 3},
        {0, -2.0, {}, {}, 0},
        {3, 1.0, {}, {info + "setV1(0, 0)", info + "setV1(1, 0)", info + "setV1(2, 1)"}, 3},
        {1, -0.5, {}, {info + "setV1(0, -0.5)", info + "setV1(1, 0)", info + "setV1(2, 0)"}, 3},
        {4, 0.75, {}, {info + "setS2(0.75)"}, 3},
        {4, -0.75, {}, {}, 0},
        {6, -3.0, {info + "setA1(1, 0)"}, {info + "setA1(1, -3)"}, 0},
        {8, -1.0, {}, {}, 0},
        {9, -5.0, {}, {}, 0},
        {9, 60.0, {cal + "setC4(50)"}, {cal + "setC4(60)"}, 0},
        {10, 20.0, {cal + "setC3(10)"}, {cal + "setC3(20)"}, 0},
        {11, -5.0, {cal + "setC1(10)"}, {cal + "setC1(-5)"}, 0},
        {14, 2.0, {}, {cal + "setV2(0, 0)", cal + "setV2(1, 0)", cal + "setV2(2, 2)"}, 11},
        {15, 0.0, {}, {}, 0},
        {15, 25.0, {cal + "setC7(10)"}, {cal + "setC7(25)"}, 0},
        {16, -4.0, {}, {}, 0},
        {16, 8.0, {cal + "setC6(4)"}, {cal + "setC6(8)"}, 0},
    };
    // One start-up serves all cases. Because each record is fresh, the -2 case after the 2 case
    // also shows that a new record drops the earlier record's S1.
    startUp();
    for (const auto& c : cases) {
        SCOPED_TRACE("field " + std::to_string(c.field) + " = " + std::to_string(c.value));
        Parameters p{};
        p[c.field] = c.value;
        clearCalls();
        EXPECT_TRUE(probStartCalibrate(ctx, p.data()));
        EXPECT_EQ(calls(), expectedFor(c));
    }
}

// A second start creates neither object again. Its null record repeats the earlier one, so C1 is
// sent as -7 once more.
TEST_F(Calibration, LaterStartsReuseBothObjectsAndANullRecordRepeatsThePreviousOne) {
    startUp();
    Parameters p{};
    p[11] = -7.0;
    ASSERT_TRUE(probStartCalibrate(ctx, p.data()));
    clearCalls();
    EXPECT_TRUE(probStartCalibrate(ctx, nullptr));
    EXPECT_TRUE(contains(calls(), "CoUCC_scanning_probe_calibration.setC1(-7)"));
    EXPECT_EQ(sim().createdCount(calibrationClass), 1);
    EXPECT_EQ(sim().createdCount(informationClass), 1);
}

// Before start-up, the start returns false, sends nothing, creates no object and leaves the flag
// down. The record is still stored: after start-up, a null record sends S1 as 4.
TEST_F(Calibration, BeforeStartUpTheRecordIsKeptButNothingIsCalled) {
    Parameters p{};
    p[0] = 4.0;
    EXPECT_FALSE(probStartCalibrate(ctx, p.data()));
    EXPECT_TRUE(calls().empty());
    EXPECT_FALSE(ctx.state.calibrationRunning);
    EXPECT_EQ(sim().createdCount(calibrationClass), 0);

    startUp();
    EXPECT_TRUE(probStartCalibrate(ctx, nullptr));
    EXPECT_TRUE(contains(calls(), "CoUCC_scanning_probe_calibration_information.setS1(4)"));
}

TEST_F(Calibration, ARefusedPrepareWarnsWithTheCodeAndDoesNotStart) {
    // The code 0 case: the server refused but names no error; the calibration was still not started.
    startUp();
    // Each pass first makes a calibration run, so the refused start must visibly lower the flag.
    for (const std::int32_t code : {17, 0}) {
        SCOPED_TRACE(code);
        sim().setResult(calibrationClass, "prepare", 1, 0);
        ASSERT_TRUE(probStartCalibrate(ctx, nullptr)); // a calibration already running
        sim().setResult(calibrationClass, "prepare", 0, code);
        sim().setErrorText(code, "probe not ready");
        // Clearing boxes and traffic here checks only the refused start's output.
        platform.boxes.clear();
        clearCalls();

        EXPECT_FALSE(probStartCalibrate(ctx, nullptr));
        const auto traffic = calls();
        // The check takes the last three lines: prepare, then the error code query, then the text
        // lookup for that code.
        ASSERT_GE(traffic.size(), 3u);
        EXPECT_EQ(std::vector<std::string>(traffic.end() - 3, traffic.end()),
                  (std::vector<std::string>{
                      "CoUCC_scanning_probe_calibration.prepare(CoUCC_link#1, "
                      "CoUCC_axis_position_and_status#1, CoUCC_scanning_probe_calibration_information#1)",
                      "CoUCC_scanning_probe_calibration.errorCode()",
                      "CoUCC_error.errorText(" + std::to_string(code) + ")",
                  }));
        EXPECT_FALSE(contains(traffic, "CoUCC_scanning_probe_calibration.start()"));
        // The warning is the fixed prefix, the code, three spaces and the server's text for that
        // code.
        EXPECT_EQ(boxTexts(), std::vector<std::string>{"*** Error in update status is: " +
                                                       std::to_string(code) + "   probe not ready"});
        EXPECT_FALSE(ctx.state.calibrationRunning);
    }
}

// setC8 comes before prepare in the fixed order, so its failure throws ServerCallFailed before
// prepare is sent. The flag stays as start-up left it.
TEST_F(Calibration, AFailingServerCallAbortsTheStartAndLeavesTheFlag) {
    startUp();
    sim().setHresult(calibrationClass, "setC8", E_FAIL);
    EXPECT_THROW(probStartCalibrate(ctx, nullptr), ServerCallFailed);
    EXPECT_FALSE(contains(calls(), "CoUCC_scanning_probe_calibration.prepare(CoUCC_link#1, "
                                   "CoUCC_axis_position_and_status#1, "
                                   "CoUCC_scanning_probe_calibration_information#1)"));
    EXPECT_FALSE(ctx.state.calibrationRunning);
}

// With no calibration running, the poll sends nothing and the record's state stays 0.
TEST_F(Calibration, NoPollTrafficWhileNoCalibrationRuns) {
    startUp();
    calibrationPoll(ctx);
    EXPECT_TRUE(calls().empty());
    EXPECT_EQ(at<std::int32_t>(hostRecord(), 0), 0);
}

// State 4 counts as finished. The poll reads the state, then three axis results and R1 to R3,
// fills the record, lowers the flag and raises no box. Offsets 4 and 52 are not filled and stay 0.
TEST_F(Calibration, AFinishedCalibrationFillsTheResultRecordAndStopsThePolling) {
    startCalibration();
    scriptResults();
    sim().queueCalibrationState(4);
    calibrationPoll(ctx);
    EXPECT_EQ(calls(), (std::vector<std::string>{
                           "CoUCC_scanning_probe_calibration.readState()",
                           "CoUCC_scanning_probe_calibration_information.axisResult(0)",
                           "CoUCC_scanning_probe_calibration_information.axisResult(1)",
                           "CoUCC_scanning_probe_calibration_information.axisResult(2)",
                           "CoUCC_scanning_probe_calibration_information.readR1()",
                           "CoUCC_scanning_probe_calibration_information.readR2()",
                           "CoUCC_scanning_probe_calibration_information.readR3()",
                       }));
    EXPECT_FALSE(ctx.state.calibrationRunning);
    EXPECT_TRUE(platform.boxes.empty());

    const auto bytes = hostRecord();
    EXPECT_EQ(at<std::int32_t>(bytes, 0), 4);
    EXPECT_EQ(at<std::int32_t>(bytes, 4), 0);
    EXPECT_EQ(at<double>(bytes, 8), 0.125);
    EXPECT_EQ(at<double>(bytes, 16), -0.25);
    EXPECT_EQ(at<double>(bytes, 24), 3.5);
    EXPECT_EQ(at<double>(bytes, 32), 1.75);
    EXPECT_EQ(at<double>(bytes, 40), -2.5);
    EXPECT_EQ(at<std::int32_t>(bytes, 48), 42);
    EXPECT_EQ(at<std::int32_t>(bytes, 52), 0);

    // With the flag down, the next poll sends nothing.
    clearCalls();
    calibrationPoll(ctx);
    EXPECT_TRUE(calls().empty());
}

// State 5 shows a box at each poll and leaves the flag up, so polling goes on; the state reaches
// the record although no results are read.
TEST_F(Calibration, AFailedCalibrationWarnsAtEveryPollAndKeepsPolling) {
    startCalibration();
    sim().queueCalibrationState(5);
    calibrationPoll(ctx);
    calibrationPoll(ctx);
    EXPECT_EQ(calls(), (std::vector<std::string>{"CoUCC_scanning_probe_calibration.readState()",
                                                 "CoUCC_scanning_probe_calibration.readState()"}));
    EXPECT_EQ(boxTexts(), (std::vector<std::string>{"error in spccalib", "error in spccalib"}));
    EXPECT_TRUE(ctx.state.calibrationRunning);
    EXPECT_EQ(at<std::int32_t>(hostRecord(), 0), 5);
}

// After one finished run and a new start, a state-2 poll reads only the state. The record shows
// state 2 beside the first run's results.
TEST_F(Calibration, WhileRunningTheHostSeesTheCurrentStateWithThePreviousResults) {
    startCalibration();
    scriptResults();
    sim().queueCalibrationState(4);
    calibrationPoll(ctx);
    ASSERT_TRUE(probStartCalibrate(ctx, nullptr));
    clearCalls();

    sim().setValues(calibrationClass, "readState", {2});
    calibrationPoll(ctx);
    EXPECT_EQ(calls(), std::vector<std::string>{"CoUCC_scanning_probe_calibration.readState()"});
    EXPECT_TRUE(ctx.state.calibrationRunning);
    EXPECT_TRUE(platform.boxes.empty());
    const auto bytes = hostRecord();
    EXPECT_EQ(at<std::int32_t>(bytes, 0), 2);
    EXPECT_EQ(at<double>(bytes, 8), 0.125);
    EXPECT_EQ(at<double>(bytes, 40), -2.5);
    EXPECT_EQ(at<std::int32_t>(bytes, 48), 42);
}

// readR2 fails on a finished state, so the poll throws. Nothing is copied: the record keeps state
// 0 and zero results, and the flag stays up. The next poll, with the read working, completes the
// record.
TEST_F(Calibration, AResultReadFailingHalfWayKeepsTheRecordAndTheFlagForTheNextPoll) {
    startCalibration();
    scriptResults();
    sim().queueCalibrationState(4);
    sim().setHresult(informationClass, "readR2", E_FAIL);
    EXPECT_THROW(calibrationPoll(ctx), ServerCallFailed);
    EXPECT_TRUE(ctx.state.calibrationRunning);
    auto bytes = hostRecord();
    EXPECT_EQ(at<std::int32_t>(bytes, 0), 0) << "no finished state without its results";
    EXPECT_EQ(at<double>(bytes, 8), 0.0);

    sim().setHresult(informationClass, "readR2", S_OK);
    calibrationPoll(ctx);
    EXPECT_FALSE(ctx.state.calibrationRunning);
    bytes = hostRecord();
    EXPECT_EQ(at<std::int32_t>(bytes, 0), 4);
    EXPECT_EQ(at<double>(bytes, 40), -2.5);
}

// Shutting down drops the calibration object but keeps the flag. After restart, polls send nothing
// and the record reads state 0, even though the last poll before shutdown had read state 2.
TEST_F(Calibration, AfterShutDownAndRestartThePollReadsStateZeroWithoutAnObject) {
    startCalibration();
    scriptResults();
    sim().queueCalibrationState(2);
    calibrationPoll(ctx);
    ASSERT_TRUE(api::cntDeInitHardware(ctx));
    EXPECT_FALSE(ctx.state.calibrationObject);
    ASSERT_TRUE(ctx.state.calibrationRunning);
    startUp();

    calibrationPoll(ctx);
    calibrationPoll(ctx);
    EXPECT_TRUE(calls().empty());
    EXPECT_TRUE(ctx.state.calibrationRunning);
    EXPECT_EQ(at<std::int32_t>(hostRecord(), 0), 0);
}

// The idle action runs the same poll, so a finished state read there completes the record.
TEST_F(Calibration, TheIdleActionRunsThePoll) {
    startCalibration();
    scriptResults();
    sim().queueCalibrationState(4);
    api::cntIdleAction(ctx);
    EXPECT_TRUE(contains(calls(), "CoUCC_scanning_probe_calibration_information.readR3()"));
    EXPECT_FALSE(ctx.state.calibrationRunning);
    EXPECT_EQ(at<std::int32_t>(hostRecord(), 48), 42);
}

// A null destination is refused. The stored state (3 here) stays readable through a real buffer,
// and no server call is made, even without start-up.
TEST_F(Calibration, ResultsNeedADestination) {
    ctx.state.calibrationResults.state = 3;
    EXPECT_FALSE(probCalibGetResults(ctx, nullptr));
    EXPECT_EQ(at<std::int32_t>(hostRecord(), 0), 3);
    EXPECT_TRUE(calls().empty());
}

} // namespace
} // namespace zmk::test
