// DMIS programs through the real driver: the interpreter drives the session machine, the session the
// driver library, the driver the virtual controller's machine model. Every received point is compared
// with the model's truth of its touch, every fitted feature with the part, and the controller's call
// record shows what moved. The same tests run natively and under Wine.

#include "session_bench.h"

#include "dmis/interpreter.h"
#include "dmis/parser.h"
#include "session_machine/session_machine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

using namespace zmkhost;
using bench::installation;
namespace fs = std::filesystem;

constexpr double count = 0.0001; // mm per count on the bench machine

struct Messages : dmis::Observer {
    std::vector<std::pair<dmis::MessageKind, std::string>> all;
    void message(dmis::MessageKind kind, const std::string& text) override { all.emplace_back(kind, text); }
    std::vector<std::string> of(dmis::MessageKind kind) const {
        std::vector<std::string> out;
        for (const auto& [k, t] : all)
            if (k == kind)
                out.push_back(t);
        return out;
    }
};

fs::path scratch() {
    const auto* info = testing::UnitTest::GetInstance()->current_test_info();
    fs::path dir = fs::temp_directory_path() / (std::string("session_machine_") + info->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

std::string readFile(const fs::path& p) {
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The virtual CMM's travel and PH10 head.
dmis::MachineLimits benchLimits() {
    dmis::MachineLimits limits;
    limits.travelMin = dmis::Vec3(0, 0, 0);
    limits.travelMax = dmis::Vec3(800, 700, 600);
    limits.maxSpeed = 200.0;
    limits.maxTouchSpeed = 10.0;
    limits.indexingHead = true;
    limits.tiltMax = 105.0;
    limits.rotationMin = -180.0;
    limits.rotationMax = 180.0;
    limits.angleStep = 7.5;
    return limits;
}

// The block of the sample part with its top plane, the boss and the reference sphere, as the machine
// model's primitives (tip centres are the axes positions: the probe has no stylus offset).
const std::string partConfig = "box 250 200 0 450 350 60\n"
                               "cylinder 350 310 60 0 0 1 15 25\n"
                               "sphere 600 450 150 12.5\n";

// Lines 1-12; bodies start on line 13. A fixed probe without offset and a 4 mm tip; part coordinates
// with the origin at bore 1 on the top plane.
const std::string header = "DMISMN/'session machine',05.2\n"
                           "UNITS/MM,ANGDEC\n"
                           "FEDRAT/POSVEL,MMPS,100\n"
                           "FEDRAT/MESVEL,MMPS,5\n"
                           "SNSET/APPRCH,2\n"
                           "SNSET/RETRCT,2\n"
                           "SNSET/SEARCH,4\n"
                           "SNSET/CLRSRF,10\n"
                           "S(TIP)=SNSDEF/PROBE,FIXED,CART,0,0,0,0,0,1,0,4\n"
                           "SNSLCT/S(TIP)\n"
                           "D(P)=TRANS/XORIG,290,YORIG,240,ZORIG,60\n"
                           "GOTO/-30,-30,30\n";

// Seven lines.
const std::string top = "F(TOP)=FEAT/PLANE,CART,60,35,0,0,0,1\n"
                        "MEAS/PLANE,F(TOP),4\n"
                        "PTMEAS/CART,-30,-30,0,0,0,1\n"
                        "PTMEAS/CART,150,-30,0,0,0,1\n"
                        "PTMEAS/CART,150,100,0,0,0,1\n"
                        "PTMEAS/CART,-30,100,0,0,0,1\n"
                        "ENDMES\n";

const std::string boss = "F(BOSS)=FEAT/CYLNDR,OUTER,CART,60,70,25,0,0,1,30,25\n"
                         "MEAS/CYLNDR,F(BOSS),8\n"
                         "ENDMES\n";

const std::string sphere = "GOTO/310,180,60\n"
                           "F(SPHERE)=FEAT/SPHERE,OUTER,CART,310,210,90,25\n"
                           "MEAS/SPHERE,F(SPHERE),9\n"
                           "ENDMES\n";

std::string program(const std::string& body) {
    return header + body + "ENDFIL\n";
}

class SessionMachineTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(installation().problem.empty()) << installation().problem;
        sim().reset();
        installation().writeSettings();
    }
    void TearDown() override { bench_.session.reset(); }

    const bench::Sim& sim() { return installation().sim; }
    Session& session() { return *bench_.session; }

    // The machine model with the part, the session started on it.
    bool start(const std::string& part = partConfig, const std::string& startAt = "300 250 200") {
        EXPECT_EQ(sim().useMachineModel(bench::modelConfig(part, startAt).c_str()), 1);
        if (!bench::openSession(bench_, bench::benchOptions(bench_)))
            return false;
        auto started = session().start();
        EXPECT_TRUE(started.ok()) << (started ? "" : describe(started.error()));
        return started.ok();
    }

    dmis::RunResult run(const std::string& text, SessionMachine& machine,
                        const dmis::RunOptions& options = {}) {
        const dmis::ParseResult parsed = dmis::parseProgram(text, "t.dms");
        EXPECT_TRUE(parsed.errors.empty()) << (parsed.errors.empty() ? "" : parsed.errors.front().text());
        return dmis::runProgram(parsed.program, machine, messages_, options);
    }

    // Every point the driver delivered is the model's touch with the same index, to one count.
    void expectEveryPointIsItsTouch(const SessionMachine& machine) {
        ASSERT_EQ(static_cast<std::size_t>(sim().touchCount()), machine.received().size());
        for (std::size_t i = 0; i < machine.received().size(); ++i) {
            double truth[6] = {};
            ASSERT_EQ(sim().getTouch(static_cast<std::int32_t>(i), truth), 1);
            const auto& r = machine.received()[i];
            for (std::size_t axis = 0; axis < 3; ++axis)
                EXPECT_LE(
                    std::fabs(r.point.position[axis] + r.tipOffset[static_cast<int>(axis)] - truth[axis]),
                    count * 1.0001)
                    << "touch " << i << " axis " << axis;
        }
    }

    bench::BenchSession bench_;
    Messages messages_;
};

TEST_F(SessionMachineTest, PlaneBossAndSphereThroughTheDriverMatchThePartAndEveryPointItsTouch) {
    ASSERT_TRUE(start());
    SessionMachine machine(session(), benchLimits());
    const fs::path dir = scratch();
    dmis::RunOptions options;
    options.outputPath = (dir / "t.dmo").string();
    const dmis::RunResult r =
        run(program(top + boss + sphere + "OUTPUT/FA(TOP)\nOUTPUT/FA(BOSS)\nOUTPUT/FA(SPHERE)\n"), machine,
            options);
    ASSERT_TRUE(r.refused.empty()) << r.refused.front().text();
    ASSERT_TRUE(r.completed) << (r.stopped ? r.stopped->text() : "");

    // The model's part lies exactly at its nominal; the points come in counts of 0.1 um.
    ASSERT_EQ(r.record.measured.size(), 3u);
    for (const report::FeatureRecord& f : r.record.measured) {
        EXPECT_LT((f.actual.location - f.nominal.location).norm(), 0.001) << f.label;
        EXPECT_NEAR(f.actual.diameter, f.nominal.diameter, 0.001) << f.label;
        EXPECT_GT(f.actual.direction.dot(f.nominal.direction.normalized()), 1.0 - 1e-8) << f.label;
        EXPECT_LT(f.formError, 0.001) << f.label;
    }
    expectEveryPointIsItsTouch(machine);
    EXPECT_EQ(machine.received().size(), 4u + 8u + 9u);
    // Each point carries the driver's approach direction: the direction the touch travelled.
    for (const auto& t : machine.received()) {
        const dmis::Vec3 d(t.point.direction[0], t.point.direction[1], t.point.direction[2]);
        EXPECT_GT(d.normalized().dot(t.move.direction.normalized()), 0.99);
    }
    // The program's speeds reached the driver: touch speed and retract as probing parameters.
    ASSERT_TRUE(session().probing().has_value());
    EXPECT_DOUBLE_EQ(session().probing()->touchSpeed, 5.0);
    EXPECT_DOUBLE_EQ(session().probing()->backOffDistance, 2.0);
    const std::string out = readFile(dir / "t.dmo");
    EXPECT_NE(out.find("FA(BOSS)=FEAT/CYLNDR,OUTER,CART,60.0000,70.0000,"), std::string::npos) << out;
    const auto progress = messages_.of(dmis::MessageKind::Progress);
    for (const char* label : {"F(TOP) PLANE", "F(BOSS) CYLNDR OUTER  8 points  X 60.0000  Y 70.0000",
                              "F(SPHERE) SPHERE OUTER  9 points  X 310.0000  Y 210.0000  Z 90.0000"})
        EXPECT_EQ(std::count_if(progress.begin(), progress.end(),
                                [label](const std::string& l) { return l.rfind(label, 0) == 0; }),
                  1)
            << label << "\n"
            << ::testing::PrintToString(progress);
}

TEST_F(SessionMachineTest, AProgramWithAnErrorMovesNothing) {
    ASSERT_TRUE(start());
    SessionMachine machine(session(), benchLimits());
    const std::int32_t before = sim().callCount();
    const std::uint64_t moves = session().counters().moves;
    const dmis::RunResult r = run(program(top + "MEAS/CYLNDR,F(NOWHERE),8\nENDMES\n"), machine);
    ASSERT_EQ(r.refused.size(), 1u);
    EXPECT_EQ(r.refused[0].reason, "F(NOWHERE) is not defined");
    EXPECT_EQ(sim().count("CoUCC_cmd_blended_move", before), 0u);
    EXPECT_EQ(session().counters().moves, moves);
    EXPECT_EQ(machine.motionCount(), 0);
    EXPECT_EQ(sim().touchCount(), 0);
}

TEST_F(SessionMachineTest, ATouchThatFindsNothingStopsAtItsStatementAndKeepsWhatWasMeasured) {
    ASSERT_TRUE(start());
    SessionMachine machine(session(), benchLimits());
    const fs::path dir = scratch();
    dmis::RunOptions options;
    options.outputPath = (dir / "t.dmo").string();
    // TOP on lines 13-19, OUTPUT 20, the point in the air 21-23.
    const dmis::RunResult r = run(program(top + "OUTPUT/FA(TOP)\n"
                                                "F(AIR)=FEAT/POINT,CART,-30,-30,20,0,0,1\n"
                                                "MEAS/POINT,F(AIR),1\n"
                                                "ENDMES\n"),
                                  machine, options);
    EXPECT_FALSE(r.completed);
    ASSERT_TRUE(r.stopped.has_value());
    EXPECT_EQ(r.stopped->where.line, 22);
    EXPECT_NE(r.stopped->reason.find("no touch"), std::string::npos) << r.stopped->reason;
    // The stylus went back to where the touch started, clear of the part: the tip centre (2 mm above
    // the surface point) the approach distance above the nominal.
    const auto now = session().position();
    ASSERT_TRUE(now.ok());
    EXPECT_NEAR(now.value()[2], 60.0 + 20.0 + 2.0 + 2.0, 2 * count);
    const std::string out = readFile(dir / "t.dmo");
    EXPECT_NE(out.find("FA(TOP)=FEAT/PLANE"), std::string::npos) << out;
    EXPECT_NE(out.find("$$ STOPPED at t.dms:22"), std::string::npos) << out;
    EXPECT_EQ(r.record.measured.size(), 1u);
}

TEST_F(SessionMachineTest, AnIndexedProbeTurnsTheHeadAndAWrongReadBackStopsTheProgram) {
    ASSERT_TRUE(start());
    SessionMachine machine(session(), benchLimits());
    const std::string turn = "S(A90B180)=SNSDEF/PROBE,INDEX,POL,90,180,0,0,1,0,4\n"
                             "SNSLCT/S(A90B180)\n";
    struct Case {
        std::vector<double> readBack;
        bool completes;
    };
    for (const Case& c : {Case{{90.0, 180.0}, true}, Case{{90.0, 172.5}, false}}) {
        sim().setValues("CoUCC_PH10Commands", "readAngles", c.readBack.data(), 2);
        const std::int32_t before = sim().callCount();
        const dmis::RunResult r = run(program(turn), machine);
        EXPECT_EQ(r.completed, c.completes) << (r.stopped ? r.stopped->text() : "");
        EXPECT_EQ(sim().count("CoUCC_PH10Commands.moveTo(90, 180)", before), 1u);
        if (!c.completes) {
            ASSERT_TRUE(r.stopped.has_value());
            EXPECT_NE(
                r.stopped->reason.find("the head reads A 90.00 B 172.50 after turning to A 90.00 B 180.00"),
                std::string::npos)
                << r.stopped->reason;
        }
    }
    EXPECT_TRUE(session().headInitialised());
}

} // namespace
