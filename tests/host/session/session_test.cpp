// The host session against the real driver library and the virtual controller: start-up and shut-down
// in the host calling order, boxes answered by policy, touches on the machine model compared with the
// truth of each touch, the errors a touch or move can end in, the probe head, the datum search and
// joystick operation. The same tests run natively and under Wine.

#include "session_bench.h"

#include "session/status_bits.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

namespace {

using namespace zmkhost;
using bench::installation;

// Tolerance unit for every position check below, e.g. one count in expectTruth and two counts
// after a move.
constexpr double count = 0.0001; // mm per count on the bench machine

// Euclidean distance between two points, used to compare an end position with its target.
double distance(const Vec3& a, const Vec3& b) {
    return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) +
                     (a[2] - b[2]) * (a[2] - b[2]));
}

// The point t units from `from` along `direction`; it measures true millimetres only when
// `direction` is a unit vector, as the normals below are.
Vec3 along(const Vec3& from, const Vec3& direction, double t) {
    return {from[0] + t * direction[0], from[1] + t * direction[1], from[2] + t * direction[2]};
}

// The index of the first line at or after `from` that starts with `prefix`; npos when none.
std::size_t findLine(const std::vector<std::string>& lines, const std::string& prefix, std::size_t from = 0) {
    // rfind with start 0 only matches at index 0, so this is a starts-with test; a search from
    // `from` lets callers check several entries in order.
    for (std::size_t i = from; i < lines.size(); ++i)
        if (lines[i].rfind(prefix, 0) == 0)
            return i;
    return std::string::npos;
}

// Each test gets a freshly reset simulator and settings, and a session opened through the bench,
// which it owns in bench_.
class SessionTest : public ::testing::Test {
protected:
    // A problem in the shared installation fails every test here at once, with its message, before
    // the simulator is touched.
    void SetUp() override {
        ASSERT_TRUE(installation().problem.empty()) << installation().problem;
        sim().reset();
        installation().writeSettings();
    }
    // The clock hook is cleared before the session is destroyed, because hooks capture test locals
    // and the session may still pause the clock while it shuts down.
    void TearDown() override {
        // Test-local state that scripts and callbacks refer to is gone by now.
        if (bench_.clock)
            bench_.clock->onPause = nullptr;
        bench_.session.reset();
    }

    const bench::Sim& sim() { return installation().sim; }
    Session& session() { return *bench_.session; }

    // A controller that is linked, engaged, holding, with its datum, and has ended its last move.
    void scriptIdleController() {
        // The bytes are the state described above; tests that script a move call this again to put
        // the controller back at rest between cases.
        sim().status(0x40, 0x11, 0x02);
        sim().setPosition(100.0, 100.0, 100.0);
    }
    // Loads a machine model given as shape lines, with the machine starting at `start`; the model
    // yields the truth of each touch for expectTruth.
    void useModel(const std::string& part, const std::string& start = "100 100 150") {
        ASSERT_EQ(sim().useMachineModel(bench::modelConfig(part, start).c_str()), 1);
    }
    // The overload without options uses the bench defaults; tests that need other poll intervals,
    // time-outs or callbacks build options first.
    bool open(SessionOptions options) { return bench::openSession(bench_, std::move(options)); }
    bool open() { return open(bench::benchOptions(bench_)); }
    // Opens and starts in one step, recording a failed start as a test failure with its described
    // error.
    bool openAndStart() {
        if (!open())
            return false;
        auto started = session().start();
        EXPECT_TRUE(started.ok()) << (started ? "" : describe(started.error()));
        return started.ok();
    }

    // Checks a measured point against the truth of touch `index` of the machine model.
    void expectTruth(const MeasuredPoint& point, int index, const Vec3& direction) {
        // The model's touch record: only the first three values, the position, are compared here.
        double truth[6] = {};
        ASSERT_EQ(sim().getTouch(index, truth), 1) << "touch " << index;
        // Each axis may differ from the truth by one count; the factor 1.0001 keeps a rounding of
        // exactly one count from failing.
        for (std::size_t axis = 0; axis < 3; ++axis)
            EXPECT_LE(std::fabs(point.position[axis] - truth[axis]), count * 1.0001)
                << "touch " << index << " axis " << axis << ": received " << point.position[axis]
                << ", truth " << truth[axis];
        // Dot product of the reported approach direction with the expected unit direction; above
        // 0.999 means within about 2.6 degrees.
        const double cosine = point.direction[0] * direction[0] + point.direction[1] * direction[1] +
                              point.direction[2] * direction[2];
        EXPECT_GT(cosine, 0.999) << "touch " << index << " approach direction";
        EXPECT_TRUE(point.correction.has_value()) << "touch " << index << " correction point";
    }

    // Holds the session, the simulated clock and the host log for the test; destroying its session
    // early is how tests end callbacks before captured locals go.
    bench::BenchSession bench_;
};

// ---- life ----------------------------------------------------------------------------------------------

TEST_F(SessionTest, StartAndShutDownRunTheHostCallingOrderAndAnswerEveryBox) {
    // A single table plane at z 0 lets start-up read a known position, the model's start 100 100
    // 150.
    useModel("plane 0 0 0 0 0 1\n");
    ASSERT_TRUE(open());
    auto started = session().start();
    ASSERT_TRUE(started.ok()) << describe(started.error());
    EXPECT_FALSE(started->datumRequired);
    for (double r : started->resolution)
        EXPECT_DOUBLE_EQ(r, count);
    // Start-up reports the status word it saw; a healthy start must have the servos engaged.
    EXPECT_NE(started->statusWord & status::servosEngaged, 0u);
    EXPECT_FALSE(session().joystick());
    auto position = session().position();
    ASSERT_TRUE(position.ok());
    // Nothing moved, so the position must be exactly the model's start, within 1e-9 rather than a
    // count.
    EXPECT_LT(distance(*position, {100, 100, 150}), 1e-9);
    ASSERT_TRUE(session().shutDown().ok());
    EXPECT_FALSE(session().started());

    // Exactly two boxes: one on start-up and one on shut-down, both answered Ok by the default
    // policy and both echoed in the host log.
    const auto& boxes = session().boxes();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].request.caption, "Nelm UCC Interface");
    EXPECT_EQ(boxes[0].request.text, "UCC initialized");
    EXPECT_EQ(boxes[0].request.buttons, BoxButtons::Ok);
    EXPECT_EQ(boxes[0].answer, BoxAnswer::Ok);
    EXPECT_EQ(boxes[1].request.text, "Motors disengaged");
    const auto& log = bench_.log;
    EXPECT_NE(std::find(log.begin(), log.end(), "box [Nelm UCC Interface] UCC initialized -> OK"), log.end());
    EXPECT_NE(std::find(log.begin(), log.end(), "box [Nelm UCC Interface] Motors disengaged -> OK"),
              log.end());

    // The driver's log shows the host calling order.
    const auto lines = installation().driverLog();
    // Each entry is searched from where the previous one was found, so the assertion fails if an
    // entry is missing or out of order.
    std::size_t at = 0;
    for (const char* entry :
         {">  mot_inithardware", ">  cnt_initdatatransfer", ">  mot_initMotors",
          ">  mot_SetJoystickMode FALSE", ">  mot_DeinitMotors", ">  cnt_deinithardware"}) {
        at = findLine(lines, entry, at);
        ASSERT_NE(at, std::string::npos) << "driver log lacks, in order: " << entry;
    }
}

TEST_F(SessionTest, TheRetryQuestionIsAnsweredByThePolicyAndAFailedStartUpSaysWhy) {
    scriptIdleController();
    // Every link Open returns error 17, which the next line gives a readable text; start-up cannot
    // succeed on any attempt.
    sim().setResult("CoUCC_link", "Open", 0, 17);
    sim().setErrorText(17, "no controller on the bus");
    auto options = bench::benchOptions(bench_);
    int questions = 0;
    // The policy answers Yes to the first retry question and No to the second, so start-up makes
    // exactly two attempts.
    options.boxPolicy = [&questions](const BoxRequest& box) {
        if (box.buttons != BoxButtons::YesNo)
            return BoxAnswer::Ok;
        return ++questions == 1 ? BoxAnswer::Yes : BoxAnswer::No;
    };
    ASSERT_TRUE(open(options));
    auto started = session().start();
    ASSERT_FALSE(started.ok());
    EXPECT_EQ(started.error().kind, ErrorKind::StartUpFailed);
    EXPECT_NE(started.error().message.find("no controller on the bus"), std::string::npos)
        << started.error().message;
    EXPECT_FALSE(session().started());

    const auto& boxes = session().boxes();
    // Three boxes per attempt: the link error, the controller error and the retry question; two
    // attempts make six.
    ASSERT_EQ(boxes.size(), 6u);
    // Both attempts must produce the same three boxes in the same order, the error text carrying
    // the scripted message.
    for (std::size_t pass = 0; pass < 2; ++pass) {
        EXPECT_EQ(boxes[3 * pass].request.text, "Error in UCC_link.Open:    no controller on the bus");
        EXPECT_EQ(boxes[3 * pass + 1].request.text, "Error when trying to link to VAV1 controller");
        EXPECT_EQ(boxes[3 * pass + 2].request.buttons, BoxButtons::YesNo);
        EXPECT_NE(boxes[3 * pass + 2].request.text.find("Do you want to try reinitialize UCC interface ?"),
                  std::string::npos);
    }
    EXPECT_EQ(boxes[2].answer, BoxAnswer::Yes);
    EXPECT_EQ(boxes[5].answer, BoxAnswer::No);
    // One Open per attempt: the Yes led to a second attempt, the No ended start-up.
    EXPECT_EQ(sim().count("CoUCC_link.Open"), 2u);
    EXPECT_EQ(
        std::count_if(bench_.log.begin(), bench_.log.end(),
                      [](const std::string& l) { return l.rfind("box [Nelm UCC Interface] ", 0) == 0; }),
        6);

    // Shutting down after the failed start-up releases the server objects the attempts created.
    EXPECT_GT(sim().liveCount("CoUCC_link"), 0);
    // Shut-down still runs after a failed start and adds the Motors disengaged box as a seventh.
    ASSERT_TRUE(session().shutDown().ok());
    EXPECT_EQ(sim().liveCount("CoUCC_link"), 0);
    EXPECT_EQ(sim().liveCount("CoUCC_MCUAssessor"), 0);
    ASSERT_EQ(session().boxes().size(), 7u);
    EXPECT_EQ(session().boxes()[6].request.text, "Motors disengaged");
    // The policy captures `questions` by reference, so the session must go while the counter still
    // exists.
    bench_.session.reset(); // before the policy's counter goes
}

TEST_F(SessionTest, APolicyAnswerThatIsNoButtonOfTheBoxCountsAsTheSafeAnswer) {
    scriptIdleController();
    sim().setResult("CoUCC_link", "Open", 0, 17);
    auto options = bench::benchOptions(bench_);
    int asked = 0;
    // Yes to a warning and Retry to the question: neither is a button of its box.
    options.boxPolicy = [&asked](const BoxRequest& box) {
        ++asked;
        // Neither answer is a button of its box, so the session must use the safe answer of each
        // box instead.
        return box.buttons == BoxButtons::YesNo ? BoxAnswer::Retry : BoxAnswer::Yes;
    };
    ASSERT_TRUE(open(options));
    EXPECT_FALSE(session().start().ok());
    // Three boxes were asked: the link error, the controller error, and one retry question; no
    // second attempt followed.
    EXPECT_EQ(asked, 3);
    ASSERT_EQ(session().boxes().size(), 3u);
    EXPECT_EQ(session().boxes()[0].answer, BoxAnswer::Ok);
    // The Retry given to the Yes/No question is recorded as No, which is why Open runs only once.
    EXPECT_EQ(session().boxes()[2].answer, BoxAnswer::No);
    EXPECT_EQ(sim().count("CoUCC_link.Open"), 1u);
    bench_.session.reset(); // before the policy's counter goes
}

TEST_F(SessionTest, OperationsBeforeStartAndBadArgumentsAreRefusedWithoutControllerCalls) {
    scriptIdleController();
    ASSERT_TRUE(open());
    // Before start every operation is refused with NotStarted, and the call count below proves
    // none of them reached the controller.
    EXPECT_EQ(session().moveTo({1, 2, 3}).error().kind, ErrorKind::NotStarted);
    EXPECT_EQ(session().touch({1, 2, 3}).error().kind, ErrorKind::NotStarted);
    EXPECT_EQ(session().poll().error().kind, ErrorKind::NotStarted);
    EXPECT_EQ(session().searchDatum().error().kind, ErrorKind::NotStarted);
    EXPECT_EQ(sim().callCount(), 0);

    ASSERT_TRUE(session().start().ok());
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // Counted before the bad calls so the last check proves none of them sent a move.
    const std::size_t movesBefore = sim().count("CoUCC_cmd_blended_move");
    EXPECT_EQ(session().moveTo({nan, 0, 0}).error().kind, ErrorKind::InvalidArgument);
    // Finite coordinates but a zero second argument are refused as well, not only non-finite
    // values.
    EXPECT_EQ(session().moveTo({0, 0, 0}, 0.0).error().kind, ErrorKind::InvalidArgument);
    EXPECT_EQ(session().touch({0, inf, 0}).error().kind, ErrorKind::InvalidArgument);
    EXPECT_EQ(session().moveBy({0, 0, nan}).error().kind, ErrorKind::InvalidArgument);
    EXPECT_EQ(session().movePath({{0, 0, 0}, {nan, 0, 0}}).error().kind, ErrorKind::InvalidArgument);
    // Each probe below is invalid in one way: a zero direction, a zero or negative motion value, a
    // NaN direction component, or an infinite motion value.
    const struct {
        Vec3 direction;
        ProbeMotion motion;
    } badProbes[] = {{{0, 0, 0}, {}},          {{0, 0, -1}, {5, 0, 5}}, {{0, 0, -1}, {-1, 5, 5}},
                     {{0, 0, -1}, {5, 5, -1}}, {{0, nan, -1}, {}},      {{0, 0, -1}, {5, inf, 5}}};
    for (const auto& bad : badProbes)
        EXPECT_EQ(session().probe({0, 0, 0}, bad.direction, bad.motion).error().kind,
                  ErrorKind::InvalidArgument);
    // Negative values in either of the first two probing settings are refused.
    EXPECT_EQ(session().setProbing({-1.0, 1.0, true, 0, 0}).error().kind, ErrorKind::InvalidArgument);
    EXPECT_EQ(session().setProbing({5.0, -1.0, true, 0, 0}).error().kind, ErrorKind::InvalidArgument);
    // The head was never initialised, so a head move is a state error rather than an argument
    // error.
    EXPECT_EQ(session().moveHead(0, 0).error().kind, ErrorKind::InvalidState);
    EXPECT_EQ(sim().count("CoUCC_cmd_blended_move"), movesBefore);
}

TEST_F(SessionTest, AMissingDriverIsAClearError) {
    auto options = bench::benchOptions(bench_);
    // A path that does not exist: open must fail at loading the library and name the path in its
    // message.
    options.driverPath = (installation().base / "no-such-driver.library").string();
    auto opened = Session::open(options);
    ASSERT_FALSE(opened.ok());
    EXPECT_EQ(opened.error().kind, ErrorKind::LibraryNotLoaded);
    EXPECT_NE(opened.error().message.find("no-such-driver.library"), std::string::npos);
}

// ---- touches on the machine model ---------------------------------------------------------------------

TEST_F(SessionTest, TouchesOnASphereAndAPlaneAreWithinOneCountOfTheTruth) {
    const Vec3 centre{300, 200, 50};
    // A touch on the sphere leaves the tip centre 14.5 mm from the sphere's centre, so that is the
    // nominal point along each normal.
    const double reach = 12.5 + 2.0; // sphere radius + tip radius
    useModel("plane 0 0 0 0 0 1\nsphere 300 200 50 12.5\n");
    ASSERT_TRUE(openAndStart());
    ASSERT_TRUE(session().setProbing({5.0, 1.0, true, 0.0, 0.0}).ok());
    const double s = std::sqrt(0.5);
    // Normals over the upper half only, including two at 45 degrees; a lower one would reach the
    // sphere from below the table.
    const std::vector<Vec3> normals{{0, 0, 1},  {1, 0, 0}, {-1, 0, 0}, {0, 1, 0},
                                    {0, -1, 0}, {s, 0, s}, {0, -s, s}};
    // Clearance height for moves between touches, above the sphere's top at 62.5 mm.
    const double safeZ = 100.0;
    int touches = 0;
    for (const auto& n : normals) {
        // For the top normal: nominal (300, 200, 64.5) and approach point (300, 200, 69.5), 5 mm
        // outside the nominal.
        const Vec3 nominal = along(centre, n, reach);
        const Vec3 inwards{-n[0], -n[1], -n[2]};
        const Vec3 approach = along(nominal, n, 5.0);
        ASSERT_TRUE(session().moveTo({approach[0], approach[1], safeZ}).ok());
        // The probe approaches along the inward normal; its index in the model's touch list is the
        // running count of touches.
        auto point = session().probe(nominal, inwards, {5.0, 5.0, 5.0});
        ASSERT_TRUE(point.ok()) << describe(point.error());
        expectTruth(*point, touches++, inwards);
        ASSERT_TRUE(session().moveTo({approach[0], approach[1], safeZ}).ok());
    }
    // The table, away from the sphere.
    for (const Vec3 nominal : {Vec3{150, 120, 2}, Vec3{420, 300, 2}}) {
        ASSERT_TRUE(session().moveTo({nominal[0], nominal[1], safeZ}).ok());
        auto point = session().probe(nominal, {0, 0, -1}, {5.0, 5.0, 5.0});
        ASSERT_TRUE(point.ok()) << describe(point.error());
        expectTruth(*point, touches++, {0, 0, -1});
    }
    // The model saw exactly as many touches as were measured, and each measurement came with a
    // correction point and no stray points.
    EXPECT_EQ(sim().touchCount(), touches);
    EXPECT_EQ(session().counters().pointsReceived, static_cast<std::uint64_t>(touches));
    EXPECT_EQ(session().counters().correctionPoints, static_cast<std::uint64_t>(touches));
    EXPECT_TRUE(session().takeStrayPoints().empty());
}

TEST_F(SessionTest, ATouchWithTheDriverSplittingTheMoveMeasuresAtTouchSpeed) {
    useModel("plane 0 0 0 0 0 1\n");
    auto options = bench::benchOptions(bench_);
    // A longer poll interval keeps the call record short enough to read back with calls(before).
    options.pollIntervalMs = 40; // fewer polls: the call record is read back below
    ASSERT_TRUE(open(options));
    ASSERT_TRUE(session().start().ok());
    // Underrun 5 (the driver's minimum) and overrun 2: the last 7 mm before the target are the touch part.
    EXPECT_FALSE(session().probing().has_value());
    ASSERT_TRUE(session().setProbing({5.0, 1.0, true, 2.0, 5.0}).ok());
    ASSERT_TRUE(session().probing().has_value());
    EXPECT_EQ(session().probing()->underrun, 5.0);
    // Back-off at the touch speed, 1 mm.
    EXPECT_EQ(sim().count("CoUCC_cmd_enter_backoff_parameters.execute(CoUCC_link#1, 5, 1)"), 1u);
    ASSERT_TRUE(session().moveTo({200, 150, 60}).ok());
    // Calls before this index belong to start-up and the positioning move, so only the touch's
    // commands are read.
    const std::int32_t before = sim().callCount();
    auto point = session().touch({200, 150, 0.5});
    ASSERT_TRUE(point.ok()) << describe(point.error());
    expectTruth(*point, 0, {0, 0, -1});
    std::vector<std::string> commands;
    // Keep only the blended move commands the touch sent.
    for (const auto& call : sim().calls(before))
        if (call.rfind("CoUCC_cmd_blended_move.", 0) == 0)
            commands.push_back(call);
    ASSERT_EQ(commands.size(), 1u);
    // Split point 7 mm before the target, then the target.
    EXPECT_NE(commands[0].find("[200, 200], [150, 150], [7.5, 0.5], 2"), std::string::npos) << commands[0];
}

TEST_F(SessionTest, ATouchMoveThatMeetsNothingIsNoTouchAndTheMachineIsRetracted) {
    useModel("plane 0 0 0 0 0 1\n");
    // With NoDPError the driver also flags the missing point in the status word (bit 17).
    for (const bool noDpError : {false, true}) {
        SCOPED_TRACE(noDpError ? "NoDPError=1" : "NoDPError=0");
        // Settings are rewritten per pass, so the second pass starts with NoDPError set.
        installation().writeSettings(noDpError ? "NoDPError=1\r\n" : "");
        // The session is reopened only when none exists; each pass starts and shuts down itself.
        if (!bench_.session) {
            ASSERT_TRUE(open());
        }
        ASSERT_TRUE(session().start().ok());
        ASSERT_TRUE(session().setProbing({5.0, 1.0, true, 0.0, 0.0}).ok());
        ASSERT_TRUE(session().moveTo({100, 100, 50}).ok());
        // The table's surface is 2 mm below the tip centre's lowest reach here: 30 - 5 = 25.
        auto point = session().probe({100, 100, 30}, {0, 0, -1}, {5.0, 5.0, 8.0});
        ASSERT_FALSE(point.ok());
        EXPECT_EQ(point.error().kind, ErrorKind::NoTouch);
        EXPECT_NE(point.error().statusWord & status::stopped, 0u);
        EXPECT_EQ((point.error().statusWord & status::noMeasuredPoint) != 0, noDpError);
        auto position = session().position();
        ASSERT_TRUE(position.ok());
        // The tip is expected back at z 38, the nominal 30 plus the last motion value 8, within
        // two counts.
        EXPECT_LT(distance(*position, {100, 100, 38}), 2 * count);
        EXPECT_EQ(sim().touchCount(), 0);
        EXPECT_TRUE(session().takeStrayPoints().empty());
        // The next touch measures again.
        auto next = session().probe({100, 100, 2}, {0, 0, -1}, {5.0, 5.0, 5.0});
        ASSERT_TRUE(next.ok()) << describe(next.error());
        // Index 0 again: the failed probe left the model without any touch.
        expectTruth(*next, 0, {0, 0, -1});
        ASSERT_TRUE(session().shutDown().ok());
        // The simulator is reset for the next pass, so its touch count starts over and the model
        // must be loaded again.
        sim().reset();
        useModel("plane 0 0 0 0 0 1\n");
    }
}

// A move that starts and ends between two polls leaves the status word as it was, so no status-changed
// message is posted: the session must see the end in the word mot_GetAxisStatus returns.
TEST_F(SessionTest, ManyShortMovesEachEndingBetweenTwoPollsNeverHang) {
    // The machine starts 10 mm above the table so that short moves reach it quickly.
    useModel("plane 0 0 0 0 0 1\n", "100 100 10");
    auto options = bench::benchOptions(bench_);
    options.pollIntervalMs = 250; // longer than any of the moves below takes
    options.moveTimeoutMs = 5000;
    ASSERT_TRUE(open(options));
    ASSERT_TRUE(session().start().ok());
    ASSERT_TRUE(session().setProbing({10.0, 0.5, true, 0.0, 0.0}).ok());
    ASSERT_TRUE(session().moveTo({100, 100, 2.5}).ok());
    // Each probe below is followed by checks against the truth at the same index, so any lost or
    // duplicated touch shows as a mismatch.
    const int points = 1000;
    for (int i = 0; i < points; ++i) {
        // A 20 by 50 grid of nominal points, x from 100 to 119 and y from 100 to 149, all on the
        // table.
        const Vec3 nominal{100.0 + (i % 20) * 1.0, 100.0 + (i / 20) * 1.0, 2.0};
        auto point = session().probe(nominal, {0, 0, -1}, {0.5, 0.5, 0.5});
        ASSERT_TRUE(point.ok()) << "point " << i << ": " << describe(point.error());
        double truth[6] = {};
        ASSERT_EQ(sim().getTouch(i, truth), 1);
        for (std::size_t axis = 0; axis < 3; ++axis)
            ASSERT_LE(std::fabs(point->position[axis] - truth[axis]), count * 1.0001) << "point " << i;
    }
    const auto& seen = session().counters();
    EXPECT_EQ(seen.pointsReceived, static_cast<std::uint64_t>(points));
    // One positioning move plus three moves for each probe.
    EXPECT_EQ(seen.moves, 1u + 3u * points);
    // Most moves posted no status-changed message at all.
    EXPECT_LT(seen.statusChangedMessages, seen.moves / 10);
    std::printf("%d touches: %llu moves, %llu polls, %llu status-changed messages\n", points,
                static_cast<unsigned long long>(seen.moves), static_cast<unsigned long long>(seen.polls),
                static_cast<unsigned long long>(seen.statusChangedMessages));
}

TEST_F(SessionTest, APositioningMoveIntoThePartIsACollisionAndTheMachineMeasuresAfterwards) {
    useModel("plane 0 0 0 0 0 1\nsphere 300 200 50 12.5\n");
    ASSERT_TRUE(openAndStart());
    ASSERT_TRUE(session().setProbing({5.0, 1.0, true, 0.0, 0.0}).ok());
    ASSERT_TRUE(session().moveTo({300, 200, 100}).ok());
    // The target lies inside the sphere, whose top is at 62.5; the move meets the part with
    // probing on, a collision.
    auto crash = session().moveTo({300, 200, 20});
    ASSERT_FALSE(crash.ok());
    EXPECT_EQ(crash.error().kind, ErrorKind::Collision);
    EXPECT_NE(crash.error().statusWord & status::probeDeflected, 0u);
    EXPECT_TRUE(session().takeStrayPoints().empty()); // probing was off: the driver made no point of it

    ASSERT_TRUE(session().moveTo({300, 200, 100}).ok());
    auto point = session().probe({300, 200, 64.5}, {0, 0, -1}, {5.0, 5.0, 5.0});
    ASSERT_TRUE(point.ok()) << describe(point.error());
    // Checked against the model's second touch, index 1, the first being the contact made by the
    // collision.
    expectTruth(*point, 1, {0, 0, -1});
}

TEST_F(SessionTest, PathsAndRelativeMovesEndWhereTheyWereSent) {
    useModel("plane 0 0 0 0 0 1\n");
    auto options = bench::benchOptions(bench_);
    options.pollIntervalMs = 40; // fewer polls: the call record is read back below
    ASSERT_TRUE(open(options));
    ASSERT_TRUE(session().start().ok());
    std::vector<Vec3> path;
    // Twelve points, x rising by 5 mm from 110 and y alternating between 100 and 110, all at z
    // 120.
    for (int i = 0; i < 12; ++i)
        path.push_back({110.0 + 5 * i, 100.0 + (i % 2) * 10, 120.0});
    const std::int32_t before = sim().callCount();
    ASSERT_TRUE(session().movePath(path).ok());
    std::vector<std::string> commands;
    for (const auto& call : sim().calls(before))
        if (call.rfind("CoUCC_cmd_blended_move.", 0) == 0)
            commands.push_back(call);
    // The path goes out as a command of nine points followed by one of the remaining three.
    ASSERT_EQ(commands.size(), 2u); // 9 + 3 points
    EXPECT_NE(
        commands[0].find("[110, 115, 120, 125, 130, 135, 140, 145, 150], [100, 110, 100, 110, 100, 110, 100, "
                         "110, 100], [120, 120, 120, 120, 120, 120, 120, 120, 120], 9)"),
        std::string::npos)
        << commands[0];
    EXPECT_NE(commands[1].find("[155, 160, 165], [110, 100, 110], [120, 120, 120], 3)"), std::string::npos)
        << commands[1];
    auto position = session().position();
    ASSERT_TRUE(position.ok());
    // The path's last point is (165, 110, 120).
    EXPECT_LT(distance(*position, path.back()), 2 * count);
    ASSERT_TRUE(session().moveBy({-10, 5, 20}).ok());
    position = session().position();
    ASSERT_TRUE(position.ok());
    // (165, 110, 120) plus the relative move (-10, 5, 20) gives (155, 115, 140).
    EXPECT_LT(distance(*position, {155, 115, 140}), 2 * count);
}

TEST_F(SessionTest, TheWaitObserverSeesTheMachineMoveAndCanAbortTheMove) {
    useModel("plane 0 0 0 0 0 1\n");
    auto options = bench::benchOptions(bench_);
    std::vector<double> heights;
    // The observer receives each polled position; it returns true to let the move go on and false
    // to abort it.
    options.whileWaiting = [&heights](std::uint32_t, const Vec3& position) {
        heights.push_back(position[2]);
        return position[2] > 100.0; // abort once below 100 mm
    };
    ASSERT_TRUE(open(options));
    ASSERT_TRUE(session().start().ok());
    auto moved = session().moveTo({100, 100, 20});
    ASSERT_FALSE(moved.ok());
    EXPECT_EQ(moved.error().kind, ErrorKind::Aborted);
    // At least three observations, so the ordering check below compares more than one pair.
    ASSERT_GE(heights.size(), 3u);
    // Reversed ascending order means the heights never increase.
    EXPECT_TRUE(std::is_sorted(heights.rbegin(), heights.rend())); // going down, never up
    auto position = session().position();
    ASSERT_TRUE(position.ok());
    EXPECT_LE((*position)[2], 100.0);
    EXPECT_GT((*position)[2], 90.0); // stopped where it was asked to, far from the target
    const std::int32_t calls = sim().callCount();
    // Exactly one abort in the last 400 calls: the session aborted as soon as the observer
    // returned false.
    EXPECT_EQ(sim().count("CoUCC_cmd_abort.execute", calls - 400), 1u);
    // The observer captures `heights` by reference, so the session must go first.
    bench_.session.reset(); // before `heights` goes
}

// ---- faults, from the scripted controller --------------------------------------------------------------

// Plays scripted status bytes at given times (ms after `arm`) as the session's clock moves.
struct StatusScript {
    // Status bytes 0 to 3 played once `at` milliseconds after arming.
    struct Step {
        std::uint64_t at;
        std::array<std::uint8_t, 4> bytes;
    };
    std::vector<Step> steps;
    std::uint64_t armedAt = 0;
    std::size_t next = 0;
    // Records the arming time and replays from the first step, so one script may be rearmed with
    // new steps.
    void arm(bench::SimClock& clock, const bench::Sim& sim) {
        armedAt = clock.nowMs();
        next = 0;
        // Captures the script and the simulator by reference; callers clear onPause before the
        // script goes.
        clock.onPause = [this, &sim](std::uint64_t now) {
            // Plays every step whose time has passed at this pause, possibly several at once, so a
            // long pause does not skip one.
            while (next < steps.size() && now >= armedAt + steps[next].at) {
                const auto& b = steps[next++].bytes;
                sim.status(b[0], b[1], b[2], b[3]);
            }
        };
    }
};

TEST_F(SessionTest, TheEndOfAScriptedMoveDecidesItsOutcome) {
    // One case per move outcome: the bytes at the end of the move decide whether it succeeds and
    // which error kind and status bit it reports.
    const struct Case {
        const char* name;
        std::array<std::uint8_t, 4> end; // status bytes 0 to 3 at the end of the move
        bool touchMove;
        std::optional<ErrorKind> expected;
        std::uint32_t bit; // a bit the error's status word carries
    } cases[] = {
        {"normal end of a positioning move", {0x40, 0x11, 0x02, 0x02}, false, std::nullopt, status::stopped},
        {"probe deflected with probing off",
         {0x00, 0x01, 0x02, 0x02},
         false,
         ErrorKind::Collision,
         status::probeDeflected},
        {"end flag 0x02 with probing off",
         {0x40, 0x03, 0x02, 0x02},
         false,
         ErrorKind::Collision,
         status::probeDeflected},
        {"end flag 0x04", {0x40, 0x05, 0x02, 0x02}, false, ErrorKind::AbnormalMoveEnd, 0x20},
        {"end flag 0x20", {0x40, 0x21, 0x02, 0x02}, true, ErrorKind::AbnormalMoveEnd, status::endFlag20},
        {"controller error bits in byte 2",
         {0x40, 0x01, 0x22, 0x02},
         false,
         ErrorKind::MachineFault,
         status::fatalFault},
        {"air pressure low",
         {0x44, 0x11, 0x02, 0x02},
         false,
         ErrorKind::MachineFault,
         status::airPressureLow},
        {"scales error", {0x48, 0x11, 0x02, 0x02}, false, ErrorKind::MachineFault, status::scalesError},
        {"crash switch", {0x42, 0x11, 0x02, 0x02}, false, ErrorKind::MachineFault, status::fatalFault},
        {"touch move ended without a point",
         {0x40, 0x11, 0x02, 0x02},
         true,
         ErrorKind::NoTouch,
         status::stopped},
    };
    // The first call scripts the state start-up reads.
    scriptIdleController();
    ASSERT_TRUE(openAndStart());
    StatusScript script;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from the idle state, so one case's end bytes do not carry into the
        // next.
        scriptIdleController();
        // First the moving bytes also used in the time-out test, then the case's end bytes 40 ms
        // later.
        script.steps = {{0, {0x40, 0x00, 0x05, 0x02}}, {40, c.end}};
        script.arm(*bench_.clock, sim());
        // A touch case runs its touch here; a positioning case starts from an ok placeholder that
        // the moveTo result replaces.
        auto outcome = c.touchMove ? session().touch({100, 100, 50}) : Result<MeasuredPoint>(MeasuredPoint{});
        if (!c.touchMove) {
            auto moved = session().moveTo({100, 100, 50});
            outcome =
                moved.ok() ? Result<MeasuredPoint>(MeasuredPoint{}) : Result<MeasuredPoint>(moved.error());
        }
        if (!c.expected) {
            EXPECT_TRUE(outcome.ok()) << describe(outcome.error());
        } else {
            ASSERT_FALSE(outcome.ok());
            EXPECT_EQ(outcome.error().kind, *c.expected) << describe(outcome.error());
            EXPECT_NE(outcome.error().statusWord & c.bit, 0u) << describe(outcome.error());
        }
        // Cleared so the script is not replayed at pauses between cases.
        bench_.clock->onPause = nullptr;
    }
}

TEST_F(SessionTest, AnEmergencyStopEndsTheMoveAndNothingMovesUntilItIsReleasedAndTheServosEngaged) {
    scriptIdleController();
    auto options = bench::benchOptions(bench_);
    std::vector<std::pair<std::uint32_t, std::uint32_t>> changes;
    // Records each status change the host is told of as a previous and new word.
    options.onStatusChange = [&changes](std::uint32_t previous, std::uint32_t now) {
        changes.emplace_back(previous, now);
    };
    ASSERT_TRUE(open(options));
    ASSERT_TRUE(session().start().ok());
    ASSERT_FALSE(changes.empty());
    // The first change reported starts from a zero word, the state before start-up.
    EXPECT_EQ(changes.front().first, 0u);
    StatusScript script;
    // Moving, then an end whose bytes carry the emergency stop the move must report.
    script.steps = {{0, {0x40, 0x00, 0x05, 0x02}}, {40, {0x51, 0x01, 0x00, 0x02}}};
    script.arm(*bench_.clock, sim());
    auto moved = session().moveTo({150, 100, 100});
    ASSERT_FALSE(moved.ok());
    EXPECT_EQ(moved.error().kind, ErrorKind::EmergencyStop);
    EXPECT_NE(moved.error().statusWord & status::emergencyStop, 0u);
    bench_.clock->onPause = nullptr;

    // Still active: refused before any command reaches the controller.
    const std::size_t commands = sim().count("CoUCC_cmd_blended_move");
    // With the stop still active, neither a move nor a touch sends a command.
    EXPECT_EQ(session().moveTo({150, 100, 100}).error().kind, ErrorKind::EmergencyStop);
    EXPECT_EQ(session().touch({150, 100, 100}).error().kind, ErrorKind::EmergencyStop);
    // Released, servos still off.
    sim().status(0x50, 0x01, 0x00);
    auto servosOff = session().moveTo({150, 100, 100});
    ASSERT_FALSE(servosOff.ok());
    EXPECT_EQ(servosOff.error().kind, ErrorKind::MachineFault);
    // No blended move was sent by the three refused calls.
    EXPECT_EQ(sim().count("CoUCC_cmd_blended_move"), commands);
    // Engaged again: the machine moves.
    const std::size_t engages = sim().count("CoUCC_cmd_engage_servo_motors.execute");
    ASSERT_TRUE(session().engage().ok());
    EXPECT_EQ(sim().count("CoUCC_cmd_engage_servo_motors.execute"), engages + 1);
    // The idle state and the script give the next move a normal end.
    scriptIdleController();
    script.steps = {{0, {0x40, 0x00, 0x05, 0x02}}, {40, {0x40, 0x11, 0x02, 0x02}}};
    script.arm(*bench_.clock, sim());
    EXPECT_TRUE(session().moveTo({150, 100, 100}).ok());
    // The status changes the host was told of: into the emergency stop, and out of it.
    const auto into = std::find_if(changes.begin(), changes.end(), [](const auto& c) {
        return (c.first & status::emergencyStop) == 0 && (c.second & status::emergencyStop) != 0;
    });
    ASSERT_NE(into, changes.end());
    EXPECT_NE(std::find_if(into, changes.end(),
                           [](const auto& c) { return (c.second & status::emergencyStop) == 0; }),
              changes.end());
    // Only real changes are reported: no callback with an unchanged word.
    for (const auto& c : changes)
        EXPECT_NE(c.first, c.second);
    // The callback captures `changes` by reference, so the session goes first.
    bench_.session.reset(); // before `changes` goes
}

TEST_F(SessionTest, AMoveThatNeverEndsTimesOutAndTheAxesAreStopped) {
    scriptIdleController();
    auto options = bench::benchOptions(bench_);
    options.moveTimeoutMs = 3000;
    ASSERT_TRUE(open(options));
    ASSERT_TRUE(session().start().ok());
    // Moving bytes without any end: the move can only end by the time-out.
    sim().status(0x40, 0x00, 0x05); // moving, and it never ends
    const std::uint64_t before = bench_.clock->nowMs();
    auto moved = session().moveTo({150, 100, 100});
    ASSERT_FALSE(moved.ok());
    EXPECT_EQ(moved.error().kind, ErrorKind::Timeout);
    // The wait lasts at least the 3000 ms time-out and less than a second beyond it on the
    // simulated clock.
    EXPECT_GE(bench_.clock->nowMs() - before, 3000u);
    EXPECT_LT(bench_.clock->nowMs() - before, 4000u);
    // The abort follows the time-out at once.
    const std::int32_t calls = sim().callCount();
    std::int32_t abortAt = -1;
    // Searches backwards over at most the last 4000 calls for the abort command.
    for (std::int32_t i = calls - 1; i >= 0 && i >= calls - 4000 && abortAt < 0; --i) {
        char line[256];
        // Only calls the simulator can return are checked, so gaps do not stop the search.
        if (sim().getCall(i, line, sizeof line) >= 0 &&
            std::string(line).rfind("CoUCC_cmd_abort.execute", 0) == 0)
            abortAt = i;
    }
    EXPECT_GE(abortAt, 0) << "no abort command";
}

// ---- probe head, datum, joystick -----------------------------------------------------------------------

TEST_F(SessionTest, TheHeadMovesReadsBackAndReportsItsErrors) {
    scriptIdleController();
    ASSERT_TRUE(openAndStart());
    // The head must be initialised before it can move; before that moveHead is a state error.
    ASSERT_TRUE(session().initialiseHead().ok());
    const double angles[2] = {90.0, 180.0};
    // The angles the head reads back after its move, matched by the values the session returns.
    sim().setValues("CoUCC_PH10Commands", "readAngles", angles, 2);
    auto moved = session().moveHead(90.0, 180.0);
    ASSERT_TRUE(moved.ok()) << describe(moved.error());
    EXPECT_EQ(moved->a, 90.0);
    EXPECT_EQ(moved->b, 180.0);
    EXPECT_EQ(sim().count("CoUCC_PH10Commands.moveTo(90, 180)"), 1u);

    // The head reports an error after a move that was done: the driver posts the head error message.
    sim().setResult("CoUCC_PH10Commands", "errorCode", 1, 5);
    // The move was done, yet the scripted error code makes it a HeadError and increments the head
    // error counter.
    auto faulty = session().moveHead(7.5, 15.0);
    ASSERT_FALSE(faulty.ok());
    EXPECT_EQ(faulty.error().kind, ErrorKind::HeadError);
    EXPECT_EQ(session().counters().headErrors, 1u);

    // A move the head does not do.
    sim().setResult("CoUCC_PH10Commands", "errorCode", 1, 0);
    // The error code is scripted clear again, so only the refused moveTo causes the error below.
    sim().setResult("CoUCC_PH10Commands", "moveTo", 0, 3);
    auto refused = session().moveHead(0.0, 0.0);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().kind, ErrorKind::HeadError);
    EXPECT_NE(refused.error().message.find("did not move"), std::string::npos);

    ASSERT_TRUE(session().shutDown().ok());
    const auto lines = installation().driverLog();
    // The driver log shows the angles with one decimal place.
    EXPECT_NE(findLine(lines, ">  ph9_MoveTo   90.0 180.0"), std::string::npos);
}

TEST_F(SessionTest, TheDatumSearchEndsWithTheDatumOfEveryAxisOrTimesOutAndIsStopped) {
    scriptIdleController();
    auto options = bench::benchOptions(bench_);
    options.datumTimeoutMs = 2000;
    ASSERT_TRUE(open(options));
    ASSERT_TRUE(session().start().ok());
    // Three reads of 0, the value the code calls running, then a 1 that ends the search.
    for (int status : {0, 0, 0, 1})
        sim().queueHomingStatus(status);
    auto found = session().searchDatum();
    ASSERT_TRUE(found.ok()) << describe(found.error());
    EXPECT_EQ(sim().count("CoUCC_Home.startHoming(1, 0)"), 1u);

    const double running = 0;
    // Every later read returns 0, so the second search can only end by its 2000 ms time-out.
    sim().setValues("CoUCC_Home", "homingStatus", &running, 1); // never ends
    const std::uint64_t before = bench_.clock->nowMs();
    auto lost = session().searchDatum();
    ASSERT_FALSE(lost.ok());
    EXPECT_EQ(lost.error().kind, ErrorKind::Timeout);
    EXPECT_GE(bench_.clock->nowMs() - before, 2000u);
    const std::int32_t calls = sim().callCount();
    // One stop within the last 40 calls: the homing is stopped when the wait ends.
    EXPECT_EQ(sim().count("CoUCC_Home.stopHoming", calls - 40), 1u); // at the end of the wait
}

TEST_F(SessionTest, JoystickOperationForbidsProgramMovesUntilSwitchedBack) {
    scriptIdleController();
    ASSERT_TRUE(openAndStart());
    ASSERT_TRUE(session().setJoystick(true).ok());
    EXPECT_TRUE(session().joystick());
    EXPECT_EQ(sim().count("CoUCC_cmd_mcu_set_mode.execute(CoUCC_link#1, 2, 1)"), 2u); // data transfer, now
    const std::size_t commands = sim().count("CoUCC_cmd_blended_move");
    // In joystick operation a program move is a state error and sends no command.
    EXPECT_EQ(session().moveTo({150, 100, 100}).error().kind, ErrorKind::InvalidState);
    EXPECT_EQ(sim().count("CoUCC_cmd_blended_move"), commands);

    ASSERT_TRUE(session().setJoystick(false).ok());
    StatusScript script;
    script.steps = {{0, {0x40, 0x00, 0x05, 0x02}}, {40, {0x40, 0x11, 0x02, 0x02}}};
    script.arm(*bench_.clock, sim());
    // After switching back, a scripted move with a normal end succeeds.
    EXPECT_TRUE(session().moveTo({150, 100, 100}).ok());
}

TEST_F(SessionTest, APointTakenInJoystickOperationIsWaitedForAndNothingIsLost) {
    scriptIdleController();
    ASSERT_TRUE(openAndStart());
    ASSERT_TRUE(session().setJoystick(true).ok());
    // The operator probes: the controller latches a point while the probe is on.
    ASSERT_EQ(session().driver().cnt_EnableProbe(4, 0.0), 1);
    // The controller's status is set to what the code calls joystick mode while the operator
    // probes.
    sim().status(0x40, 0x00, 0x1C); // joystick mode
    bool probed = false;
    // Fires once, at the first pause at or after 100 ms, and puts the machine at the point the
    // operator takes.
    bench_.clock->onPause = [this, &probed](std::uint64_t now) {
        if (probed || now < 100)
            return;
        // One status read reports the latched point, the following ones the machine again.
        probed = true;
        sim().setPosition(120.0, 100.0, 100.0);
        // One status read reports the latched point; after it the queued values report the machine
        // again.
        const double latched[8] = {0xC0, 0x00, 0x1C, 0x02, 0, 0, 0, 0};
        const double after[8] = {0x40, 0x00, 0x1C, 0x02, 0, 0, 0, 0};
        sim().setValues("CoUCC_axis_position_and_status", "readExtendedStatus", latched, 8);
        sim().queueValues("CoUCC_axis_position_and_status", "readExtendedStatus", after, 8);
    };
    // Waits up to 2000 ms for a point taken outside any program move.
    auto point = session().waitForPoint(2000);
    ASSERT_TRUE(point.ok()) << describe(point.error());
    // The point is the position set in the hook, within one count.
    EXPECT_LT(distance(point->position, {120, 100, 100}), count);
    EXPECT_TRUE(point->correction.has_value());
    bench_.clock->onPause = nullptr;
    // The point was taken once and not queued twice, so a second wait finds nothing and times out.
    EXPECT_EQ(session().waitForPoint(500).error().kind, ErrorKind::Timeout);
    // The probe enabled through the driver above is disabled again before the test ends.
    session().driver().cnt_DisableProbe();
}

} // namespace
