// The export frame: a controller-server call that fails at the interface level is shown at start-up and
// logged everywhere, and an export re-entered from the message loop of another export's box is refused
// when it would change the driver or the controller, while the pure queries still answer.

#include "controller_fixture.h"
#include "driver/export_calls.h"

#include <functional>

namespace zmk::test {
namespace {

// The codes the simulator is told to return. The fixture constructor gives each one a system text,
// so box and log texts end in a known phrase instead of the fake platform's "system text of <hex>"
// fallback.
constexpr auto classNotRegistered = static_cast<HRESULT>(0x80040154u);
constexpr auto unspecifiedFailure = static_cast<HRESULT>(0x80004005u);
constexpr auto serverDisconnected = static_cast<HRESULT>(0x80010108u);

// The exact start-up retry question, including the '\r'. Tests compare whole box texts against it
// to tell the question apart from a server-failure warning.
const std::string retryQuestion =
    "Error when trying to link to VAV1 controller\rDo you want to try reinitialize UCC interface ?";

// Controller fixture with fixed system texts for the three codes and a log filter that the refusal
// and HRESULT counts rely on.
class ExportFrameTest : public ControllerTest {
protected:
    ExportFrameTest() {
        // The keys are unsigned because the fake platform casts the HRESULT to uint32 before
        // looking it up.
        platform.systemTexts[0x80040154u] = "Class not registered";
        platform.systemTexts[0x80004005u] = "Unspecified error";
        platform.systemTexts[0x80010108u] = "The object invoked has disconnected from its clients";
    }
    // Returns every log line that contains the fragment, in log order. The log is never cleared
    // inside a test, so the count covers everything logged since the fixture was built.
    std::vector<std::string> linesWith(const std::string& part) const {
        std::vector<std::string> found;
        for (const auto& line : logLines())
            if (line.find(part) != std::string::npos)
                found.push_back(line);
        return found;
    }
};

// ---- interface-level failures -------------------------------------------------------------------------

struct StartUpFailure {
    const char* what;
    // Arms the simulator so that one creation or method call fails. It runs after onLoad so that
    // the load cannot undo it.
    std::function<void(uccsim::SimController&)> script;
    std::string text; // box and log
};

// Each case fails at a different point of the start-up: creating the link, creating another
// object, a configuration call, and a status read after the link is made.
TEST_F(ExportFrameTest, AStartUpServerFailureShowsOneBoxNamingItLogsItAndReturnsFalse) {
    const std::vector<StartUpFailure> cases = {
        {"server not registered", [](auto& sim) { sim.setCreateResult("CoUCC_link", classNotRegistered); },
         "CoUCC_link creation failed, HRESULT 0x80040154: Class not registered"},
        {"configuration object not made",
         [](auto& sim) { sim.setCreateResult("CoUCC_configuration", unspecifiedFailure); },
         "CoUCC_configuration creation failed, HRESULT 0x80004005: Unspecified error"},
        {"interface call fails",
         [](auto& sim) { sim.setHresult("CoUCC_configuration", "configureController", unspecifiedFailure); },
         "UCC_configuration.configureController failed, HRESULT 0x80004005: Unspecified error"},
        {"server gone after the link",
         [](auto& sim) {
             sim.setHresult("CoUCC_axis_position_and_status", "readExtendedStatus", serverDisconnected);
         },
         "UCC_axis_position_and_status.readExtendedStatus failed, HRESULT 0x80010108: The object invoked has "
         "disconnected from its clients"},
    };
    // Each case resets the simulator, sets the ready status, resets DriverState and reloads, so a
    // failure armed by one case cannot carry into the next.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        sim().reset();
        setStatus({0x40, 0x00, 0x02, 0x02, 0, 0, 0, 0});
        ctx.state = DriverState{};
        api::onLoad(ctx);
        // Boxes shown during the load are dropped, so the counts below see only the start-up's
        // boxes.
        platform.boxes.clear();
        c.script(sim());

        // The start-up reports failure as 0 and leaves the driver uninitialised. The warning must
        // be the last box and the only one that contains "HRESULT".
        EXPECT_EQ(exported::cnt_InitHardware(ctx), 0);
        EXPECT_FALSE(ctx.state.driverInitialised);
        ASSERT_FALSE(platform.boxes.empty());
        const RecordedBox& last = platform.boxes.back();
        EXPECT_EQ(last.text, c.text);
        EXPECT_EQ(last.caption, "Nelm UCC Interface");
        EXPECT_EQ(last.style, 0x40030u);
        EXPECT_EQ(
            std::count_if(platform.boxes.begin(), platform.boxes.end(),
                          [](const RecordedBox& b) { return b.text.find("HRESULT") != std::string::npos; }),
            1);
        // The log line is the box text behind three spaces and the export name. For example: "
        // cnt_InitHardware: CoUCC_link creation failed, HRESULT 0x80040154: Class not registered".
        EXPECT_EQ(logLines().back(), "   cnt_InitHardware: " + c.text);
        // No retry question: a failing server is not something retrying the link mends.
        EXPECT_EQ(std::count_if(platform.boxes.begin(), platform.boxes.end(),
                                [](const RecordedBox& b) { return b.text == retryQuestion; }),
                  0);
    }
}

// Exports other than the start-up report the same kind of failure only in the log, with no box,
// and return their failure value.
TEST_F(ExportFrameTest, ServerFailuresOfOtherExportsAreLoggedWithoutABoxAndGiveTheFailureValue) {
    struct Case {
        const char* exportName;
        std::function<void(uccsim::SimController&)> script;
        std::function<std::int64_t(DriverContext&)> call;
        std::int64_t failureValue;
        std::string operation;
        std::string code;
    };
    // Declared before the cases because the mot_MoveXYZRel lambda captures it by reference.
    double vector[3] = {1, 0, 0};
    const std::vector<Case> cases = {
        {"mot_StopAxis", [](auto& sim) { sim.setCreateResult("CoUCC_cmd_abort", classNotRegistered); },
         [](DriverContext& c) { return exported::mot_StopAxis(c, 0, 0); }, 0, "CoUCC_cmd_abort creation",
         "80040154: Class not registered"},
        {"mot_MoveXYZRel",
         [](auto& sim) { sim.setHresult("CoUCC_cmd_blended_move", "execute", unspecifiedFailure); },
         [&](DriverContext& c) { return exported::mot_MoveXYZRel(c, vector, 10, 10); }, 0,
         "CoUCC_cmd_blended_move.execute", "80004005: Unspecified error"},
        {"cal_ErrorMap", [](auto& sim) { sim.setCreateResult("CoError_corrections", classNotRegistered); },
         [](DriverContext& c) { return exported::cal_ErrorMap(c, 1, 0); }, 0, "CoError_corrections creation",
         "80040154: Class not registered"},
        {"ph9_Initialize", [](auto& sim) { sim.setCreateResult("CoUCC_PH10Commands", classNotRegistered); },
         [](DriverContext& c) { return exported::ph9_Initialize(c, 0x55); }, 0, "CoUCC_PH10Commands creation",
         "80040154: Class not registered"},
        {"mot_EnableAxis",
         [](auto& sim) { sim.setHresult("CoUCC_cmd_engage_servo_motors", "execute", serverDisconnected); },
         [](DriverContext& c) { return exported::mot_EnableAxis(c, 0); }, 0,
         "CoUCC_cmd_engage_servo_motors.execute",
         "80010108: The object invoked has disconnected from its clients"},
    };
    // One start-up serves all cases. The driver stays initialised, and after each case the
    // simulator is reset to the ready status.
    startUp();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.exportName);
        platform.boxes.clear();
        const auto linesBefore = logLines().size();
        c.script(sim());
        EXPECT_EQ(c.call(ctx), c.failureValue);
        // gtest streams the message only when the expectation fails, so front() is never evaluated
        // on an empty vector.
        EXPECT_TRUE(platform.boxes.empty()) << platform.boxes.front().text;
        const auto lines = logLines();
        // For the first case this builds "   mot_StopAxis: CoUCC_cmd_abort creation failed,
        // HRESULT 0x80040154: Class not registered".
        const std::string expected =
            "   " + std::string(c.exportName) + ": " + c.operation + " failed, HRESULT 0x" + c.code;
        ASSERT_GT(lines.size(), linesBefore);
        EXPECT_EQ(lines.back(), expected);
        // &c - cases.data() is the zero-based index of the case, so the third case (cal_ErrorMap)
        // expects 3 HRESULT lines in the whole log. This holds because each earlier case logged
        // exactly one.
        EXPECT_EQ(linesWith("HRESULT").size(), static_cast<std::size_t>(&c - cases.data() + 1));
        // The reset comes after the checks, so the next case's script is armed on a clean
        // simulator.
        sim().reset();
        setStatus({0x40, 0x00, 0x02, 0x02, 0, 0, 0, 0});
    }
}

// ---- re-entry from a box --------------------------------------------------------------------------------

// One export called from inside a box, with what it gave.
struct Reentry {
    const char* name;
    std::function<std::int64_t(DriverContext&)> call;
    std::int64_t expected;
    // When true, exactly one "<name> refused: <waiting export> has not returned" line is expected
    // and the call must return 0.
    bool refused;
};

// The output buffers are passed by reference and captured by the query lambdas, so the test can
// read what the re-entered queries wrote after the box has closed.
std::vector<Reentry> reentryTable(std::int32_t (&record)[6], std::uint32_t& statusWord,
                                  std::int16_t& probeState, double (&vector)[3]) {
    using namespace exported;
    // The results are compared by index with this table, so the order of the entries is also the
    // order of the calls.
    return {
        // Refused: each would change the driver or send to the controller under the waiting export.
        {"cnt_DeInitHardware", [](DriverContext& c) { return cnt_DeInitHardware(c); }, 0, true},
        {"cnt_InitHardware", [](DriverContext& c) { return cnt_InitHardware(c); }, 0, true},
        {"cnt_InitDataTransfer", [](DriverContext& c) { return cnt_InitDataTransfer(c, 0x77); }, 0, true},
        {"cnt_DeInitDataTransfer", [](DriverContext& c) { return cnt_DeInitDataTransfer(c); }, 0, true},
        {"cnt_IdleAction", [](DriverContext& c) { return cnt_IdleAction(c); }, 0, true},
        {"cnt_SetMsgReciver", [](DriverContext& c) { return cnt_SetMsgReciver(c, 0x99); }, 0, true},
        {"cnt_EnableProbe", [](DriverContext& c) { return cnt_EnableProbe(c, 4, 0.0); }, 0, true},
        {"mot_MoveXYZRel", [&](DriverContext& c) { return mot_MoveXYZRel(c, vector, 10, 10); }, 0, true},
        {"mot_StopAxis", [](DriverContext& c) { return mot_StopAxis(c, 0, 0); }, 0, true},
        {"mot_SetJoystickMode", [](DriverContext& c) { return mot_SetJoystickMode(c, 0); }, 0, true},
        {"mot_DeInitMotors", [](DriverContext& c) { return mot_DeInitMotors(c); }, 0, true},
        {"ph9_MoveTo", [](DriverContext& c) { return ph9_MoveTo(c, 0, 0); }, 0, true},
        {"cal_ErrorMap", [](DriverContext& c) { return cal_ErrorMap(c, 1, 0); }, 0, true},
        // Answered: they only read the driver state.
        {"cnt_GetNoCoord", [](DriverContext& c) { return cnt_GetNoCoord(c); }, 3, false},
        {"mot_MotorsInstalled", [](DriverContext& c) { return mot_MotorsInstalled(c); }, 1, false},
        {"cnt_GetDataFromBuffer", [&](DriverContext& c) { return cnt_GetDataFromBuffer(c, 0, record); }, 1,
         false},
        {"mot_GetAxisStatus", [&](DriverContext& c) { return mot_GetAxisStatus(c, 0, &statusWord); }, 1,
         false},
        {"mot_GetErrorStatus", [&](DriverContext& c) { return mot_GetErrorStatus(c, 0, &statusWord); }, 1,
         false},
        {"cnt_GetProbeInState", [&](DriverContext& c) { return cnt_GetProbeInState(c, 0, &probeState); }, 1,
         false},
    };
}

TEST_F(ExportFrameTest, DuringTheStartUpRetryQuestionChangingExportsAreRefusedAndQueriesAnswer) {
    std::int32_t record[6] = {};
    // Sentinels that the queries must overwrite. probeState is later expected to be 2.
    std::uint32_t statusWord = 0xFFFFFFFFu;
    std::int16_t probeState = -1;
    double vector[3] = {1, 0, 0};
    const auto table = reentryTable(record, statusWord, probeState, vector);
    // Makes the link's Open fail so that the start-up asks the retry question. The box count below
    // checks that the question appears exactly once.
    sim().setResult("CoUCC_link", "Open", 0, 17);
    std::vector<std::int64_t> results;
    std::size_t controllerCallsInBox = 0;
    platform.onBox = [&] {
        // onBox runs inside every box. It acts only in the retry question and only once, because a
        // non-empty results vector marks that the table has already run.
        if (platform.boxes.back().text != retryQuestion || !results.empty())
            return;
        // The change in the simulator's call count measures controller traffic from the whole
        // table. It must be 0, so even the queries answer from driver state.
        const std::size_t before = sim().callCount();
        for (const auto& r : table)
            results.push_back(r.call(ctx));
        controllerCallsInBox = sim().callCount() - before;
    };

    // The fake platform answers Yes/No boxes with idNo by default, so the start-up gives up after
    // the question and returns 0.
    EXPECT_EQ(exported::cnt_InitHardware(ctx), 0);

    // An ASSERT so that indexing stops if the hook never ran.
    ASSERT_EQ(results.size(), table.size());
    for (std::size_t i = 0; i < table.size(); ++i)
        EXPECT_EQ(results[i], table[i].expected) << table[i].name;
    // The refused calls reached neither the controller nor a box; the start-up's link object survived
    // the refused shut-down.
    EXPECT_EQ(controllerCallsInBox, 0u);
    const auto texts = boxTexts();
    EXPECT_EQ(std::count(texts.begin(), texts.end(), retryQuestion), 1);
    // The refused calls left no trace: the link object is still held, the message receiver was not
    // set, and the probe is not enabled.
    EXPECT_TRUE(ctx.state.linkObject);
    EXPECT_EQ(ctx.state.msgReceiverWindow, 0u);
    EXPECT_FALSE(ctx.state.probeEnabled);
    EXPECT_EQ(probeState, 2);
    // A refusal names the export still running, here cnt_InitHardware. Answered queries log no
    // refusal.
    for (const auto& r : table) {
        SCOPED_TRACE(r.name);
        const auto refusals = linesWith(std::string("   ") + r.name + " refused: ");
        if (r.refused)
            EXPECT_EQ(refusals, std::vector<std::string>{"   " + std::string(r.name) +
                                                         " refused: cnt_InitHardware has not returned"});
        else
            EXPECT_TRUE(refusals.empty());
    }
    // The queries logged their own entry lines as always.
    EXPECT_EQ(linesWith(">  mot_MotorsInstalled ").size(), 1u);
}

// A shut-down re-entered during the retry question is refused, so the second pass reuses the first
// pass's objects.
TEST_F(ExportFrameTest, AShutDownRequestedFromTheStartUpQuestionLeavesTheRetryWithItsObjects) {
    // The host's timer tries to shut down while the operator is asked whether to retry; the operator
    // answers Yes and the second pass links with the objects the first one made.
    sim().queueResult("CoUCC_link", "Open", 0, 17);
    // The second Open, used by the retry, succeeds.
    sim().queueResult("CoUCC_link", "Open", 1, 0);
    // Answers are popped in box order: two OKs come before the Yes that the retry question
    // receives.
    platform.boxAnswers = {idOk, idOk, idYes};
    // -1 shows whether the hook ran. A refused shut-down returns 0.
    std::int64_t shutDown = -1;
    platform.onBox = [&] {
        if (platform.boxes.back().text == retryQuestion)
            shutDown = exported::cnt_DeInitHardware(ctx);
    };
    EXPECT_EQ(exported::cnt_InitHardware(ctx), 1);
    EXPECT_EQ(shutDown, 0);
    EXPECT_TRUE(ctx.state.driverInitialised);
    // No disengage object was made or executed while the start-up was waiting.
    EXPECT_FALSE(contains(calls(), "CoUCC_cmd_disengage_servo_motors.execute(CoUCC_link#1)"));
    EXPECT_EQ(sim().createdCount("CoUCC_cmd_disengage_servo_motors"), 0);
    // Once the start-up has returned the same call runs as always.
    platform.onBox = nullptr;
    EXPECT_EQ(exported::cnt_DeInitHardware(ctx), 1);
    EXPECT_EQ(sim().createdCount("CoUCC_cmd_disengage_servo_motors"), 1);
    EXPECT_FALSE(ctx.state.driverInitialised);
}

// A refused call repeated 50 times inside one box must leave a single log line, so a polling host
// cannot flood the log.
TEST_F(ExportFrameTest, AHostTimerRepeatingARefusedCallLogsItOnce) {
    startUp();
    int polls = 0;
    platform.onBox = [&] {
        for (int i = 0; i < 50; ++i)
            polls += exported::cnt_IdleAction(ctx) == 0 ? 1 : 0;
    };
    EXPECT_EQ(exported::cnt_DeInitHardware(ctx), 1);
    // Equals 50 only if the hook ran inside one box and all 50 calls there returned 0.
    EXPECT_EQ(polls, 50);
    EXPECT_EQ(linesWith("refused"),
              std::vector<std::string>{"   cnt_IdleAction refused: cnt_DeInitHardware has not returned"});
}

TEST_F(ExportFrameTest, TheAxisStatusReEnteredAnswersWithoutPolling) {
    startUp();
    // Set directly in state. Getting it back unchanged, with no controller calls, shows that the
    // query did not poll.
    ctx.state.statusFlags = 0x1234u;
    std::uint32_t word = 0;
    std::size_t controllerCalls = 0;
    platform.onBox = [&] {
        // word stays 0 until the first query, so later boxes skip the query.
        if (word != 0)
            return;
        const std::size_t before = sim().callCount();
        EXPECT_EQ(exported::mot_GetAxisStatus(ctx, 0, &word), 1);
        controllerCalls = sim().callCount() - before;
    };
    // The shut-down's "Motors disengaged" box: the driver is still initialised, so a poll would run.
    EXPECT_EQ(exported::cnt_DeInitHardware(ctx), 1);
    EXPECT_EQ(word, 0x1234u);
    EXPECT_EQ(controllerCalls, 0u);
    // The answer is logged as eight hex digits.
    EXPECT_EQ(linesWith(">  mot_GetAxisStatus = 00001234").size(), 1u);
}

// Calls made one after another, without a box in between, are never treated as re-entry.
TEST_F(ExportFrameTest, ExportsCalledOneAfterAnotherAreNoReentry) {
    startUp();
    double vector[3] = {1, 0, 0};
    EXPECT_EQ(exported::cnt_InitDataTransfer(ctx, 0x77), 1);
    EXPECT_EQ(exported::mot_MoveXYZRel(ctx, vector, 10, 10), 1);
    // Expects 0x77, the value passed to cnt_InitDataTransfer above, and not the 0x99 given here.
    EXPECT_EQ(exported::cnt_SetMsgReciver(ctx, 0x99), 0x77u);
    EXPECT_EQ(exported::cnt_DeInitDataTransfer(ctx), 1);
    EXPECT_TRUE(linesWith("refused").empty());
    // The running-export marker is cleared when each export returns. This marker is what makes a
    // call from inside a box count as re-entry.
    EXPECT_EQ(ctx.state.runningExport, nullptr);
}

} // namespace
} // namespace zmk::test
