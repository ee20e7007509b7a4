// The datum search against the scripted controller: the start with its exact controller calls, the
// following of the search by the idle poll, the datum-found messages and the stop.

#include "controller/server_objects.h"
#include "controller_fixture.h"

#include <functional>

namespace zmk::test {
namespace {

using api::cntIdleAction;
using api::cntStartSearchDatum;
using api::cntStopSearchDatum;

// The handle passed to every start; tests expect it stored in ctx.state.datumWindow and used as
// the target of each wmDatumFound message.
constexpr WindowHandle datumWindow = 0x4321;
// The bit of ctx.state.statusFlags that the tests expect set while the datum is still missing, and
// cleared once it is found or the search is stopped.
constexpr std::uint32_t datumRequiredBit = 0x100;
using AxisBytes = std::array<std::uint8_t, 3>;

// The three controller calls a successful start makes, in this order. The "#n" suffix numbers
// instances of a class, so a later start can be told apart by its CoHoming#2.
const std::vector<std::string> startCalls{
    "CoHoming.initialise(\"C:\\CMM\\machine.ini\")",
    "CoUCC_Home.initialise(CoUCC_link#1, CoUCC_axis_position_and_status#1, CoHoming#1)",
    "CoUCC_Home.startHoming(1, 0)",
};

// The fixture runs startUp and marks a datum search as required, so each test can check whether
// found, failed or stopped searches clear that flag.
class DatumSearch : public ControllerTest {
protected:
    DatumSearch() {
        startUp();
        ctx.state.datumSearchRequired = true;
    }

    // The default axes {1, 0, 0} are a set the poll follows. Messages and recorded calls are
    // cleared after the start, so assertions see only what the later poll or stop does.
    void start(AxisBytes axes = {1, 0, 0}) {
        ASSERT_TRUE(cntStartSearchDatum(ctx, datumWindow, axes.data()));
        platform.messages.clear();
        clearCalls();
    }
    // Keeps only wmDatumFound messages, so other messages posted during a poll do not affect the
    // counts.
    std::vector<RecordedMessage> datumMessages() const {
        std::vector<RecordedMessage> result;
        for (const auto& m : platform.messages)
            if (m.message == wmDatumFound)
                result.push_back(m);
        return result;
    }
    // Counts homingStatus() reads among the recorded calls. A poll that finds the search ended
    // makes two reads; a running search gets one read per poll.
    long homingReads() const {
        const auto lines = calls();
        return std::count(lines.begin(), lines.end(), "CoUCC_Home.homingStatus()");
    }
};

TEST_F(DatumSearch, StartBeepsPreparesFreshObjectsAndStartsTheSearch) {
    // The log then holds only this start's lines: the entry line and the datum byte line checked
    // below.
    clearLog();
    const AxisBytes axes{1, 0, 0};
    EXPECT_TRUE(cntStartSearchDatum(ctx, datumWindow, axes.data()));
    EXPECT_EQ(calls(), startCalls);
    EXPECT_EQ(platform.beeps, 1);
    EXPECT_EQ(ctx.state.datumWindow, datumWindow);
    EXPECT_TRUE(ctx.state.datumSearchActive);
    EXPECT_EQ(ctx.state.controllerState, csDatumSearch);
    EXPECT_EQ(logLines(), (std::vector<std::string>{">  cnt_Start Search Datum ", ">  the datum byte is  "}));
    EXPECT_TRUE(platform.boxes.empty());

    // A second start replaces both objects, releasing the first ones.
    clearCalls();
    // The second start creates a new CoHoming (#2) and hands it to the new home object, while the
    // link and axis-status objects are still instance #1.
    EXPECT_TRUE(cntStartSearchDatum(ctx, datumWindow, axes.data()));
    EXPECT_EQ(calls(),
              (std::vector<std::string>{
                  "CoHoming.initialise(\"C:\\CMM\\machine.ini\")",
                  "CoUCC_Home.initialise(CoUCC_link#1, CoUCC_axis_position_and_status#1, CoHoming#2)",
                  "CoUCC_Home.startHoming(1, 0)",
              }));
    // Two home objects were created but only one is live, so the first was released when it was
    // replaced.
    EXPECT_EQ(sim().createdCount("CoUCC_Home"), 2);
    EXPECT_EQ(sim().liveCount("CoUCC_Home"), 1);
    EXPECT_EQ(sim().liveCount("CoHoming"), 1);
}

// The search is followed when bit 0x01 is set in any of the three bytes. {0, 3, 0} is followed
// because 3 has that bit; {2, 0, 0} and {0xFE, 0x80, 2} are not, since every byte is even.
TEST_F(DatumSearch, OnlyBit01OfAnAxisByteMakesThePollFollowTheSearch) {
    struct Case {
        AxisBytes axes;
        bool followed;
    };
    for (const Case& c : {Case{{1, 0, 0}, true}, Case{{0, 0, 1}, true}, Case{{0, 3, 0}, true},
                          Case{{0, 0, 0}, false}, Case{{2, 0, 0}, false}, Case{{0xFE, 0x80, 2}, false}}) {
        SCOPED_TRACE(std::to_string(c.axes[0]) + " " + std::to_string(c.axes[1]) + " " +
                     std::to_string(c.axes[2]));
        // Each case starts from a ready driver that is not following, so the previous case's
        // outcome cannot leak into this one.
        ctx.state.datumSearchActive = false;
        ctx.state.controllerState = asReady;
        clearCalls();
        EXPECT_TRUE(cntStartSearchDatum(ctx, datumWindow, c.axes.data()));
        // The full start sequence runs whatever the axis bytes, so only the following differs
        // between cases.
        ASSERT_EQ(calls().size(), startCalls.size());
        EXPECT_EQ(calls().back(), "CoUCC_Home.startHoming(1, 0)") << "the search starts in any case";
        EXPECT_EQ(ctx.state.datumSearchActive, c.followed);
        EXPECT_EQ(ctx.state.controllerState, csDatumSearch);

        // A found reading is queued. A followed search then takes two reads, posts three messages
        // and returns to asReady; an unfollowed one is never read and stays in csDatumSearch.
        sim().queueHomingStatus(1);
        platform.messages.clear();
        clearCalls();
        cntIdleAction(ctx);
        EXPECT_EQ(homingReads(), c.followed ? 2 : 0);
        EXPECT_EQ(datumMessages().size(), c.followed ? 3u : 0u);
        EXPECT_EQ(ctx.state.controllerState, c.followed ? asReady : csDatumSearch);
    }
}

// This uses the plain fixture with no startUp. Before initialisation, and after it with a null
// axis pointer, the start returns true but only writes its entry line.
TEST_F(ControllerTest, StartBeforeStartUpOrWithoutAxesOnlyLogsItsEntry) {
    // No start-up has run to create the log, so the test binds it itself.
    bindLogForTest();
    const AxisBytes axes{1, 1, 1};
    EXPECT_TRUE(cntStartSearchDatum(ctx, datumWindow, axes.data()));
    EXPECT_EQ(logLines(), std::vector<std::string>{">  cnt_Start Search Datum "});
    EXPECT_TRUE(sim().lines().empty());
    // After the hardware start, the null axes are the only reason the start still does nothing.
    ASSERT_TRUE(api::cntInitHardware(ctx));
    clearCalls();
    clearLog();
    EXPECT_TRUE(cntStartSearchDatum(ctx, datumWindow, nullptr));
    EXPECT_EQ(logLines(), std::vector<std::string>{">  cnt_Start Search Datum "});

    EXPECT_TRUE(calls().empty());
    EXPECT_EQ(platform.beeps, 0);
    EXPECT_FALSE(ctx.state.datumSearchActive);
    EXPECT_EQ(ctx.state.datumWindow, 0u);
    EXPECT_EQ(ctx.state.controllerState, asReady);
}

// Status 0 is a search still running: each of the two polls reads once, posts nothing, keeps the
// required bit and skips the MCU state read.
TEST_F(DatumSearch, ARunningSearchIsAskedOncePerPollAndLeftAlone) {
    start();
    sim().queueHomingStatus(0);
    cntIdleAction(ctx);
    cntIdleAction(ctx);
    EXPECT_EQ(homingReads(), 2);
    EXPECT_TRUE(ctx.state.datumSearchActive);
    EXPECT_EQ(ctx.state.controllerState, csDatumSearch);
    EXPECT_TRUE(datumMessages().empty());
    EXPECT_NE(ctx.state.statusFlags & datumRequiredBit, 0u);
    const auto lines = calls();
    EXPECT_FALSE(contains(lines, "CoUCC_MCUAssessor.readMcuState()")) << "no MCU read while searching";
}

TEST_F(DatumSearch, DatumFoundPostsThreeMessagesReadiesTheDriverAndConfiguresForMetrology) {
    start();
    sim().queueHomingStatus(1);
    cntIdleAction(ctx);
    // The three messages differ only in lParam, whose upper 16 bits count 0, 1, 2 in posting
    // order.
    EXPECT_EQ(datumMessages(), (std::vector<RecordedMessage>{
                                   {datumWindow, wmDatumFound, 0xFFFFFFFFu, 0x00001},
                                   {datumWindow, wmDatumFound, 0xFFFFFFFFu, 0x10001},
                                   {datumWindow, wmDatumFound, 0xFFFFFFFFu, 0x20001},
                               }));
    EXPECT_EQ(homingReads(), 2);
    // The metrology configuration runs on a found datum while ctx.state.configureForMetrology is
    // set; the next test turns it off.
    EXPECT_TRUE(contains(calls(), "CoUCC_configuration.configureForMetrology()"));
    EXPECT_FALSE(ctx.state.datumSearchActive);
    EXPECT_FALSE(ctx.state.datumSearchRequired);
    EXPECT_EQ(ctx.state.controllerState, asReady);
    EXPECT_EQ(ctx.state.statusFlags & datumRequiredBit, 0u);
    EXPECT_TRUE(platform.boxes.empty());

    clearCalls();
    // Messages were not cleared, so the count of three shows the second poll posted nothing more.
    cntIdleAction(ctx);
    EXPECT_EQ(homingReads(), 0) << "the ended search is no longer followed";
    EXPECT_EQ(datumMessages().size(), 3u);
}

// A closed window gets no messages and disabled metrology gets no configure call, yet the driver
// still returns to ready and clears the required flag.
TEST_F(DatumSearch, DatumFoundWithAClosedWindowOrWithoutMetrologyStillReadiesTheDriver) {
    platform.closedWindows.insert(datumWindow);
    ctx.state.configureForMetrology = false;
    start();
    sim().queueHomingStatus(1);
    cntIdleAction(ctx);
    EXPECT_TRUE(datumMessages().empty());
    EXPECT_FALSE(contains(calls(), "CoUCC_configuration.configureForMetrology()"));
    EXPECT_EQ(ctx.state.controllerState, asReady);
    EXPECT_FALSE(ctx.state.datumSearchRequired);
}

// Every case ends the following after two reads. The outcome follows `second`: 1 is found, 2, 3
// and 5 end in asReady without a datum, and 6, -1 and 0 leave csDatumSearch. For example, {4, 1}
// is found but {1, 3} is not.
TEST_F(DatumSearch, TheSecondReadingOfAnEndedSearchDecidesTheOutcome) {
    struct Case {
        std::int32_t first;
        std::int32_t second;
        std::uint8_t state;
        bool found;
    };
    for (const Case& c : {Case{1, 1, asReady, true}, Case{2, 2, asReady, false}, Case{3, 3, asReady, false},
                          Case{5, 5, asReady, false}, Case{4, 1, asReady, true}, Case{1, 3, asReady, false},
                          Case{6, 6, csDatumSearch, false}, Case{-1, -1, csDatumSearch, false},
                          Case{2, 0, csDatumSearch, false}}) {
        SCOPED_TRACE(std::to_string(c.first) + " then " + std::to_string(c.second));
        // Found cases clear the flag, so it is set again before each start.
        ctx.state.datumSearchRequired = true;
        start();
        sim().setValues("CoUCC_Home", "homingStatus", {static_cast<double>(c.first)});
        sim().queueHomingStatus(c.second);
        cntIdleAction(ctx);
        EXPECT_EQ(homingReads(), 2);
        EXPECT_FALSE(ctx.state.datumSearchActive);
        EXPECT_EQ(ctx.state.controllerState, c.state);
        EXPECT_EQ(datumMessages().size(), c.found ? 3u : 0u);
        EXPECT_EQ(ctx.state.datumSearchRequired, !c.found);
        EXPECT_EQ((ctx.state.statusFlags & datumRequiredBit) != 0, !c.found);
    }
}

// A stop makes one stopHoming call and clears both flags, but leaves controllerState at
// csDatumSearch. A second stop and a later poll touch nothing and leave the state unchanged.
TEST_F(DatumSearch, StopEndsTheSearchOnceAndKeepsTheState) {
    start();
    clearLog();
    cntStopSearchDatum(ctx);
    EXPECT_EQ(calls(), std::vector<std::string>{"CoUCC_Home.stopHoming()"});
    EXPECT_EQ(logLines(), std::vector<std::string>{">  cnt_StopSearchdatum "});
    EXPECT_FALSE(ctx.state.datumSearchActive);
    EXPECT_FALSE(ctx.state.datumSearchRequired);
    EXPECT_EQ(ctx.state.controllerState, csDatumSearch);

    clearCalls();
    cntStopSearchDatum(ctx);
    EXPECT_TRUE(calls().empty()) << "nothing to stop";
    cntIdleAction(ctx);
    EXPECT_EQ(homingReads(), 0);
    EXPECT_EQ(ctx.state.statusFlags & datumRequiredBit, 0u);
    EXPECT_EQ(ctx.state.controllerState, csDatumSearch);
}

// When startHoming fails, the start throws, leaves the search unfollowed, sets controllerState to
// csOff, and later polls never read the homing status.
TEST_F(DatumSearch, AStartThatFailsPartWayIsNotFollowedAndLeavesTheDriverOff) {
    sim().setHresult("CoUCC_Home", "startHoming", E_FAIL);
    const AxisBytes axes{1, 1, 1};
    EXPECT_THROW(cntStartSearchDatum(ctx, datumWindow, axes.data()), ServerCallFailed);
    EXPECT_FALSE(ctx.state.datumSearchActive);
    EXPECT_EQ(ctx.state.controllerState, csOff);
    clearCalls();
    cntIdleAction(ctx);
    EXPECT_EQ(homingReads(), 0);
}

// A restart while a search is followed, failing at any call of its start: the earlier search is not
// followed on the objects that are left, so no datum-found message follows a start reported as failed.
TEST_F(DatumSearch, ARestartThatFailsPartWayEndsTheFollowingOfTheEarlierSearch) {
    const struct {
        const char* name;
        std::function<void()> script;
    } cases[] = {
        {"home object not created", [] { sim().setCreateResult("CoUCC_Home", E_FAIL); }},
        {"homing initialise fails", [] { sim().setHresult("CoHoming", "initialise", E_FAIL); }},
        {"start fails", [] { sim().setHresult("CoUCC_Home", "startHoming", E_FAIL); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        start();
        ASSERT_TRUE(ctx.state.datumSearchActive);
        // The failure is armed only after the first start succeeded, so it hits the restart alone.
        c.script();
        const AxisBytes axes{1, 0, 0};
        EXPECT_THROW(cntStartSearchDatum(ctx, datumWindow, axes.data()), ServerCallFailed);
        EXPECT_FALSE(ctx.state.datumSearchActive);
        EXPECT_EQ(ctx.state.controllerState, csOff);

        // The simulator settings outlive the case, so all three failure points are reset before
        // the poll and before the next case's start().
        sim().setCreateResult("CoUCC_Home", S_OK);
        sim().setHresult("CoHoming", "initialise", S_OK);
        sim().setHresult("CoUCC_Home", "startHoming", S_OK);
        // A found reading is queued to show that the failed restart's objects are not polled and
        // produce no message.
        sim().queueHomingStatus(1);
        platform.messages.clear();
        clearCalls();
        cntIdleAction(ctx);
        EXPECT_EQ(homingReads(), 0);
        EXPECT_TRUE(datumMessages().empty());
        EXPECT_TRUE(contains(calls(), "CoUCC_MCUAssessor.readMcuState()")) << "the MCU read resumes";
        EXPECT_NE(ctx.state.statusFlags & datumRequiredBit, 0u) << "the datum is still missing";
    }
}

// A stop whose call fails still throws, yet both flags are already cleared, so the queued found
// reading is never read.
TEST_F(DatumSearch, AStopWhoseCallFailsStillEndsTheFollowing) {
    start();
    sim().setHresult("CoUCC_Home", "stopHoming", E_FAIL);
    EXPECT_THROW(cntStopSearchDatum(ctx), ServerCallFailed);
    EXPECT_EQ(calls(), std::vector<std::string>{"CoUCC_Home.stopHoming()"});
    EXPECT_FALSE(ctx.state.datumSearchActive);
    EXPECT_FALSE(ctx.state.datumSearchRequired);

    sim().queueHomingStatus(1);
    clearCalls();
    cntIdleAction(ctx);
    EXPECT_EQ(homingReads(), 0);
    EXPECT_TRUE(datumMessages().empty());
    EXPECT_EQ(ctx.state.controllerState, csDatumSearch);
    EXPECT_EQ(ctx.state.statusFlags & datumRequiredBit, 0u);
}

// The home and homing objects are nulled after a start. The poll then drops the following without
// calling them, and a forced stop clears the flag without making any call.
TEST_F(DatumSearch, ReleasedObjectsDuringASearchAreNeverCalled) {
    start();
    ctx.state.homeObject = nullptr; // as a shut-down leaves them
    ctx.state.homingObject = nullptr;
    cntIdleAction(ctx);
    EXPECT_FALSE(ctx.state.datumSearchActive) << "nothing is left to follow";
    clearCalls();
    cntIdleAction(ctx);
    EXPECT_TRUE(contains(calls(), "CoUCC_MCUAssessor.readMcuState()")) << "the MCU read resumes";

    // The flag is forced back on so that the stop runs against the null objects.
    ctx.state.datumSearchActive = true;
    clearCalls();
    cntStopSearchDatum(ctx);
    EXPECT_TRUE(calls().empty());
    EXPECT_FALSE(ctx.state.datumSearchActive);
}

// Both motion-side datum exports return false and make no controller call or beep.
TEST_F(ControllerTest, TheMotionSideDatumExportsDoNothing) {
    EXPECT_FALSE(api::motStartSearchDatum(ctx));
    EXPECT_FALSE(api::motStopSearchDatum(ctx));
    EXPECT_TRUE(sim().lines().empty());
    EXPECT_EQ(platform.beeps, 0);
}

} // namespace
} // namespace zmk::test
