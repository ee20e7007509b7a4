// DMIS programs through the real driver: the interpreter drives the session machine, the session the
// driver library, the driver the virtual controller's machine model. Every received point is compared
// with the model's truth of its touch, every fitted feature with the part, and the controller's call
// record shows what moved. The same tests run natively and under Wine.

#include "session_bench.h"

#include "dmis/interpreter.h"
#include "dmis/parser.h"
#include "report/reports.h"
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

    // Opens and starts the session. The driver is loaded once per process and keeps "head initialised"
    // from an earlier session while its head object is gone; ph9_Initialize before start-up (driver not
    // initialised) clears that, so this session's first indexed probe initialises the head afresh.
    bool openAndStart() {
        if (!bench::openSession(bench_, bench::benchOptions(bench_)))
            return false;
        (void)session().driver().ph9_Initialize(0);
        auto started = session().start();
        if (!started) {
            ADD_FAILURE() << describe(started.error());
            return false;
        }
        if (started->datumRequired) {
            auto datum = session().searchDatum();
            EXPECT_TRUE(datum.ok()) << (datum ? "" : describe(datum.error()));
            return datum.ok();
        }
        return true;
    }

    // The machine model with the part, the session started on it.
    bool start(const std::string& part = partConfig, const std::string& startAt = "300 250 200") {
        EXPECT_EQ(sim().useMachineModel(bench::modelConfig(part, startAt).c_str()), 1);
        return openAndStart();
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
    // A PH10 on the model with a stylus of length 0: the tip stays at the head centre whatever the angles.
    const std::string config = "[machine]\nstart 300 250 200\nspeed 500\nresolution 0.0001\nbackoff 1 10\n"
                               "[stylus]\nlength 0\ndiameter 4\n[head]\ntype ph10\n[part block]\n"
                               "box 250 200 0 450 350 60\n";
    ASSERT_EQ(sim().useMachineModel(config.c_str()), 1);
    ASSERT_TRUE(openAndStart());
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

// ---- the sample part program on the virtual CMM's sample part ---------------------------------------------

// A file of the repository as the test program opens it (under Wine through drive Z:).
std::string repositoryFile(const std::string& path) {
#if defined(_WIN32)
    return "Z:" + path;
#else
    return path;
#endif
}

class SamplePartTest : public SessionMachineTest {
protected:
    // The virtual CMM from its configuration file, the session started (and the datum searched when the
    // controller asks for it).
    bool startOn(const std::string& config) {
        const std::string path = repositoryFile(std::string(ZMK_VIRTUAL_CMM_DIR) + "/" + config);
        if (sim().loadConfigFile(path.c_str()) != 1) {
            char why[512] = {};
            sim().lastError(why, sizeof why);
            ADD_FAILURE() << path << ": " << why;
            return false;
        }
        return openAndStart();
    }

    dmis::RunResult runSample(SessionMachine& machine, const fs::path& dir) {
        const dmis::ParseResult parsed = dmis::parseFile(repositoryFile(ZMK_SAMPLE_PROGRAM));
        EXPECT_TRUE(parsed.errors.empty()) << (parsed.errors.empty() ? "" : parsed.errors.front().text());
        dmis::RunOptions options;
        options.outputPath = (dir / "sample_part.dmo").string();
        options.deviceDirectory = dir.string();
        return dmis::runProgram(parsed.program, machine, messages_, options);
    }
};

TEST_F(SamplePartTest, EveryFeatureWithinAMicrometreOfThePartAndEveryPointItsTouchWithinOneCount) {
    ASSERT_TRUE(startOn("sample_part.vcmm"));
    SessionMachine machine(session(), benchLimits());
    const fs::path dir = scratch();
    const dmis::RunResult r = runSample(machine, dir);
    ASSERT_TRUE(r.refused.empty()) << r.refused.front().text();
    ASSERT_TRUE(r.completed) << (r.stopped ? r.stopped->text() : "");

    int features = 0, tolerances = 0;
    for (const report::OutputRecord& o : r.record.outputs) {
        for (const report::FeatureRecord& f : o.features) {
            ++features;
            EXPECT_LT((f.actual.location - f.nominal.location).norm(), 0.001) << f.label;
            EXPECT_GT(f.actual.direction.dot(f.nominal.direction.normalized()), 1.0 - 1e-8) << f.label;
            EXPECT_NEAR(f.actual.diameter, f.nominal.diameter, 0.001) << f.label;
            EXPECT_LT(f.formError, 0.001) << f.label;
        }
        for (const report::ToleranceRecord& t : o.tolerances) {
            ++tolerances;
            EXPECT_TRUE(t.inTolerance) << t.label;
        }
    }
    EXPECT_EQ(features, 9);
    EXPECT_EQ(tolerances, 14);
    EXPECT_EQ(r.record.measured.size(), 7u);
    EXPECT_EQ(machine.received().size(), 44u);
    expectEveryPointIsItsTouch(machine);

    // The reference sphere was measured after the head turned to A90 B180: its points carry the
    // stylus pointing +Y.
    const auto log = installation().driverLog();
    EXPECT_EQ(std::count(log.begin(), log.end(), ">  ph9_MoveTo   90.0 180.0"), 1);
    EXPECT_EQ(r.record.measured.back().sensor, "A90B180");
    const auto& last = machine.received().back();
    EXPECT_LT((last.tipOffset - dmis::Vec3(0, 50, 0)).norm(), 1e-9);
    EXPECT_EQ(last.probe, "A90B180");
    EXPECT_NE(readFile(dir / "sample_part.dmo").find("FA(SPHERE)=FEAT/SPHERE,OUTER,CART,310.0000,"),
              std::string::npos);
}

TEST_F(SamplePartTest, WithRealismOnEveryFeatureStaysWithinThePreTravelAndNoise) {
    ASSERT_TRUE(startOn("sample_part_realistic.vcmm"));
    SessionMachine machine(session(), benchLimits());
    const dmis::RunResult r = runSample(machine, scratch());
    ASSERT_TRUE(r.completed) << (r.stopped ? r.stopped->text() : "");
    // Pre-travel of 4 to 7 um (three-lobed) shrinks bosses and grows bores by about twice it; the noise
    // (0.4 um) and the lobing show as form error. Locations move much less.
    double worstDiameter = 0.0;
    for (const report::OutputRecord& o : r.record.outputs)
        for (const report::FeatureRecord& f : o.features) {
            EXPECT_LT((f.actual.location - f.nominal.location).norm(), 0.01) << f.label;
            EXPECT_NEAR(f.actual.diameter, f.nominal.diameter, 0.02) << f.label;
            EXPECT_LT(f.formError, 0.01) << f.label;
            worstDiameter = std::max(worstDiameter, std::fabs(f.actual.diameter - f.nominal.diameter));
        }
    // The realism is there: the points are not the ideal touches.
    EXPECT_GT(worstDiameter, 0.002);
    EXPECT_EQ(machine.received().size(), 44u);
}

// A machine that passes everything to the session machine and, just before the touch with the given
// index (0 = first), has the virtual controller raise a fault (the emergency stop unless told otherwise)
// a tenth along the next move: the touch move, before it reaches the surface a third along. A probe that
// meets nothing is raised at once (it blinds the next probing move). With index -1 the fault strikes
// halfway along the first positioning move.
class FaultBeforeTouch final : public dmis::Machine {
public:
    FaultBeforeTouch(SessionMachine& inner, const bench::Sim& sim, int touch, const char* fault = "estop")
        : inner_(inner), sim_(sim), touch_(touch), fault_(fault) {}
    dmis::MachineLimits limits() const override { return inner_.limits(); }
    dmis::Vec3 position() override { return inner_.position(); }
    dmis::MachineResult moveTo(const dmis::Vec3& axes) override {
        if (touch_ < 0 && !raised_) {
            raised_ = true;
            EXPECT_EQ(sim_.injectFault(fault_, 3, 0.5, 0.0), 1);
        }
        ++motionsAfterStop_;
        return inner_.moveTo(axes);
    }
    dmis::MachineResult movePath(const std::vector<dmis::Vec3>& points) override {
        ++motionsAfterStop_;
        return inner_.movePath(points);
    }
    dmis::TouchResult touch(const dmis::TouchMove& move) override {
        if (touches_++ == touch_) {
            // A probe that meets nothing is planned for the next move; the others strike along it.
            const bool miss = std::string(fault_) == "miss";
            EXPECT_EQ(sim_.injectFault(fault_, miss ? 0 : 3, miss ? 0.0 : 0.1, 0.0), 1);
            motionsAfterStop_ = 0;
        }
        return inner_.touch(move);
    }
    dmis::MachineResult selectProbe(const dmis::ProbeSelection& probe) override {
        ++motionsAfterStop_;
        return inner_.selectProbe(probe);
    }
    dmis::MachineResult setSpeeds(double positioning, double touching) override {
        return inner_.setSpeeds(positioning, touching);
    }
    int touches() const { return touches_; }
    int motionsAfterStop() const { return motionsAfterStop_; }

private:
    SessionMachine& inner_;
    const bench::Sim& sim_;
    int touch_;
    const char* fault_;
    bool raised_ = false;
    int touches_ = 0;
    int motionsAfterStop_ = 0;
};

TEST_F(SamplePartTest, AnEmergencyStopDuringTheProgramStopsItClearlyAndKeepsWhatWasMeasured) {
    ASSERT_TRUE(startOn("sample_part.vcmm"));
    SessionMachine sessionMachine(session(), benchLimits());
    // Touch 22 (index 21) is the second point of BORE2_CYL: TOP, BORE1, BORE2 and BORE1_CYL are done.
    FaultBeforeTouch machine(sessionMachine, sim(), 21);
    const fs::path dir = scratch();
    const dmis::ParseResult parsed = dmis::parseFile(repositoryFile(ZMK_SAMPLE_PROGRAM));
    ASSERT_TRUE(parsed.errors.empty());
    dmis::RunOptions options;
    options.outputPath = (dir / "sample_part.dmo").string();
    options.deviceDirectory = dir.string();
    const dmis::RunResult r = dmis::runProgram(parsed.program, machine, messages_, options);

    EXPECT_FALSE(r.completed);
    ASSERT_TRUE(r.stopped.has_value());
    // The MEAS of BORE2_CYL, and the reason in the operator's words.
    EXPECT_EQ(r.stopped->where.line, 60) << r.stopped->text();
    EXPECT_NE(r.stopped->reason.find("F(BORE2_CYL) point 2: emergency stop"), std::string::npos)
        << r.stopped->reason;
    const auto errors = messages_.of(dmis::MessageKind::Error);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("emergency stop"), std::string::npos) << errors[0];
    // Nothing moved after the stop: the touch was the last motion asked for.
    EXPECT_EQ(machine.motionsAfterStop(), 0);
    EXPECT_EQ(machine.touches(), 22);

    // The features measured before it, in the record and the report; the output file (whose OUTPUT
    // statements come at the program's end) ends with the stop.
    ASSERT_EQ(r.record.measured.size(), 4u);
    EXPECT_EQ(r.record.measured.back().label, "BORE1_CYL");
    const report::WrittenFiles files = report::writeAll(r.record, (dir / "sample_part").string());
    const std::string text = readFile(files.report);
    EXPECT_NE(text.find("Result    STOPPED: 4 features, 20 points"), std::string::npos) << text;
    for (const char* label : {"TOP", "BORE1 ", "BORE2 ", "BORE1_CYL"})
        EXPECT_NE(text.find(std::string("\n  ") + label), std::string::npos) << label;
    const std::string out = readFile(dir / "sample_part.dmo");
    EXPECT_NE(out.find("$$ STOPPED at "), std::string::npos) << out;
    EXPECT_NE(out.find("emergency stop"), std::string::npos) << out;
    EXPECT_EQ(out.substr(out.size() - 7), "ENDFIL\n") << out;
    for (const auto& f : r.record.measured)
        EXPECT_LT((f.actual.location - f.nominal.location).norm(), 0.001) << f.label;
    // Every point received before the stop is its touch.
    expectEveryPointIsItsTouch(sessionMachine);
    EXPECT_EQ(sessionMachine.received().size(), 21u);
}

TEST_F(SessionMachineTest, EachFaultOfTheVirtualControllerStopsTheProgramWithItsOwnReason) {
    // Raised along the first touch (line 15, the first PTMEAS of TOP); a collision along the first
    // positioning move instead (the GOTO of line 12: during a touch move a deflection is the touch).
    struct Case {
        const char* fault;
        int line;
        const char* reason; // how the stop's reason begins
    };
    const Case cases[] = {
        {"estop", 15, "F(TOP) point 1: emergency stop (During the touch move: The emergency stop is active."},
        {"collision", 12, "move: collision (Collision: the probe was deflected during a positioning move"},
        {"miss", 15,
         "F(TOP) point 1: no touch (No touch: the probe met nothing before the end of the touch move."},
        {"servo", 15, "F(TOP) point 1: machine fault (The servo motors were disengaged during the move."},
        {"air", 15,
         "F(TOP) point 1: machine fault (During the touch move: The machine reports a fatal fault (air"},
        {"scale", 15,
         "F(TOP) point 1: machine fault (During the touch move: The machine reports a fatal fault (scale"},
        {"travel", 15,
         "F(TOP) point 1: machine fault (abnormal move end: The controller ended the move abnormally"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault);
        sim().reset();
        bench_.session.reset();
        ASSERT_TRUE(start());
        SessionMachine machine(session(), benchLimits());
        FaultBeforeTouch faulty(machine, sim(), c.line == 12 ? -1 : 0, c.fault);
        const dmis::ParseResult parsed = dmis::parseProgram(program(top), "t.dms");
        ASSERT_TRUE(parsed.errors.empty());
        const dmis::RunResult r = dmis::runProgram(parsed.program, faulty, messages_);
        EXPECT_FALSE(r.completed);
        ASSERT_TRUE(r.stopped.has_value());
        EXPECT_EQ(r.stopped->where.line, c.line) << r.stopped->text();
        EXPECT_EQ(r.stopped->reason.rfind(c.reason, 0), 0u) << r.stopped->reason;
        EXPECT_TRUE(machine.received().empty());
    }
}

} // namespace
