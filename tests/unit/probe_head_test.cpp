// The probe head against the scripted controller: initialisation with the PHC1050 set-up, moves with
// their log lines and head error message, read-back, modes and the live window's head group.

#include "controller/server_objects.h"
#include "controller_fixture.h"
#include "fake_live_window.h"

#include <algorithm>

namespace zmk::test {
namespace {

using api::ph9GetStatus;
using api::ph9Initialize;
using api::ph9MoveTo;
using api::ph9ReadPos;
using api::ph9SetAutoMode;

// The window the head posts its error messages to in these tests.
constexpr WindowHandle headWindow = 0x5150;
constexpr const char* head = "CoUCC_PH10Commands";
constexpr const char* positionStatus = "CoUCC_axis_position_and_status";
// The two status-flag bits that a head move clears; other bits survive, as 0x101 shows below.
constexpr std::uint32_t moveEndBits = 0x4000u | 0x20000u;

// The exact call line recorded when the head object is initialised with the link and the axis
// objects.
const std::string initialiseCall =
    "CoUCC_PH10Commands.InitialiseObject(CoUCC_link#1, CoUCC_axis_position_and_status#1)";
const std::string engageCall = "CoUCC_cmd_engage_servo_motors.execute(CoUCC_link#1)";

class ProbeHead : public ControllerTest {
protected:
    // Every test starts with a started driver; plain `ControllerTest` cases run without one.
    ProbeHead() { startUp(); }
    // `live` is a member of this fixture and is destroyed before the base class, so `ctx` must not
    // still point at it.
    ~ProbeHead() override { ctx.state.liveWindow = nullptr; } // the window goes before the driver

    // Initialises the head with the PHC1050 set-up skipped, then clears the record.
    void initialiseHead() {
        // A pre-check of 0 skips the PHC1050 set-up, so initialisation records only its basic
        // calls, which are then cleared.
        sim().setValues(positionStatus, "phcPreCheck", {0});
        ASSERT_TRUE(ph9Initialize(ctx, headWindow));
        platform.boxes.clear();
        clearCalls();
    }
    void attachLiveWindow() { ctx.state.liveWindow = &live; }
    // Number of recorded call lines equal to `call`.
    long count(const std::string& call) const {
        const auto lines = calls();
        return std::count(lines.begin(), lines.end(), call);
    }

    FakeLiveWindow live;
};

TEST_F(ProbeHead, InitialisationSetsThePhc1050UpWaitsForItAndEngagesTheServo) {
    // A pre-check of 1 runs the set-up. With the completion answers queued here the driver polls
    // `phcCompletion` three times, and only then engages the servo.
    sim().setValues(positionStatus, "phcPreCheck", {1});
    sim().setValues(positionStatus, "phcCompletion", {0});
    sim().queueValues(positionStatus, "phcCompletion", {0});
    sim().queueValues(positionStatus, "phcCompletion", {3});
    // Each tick read advances the clock by 1 ms, far inside the set-up's one-second wait.
    platform.tickStep = 1;
    EXPECT_TRUE(ph9Initialize(ctx, headWindow));
    EXPECT_EQ(calls(), (std::vector<std::string>{
                           initialiseCall,
                           "CoUCC_axis_position_and_status.phcPreCheck()",
                           "CoUCC_PH10Commands.setupPhc1050(0, 0, 1)",
                           "CoUCC_axis_position_and_status.phcCompletion()",
                           "CoUCC_axis_position_and_status.phcCompletion()",
                           "CoUCC_axis_position_and_status.phcCompletion()",
                           engageCall,
                           "CoUCC_link.lastError()",
                       }));
    EXPECT_TRUE(ctx.state.headInitialised);
    EXPECT_TRUE(api::ph9Initialized(ctx));
    EXPECT_EQ(ctx.state.headMsgWindow, headWindow);
    EXPECT_EQ(ctx.state.headLastError, 0);
    EXPECT_TRUE(platform.boxes.empty());
    EXPECT_TRUE(platform.messages.empty());
    EXPECT_FALSE(ctx.state.headMoving);
}

TEST_F(ProbeHead, TheDampingSettingReachesTheSetUp) {
    // With damping off, the third argument of `setupPhc1050` becomes 0; it was 1 in the test
    // above. A pre-check of 2 also runs the set-up.
    ctx.state.driverSettings.phc1050DampingEnabled = 0;
    sim().setValues(positionStatus, "phcPreCheck", {2});
    sim().setValues(positionStatus, "phcCompletion", {1});
    EXPECT_TRUE(ph9Initialize(ctx, headWindow));
    EXPECT_TRUE(contains(calls(), "CoUCC_PH10Commands.setupPhc1050(0, 0, 0)"));
}

TEST_F(ProbeHead, ASetUpThatNeverCompletesEndsAfterOneSecondAcrossATickWrap) {
    // 0xFFFFFF9C is 100 ms before the 32-bit tick count wraps. The one-second limit has to hold
    // across the wrap as well as from zero.
    for (std::uint32_t startTicks : {0u, 0xFFFFFF9Cu}) {
        SCOPED_TRACE(startTicks);
        // Clearing the flag makes each pass run the full initialisation again.
        ctx.state.headInitialised = false;
        sim().setValues(positionStatus, "phcPreCheck", {1});
        sim().setValues(positionStatus, "phcCompletion", {0});
        platform.ticks = startTicks;
        // Each tick read jumps 100 ms, and the completion never reports done, so only the timeout
        // ends the wait.
        platform.tickStep = 100;
        clearCalls();
        EXPECT_TRUE(ph9Initialize(ctx, headWindow));
        EXPECT_EQ(count("CoUCC_axis_position_and_status.phcCompletion()"), 9)
            << "polled at 100 to 900 ms after the start, not at 1000";
        EXPECT_EQ(count(engageCall), 1) << "the servo is engaged all the same";
        EXPECT_EQ(calls().back(), "CoUCC_link.lastError()");
    }
}

TEST_F(ProbeHead, NoSetUpWithoutItsSettingOrWhenThePreCheckSaysNo) {
    struct Case {
        std::int32_t initialiseSetting;
        double preCheck;
        bool preCheckCalled;
    };
    // Settings 0 and −1 skip even the pre-check. Setting 1 with a pre-check of 0 or −5 calls the
    // pre-check but does no set-up. In none of these cases is the servo engaged.
    for (const Case& c : {Case{0, 1, false}, Case{-1, 1, false}, Case{1, 0, true}, Case{1, -5, true}}) {
        SCOPED_TRACE(std::to_string(c.initialiseSetting) + " / " + std::to_string(c.preCheck));
        ctx.state.headInitialised = false;
        ctx.state.driverSettings.phc1050Initialize = c.initialiseSetting;
        sim().setValues(positionStatus, "phcPreCheck", {c.preCheck});
        clearCalls();
        EXPECT_TRUE(ph9Initialize(ctx, headWindow));
        std::vector<std::string> expected{initialiseCall};
        if (c.preCheckCalled)
            expected.push_back("CoUCC_axis_position_and_status.phcPreCheck()");
        expected.push_back("CoUCC_link.lastError()");
        EXPECT_EQ(calls(), expected);
    }
}

TEST_F(ProbeHead, AFailedInitialisationWarnsOnceAndIsRunAgainByTheNextCall) {
    // `lastError` answering 42 makes the initialisation fail with that code.
    sim().setValues(positionStatus, "phcPreCheck", {0});
    sim().setResult("CoUCC_link", "lastError", 1, 42);
    sim().setErrorText(42, "PH10 not responding");
    attachLiveWindow();
    EXPECT_FALSE(ph9Initialize(ctx, headWindow));
    EXPECT_FALSE(contains(calls(), "CoUCC_PH10Commands.readAngles()")) << "no read-back from a failed head";
    EXPECT_EQ(live.headErrors, std::vector<std::int32_t>{42});
    // The live window gets (−1, −1) for the angles when none could be read.
    EXPECT_EQ(live.headAngles, (std::vector<std::pair<double, double>>{{-1, -1}}));
    // The warning box is built from the failing call's name followed by the server's error text.
    EXPECT_EQ(boxTexts(), std::vector<std::string>{"nelm_UCC_ph10.InitialiseObject:    PH10 not responding"});
    EXPECT_FALSE(ctx.state.headInitialised);
    EXPECT_EQ(ctx.state.headLastError, 42);
    EXPECT_EQ(ctx.state.headMsgWindow, headWindow);
    // The failed head object is kept alive until the next initialisation.
    EXPECT_EQ(sim().liveCount(head), 1) << "the head object stays created";

    sim().setResult("CoUCC_link", "lastError", 1, 0);
    clearCalls();
    EXPECT_TRUE(ph9Initialize(ctx, headWindow));
    EXPECT_EQ(calls().front(),
              "CoUCC_PH10Commands.InitialiseObject(CoUCC_link#1, CoUCC_axis_position_and_status#1)");
    // The retry creates a second head object and releases the first, so one object stays alive.
    EXPECT_EQ(sim().createdCount(head), 2);
    EXPECT_EQ(sim().liveCount(head), 1) << "the previous head object is released";
    EXPECT_EQ(ctx.state.headLastError, 0);
}

TEST_F(ProbeHead, ASecondInitialiseOnlyTakesTheNewWindowAndRefreshesTheLiveWindow) {
    // Once the head is initialised, a further call makes no server calls: it only takes the new
    // window and clears `headMoving`.
    initialiseHead();
    ctx.state.headMoving = true;
    EXPECT_TRUE(ph9Initialize(ctx, 0x9999));
    EXPECT_TRUE(calls().empty());
    EXPECT_EQ(ctx.state.headMsgWindow, 0x9999u);
    EXPECT_FALSE(ctx.state.headMoving);

    attachLiveWindow();
    // With a live window attached, the repeat call reads the angles, shows them and stores them as
    // the last angles.
    sim().setValues(head, "readAngles", {45, -97.5});
    EXPECT_TRUE(ph9Initialize(ctx, headWindow));
    EXPECT_EQ(calls(), std::vector<std::string>{"CoUCC_PH10Commands.readAngles()"});
    EXPECT_EQ(sim().createdCount(head), 1);
    EXPECT_EQ(live.headErrors, std::vector<std::int32_t>{0});
    EXPECT_EQ(live.headAngles, (std::vector<std::pair<double, double>>{{45, -97.5}}));
    EXPECT_EQ(ctx.state.headLastA, 45);
    EXPECT_EQ(ctx.state.headLastB, -97.5);
}

// No `startUp` here, so there is no driver. `ph9SetMsgWindow` answers 0, yet the window it was
// given survives the failed initialisation. The live window shows the stored error 9.
TEST_F(ControllerTest, InitialiseWithoutADriverClearsTheHeadAndKeepsItsWindow) {
    FakeLiveWindow live;
    ctx.state.liveWindow = &live;
    ctx.state.headInitialised = true;
    ctx.state.headMoving = true;
    ctx.state.headLastError = 9;
    EXPECT_EQ(api::ph9SetMsgWindow(ctx, 0x77), 0);
    EXPECT_FALSE(ph9Initialize(ctx, headWindow));
    EXPECT_FALSE(ctx.state.headInitialised);
    EXPECT_FALSE(ctx.state.headMoving);
    EXPECT_EQ(ctx.state.headMsgWindow, 0x77u);
    EXPECT_TRUE(sim().lines().empty());
    EXPECT_EQ(live.headErrors, std::vector<std::int32_t>{9});
    EXPECT_EQ(live.headAngles, (std::vector<std::pair<double, double>>{{-1, -1}}));
    // Detach before `live` goes out of scope.
    ctx.state.liveWindow = nullptr;
}

TEST_F(ProbeHead, AMoveTurnsTheHeadLogsItAndClearsTheMoveEndBits) {
    initialiseHead();
    bindLogForTest();
    clearLog();
    sim().setErrorText(0, "No error");
    // 0x100 and 0x1 are set next to the move-end bits to show that only those two bits are
    // cleared.
    ctx.state.statusFlags = moveEndBits | 0x100u | 0x1u;
    EXPECT_TRUE(ph9MoveTo(ctx, 90, -7.5));
    EXPECT_EQ(calls(), (std::vector<std::string>{
                           "CoUCC_PH10Commands.moveTo(90, -7.5)",
                           "CoUCC_PH10Commands.errorCode()",
                           "CoUCC_error.errorText(0)",
                       }));
    // Angles are logged right-aligned with one decimal, and the error as eight hex digits followed
    // by the server's text.
    EXPECT_EQ(logLines(),
              (std::vector<std::string>{">  ph9_MoveTo   90.0  -7.5", "   PH10 ERROR : 00000000  No error"}));
    EXPECT_EQ(ctx.state.statusFlags, 0x101u);
    EXPECT_EQ(ctx.state.headLastA, 90);
    EXPECT_EQ(ctx.state.headLastB, -7.5);
    EXPECT_FALSE(ctx.state.headMoving);
    EXPECT_TRUE(platform.messages.empty());
    EXPECT_TRUE(platform.boxes.empty());
}

TEST_F(ProbeHead, AHeadErrorIsLoggedKeptAndSignalledOnlyWhenCheckStatusIsOne) {
    struct Case {
        std::int32_t checkStatus;
        bool moveDone;
        bool posted;
    };
    // `checkStatus` 1 posts the error message; 2 and 0 only log and keep the error. The last case
    // shows the post does not depend on the move's own result.
    for (const Case& c :
         {Case{1, true, true}, Case{2, true, false}, Case{0, true, false}, Case{1, false, true}}) {
        SCOPED_TRACE(std::to_string(c.checkStatus) + (c.moveDone ? " done" : " not done"));
        // Only the first pass really initialises; later passes refresh the window and clear the
        // record.
        initialiseHead();
        bindLogForTest();
        clearLog();
        platform.messages.clear();
        ctx.state.headLastA = 1;
        ctx.state.headLastB = 2;
        ctx.state.driverSettings.phc1050CheckStatus = c.checkStatus;
        // The first value is what `moveTo` returns. A failed move keeps the last angles (1, 2),
        // while a done move stores the commanded ones.
        sim().setResult(head, "moveTo", c.moveDone ? 1 : 0, 0);
        sim().setResult(head, "errorCode", 1, 0x1A);
        sim().setErrorText(0x1A, "Head collision");

        EXPECT_EQ(ph9MoveTo(ctx, -105, 180), c.moveDone) << "the move's own result";
        EXPECT_EQ(logLines(), (std::vector<std::string>{">  ph9_MoveTo -105.0 180.0",
                                                        "   PH10 ERROR : 0000001A  Head collision"}));
        EXPECT_EQ(ctx.state.headLastError, 0x1A);
        EXPECT_EQ(ctx.state.headLastA, c.moveDone ? -105 : 1);
        EXPECT_EQ(ctx.state.headLastB, c.moveDone ? 180 : 2);
        if (c.posted)
            EXPECT_EQ(platform.messages, (std::vector<RecordedMessage>{{headWindow, wmHeadError, 0, 128}}));
        else
            EXPECT_TRUE(platform.messages.empty());
        EXPECT_TRUE(platform.boxes.empty());
    }
}

TEST_F(ProbeHead, AMoveRefreshesTheLiveWindowWithTheReadBackAngles) {
    initialiseHead();
    attachLiveWindow();
    sim().setValues(head, "readAngles", {89.9, -7.4});
    EXPECT_TRUE(ph9MoveTo(ctx, 90, -7.5));
    EXPECT_EQ(calls().back(), "CoUCC_PH10Commands.readAngles()");
    EXPECT_EQ(live.headErrors, std::vector<std::int32_t>{0});
    EXPECT_EQ(live.headAngles, (std::vector<std::pair<double, double>>{{89.9, -7.4}}));
    EXPECT_EQ(ctx.state.headLastA, 89.9) << "the read-back replaces the commanded angles";
    EXPECT_EQ(ctx.state.headLastB, -7.4);

    // When the read-back fails, the live window gets (−1, −1) and the commanded angles are kept.
    sim().setResult(head, "readAngles", 0, 0);
    EXPECT_TRUE(ph9MoveTo(ctx, 30, 15));
    EXPECT_EQ(live.headAngles.back(), (std::pair<double, double>{-1, -1}));
    EXPECT_EQ(ctx.state.headLastA, 30);
    EXPECT_EQ(ctx.state.headLastB, 15);
}

TEST_F(ProbeHead, AMoveBeforeInitialisationCallsNothingButStillRefreshesAndClears) {
    // Without initialisation the move makes no server calls and writes no log. It still resets the
    // stored error to 0, clears the move-end bits (0x8 survives) and refreshes the live window.
    bindLogForTest();
    clearLog();
    ctx.state.headLastError = 7;
    ctx.state.statusFlags = moveEndBits | 0x8u;
    attachLiveWindow();
    EXPECT_FALSE(ph9MoveTo(ctx, 10, 20));
    EXPECT_TRUE(calls().empty());
    EXPECT_TRUE(logLines().empty());
    EXPECT_EQ(ctx.state.headLastError, 0);
    EXPECT_EQ(ctx.state.statusFlags, 0x8u);
    EXPECT_EQ(live.headErrors, std::vector<std::int32_t>{0});
    EXPECT_EQ(live.headAngles, (std::vector<std::pair<double, double>>{{-1, -1}}));
}

TEST_F(ProbeHead, AFailingMoveCallNeverLeavesTheHeadMoving) {
    initialiseHead();
    // The failing HRESULT comes back as a thrown `ServerCallFailed`, and `headMoving` must still
    // read false afterwards.
    sim().setHresult(head, "moveTo", E_FAIL);
    ctx.state.statusFlags = moveEndBits;
    EXPECT_THROW(ph9MoveTo(ctx, 1, 2), ServerCallFailed);
    EXPECT_FALSE(ctx.state.headMoving);
}

TEST_F(ProbeHead, AfterShutDownTheHeadCallsReportFalseWithoutTouchingTheServer) {
    initialiseHead();
    // Shutting the hardware down leaves `headInitialised` set, yet every head call below answers
    // false without reaching the server.
    ASSERT_TRUE(api::cntDeInitHardware(ctx));
    ASSERT_TRUE(ctx.state.headInitialised);
    bindLogForTest();
    clearLog();
    clearCalls();
    double a = 5;
    double b = 6;
    EXPECT_FALSE(ph9MoveTo(ctx, 10, 20));
    // The move still writes its log line; read-back leaves `a` and `b` untouched.
    EXPECT_EQ(logLines(), std::vector<std::string>{">  ph9_MoveTo   10.0  20.0"});
    EXPECT_FALSE(ph9ReadPos(ctx, &a, &b));
    EXPECT_FALSE(ph9SetAutoMode(ctx, false));
    EXPECT_TRUE(calls().empty());
    EXPECT_EQ(a, 5);
    EXPECT_EQ(b, 6);
}

TEST_F(ProbeHead, AfterShutDownAndANewStartUpTheHeadIsInitialisedAgainAndMoves) {
    initialiseHead();
    ASSERT_TRUE(api::cntDeInitHardware(ctx));
    ASSERT_TRUE(ctx.state.headInitialised);
    // A fresh start-up leads the next initialisation to create the head object again, beginning
    // with `InitialiseObject`.
    startUp();
    sim().setValues(positionStatus, "phcPreCheck", {0});
    clearCalls();
    EXPECT_TRUE(ph9Initialize(ctx, headWindow));
    const auto lines = calls();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front().rfind("CoUCC_PH10Commands.InitialiseObject(", 0), 0u) << lines.front();
    EXPECT_NE(ctx.state.headObject, nullptr);
    sim().setValues(head, "moveTo", {1});
    EXPECT_TRUE(ph9MoveTo(ctx, 90, 180));
}

TEST_F(ProbeHead, ReadPosPassesTheAnglesThroughAndToleratesMissingPlaces) {
    initialiseHead();
    // Read-back passes the two angles straight through. Unlike a move, it leaves `headLastA` and
    // `headLastB` alone.
    sim().setValues(head, "readAngles", {12.5, -30});
    double a = 0;
    double b = 0;
    EXPECT_TRUE(ph9ReadPos(ctx, &a, &b));
    EXPECT_EQ(a, 12.5);
    EXPECT_EQ(b, -30);
    EXPECT_EQ(calls(), std::vector<std::string>{"CoUCC_PH10Commands.readAngles()"});
    EXPECT_EQ(ctx.state.headLastA, 0) << "a plain read keeps the last angles";

    // A null pointer skips that angle and still succeeds.
    b = 0;
    EXPECT_TRUE(ph9ReadPos(ctx, nullptr, &b));
    EXPECT_EQ(b, -30);
    a = 0;
    EXPECT_TRUE(ph9ReadPos(ctx, &a, nullptr));
    EXPECT_EQ(a, 12.5);
    EXPECT_TRUE(ph9ReadPos(ctx, nullptr, nullptr));

    // A read that the server answers with 0 makes the call return false.
    sim().setResult(head, "readAngles", 0, 0);
    EXPECT_FALSE(ph9ReadPos(ctx, &a, &b));
}

TEST_F(ControllerTest, ReadPosBeforeInitialisationWritesNothing) {
    // Without initialisation nothing is read, the outputs keep their values and no server line is
    // recorded.
    double a = 3;
    double b = 4;
    EXPECT_FALSE(ph9ReadPos(ctx, &a, &b));
    EXPECT_EQ(a, 3);
    EXPECT_EQ(b, 4);
    EXPECT_TRUE(sim().lines().empty());
}

TEST_F(ProbeHead, SetAutoModeSwitchesTheHeadAndShowsTheMode) {
    initialiseHead();
    attachLiveWindow();
    EXPECT_TRUE(ph9SetAutoMode(ctx, false));
    EXPECT_TRUE(ph9SetAutoMode(ctx, true));
    // From here `setManualMode` answers 0 (and 3), so the last request is refused. The live window
    // still shows each requested mode, and `headAutoMode` keeps the refused request.
    sim().setResult(head, "setManualMode", 0, 3);
    EXPECT_FALSE(ph9SetAutoMode(ctx, false));
    EXPECT_EQ(calls(), (std::vector<std::string>{"CoUCC_PH10Commands.setManualMode()",
                                                 "CoUCC_PH10Commands.setAutoMode()",
                                                 "CoUCC_PH10Commands.setManualMode()"}));
    EXPECT_EQ(live.headModes, (std::vector<bool>{false, true, false}));
    EXPECT_FALSE(ctx.state.headAutoMode) << "the request is kept even when refused";
    EXPECT_TRUE(platform.boxes.empty());
}

TEST_F(ControllerTest, TheModeIsKeptBeforeInitialisationAndReportedByGetStatus) {
    // Before initialisation `ph9GetStatus` returns false but still writes the mode: 0 for
    // automatic, 16 for manual. A null pointer also gives false.
    std::int32_t status = -1;
    EXPECT_FALSE(ph9GetStatus(ctx, &status));
    EXPECT_EQ(status, 0) << "automatic at load";
    EXPECT_FALSE(ph9SetAutoMode(ctx, false));
    EXPECT_FALSE(ph9GetStatus(ctx, &status));
    EXPECT_EQ(status, 16);
    EXPECT_FALSE(ph9SetAutoMode(ctx, true));
    EXPECT_FALSE(ph9GetStatus(ctx, &status));
    EXPECT_EQ(status, 0);
    EXPECT_FALSE(ph9GetStatus(ctx, nullptr));
    EXPECT_TRUE(sim().lines().empty());
}

TEST_F(ProbeHead, DeInitializeForgetsTheWindowAndTheMoveButKeepsTheHead) {
    // De-initialising clears the message window and `headMoving` but keeps the head object.
    // `ph9Setup` and `ph9IdleAction` then answer false without calling the server.
    initialiseHead();
    ctx.state.headMoving = true;
    EXPECT_TRUE(api::ph9DeInitialize(ctx));
    EXPECT_EQ(ctx.state.headMsgWindow, 0u);
    EXPECT_FALSE(ctx.state.headMoving);
    EXPECT_TRUE(ctx.state.headInitialised);
    EXPECT_EQ(sim().liveCount(head), 1);
    EXPECT_FALSE(api::ph9Setup(ctx));
    EXPECT_FALSE(api::ph9IdleAction(ctx));
    EXPECT_TRUE(calls().empty());
}

} // namespace
} // namespace zmk::test
