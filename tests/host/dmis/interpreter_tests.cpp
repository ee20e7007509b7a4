// Whole programs on the simulated machine: the shipped sample part program, alignments, units,
// devices, and programs that must be refused or stop.

#include "dmis/auto_points.h"
#include "dmis/interpreter.h"
#include "dmis/parser.h"
#include "dmis/simulated_machine.h"
#include "sample_program.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

using namespace dmis;
namespace fs = std::filesystem;

// Collects every observer message with its kind, in arrival order, so tests can compare whole
// message lists exactly, not just check that a message exists.
struct Messages : Observer {
    std::vector<std::pair<MessageKind, std::string>> all;
    void message(MessageKind kind, const std::string& text) override { all.emplace_back(kind, text); }
    // Returns the texts of one kind in their original order. The result is empty when no message
    // of that kind arrived.
    std::vector<std::string> of(MessageKind kind) const {
        std::vector<std::string> out;
        for (const auto& [k, t] : all)
            if (k == kind)
                out.push_back(t);
        return out;
    }
};

// A fresh folder per test for output files.
fs::path scratch() {
    // The folder is named dmis_<suite>_<test> under the system temp directory, so each test writes
    // to its own folder.
    const auto* info = testing::UnitTest::GetInstance()->current_test_info();
    fs::path dir =
        fs::temp_directory_path() / (std::string("dmis_") + info->test_suite_name() + "_" + info->name());
    // Clearing leftovers from an earlier run matters because some tests assert that output files
    // do not exist. A stale file would make those checks fail.
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

// If the file cannot be opened, nothing is streamed and the result is an empty string. The size
// assertions that follow then fail instead of indexing an empty vector.
std::string readFile(const fs::path& p) {
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Splits on newlines with getline. A final newline does not add an empty last element, so back()
// is the last written line, such as ENDFIL.
std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);)
        out.push_back(l);
    return out;
}

// Parse errors are reported with a non-fatal EXPECT and the program still runs, so a test sees
// both the parse fault and the run result. The ternary keeps front() from being called on an empty
// list.
RunResult run(const std::string& text, SimulatedMachine& machine, Messages& messages,
              const RunOptions& options = {}) {
    // The file name "t.dms" is what appears in stop texts such as "t.dms:21: ...".
    const ParseResult p = parseProgram(text, "t.dms");
    EXPECT_TRUE(p.errors.empty()) << (p.errors.empty() ? "" : p.errors.front().text());
    return runProgram(p.program, machine, messages, options);
}

// Lines 1-11; bodies start on line 12. Part coordinates: the sample part's nominal placement.
const std::string header = "DMISMN/'t',05.2\n"
                           "UNITS/MM,ANGDEC\n"
                           "SNSET/APPRCH,2\n"
                           "SNSET/RETRCT,2\n"
                           "SNSET/SEARCH,4\n"
                           "SNSET/CLRSRF,10\n"
                           "SNSET/DEPTH,5\n"
                           "S(A0)=SNSDEF/PROBE,INDEX,POL,0,0,50,4\n"
                           "SNSLCT/S(A0)\n"
                           "D(P)=TRANS/XORIG,290,YORIG,240,ZORIG,60\n"
                           "GOTO/-30,-30,30\n";

// Six lines.
const std::string top = "F(TOP)=FEAT/PLANE,CART,60,35,0,0,0,1\n"
                        "MEAS/PLANE,F(TOP),4\n"
                        "PTMEAS/CART,-30,-30,0,0,0,1\n"
                        "PTMEAS/CART,150,-30,0,0,0,1\n"
                        "PTMEAS/CART,150,100,0,0,0,1\n"
                        "PTMEAS/CART,-30,100,0,0,0,1\n"
                        "ENDMES\n";

std::string program(const std::string& body) {
    return header + body + "ENDFIL\n";
}

// Compares the Euclidean length of the difference with tol, and prints both vectors on one line if
// the check fails.
void expectNear(const Vec3& a, const Vec3& b, double tol, const std::string& what) {
    EXPECT_LT((a - b).norm(), tol) << what << ": " << a.transpose() << " vs " << b.transpose();
}

// ---- the sample part program ----------------------------------------------------------------------------

TEST(SampleProgram, EveryFeatureWithinAMicrometreOfThePartAndEveryTouchAsMeasured) {
    const fs::path dir = scratch();
    SimulatedMachine machine(samplePart());
    Messages messages;
    RunOptions options;
    // outputPath receives the run's DMIS output. deviceDirectory is where files opened by the
    // program's own DEVICE statements are created, such as sample_part_results.dmo read below.
    options.outputPath = (dir / "sample.out").string();
    options.deviceDirectory = dir.string();
    const RunResult r = run(samplePartProgram, machine, messages, options);
    // gtest evaluates a streamed message only when the assertion fails, so front() is reached only
    // when the refusal list is non-empty.
    ASSERT_TRUE(r.refused.empty()) << r.refused.front().text();
    ASSERT_TRUE(r.completed) << (r.stopped ? r.stopped->text() : "");

    // The virtual part lies exactly at its nominal: every actual equals its nominal.
    int features = 0, tolerances = 0;
    // Each OUTPUT statement yields one OutputRecord, tagged with the datum frame active when it
    // ran. Here every record must carry D(PART).
    for (const report::OutputRecord& o : r.record.outputs) {
        EXPECT_EQ(o.frame, "D(PART)");
        for (const report::FeatureRecord& f : o.features) {
            ++features;
            expectNear(f.actual.location, f.nominal.location, 1e-6, f.label);
            // Requires the cosine of the angle between the directions to exceed 1 - 1e-12. Since
            // cos θ ≈ 1 - θ²/2, this means θ below about sqrt(2e-12) ≈ 1.4e-6 rad, with the same
            // sense. The nominal is normalised first so that its length does not scale the dot
            // product.
            EXPECT_GT(f.actual.direction.dot(f.nominal.direction.normalized()), 1.0 - 1e-12) << f.label;
            EXPECT_NEAR(f.actual.diameter, f.nominal.diameter, 1e-6) << f.label;
            EXPECT_LT(f.formError, 1e-6) << f.label;
            EXPECT_EQ(f.actual.inner, f.nominal.inner) << f.label;
        }
        for (const report::ToleranceRecord& t : o.tolerances) {
            ++tolerances;
            EXPECT_TRUE(t.inTolerance) << t.label;
            EXPECT_LT(std::fabs(t.deviation), 1e-6) << t.label;
        }
    }
    // These are counts of feature and tolerance records over all OUTPUT records, not of distinct
    // definitions.
    EXPECT_EQ(features, 9);
    EXPECT_EQ(tolerances, 14);

    // Every point the interpreter used is the machine's touch, in order.
    std::size_t k = 0;
    // Reported points are walked in measurement order against the machine's touch list by a shared
    // index k. The ASSERT_LT stops the loop before it indexes past the end.
    for (const report::FeatureRecord& f : r.record.measured)
        for (const report::PointRecord& p : f.points) {
            ASSERT_LT(k, machine.touches.size());
            expectNear(p.tipCentre, machine.touches[k].tipCentre, 1e-9, f.label + " point");
            EXPECT_LT(std::fabs(p.deviation), 1e-6) << f.label;
            ++k;
        }
    // With k and touches.size() both 44, every touch was used exactly once and no reported point
    // lacks a touch.
    EXPECT_EQ(k, 44u);
    EXPECT_EQ(machine.touches.size(), 44u);
    EXPECT_EQ(r.record.measured.size(), 7u);

    // The sphere was measured with the stylus turned to A90 B180: pointing +Y.
    expectNear(machine.tipOffset(), Vec3(0, 50, 0), 1e-9, "stylus");
    // The last measured feature carries the sensor label. The log entry appearing exactly once
    // shows the head was indexed to that angle a single time.
    EXPECT_EQ(r.record.measured.back().sensor, "A90B180");
    EXPECT_EQ(std::count(machine.log.begin(), machine.log.end(), "probe A90B180"), 1);
    EXPECT_NE(std::find(machine.log.begin(), machine.log.end(), "speeds 100.000 5.000"), machine.log.end());

    // One progress line per feature, the operator message, the echo of the output.
    const auto progress = messages.of(MessageKind::Progress);
    // A progress line matches when it begins with the label (find == 0), so lines may carry more
    // text after it. Each label must begin exactly one line.
    for (const char* label :
         {"F(TOP) PLANE", "F(BORE1) CIRCLE INNER", "F(BORE2) CIRCLE INNER",
          "F(BORE1_CYL) CYLNDR INNER  8 points", "F(BOSS) CYLNDR OUTER  8 points  X 60.0000  Y 70.0000",
          "F(SPHERE) SPHERE OUTER  8 points  X 310.0000  Y 210.0000  Z 90.0000  D 25.0000"})
        EXPECT_EQ(std::count_if(progress.begin(), progress.end(),
                                [label](const std::string& l) { return l.find(label) == 0; }),
                  1)
            << label;
    EXPECT_EQ(messages.of(MessageKind::Operator),
              std::vector<std::string>{"The head turns to A90 B180 for the reference sphere"});
    EXPECT_EQ(messages.of(MessageKind::Output).size(), 23u);
    EXPECT_TRUE(messages.of(MessageKind::Error).empty());

    // The DMIS output file and the program's own device file.
    const auto out = linesOf(readFile(dir / "sample.out"));
    ASSERT_GE(out.size(), 5u);
    EXPECT_EQ(out[0], "DMISMN/'Sample part: block with two bores, boss and reference sphere',05.2");
    EXPECT_EQ(out[1], "FILNAM/'SAMPLE_PART',05.2");
    EXPECT_EQ(out[2], "UNITS/MM,ANGDEC");
    EXPECT_EQ(out.back(), "ENDFIL");
    // The file is searched for these lines instead of being read by position. Lengths are printed
    // with four decimals and direction components with six.
    for (const char* line :
         {"TEXT/OUTFIL,'Sample part, measured on the virtual CMM'",
          "FA(TOP)=FEAT/PLANE,CART,60.0000,35.0000,0.0000,0.000000,0.000000,1.000000",
          "TA(FLAT_A)=TOL/FLAT,0.0000,INTOL",
          "FA(BORE2_CYL)=FEAT/CYLNDR,INNER,CART,120.0000,0.0000,0.0000,0.000000,0.000000,1.000000,"
          "20.0000,20.0000",
          "TA(POS_B2)=TOL/POS,2D,0.0000,INTOL",
          "FA(SPHERE)=FEAT/SPHERE,OUTER,CART,310.0000,210.0000,90.0000,25.0000",
          "TA(BORES)=TOL/DISTB,0.0000,INTOL"})
        EXPECT_NE(std::find(out.begin(), out.end(), line), out.end()) << line;
    const auto device = linesOf(readFile(dir / "sample_part_results.dmo"));
    ASSERT_FALSE(device.empty());
    // The device file opens with the same DMISMN line as the main output file and also closes with
    // ENDFIL.
    EXPECT_EQ(device.front(), out.front());
    EXPECT_EQ(device.back(), "ENDFIL");
    EXPECT_NE(std::find(device.begin(), device.end(), "TA(BORES)=TOL/DISTB,0.0000,INTOL"), device.end());
}

TEST(SampleProgram, WithProbingNoiseEveryFeatureStaysWithinTheNoise) {
    SimulatedMachine machine(samplePart());
    // With a sigma of 0.001 and a fixed seed, the noisy run repeats exactly from one test run to
    // the next, so the bounds below cannot flake.
    machine.noiseSigma = 0.001;
    machine.seed(42);
    Messages messages;
    RunOptions options;
    // Only deviceDirectory is set: no main output file is requested in this run.
    options.deviceDirectory = scratch().string(); // the program's own output file goes there
    const RunResult r = run(samplePartProgram, machine, messages, options);
    ASSERT_TRUE(r.completed) << (r.stopped ? r.stopped->text() : "");
    for (const report::OutputRecord& o : r.record.outputs)
        for (const report::FeatureRecord& f : o.features) {
            // A few sigma on the points; the far sphere also carries the alignment's tilt (lever arm).
            expectNear(f.actual.location, f.nominal.location, 0.012, f.label);
            EXPECT_NEAR(f.actual.diameter, f.nominal.diameter, 0.006) << f.label;
            // A positive form error shows the noise reached the fitted points. The upper bounds
            // stay within a few sigma.
            EXPECT_GT(f.formError, 0.0) << f.label;
            EXPECT_LT(f.formError, 0.008) << f.label;
        }
    // The noise is in the reported points, not in the touches themselves.
    std::size_t k = 0;
    double worst = 0.0;
    for (const report::FeatureRecord& f : r.record.measured)
        for (const report::PointRecord& p : f.points)
            worst = std::max(worst, (p.tipCentre - machine.touches[k++].tipCentre).norm());
    // The largest gap between reported tip centre and machine touch must lie between 0.5 and 6
    // sigma.
    EXPECT_GT(worst, 0.0005);
    EXPECT_LT(worst, 0.006);
}

TEST(SampleProgram, AProgramWithAnErrorMovesNothing) {
    const fs::path dir = scratch();
    std::string text = samplePartProgram;
    const std::string anchor = "F(BORE1_CYL)=";
    // Inserts a MEAS on an undefined feature just before the F(BORE1_CYL) definition. The anchor
    // must exist in the sample program, because find would return npos and insert would then throw
    // std::out_of_range.
    text.insert(text.find(anchor), "MEAS/CYLNDR,F(NOWHERE),8\nENDMES\n");
    SimulatedMachine machine(samplePart());
    Messages messages;
    RunOptions options;
    options.outputPath = (dir / "sample.out").string();
    options.deviceDirectory = dir.string();
    const RunResult r = run(text, machine, messages, options);
    ASSERT_EQ(r.refused.size(), 1u);
    EXPECT_EQ(r.refused[0].reason, "F(NOWHERE) is not defined");
    // A refusal happens before anything runs: no motion, an empty machine log, no output or device
    // file created, and the refusal is also kept in the record.
    EXPECT_FALSE(r.completed);
    EXPECT_EQ(machine.motionCount(), 0);
    EXPECT_TRUE(machine.log.empty());
    EXPECT_FALSE(fs::exists(dir / "sample.out"));
    EXPECT_FALSE(fs::exists(dir / "sample_part_results.dmo"));
    EXPECT_EQ(r.record.refused.size(), 1u);
}

// ---- faults during a run ---------------------------------------------------------------------------------

TEST(Faults, EmergencyStopStopsTheProgramAndKeepsWhatWasMeasured) {
    const fs::path dir = scratch();
    // TOP on lines 12-18, OUTPUT 19, BORE1 20-22, OUTPUT 23.
    const std::string text = program(top + "OUTPUT/FA(TOP)\n"
                                           "F(B1)=FEAT/CIRCLE,INNER,CART,0,0,0,0,0,1,20\n"
                                           "MEAS/CIRCLE,F(B1),4\n"
                                           "ENDMES\n"
                                           "OUTPUT/FA(B1)\n");
    SimulatedMachine machine(samplePart());
    // The expectations below (five recorded touches, stop at F(B1) point 2) imply that touch index
    // 5 counts from zero. It is the sixth touch attempt: four on TOP, bore point 1, then the
    // failing bore point 2.
    machine.failTouch(5, MachineStatus::EmergencyStop, "emergency stop button pressed");
    Messages messages;
    RunOptions options;
    options.outputPath = (dir / "run.out").string();
    const RunResult r = run(text, machine, messages, options);
    EXPECT_FALSE(r.completed);
    ASSERT_TRUE(r.stopped.has_value());
    EXPECT_EQ(r.stopped->text(), "t.dms:21: F(B1) point 2: emergency stop (emergency stop button pressed)");
    EXPECT_EQ(messages.of(MessageKind::Error),
              std::vector<std::string>{
                  "stopped: t.dms:21: F(B1) point 2: emergency stop (emergency stop button pressed)"});
    // Only TOP completed. The partial points of F(B1) are not kept as a measured feature.
    ASSERT_EQ(r.record.measured.size(), 1u);
    EXPECT_EQ(r.record.measured[0].label, "TOP");
    EXPECT_EQ(r.record.stopReason, r.stopped->text());
    const auto out = linesOf(readFile(dir / "run.out"));
    ASSERT_GE(out.size(), 3u);
    EXPECT_EQ(out[out.size() - 3],
              "FA(TOP)=FEAT/PLANE,CART,60.0000,35.0000,0.0000,0.000000,0.000000,1.000000");
    EXPECT_EQ(out[out.size() - 2], "$$ STOPPED at " + r.stopped->text());
    EXPECT_EQ(out.back(), "ENDFIL");
    EXPECT_EQ(machine.touches.size(), 5u); // four on the top, one in the bore
}

// One case of a run expected to stop. A line of 0 means the program is refused by the check
// against the machine's limits before any motion.
struct Stop {
    std::string name;
    std::string body;
    int line;
    std::string reason;
};

TEST(Faults, MachineErrorsStopAtTheirStatement) {
    const std::vector<Stop> cases = {
        {"no_touch",
         "F(HIGH)=FEAT/PLANE,CART,0,0,10,0,0,1\nMEAS/PLANE,F(HIGH),3\nPTMEAS/CART,-30,-30,10\nPTMEAS/"
         "CART,0,-30,10\n"
         "PTMEAS/CART,0,0,10\nENDMES\n",
         14, "F(HIGH) point 1: no touch (no touch within the search distance)"},
        {"collision", "GOTO/60,35,-10\n", 12,
         "move: collision (the probe touched during a positioning move)"},
        {"stylus_hits", "S(H)=SNSDEF/PROBE,INDEX,POL,90,0,50,4\nSNSLCT/S(H)\nGOTO/-30,-60,-20\n", 14,
         "move: collision (the stylus hit the part)"},
        {"outside_travel", "GOTO/1000,0,0\n", 12,
         "a move would take the axes to 1290.000 240.000 110.000, outside"},
        {"no_approach_direction",
         "F(B1)=FEAT/CIRCLE,INNER,CART,0,0,0,0,0,1,20\nMEAS/CIRCLE,F(B1),3\nPTMEAS/CART,0,0,-5\nPTMEAS/"
         "CART,0,10,-5\n"
         "PTMEAS/CART,-10,0,-5\nENDMES\n",
         14, "the nominal gives no approach direction at this point"},
        {"head_refused", "S(A8)=SNSDEF/PROBE,INDEX,POL,0,7.4,50,4\nSNSLCT/S(A8)\n", 0,
         "head angle B=7.4 is not a multiple"},
    };
    for (const Stop& c : cases) {
        SimulatedMachine machine(samplePart());
        Messages messages;
        const RunResult r = run(program(c.body), machine, messages);
        EXPECT_FALSE(r.completed) << c.name;
        // Refused cases are matched on the refusal reason, and they must leave the machine
        // unmoved.
        if (c.line == 0) { // refused by the check with the machine's limits
            ASSERT_EQ(r.refused.size(), 1u) << c.name;
            EXPECT_NE(r.refused[0].reason.find(c.reason), std::string::npos)
                << c.name << ": " << r.refused[0].reason;
            EXPECT_EQ(machine.motionCount(), 0);
            continue;
        }
        ASSERT_TRUE(r.stopped.has_value()) << c.name;
        // Stop reasons are matched as substrings so the cases can omit trailing detail.
        EXPECT_EQ(r.stopped->where.line, c.line) << c.name;
        EXPECT_NE(r.stopped->reason.find(c.reason), std::string::npos) << c.name << ": " << r.stopped->reason;
    }
    // A move outside the travel never reaches the machine.
    SimulatedMachine machine(samplePart());
    Messages messages;
    run(program("GOTO/1000,0,0\n"), machine, messages);
    for (const std::string& l : machine.log)
        EXPECT_EQ(l.find("move 1290"), std::string::npos) << l;
}

// A machine whose driver layer throws on the third move.
struct ThrowingMachine : SimulatedMachine {
    ThrowingMachine() : SimulatedMachine(samplePart()) {}
    int moves = 0;
    MachineResult moveTo(const Vec3& axes) override {
        if (++moves == 3)
            throw std::runtime_error("driver library unloaded");
        return SimulatedMachine::moveTo(axes);
    }
};

TEST(Faults, AnExceptionFromTheMachineStopsTheRunInsteadOfEscaping) {
    ThrowingMachine machine;
    Messages messages;
    const RunResult r = run(program(top), machine, messages);
    EXPECT_FALSE(r.completed);
    ASSERT_TRUE(r.stopped.has_value());
    EXPECT_EQ(r.stopped->text(), "t.dms:15: internal error: driver library unloaded");
}

// ---- alignments ----------------------------------------------------------------------------------------

TEST(Alignment, PlaneLinePointThenTranslatedRotatedSavedAndRecalled) {
    // The block's top, its front face (y = 200 machine) and its left face (x = 250): the corner at
    // machine 250, 200, 60 becomes the origin.
    const std::string body = top + "F(FRONT)=FEAT/LINE,UNBND,CART,60,-40,-20,1,0,0,0,0,1\n"
                                   "GOTO/0,-60,30\nGOTO/0,-60,-20\n"
                                   "MEAS/LINE,F(FRONT),2\n"
                                   "PTMEAS/CART,0,-40,-20,0,-1,0\n"
                                   "PTMEAS/CART,120,-40,-20,0,-1,0\n"
                                   "ENDMES\n"
                                   "F(LEFT)=FEAT/POINT,CART,-40,50,-20,-1,0,0\n"
                                   "GOTO/120,-60,-20\nGOTO/-60,-60,-20\nGOTO/-60,50,-20\n"
                                   "MEAS/POINT,F(LEFT),1\n"
                                   "PTMEAS/CART,-40,50,-20,-1,0,0\n"
                                   "ENDMES\n"
                                   "GOTO/-60,50,30\n"
                                   "D(CORNER)=DATSET/FA(TOP),ZDIR,ZORIG,FA(FRONT),XDIR,YORIG,FA(LEFT),XORIG\n"
                                   "SAVE/DA(CORNER)\n"
                                   "F(B1)=FEAT/CIRCLE,INNER,CART,40,40,0,0,0,1,20\n"
                                   "MEAS/CIRCLE,F(B1),4\nENDMES\n"
                                   "OUTPUT/FA(B1),FA(FRONT),FA(LEFT)\n"
                                   "D(AT_B1)=TRANS/XORIG,FA(B1),YORIG,FA(B1)\n"
                                   "OUTPUT/FA(B1),FA(LEFT)\n"
                                   "D(TURNED)=ROTATE/ZAXIS,90\n"
                                   "OUTPUT/FA(LEFT)\n"
                                   "RECALL/DA(CORNER)\n"
                                   "OUTPUT/FA(LEFT)\n"
                                   "RECALL/D(P)\n"
                                   "OUTPUT/FA(LEFT)\n";
    SimulatedMachine machine(samplePart());
    Messages messages;
    const RunResult r = run(program(body), machine, messages);
    ASSERT_TRUE(r.completed) << (r.stopped ? r.stopped->text() : "");
    const auto& o = r.record.outputs;
    // Five OUTPUT statements give five records, each expressed in the frame active at that moment.
    ASSERT_EQ(o.size(), 5u);
    EXPECT_EQ(o[0].frame, "D(CORNER)");
    expectNear(o[0].features[0].actual.location, Vec3(40, 40, 0), 1e-6, "bore in the corner system");
    expectNear(o[0].features[1].actual.direction, Vec3(1, 0, 0), 1e-9, "front line along X");
    EXPECT_NEAR(o[0].features[1].actual.location.y(), 0.0, 1e-6);
    EXPECT_NEAR(o[0].features[2].actual.location.x(), 0.0, 1e-6);
    // Tracing the left point: part (-40,50,-20) plus D(P) origin (290,240,60) is machine
    // (250,290,40). Minus the corner (250,200,60), that is (0,90,-20) in D(CORNER). Minus the bore
    // at (40,40,0), it is (-40,50,-20) after TRANS.
    expectNear(o[1].features[0].actual.location, Vec3(0, 0, 0), 1e-6, "bore after TRANS");
    expectNear(o[1].features[1].actual.location, Vec3(-40, 50, -20), 1e-6, "left point after TRANS");
    // Rotating the frame 90 degrees about Z maps (x,y) to (y,-x), so (-40,50) becomes (50,40).
    expectNear(o[2].features[0].actual.location, Vec3(50, 40, -20), 1e-6, "left point after ROTATE");
    expectNear(o[3].features[0].actual.location, Vec3(0, 90, -20), 1e-6,
               "left point in the recalled corner system");
    expectNear(o[4].features[0].actual.location, Vec3(-40, 50, -20), 1e-6, "left point in the rough system");
    EXPECT_EQ(o[4].frame, "D(P)");
}

// ---- units, compensation, tolerances, devices ------------------------------------------------------------

TEST(Interpreter, InchProgramsReportInInches) {
    const fs::path dir = scratch();
    // Every length is the millimetre value divided by 25.4. For example, 11.417322835 is 290 /
    // 25.4, 1.968503937 is the 50 mm stylus and 0.787401575 is the 20 mm bore.
    const std::string text = "DMISMN/'inch',05.2\n"
                             "UNITS/INCH,ANGDEC\n"
                             "FEDRAT/POSVEL,IPS,2\n"
                             "SNSET/APPRCH,0.08,RETRCT,0.08,SEARCH,0.16,DEPTH,0.2,CLRSRF,0.4\n"
                             "S(A0)=SNSDEF/PROBE,INDEX,POL,0,0,1.968503937,0.157480315\n"
                             "SNSLCT/S(A0)\n"
                             "D(P)=TRANS/XORIG,11.417322835,YORIG,9.448818898,ZORIG,2.362204724\n"
                             "GOTO/0,0,1\n"
                             "F(B)=FEAT/CIRCLE,INNER,CART,0,0,0,0,0,1,0.787401575\n"
                             "MEAS/CIRCLE,F(B),4\nENDMES\n"
                             "OUTPUT/FA(B)\n"
                             "ENDFIL\n";
    SimulatedMachine machine(samplePart());
    Messages messages;
    RunOptions options;
    options.outputPath = (dir / "inch.out").string();
    const RunResult r = run(text, machine, messages, options);
    ASSERT_TRUE(r.completed) << (r.stopped ? r.stopped->text() : "");
    // The record and the output file both keep the program's inch units, and the diameter is
    // printed as 0.7874.
    EXPECT_EQ(r.record.units, "inch");
    const auto out = linesOf(readFile(dir / "inch.out"));
    EXPECT_NE(
        std::find(out.begin(), out.end(),
                  "FA(B)=FEAT/CIRCLE,INNER,CART,0.0000,0.0000,0.0000,0.000000,0.000000,1.000000,0.7874"),
        out.end());
    EXPECT_EQ(out[1], "UNITS/INCH,ANGDEC");
    // FEDRAT/POSVEL,IPS,2 reaches the machine converted to millimetres: 2 × 25.4 = 50.8.
    EXPECT_NE(std::find(machine.log.begin(), machine.log.end(), "speeds 50.800 0.000"), machine.log.end());
    // Touched 0.2 inch deep: 5.08 mm below the top at machine z 60, tip centre on that level.
    ASSERT_EQ(machine.touches.size(), 4u);
    EXPECT_NEAR(machine.touches[0].tipCentre.z(), 60.0 - 5.08, 1e-6);
}

TEST(Interpreter, AnglesAndLengthsCountInTheUnitsWhereTheyAreWritten) {
    // S(DEG) is written in degrees and selected after the switch to radians; S(RAD) in radians.
    const std::string body = "GOTO/60,35,150\n"
                             "S(DEG)=SNSDEF/PROBE,INDEX,POL,90,180,50,4\n"
                             "UNITS/MM,ANGRAD\n"
                             "S(RAD)=SNSDEF/PROBE,INDEX,POL,1.5707963267949,-1.5707963267949,50,4\n"
                             "SNSLCT/S(DEG)\n"
                             "SNSLCT/S(RAD)\n"
                             "D(TURNED)=ROTATE/ZAXIS,1.5707963267949\n"
                             "UNITS/INCH,ANGDEC\n"
                             "SNSLCT/S(DEG)\n";
    SimulatedMachine machine(samplePart());
    Messages messages;
    const RunResult r = run(program(body), machine, messages);
    ASSERT_TRUE(r.refused.empty()) << r.refused.front().text();
    ASSERT_TRUE(r.completed) << (r.stopped ? r.stopped->text() : "");
    const auto progress = messages.of(MessageKind::Progress);
    // S(DEG) is selected twice and keeps its degrees both times. S(RAD) converts ±1.5707963 rad to
    // A 90 and B -90. The tip stays 4.000 mm even after the switch to inches.
    EXPECT_EQ(std::count(progress.begin(), progress.end(), "sensor S(DEG) at A 90.0 B 180.0, tip 4.000 mm"),
              2);
    EXPECT_NE(std::find(progress.begin(), progress.end(), "sensor S(RAD) at A 90.0 B -90.0, tip 4.000 mm"),
              progress.end());
    expectNear(machine.tipOffset(), Vec3(0, 50, 0), 1e-9,
               "S(DEG) once more, 50 mm and 180 degrees as written");
}

TEST(Interpreter, CompensationOffReportsTipCentres) {
    SimulatedMachine machine(samplePart());
    Messages messages;
    const RunResult r =
        run(program("PRCOMP/OFF\nF(B1)=FEAT/CIRCLE,INNER,CART,0,0,0,0,0,1,20\nMEAS/CIRCLE,F(B1),5\n"
                    "ENDMES\nOUTPUT/FA(B1)\n"),
            machine, messages);
    ASSERT_TRUE(r.completed);
    // With compensation off, the fit runs through tip centres. A 20 mm bore probed with a 4 mm tip
    // gives 20 - 4 = 16.
    EXPECT_NEAR(r.record.outputs[0].features[0].actual.diameter, 16.0, 1e-9);
}

TEST(Interpreter, TolerancesOutOfLimitsAreMarkedOutol) {
    const fs::path dir = scratch();
    SimulatedMachine machine(samplePart());
    Messages messages;
    RunOptions options;
    options.outputPath = (dir / "t.out").string();
    const RunResult r =
        run(program("F(B1)=FEAT/CIRCLE,INNER,CART,0,0,0,0,0,1,20.1\nMEAS/CIRCLE,F(B1),4\nENDMES\n"
                    "T(D)=TOL/DIAM,-0.01,0.01\nT(P)=TOL/POS,2D,0.01\nOUTPUT/FA(B1),TA(D),TA(P),T(D)\n"),
            machine, messages, options);
    ASSERT_TRUE(r.completed);
    const auto& t = r.record.outputs[0].tolerances;
    // Only TA() references produce tolerance records. T(D) in the same OUTPUT writes its
    // definition line instead, which is why there are two records for three tolerance references.
    ASSERT_EQ(t.size(), 2u);
    EXPECT_FALSE(t[0].inTolerance);
    EXPECT_NEAR(t[0].deviation, -0.1, 1e-6);
    EXPECT_TRUE(t[1].inTolerance);
    const auto out = linesOf(readFile(dir / "t.out"));
    for (const char* line :
         {"TA(D)=TOL/DIAM,-0.1000,OUTOL", "TA(P)=TOL/POS,2D,0.0000,INTOL", "T(D)=TOL/DIAM,-0.0100,0.0100"})
        EXPECT_NE(std::find(out.begin(), out.end(), line), out.end()) << line;
}

TEST(Interpreter, AutomaticSphereAndBossPatternsMeasureWithoutCollision) {
    SimulatedMachine machine(samplePart());
    Messages messages;
    const RunResult r =
        run(program("GOTO/310,210,130\n"
                    "F(S)=FEAT/SPHERE,OUTER,CART,310,210,90,25\nMEAS/SPHERE,F(S),9\nENDMES\n"
                    "GOTO/60,70,40\n"
                    "SNSET/CLRSRF,OFF\n"
                    "F(BOSS)=FEAT/CIRCLE,OUTER,CART,60,70,25,0,0,1,30\nMEAS/CIRCLE,F(BOSS),5\nENDMES\n"
                    "OUTPUT/FA(S),FA(BOSS)\n"),
            machine, messages);
    ASSERT_TRUE(r.completed) << (r.stopped ? r.stopped->text() : "");
    const auto& f = r.record.outputs[0].features;
    expectNear(f[0].actual.location, Vec3(310, 210, 90), 1e-6, "sphere");
    EXPECT_NEAR(f[0].actual.diameter, 25.0, 1e-6);
    expectNear(f[1].actual.location, Vec3(60, 70, 25), 1e-6, "boss");
    EXPECT_NEAR(f[1].actual.diameter, 30.0, 1e-6);
    // The pole first, touched from above; the boss 5 mm below its top.
    ASSERT_EQ(machine.touches.size(), 14u);
    expectNear(machine.touches[0].surface, Vec3(600, 450, 162.5), 1e-6, "pole");
    // touches[9] is the first boss touch. The boss top at part z 25 becomes machine z 85, and the
    // 5 mm depth places it at 80.
    EXPECT_NEAR(machine.touches[9].surface.z(), 80.0, 1e-6);
}

TEST(Interpreter, OutputDevicesAndTerminalEcho) {
    const fs::path dir = scratch();
    SimulatedMachine machine(samplePart());
    Messages messages;
    RunOptions options;
    options.deviceDirectory = dir.string();
    // The first OUTPUT goes to both opened devices. The second runs after both are closed, so
    // neither the file nor the terminal echo receives it.
    const RunResult r = run(program(top + "DID(F)=DEVICE/STOR,'extra.dmo'\nDID(T)=DEVICE/TERM\n"
                                          "OPEN/DID(F),DIRECT,OUTPUT\nOPEN/DID(T),DIRECT,OUTPUT\n"
                                          "OUTPUT/FA(TOP)\nCLOSE/DID(F)\nCLOSE/DID(T)\nOUTPUT/FA(TOP)\n"),
                            machine, messages, options);
    ASSERT_TRUE(r.completed);
    const auto extra = linesOf(readFile(dir / "extra.dmo"));
    // The device file gets its own DMISMN and UNITS header before the output line, and ENDFIL when
    // it is closed.
    EXPECT_EQ(extra,
              (std::vector<std::string>{
                  "DMISMN/'t',05.2", "UNITS/MM,ANGDEC",
                  "FA(TOP)=FEAT/PLANE,CART,60.0000,35.0000,0.0000,0.000000,0.000000,1.000000", "ENDFIL"}));
    EXPECT_EQ(messages.of(MessageKind::Output),
              std::vector<std::string>{
                  "FA(TOP)=FEAT/PLANE,CART,60.0000,35.0000,0.0000,0.000000,0.000000,1.000000"});
}

// ---- automatic patterns -----------------------------------------------------------------------------------

TEST(AutomaticPoints, PatternsLieOnTheNominalAndApproachAlongItsNormal) {
    struct Case {
        fit::Geometry g;
        int count;
    };
    // Builds a nominal geometry with its direction normalised, so the cases may give any non-zero
    // vector.
    auto make = [](fit::Shape s, bool inner, Vec3 loc, Vec3 dir, double d, double angle, double length) {
        fit::Geometry g;
        g.shape = s;
        g.inner = inner;
        g.location = loc;
        g.direction = dir.normalized();
        g.diameter = d;
        g.angle = angle;
        g.length = length;
        return g;
    };
    const std::vector<Case> cases = {
        {make(fit::Shape::Circle, true, Vec3(1, 2, 3), Vec3(0, 0, 1), 20, 0, 0), 7},
        {make(fit::Shape::Circle, false, Vec3(1, 2, 3), Vec3(1, 0, 0), 20, 0, 0), 4},
        {make(fit::Shape::Cylinder, true, Vec3(0, 0, 0), Vec3(0, 1, 1), 12, 0, 40), 9},
        {make(fit::Shape::Cone, true, Vec3(0, 0, 0), Vec3(0, 0, 1), 0, 90, 0), 8},
        {make(fit::Shape::Cone, false, Vec3(5, 5, 5), Vec3(0, 0, -1), 0, 60, 0), 6},
        {make(fit::Shape::Sphere, false, Vec3(0, 0, 0), Vec3(0, 0, 1), 25, 0, 0), 13},
        {make(fit::Shape::Sphere, true, Vec3(0, 0, 0), Vec3(0, 0, 1), 40, 0, 0), 5},
        {make(fit::Shape::Point, false, Vec3(3, 4, 5), Vec3(0, -1, 0), 0, 0, 0), 1},
    };
    AutoSettings s;
    s.tipRadius = 2;
    s.approach = 2;
    s.retract = 2;
    s.depth = 3;
    s.coneFrom = 5;
    s.coneTo = 15;
    for (const Case& c : cases) {
        // Planning starts from a point 50 along the feature's direction from its location. Each
        // plan must yield exactly the requested number of touches.
        const AutoPlan plan = planAutomaticPoints(c.g, c.count, s, c.g.location + c.g.direction * 50.0);
        ASSERT_EQ(static_cast<int>(plan.touches.size()), c.count) << fit::shapeName(c.g.shape);
        for (const PlannedTouch& t : plan.touches) {
            EXPECT_NEAR(fit::signedDistance(c.g, t.surface), 0.0, 1e-9) << fit::shapeName(c.g.shape);
            expectNear(t.normal, fit::outwardNormal(c.g, t.surface), 1e-9,
                       std::string(fit::shapeName(c.g.shape)));
            ASSERT_FALSE(t.before.empty());
            // The last point before the touch is the pre-position: approach distance off the surface.
            EXPECT_NEAR(fit::signedDistance(c.g, t.before.back()), s.tipRadius + s.approach, 1e-9);
        }
        // Touch points spread over the feature: no two coincide.
        for (std::size_t i = 0; i < plan.touches.size(); ++i)
            for (std::size_t j = i + 1; j < plan.touches.size(); ++j)
                EXPECT_GT((plan.touches[i].surface - plan.touches[j].surface).norm(), 1.0)
                    << fit::shapeName(c.g.shape);
        // Every plan must also end with at least one move after its touches.
        ASSERT_FALSE(plan.after.empty());
    }
}

} // namespace
