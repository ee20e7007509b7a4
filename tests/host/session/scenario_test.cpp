// A whole measuring session on the virtual CMM's sample part, and one row per controller fault: what the
// host receives, that nothing measured is lost or hangs, and that the machine measures again once the
// fault is cleared. The same tests run natively and, through the real DLL, under Wine.

#include "session_bench.h"

#include "session/status_bits.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

namespace {

using namespace zmkhost;
using bench::installation;

constexpr double count = 0.0001;

// The sample part (examples/virtual_cmm/sample_part.vcmm) on a manual clock; `datumed` says whether the
// absolute datum is established at switch-on.
std::string samplePart(bool datumed) {
    return std::string("[machine]\nclock manual\ntravel 0 800 0 700 0 600\nresolution 0.0001\nspeed 500\n"
                       "accel 1000\nstart 400 350 500\ndatum 0 700 600 200\ndatumed ") +
           (datumed ? "yes" : "no") +
           "\nbackoff 1.5 10\nerrormap on\n"
           "[stylus]\nlength 50\ndiameter 4\nprobe scanning\n"
           "[head]\ntype ph10\na 0 105\nb -180 180\nstep 7.5\nspeed 90\nangles 0 0\n"
           "[part table]\nplane 0 0 0 0 0 1\n"
           "[part sample]\nbox 250 200 0 450 350 60\nbore 290 240 60 0 0 1 10 30\n"
           "bore 410 240 60 0 0 1 10 30\ncylinder 350 310 60 0 0 1 15 25\n"
           "[part reference-sphere]\ncylinder 600 450 0 0 0 1 5 150\nsphere 600 450 150 12.5\n";
}

bool hasLine(const std::vector<std::string>& lines, const std::string& text) {
    return std::find(lines.begin(), lines.end(), text) != lines.end();
}

class Scenario : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(installation().problem.empty()) << installation().problem;
        sim().reset();
        installation().writeSettings("NoDPError=1\r\n");
    }
    void TearDown() override { bench_.session.reset(); }

    const bench::Sim& sim() { return installation().sim; }
    Session& session() { return *bench_.session; }
    void useSamplePart(bool datumed) { ASSERT_EQ(sim().useMachineModel(samplePart(datumed).c_str()), 1); }
    bool openAndStart() {
        if (!bench::openSession(bench_, bench::benchOptions(bench_)))
            return false;
        auto started = session().start();
        EXPECT_TRUE(started.ok()) << (started ? "" : describe(started.error()));
        return started.ok();
    }

    // A touch straight down onto the block's top plane at (x, y) with the stylus pointing down: the head
    // stops 50 mm (stylus) + 2 mm (tip radius) above z = 60. Checks the point against the model's truth.
    void touchTop(double x, double y) {
        const int before = sim().touchCount();
        ASSERT_TRUE(session().moveTo({x, y, 150}).ok());
        auto point = session().probe({x, y, 112}, {0, 0, -1}, {5.0, 5.0, 5.0});
        ASSERT_TRUE(point.ok()) << describe(point.error());
        ASSERT_EQ(sim().touchCount(), before + 1);
        double truth[6] = {};
        ASSERT_EQ(sim().getTouch(before, truth), 1);
        EXPECT_NEAR(truth[5], 60.0, 1e-9) << "touched the top plane";
        const double head[3] = {truth[0], truth[1], truth[2] + 50.0};
        for (std::size_t axis = 0; axis < 3; ++axis)
            EXPECT_LE(std::fabs(point->position[axis] - head[axis]), count * 1.0001) << "axis " << axis;
        ASSERT_TRUE(session().moveTo({x, y, 150}).ok());
    }

    // Polls (each poll moving the model's clock on by 20 ms) until the status word says the motion has
    // stopped; false when it does not within `limit` polls.
    bool pollUntilStopped(int limit = 2000) {
        for (int i = 0; i < limit; ++i) {
            sim().advanceClock(20.0);
            auto word = session().poll();
            if (word.ok() && (*word & status::stopped) != 0)
                return true;
        }
        return false;
    }

    bench::BenchSession bench_;
};

TEST_F(Scenario, AWholeSessionOnTheSamplePart) {
    useSamplePart(false);
    // The first link attempt fails: the retry question is answered Yes and the second attempt succeeds.
    sim().queueResult("CoUCC_link", "Open", 0, 17);
    sim().queueResult("CoUCC_link", "Open", 1, 0);
    auto options = bench::benchOptions(bench_);
    int questions = 0;
    options.boxPolicy = [&questions](const BoxRequest& box) {
        if (box.buttons != BoxButtons::YesNo)
            return BoxAnswer::Ok;
        ++questions;
        return BoxAnswer::Yes;
    };
    ASSERT_TRUE(bench::openSession(bench_, options));
    auto started = session().start();
    ASSERT_TRUE(started.ok()) << describe(started.error());
    EXPECT_EQ(questions, 1);
    EXPECT_EQ(sim().count("CoUCC_link.Open"), 2u);
    EXPECT_TRUE(started->datumRequired) << "no datum at switch-on";

    // Datum search: the model runs each axis to its switch; the driver announces each axis.
    auto datum = session().searchDatum();
    ASSERT_TRUE(datum.ok()) << describe(datum.error());
    EXPECT_TRUE(hasLine(bench_.log, "datum found on X, Y and Z"));
    EXPECT_FALSE(session().startInfo().datumRequired);
    auto home = session().position();
    ASSERT_TRUE(home.ok());
    EXPECT_NEAR((*home)[2], 600.0, 1e-6) << "Z at its switch";

    ASSERT_TRUE(session().setProbing({5.0, 1.0, true, 0.0, 0.0}).ok());
    touchTop(300, 300);

    // Head moves between touches: turned and read back, then down again.
    ASSERT_TRUE(session().initialiseHead().ok());
    auto turned = session().moveHead(90.0, 0.0);
    ASSERT_TRUE(turned.ok()) << describe(turned.error());
    EXPECT_EQ(turned->a, 90.0);
    EXPECT_EQ(turned->b, 0.0);
    auto down = session().moveHead(0.0, 0.0);
    ASSERT_TRUE(down.ok()) << describe(down.error());
    touchTop(420, 320);

    // An arc above the part: a quarter turn about Z through the boss's axis.
    ASSERT_TRUE(session().moveTo({400, 310, 200}).ok());
    double axis[3] = {0, 0, 1};
    double centre[3] = {350, 310, 200};
    ASSERT_TRUE(session().driver().Mot_MoveArcAbs(0, nullptr, axis, 50.0, 100.0, 0.0, centre, 90.0, 0.0));
    ASSERT_TRUE(pollUntilStopped());
    auto arcEnd = session().position();
    ASSERT_TRUE(arcEnd.ok());
    EXPECT_NEAR((*arcEnd)[0], 350.0, 2 * count);
    EXPECT_NEAR((*arcEnd)[1], 360.0, 2 * count);

    // Calibration of the scanning probe runs in the controller; the idle polls collect its results.
    ZmkCalibrationParameters parameters{};
    ASSERT_TRUE(session().driver().prob_StartCalibrate(&parameters));
    ZmkCalibrationResults results{};
    for (int i = 0; i < 500 && results.state != 4; ++i) {
        sim().advanceClock(100.0);
        ASSERT_TRUE(session().poll().ok());
        ASSERT_TRUE(session().driver().prob_CalibGetResults(&results));
    }
    EXPECT_EQ(results.state, 4) << "finished";
    EXPECT_GT(results.r3, 0) << "points taken";

    // Error map off and on again.
    EXPECT_EQ(session().driver().cal_ErrorMap(0, 0), 0);
    EXPECT_EQ(session().driver().cal_ErrorMap(2, 0), 0);
    EXPECT_EQ(session().driver().cal_ErrorMap(1, 0), 1);

    // Joystick operation and back, then one more touch.
    ASSERT_TRUE(session().setJoystick(true).ok());
    EXPECT_EQ(session().moveTo({300, 300, 200}).error().kind, ErrorKind::InvalidState);
    ASSERT_TRUE(session().setJoystick(false).ok());
    touchTop(330, 250);

    EXPECT_TRUE(session().takeStrayPoints().empty()) << "every point belonged to its touch";
    EXPECT_EQ(session().counters().pointsReceived, 3u);
    ASSERT_TRUE(session().shutDown().ok());
    EXPECT_EQ(session().boxes().back().request.text, "Motors disengaged");
    EXPECT_EQ(sim().liveCount("CoUCC_link"), 0);
}

struct FaultRow {
    const char* name;
    int when;     // as UccSim_InjectFault: 0 now, 2 at the next move, 3 along the next move
    bool probing; // the fault meets a probing move (else a positioning move)
    ErrorKind kind;
    std::uint32_t statusBits; // set in the status word the error carries
    bool needsEngage;         // the servos must be engaged again after the release
    bool needsRestart;        // the link must be opened again: shut down and start again
};

const FaultRow faultRows[] = {
    {"estop", 3, false, ErrorKind::EmergencyStop, status::emergencyStop | status::fatalFault, true, false},
    {"collision", 3, false, ErrorKind::Collision, status::probeDeflected, false, false},
    {"travel", 3, false, ErrorKind::AbnormalMoveEnd, status::endFlag04, false, false},
    {"scale", 3, false, ErrorKind::MachineFault, status::scalesError | status::fatalFault, true, false},
    {"air", 3, false, ErrorKind::MachineFault, status::airPressureLow | status::fatalFault, false, false},
    {"servo", 3, false, ErrorKind::MachineFault, status::endFlag20, true, false},
    {"miss", 0, true, ErrorKind::NoTouch, status::noMeasuredPoint, false, false},
    // Every call fails: the driver refuses the move it cannot send.
    {"link", 0, false, ErrorKind::CommandRefused, 0, false, true},
};

TEST_F(Scenario, EachFaultReachesTheHostAndTheMachineMeasuresAgainOnceItIsCleared) {
    for (const FaultRow& row : faultRows) {
        SCOPED_TRACE(row.name);
        sim().reset();
        useSamplePart(true);
        ASSERT_TRUE(openAndStart());
        ASSERT_TRUE(session().setProbing({5.0, 1.0, true, 0.0, 0.0}).ok());
        touchTop(300, 300);
        const int touches = sim().touchCount();
        const auto received = session().counters().pointsReceived;

        const std::size_t boxesBefore = session().boxes().size();
        ASSERT_EQ(sim().injectFault(row.name, row.when, 0.5, 0.0), 1);
        Result<void> moved = Result<void>{};
        if (row.probing) {
            auto point = session().probe({300, 300, 112}, {0, 0, -1}, {5.0, 5.0, 5.0});
            ASSERT_FALSE(point.ok()) << "the probing move met nothing";
            EXPECT_EQ(point.error().kind, row.kind) << describe(point.error());
            EXPECT_EQ(point.error().statusWord & row.statusBits, row.statusBits) << describe(point.error());
        } else {
            moved = session().moveTo({380, 300, 150});
            ASSERT_FALSE(moved.ok());
            EXPECT_EQ(moved.error().kind, row.kind) << describe(moved.error());
            EXPECT_EQ(moved.error().statusWord & row.statusBits, row.statusBits) << describe(moved.error());
        }
        if (!row.probing && row.statusBits != 0) {
            // The driver's log shows the word the host read at the move end.
            char line[64];
            std::snprintf(line, sizeof line, ">  mot_GetAxisStatus = %08X",
                          static_cast<unsigned>(moved.error().statusWord));
            EXPECT_TRUE(hasLine(installation().driverLog(), line)) << line;
        }
        EXPECT_EQ(session().boxes().size(), boxesBefore) << "no box interrupts the host";
        // Nothing measured was lost and no point appeared from nowhere.
        EXPECT_EQ(sim().touchCount(), touches);
        EXPECT_EQ(session().counters().pointsReceived, received);
        EXPECT_TRUE(session().takeStrayPoints().empty());

        ASSERT_EQ(sim().clearFault(row.name), 1);
        if (row.needsRestart) {
            ASSERT_TRUE(session().shutDown().ok());
            auto restarted = session().start();
            ASSERT_TRUE(restarted.ok()) << describe(restarted.error());
            ASSERT_TRUE(session().setProbing({5.0, 1.0, true, 0.0, 0.0}).ok());
        }
        if (row.needsEngage) {
            auto engaged = session().engage();
            ASSERT_TRUE(engaged.ok()) << describe(engaged.error());
        }
        touchTop(320, 260);
        ASSERT_TRUE(session().shutDown().ok());
        bench_.session.reset();
    }
}

TEST_F(Scenario, ASlowServerStillMeasuresAndNothingHangs) {
    useSamplePart(true);
    ASSERT_TRUE(openAndStart());
    ASSERT_TRUE(session().setProbing({5.0, 1.0, true, 0.0, 0.0}).ok());
    ASSERT_TRUE(session().moveTo({300, 300, 150}).ok());
    ASSERT_EQ(sim().injectFault("slow", 0, 0.0, 1.0), 1);
    ASSERT_TRUE(session().moveTo({310, 300, 150}).ok());
    auto there = session().position();
    ASSERT_TRUE(there.ok());
    EXPECT_NEAR((*there)[0], 310.0, count);
    ASSERT_EQ(sim().clearFault("slow"), 1);
    ASSERT_TRUE(session().shutDown().ok());
}

} // namespace
