// The simulated machine's touches on the sample part, the tool table file, the coordinate
// transformation and the line reader.

#include "coordinate_system.h"
#include "line_reader.h"
#include "simulated_machine.h"
#include "tool_table.h"

#include <Eigen/LU>
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>

namespace ippdme {
namespace {

// ------------------------------------------------------------------------------------------------
// Simulated machine

struct Sim {
    // Simulated time in seconds. The machine reads it only through the clock lambda, so nothing
    // moves until a test advances it and polls.
    double now = 0.0;
    SimulatedMachine machine;

    // The lambda holds this Sim's address, so a Sim must stay where it was built; a copy's machine
    // would still read the original's clock.
    explicit Sim(SimulatedMachineConfig config = homed()) : machine(config, [this] { return now; }) {}

    // Homed at power-on with the head at (400, 350, 400), so tests can move at once without a Home
    // cycle.
    static SimulatedMachineConfig homed() {
        SimulatedMachineConfig c;
        c.homed = true;
        c.powerOnPosition = Vec3(400, 350, 400);
        return c;
    }

    // Steps the clock by 10 ms, polls after each step and returns the first outcome. With the
    // default 60 s that is at most 6000 polls. If the motion is still running after that, it
    // records a failure and returns a default-built outcome.
    MotionOutcome wait(double maxSeconds = 60.0) {
        for (double t = 0.0; t < maxSeconds; t += 0.01) {
            now += 0.01;
            machine.poll();
            if (auto outcome = machine.takeOutcome())
                return *outcome;
        }
        ADD_FAILURE() << "the motion did not end";
        return {};
    }

    // Probes from `from` (head) along `direction` over `length`.
    MotionOutcome touch(const Vec3& approach, const Vec3& direction, double length, double retract = 2.0) {
        // The search runs length mm from approach along the unit direction, and every touch here
        // uses the same positioning and search settings. EXPECT is used instead of ASSERT because
        // GoogleTest's ASSERT macros need a function that returns void.
        TouchRequest r;
        r.approach = approach;
        r.searchEnd = approach + direction.normalized() * length;
        r.positioning = {200.0, 2000.0};
        r.search = {5.0, 500.0};
        r.retract = retract;
        EXPECT_EQ(machine.startTouch(r), MachineFault::none);
        return wait();
    }
};

// Positions are tip centres. The test turns them into head positions through the 50 mm stylus
// offset for the row's head angles.
struct TouchCase {
    const char* what;
    HeadAngles head;
    Vec3 approachTip; // tip centre where the search starts
    Vec3 direction;
    Vec3 expectedTip; // tip centre at the touch
};

void PrintTo(const TouchCase& c, std::ostream* os) {
    *os << c.what;
}

class Touches : public testing::TestWithParam<TouchCase> {};

// Each touch is checked three ways. The latched head position plus the stylus offset must give the
// expected tip, the machine's own record of the touch must agree, and afterwards the head must
// stand retract mm back along the search direction.
TEST_P(Touches, LatchTheHeadWhereTheTipMeetsThePart) {
    const auto& c = GetParam();
    auto config = Sim::homed();
    config.head = c.head;
    Sim sim(config);
    // Vector from head to tip centre for a 50 mm stylus at the row's angles; head position = tip -
    // offset.
    const Vec3 offset = 50.0 * stylusDirection(c.head);
    // Reach the start from above the part first.
    ASSERT_EQ(sim.machine.startMove(Vec3(c.approachTip.x(), c.approachTip.y(), 400) -
                                        Vec3(offset.x(), offset.y(), 0),
                                    {300, 2000}),
              MachineFault::none);
    ASSERT_EQ(sim.wait().fault, MachineFault::none);
    // The search starts at the head position for approachTip and runs 20 mm, with the default 2 mm
    // retract.
    const auto outcome = sim.touch(c.approachTip - offset, c.direction, 20.0);
    ASSERT_EQ(outcome.fault, MachineFault::none) << outcome.detail;
    ASSERT_TRUE(outcome.touch);
    EXPECT_LT((outcome.touch->position + offset - c.expectedTip).norm(), 1e-6)
        << (outcome.touch->position + offset).transpose();
    EXPECT_LT((outcome.touch->direction - c.direction.normalized()).norm(), 1e-12);
    const auto truth = sim.machine.touches();
    ASSERT_EQ(truth.size(), 1u);
    EXPECT_LT((truth[0].tipCentre - c.expectedTip).norm(), 1e-6);
    // Tip centre and surface point 2 mm apart means a 2 mm tip radius, so each expected tip lies
    // one radius off the surface it meets.
    EXPECT_NEAR((truth[0].tipCentre - truth[0].surfacePoint).norm(), 2.0, 1e-6);
    // Backed off by the retract distance against the search direction.
    EXPECT_LT(
        (sim.machine.physicalPosition() - (outcome.touch->position - c.direction.normalized() * 2.0)).norm(),
        1e-9);
}

// In "bore 1 wall" the search starts at x 290 moving +X and latches at 298, which puts the wall at
// x 300 given the 2 mm radius. Both sphere rows put the tip 14.5 mm from (600, 450, 150): at z
// 164.5 on top, and 14.5 along the diagonal at the equator. That is a 12.5 mm sphere plus the tip
// radius.
INSTANTIATE_TEST_SUITE_P(
    SamplePart, Touches,
    testing::Values(
        TouchCase{"top plane", {0, 0}, {300, 300, 70}, {0, 0, -1}, {300, 300, 62}},
        TouchCase{"bore 1 wall towards +X", {0, 0}, {290, 240, 45}, {1, 0, 0}, {298, 240, 45}},
        TouchCase{"bore 2 bottom", {0, 0}, {410, 240, 40}, {0, 0, -1}, {410, 240, 32}},
        TouchCase{"boss side from -Y", {0, 0}, {350, 280, 75}, {0, 1, 0}, {350, 293, 75}},
        TouchCase{"sphere top", {0, 0}, {600, 450, 170}, {0, 0, -1}, {600, 450, 164.5}},
        TouchCase{"block +Y face, stylus horizontal", {90, 0}, {300, 360, 30}, {0, -1, 0}, {300, 352, 30}},
        TouchCase{"block -X face, stylus towards +X", {90, 90}, {240, 300, 30}, {1, 0, 0}, {248, 300, 30}},
        TouchCase{"sphere equator at 45 degrees",
                  {0, 0},
                  {620, 470, 150},
                  {-1, -1, 0},
                  {600 + 14.5 / std::sqrt(2.0), 450 + 14.5 / std::sqrt(2.0), 150}}));

// With nothing in the way, the search runs its full 10 mm from z 400 and stops at z 390. There is
// no touch, so no retract follows.
TEST(SimulatedMachine, SearchInFreeAirEndsWithoutTouchAndStopsAtTheSearchEnd) {
    Sim sim;
    const auto outcome = sim.touch(Vec3(700, 100, 400), Vec3(0, 0, -1), 10.0);
    EXPECT_EQ(outcome.fault, MachineFault::noTouch);
    EXPECT_FALSE(outcome.touch);
    EXPECT_LT((sim.machine.physicalPosition() - Vec3(700, 100, 390)).norm(), 1e-9);
}

// The search from z 590 would end at z 640. The machine stops at z 600, the end of travel, and
// reports outOfLimits rather than noTouch.
TEST(SimulatedMachine, SearchBeyondTheTravelEndsOutOfLimits) {
    Sim sim;
    const auto outcome = sim.touch(Vec3(700, 100, 590), Vec3(0, 0, 1), 50.0);
    EXPECT_EQ(outcome.fault, MachineFault::outOfLimits);
    EXPECT_NEAR(sim.machine.physicalPosition().z(), 600.0, 1e-9);
}

// The first move brings the head above the part at z 150. The second would put the tip, 50 mm
// below the head, inside the part, so the motion ends at first contact with a collision. Moving up
// afterwards is accepted even though the tip is in contact.
TEST(SimulatedMachine, PositioningIntoThePartIsACollisionAndStopsThere) {
    Sim sim;
    ASSERT_EQ(sim.machine.startMove(Vec3(300, 300, 150), {300, 2000}), MachineFault::none);
    sim.wait();
    ASSERT_EQ(sim.machine.startMove(Vec3(300, 300, 50), {300, 2000}), MachineFault::none);
    const auto outcome = sim.wait();
    EXPECT_EQ(outcome.fault, MachineFault::collision);
    EXPECT_NEAR(sim.machine.physicalPosition().z(), 112.0, 1e-6); // tip 62 over the top plane
    // Leaving the contact is free.
    ASSERT_EQ(sim.machine.startMove(Vec3(300, 300, 200), {300, 2000}), MachineFault::none);
    EXPECT_EQ(sim.wait().fault, MachineFault::none);
}

// With the default config the machine is not homed. Refused requests never start a motion:
// startMove before homing, a second startHome while homing runs, a target at z 700 and head angles
// 10 and 112.5 all leave motionsStarted at 1, the Home cycle. Homing ends at (0, 700, 600).
TEST(SimulatedMachine, RefusesWhatItCannotDo) {
    SimulatedMachineConfig config;
    config.powerOnPosition = Vec3(400, 350, 400);
    Sim sim(config);
    EXPECT_FALSE(sim.machine.isHomed());
    EXPECT_EQ(sim.machine.position(), Vec3(0, 0, 0)) << "before the datum positions read from power-on";
    EXPECT_EQ(sim.machine.startMove(Vec3(100, 100, 100), {100, 500}), MachineFault::notHomed);
    ASSERT_EQ(sim.machine.startHome(), MachineFault::none);
    EXPECT_EQ(sim.machine.startHome(), MachineFault::busy);
    EXPECT_EQ(sim.wait().fault, MachineFault::none);
    EXPECT_TRUE(sim.machine.isHomed());
    EXPECT_EQ(sim.machine.position(), Vec3(0, 700, 600));
    EXPECT_EQ(sim.machine.startMove(Vec3(100, 100, 700), {100, 500}), MachineFault::outOfLimits);
    EXPECT_EQ(sim.machine.startHeadMove({10, 0}), MachineFault::badAngles);
    EXPECT_EQ(sim.machine.startHeadMove({112.5, 0}), MachineFault::badAngles);
    EXPECT_EQ(sim.machine.motionsStarted(), 1);
}

// The stop is pressed 0.5 s into a move, and the next poll ends the move with emergencyStop. The
// fault then latches: new moves are refused and clearErrors returns false until the stop is
// released, after which it succeeds and the status reads none.
TEST(SimulatedMachine, EmergencyStopEndsTheMotionAndLatchesUntilReleased) {
    Sim sim;
    ASSERT_EQ(sim.machine.startMove(Vec3(700, 100, 300), {100, 500}), MachineFault::none);
    sim.now += 0.5;
    sim.machine.poll();
    sim.machine.pressEmergencyStop();
    sim.machine.poll();
    const auto outcome = sim.machine.takeOutcome();
    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->fault, MachineFault::emergencyStop);
    EXPECT_EQ(sim.machine.errorStatus(), MachineFault::emergencyStop);
    EXPECT_EQ(sim.machine.startMove(Vec3(100, 100, 100), {100, 500}), MachineFault::emergencyStop);
    EXPECT_FALSE(sim.machine.clearErrors());
    sim.machine.releaseEmergencyStop();
    EXPECT_TRUE(sim.machine.clearErrors());
    EXPECT_EQ(sim.machine.errorStatus(), MachineFault::none);
}

// The head stands 5 mm off the block with the stylus pointing away. Turning B from 180 to 0 sweeps
// the tip through the block, so the turn ends in a collision at some B strictly between 0 and 90.
// Turning back the way it came is accepted.
TEST(SimulatedMachine, HeadTurningTheStylusIntoThePartCollides) {
    auto config = Sim::homed();
    config.powerOnPosition = Vec3(300, 355, 40); // 5 mm off the block's +Y face
    config.head = {90, 180};                     // stylus towards +Y, away from the block
    Sim sim(config);
    ASSERT_EQ(sim.machine.startHeadMove({90, 0}), MachineFault::none);
    const auto outcome = sim.wait();
    EXPECT_EQ(outcome.fault, MachineFault::collision) << "turning towards -Y swings the tip into the block";
    const double b = sim.machine.headAngles().b;
    EXPECT_GT(b, 0.0);
    EXPECT_LT(b, 90.0);
    ASSERT_EQ(sim.machine.startHeadMove({90, 180}), MachineFault::none);
    EXPECT_EQ(sim.wait().fault, MachineFault::none) << "turning back is free";
}

// ------------------------------------------------------------------------------------------------
// Tool table

MachineCapabilities caps() {
    // A throwaway unhomed machine with a frozen clock, built only to read the capabilities that
    // parseToolTable checks tool parameters against.
    SimulatedMachine m(SimulatedMachineConfig{}, [] { return 0.0; });
    return m.capabilities();
}

// The example file is read in binary so its line endings reach the parser unchanged. Both tables
// must parse and agree tool by tool on name, angles and tip diameter. IPPDME_SOURCE_DIR comes from
// the build.
TEST(ToolTable, DefaultTableMatchesTheExampleFile) {
    std::ifstream file(std::string(IPPDME_SOURCE_DIR) + "/examples/ippdme/tools.txt", std::ios::binary);
    ASSERT_TRUE(file);
    std::ostringstream text;
    text << file.rdbuf();
    const auto fromFile = parseToolTable(text.str(), caps());
    const auto builtIn = parseToolTable(defaultToolTable, caps());
    ASSERT_TRUE(fromFile.ok()) << fromFile.error;
    ASSERT_TRUE(builtIn.ok()) << builtIn.error;
    ASSERT_EQ(fromFile.tools.size(), builtIn.tools.size());
    for (std::size_t i = 0; i < builtIn.tools.size(); ++i) {
        EXPECT_EQ(fromFile.tools[i].name, builtIn.tools[i].name);
        EXPECT_EQ(fromFile.tools[i].angles.a, builtIn.tools[i].angles.a);
        EXPECT_EQ(fromFile.tools[i].angles.b, builtIn.tools[i].angles.b);
        EXPECT_EQ(fromFile.tools[i].tipDiameter, builtIn.tools[i].tipDiameter);
    }
}

// The text mixes comment lines, a blank line, CRLF and LF endings, leading spaces, tabs and a
// trailing comment. NoTool comes first in the result, so T1 sits at index 1 and T2 at index 2.
// T2's diameter 1.5 gives radius 0.75, a Block.Param=Value item sets both def and act, an unset
// GoToPar.Speed maximum stays at the machine's 500, and a negative retract is accepted. The
// offsets show the stylus length along the head direction: 30.5 along +Y at (90, -180) and 50
// along +X at (90, 90).
TEST(ToolTable, ReadsToolsAndTheirParameterDefaults) {
    const auto table =
        parseToolTable("# comment\r\n"
                       "\n"
                       "  T1  0 0 4 50   # first\r\n"
                       "T2\t90\t-180\t1.5\t30.5 PtMeasPar.Speed=2 GoToPar.Speed=300 PtMeasPar.Retract=-1",
                       caps());
    ASSERT_TRUE(table.ok()) << table.error;
    ASSERT_EQ(table.tools.size(), 3u);
    EXPECT_EQ(table.tools[0].name, "NoTool");
    EXPECT_EQ(table.tools[0].kind, ToolKind::noTool);
    const Tool& t2 = table.tools[2];
    EXPECT_EQ(t2.name, "T2");
    EXPECT_EQ(t2.angles.b, -180.0);
    EXPECT_EQ(t2.tipRadius(), 0.75);
    EXPECT_EQ(t2.ptMeasPar[PtMeasParam::speed].def, 2.0);
    EXPECT_EQ(t2.ptMeasPar[PtMeasParam::speed].act, 2.0);
    EXPECT_EQ(t2.goToPar[GoToParam::speed].def, 300.0);
    EXPECT_EQ(t2.ptMeasPar[PtMeasParam::retract].def, -1.0);
    EXPECT_EQ(t2.goToPar[GoToParam::speed].max, 500.0);
    EXPECT_LT((t2.tipOffset({90, -180}) - Vec3(0, 30.5, 0)).norm(), 1e-9);
    EXPECT_LT((table.tools[1].tipOffset({90, 90}) - Vec3(50, 0, 0)).norm(), 1e-9);
}

// Each bad table must fail with a message containing the given text, and a failed parse returns no
// tools at all, not the lines read before the fault. A file that cannot be opened reports its path
// followed by ": cannot be read".
TEST(ToolTable, RefusesBadLinesNamingTheLine) {
    const std::pair<const char*, const char*> cases[] = {
        {"T1 0 0 4", "line 1: expected"},
        {"T1 0 0 4 50\nT1 0 0 4 50", "line 2: tool T1 is defined twice"},
        {"NoTool 0 0 4 50", "reserved"},
        {"T\"1 0 0 4 50", "may only hold"},
        {"T1 10 0 4 50", "A 10 is not an angle"},
        {"T1 0 181 4 50", "B 181 is not an angle"},
        {"T1 0 0 0 50", "TipDiameter"},
        {"T1 0 0 4 -1", "StylusLength"},
        {"T1 0 0 4,5 50", "must be numbers"},
        {"T1 0 0 4 50 PtMeasPar.Speed=500", "outside the machine's limits"},
        {"T1 0 0 4 50 PtMeasPar.Sped=5", "unknown parameter"},
        {"T1 0 0 4 50 PtMeasPar.Speed", "not Block.Param=Value"},
        {"T1 0 0 4 50 \xe9", "printable ASCII"},
    };
    for (const auto& [text, message] : cases) {
        const auto table = parseToolTable(text, caps());
        EXPECT_FALSE(table.ok()) << text;
        EXPECT_NE(table.error.find(message), std::string::npos) << text << " -> " << table.error;
        EXPECT_TRUE(table.tools.empty());
    }
    const auto missing = readToolTableFile("/nonexistent/tools.txt", caps());
    EXPECT_EQ(missing.error, "/nonexistent/tools.txt: cannot be read");
}

// ------------------------------------------------------------------------------------------------
// Coordinate systems

TEST(CoordinateSystem, EulerRotationFollowsTheStandardsMatrix) {
    CoordinateSystems csy;
    // Theta 0, Psi 90: part x along machine y, part y along machine -x.
    csy.setPartTransformation(CsyTransformation{290, 240, 60, 0, 90, 0});
    csy.select(CoordSystem::part);
    // (410, 240, 60) lies (120, 0, 0) from the origin, and with part y along machine -x that is
    // part (0, -120, 0). Likewise (290, 250, 70) lies (0, 10, 10) from the origin, which is part
    // (10, 0, 10).
    EXPECT_LT((csy.pointFromMachine(Vec3(410, 240, 60)) - Vec3(0, -120, 0)).norm(), 1e-12);
    EXPECT_LT((csy.pointFromMachine(Vec3(290, 250, 70)) - Vec3(10, 0, 10)).norm(), 1e-12);
    // Theta 90 tilts: part z along machine -y... and back again exactly.
    csy.setPartTransformation(CsyTransformation{10, 20, 30, 90, 0, 0});
    // (10, 21, 30) lies 1 mm along machine +y from the origin, which with theta 90 lands on part z
    // = -1.
    EXPECT_LT((csy.pointFromMachine(Vec3(10, 21, 30)) - Vec3(0, 0, -1)).norm(), 1e-12);
    // For arbitrary angles, including phi 300 outside ±180, machine to part and back must return
    // the point. The rotation must also be proper: determinant 1, and R times its transpose equal
    // to the identity.
    for (const auto& t :
         {CsyTransformation{1, 2, 3, 33, 44, 55}, CsyTransformation{-5, 0, 7, 170, -120, 300}}) {
        csy.setPartTransformation(t);
        const Vec3 p(123.4, -56.7, 89.0);
        EXPECT_LT((csy.pointToMachine(csy.pointFromMachine(p)) - p).norm(), 1e-9);
        EXPECT_NEAR(rotationMatrix(t).determinant(), 1.0, 1e-12);
        EXPECT_LT((rotationMatrix(t) * rotationMatrix(t).transpose() - Mat3::Identity()).norm(), 1e-12);
    }
    // With the machine system selected, the part transformation is ignored and points pass through
    // unchanged.
    csy.select(CoordSystem::machine);
    EXPECT_EQ(csy.pointFromMachine(Vec3(1, 2, 3)), Vec3(1, 2, 3));
}

// Theta must lie in 0..180, so 180.5 and -0.1 are refused. Psi and phi are brought back by whole
// turns: 540 - 360 = 180 and -190 + 360 = 170, so 180 itself is kept rather than turned into -180.
TEST(CoordinateSystem, ThetaRangeAndAngleNormalisation) {
    EXPECT_FALSE(normalisedTransformation({0, 0, 0, 180.5, 0, 0}));
    EXPECT_FALSE(normalisedTransformation({0, 0, 0, -0.1, 0, 0}));
    const auto t = normalisedTransformation({0, 0, 0, 180, 540, -190});
    ASSERT_TRUE(t);
    EXPECT_DOUBLE_EQ(t->psi, 180.0);
    EXPECT_DOUBLE_EQ(t->phi, 170.0);
}

// ------------------------------------------------------------------------------------------------
// Line reader

std::vector<LineEvent> drain(LineReader& reader) {
    // next() yields one event per completed line and an empty optional once no terminated line is
    // left.
    std::vector<LineEvent> events;
    while (auto e = reader.next())
        events.push_back(*e);
    return events;
}

// Feeding one byte per call shows that terminators are found across reads. CRLF and a lone LF both
// end a line, so "\n\r\n" yields an empty third line. The unterminated "00003 Ho" waits in the
// buffer until its end arrives.
TEST(LineReader, SplitsOnCrLfOrLfAcrossReads) {
    LineReader reader;
    const std::string bytes = "00001 Home()\r\n00002 Get(X())\n\r\n00003 Ho";
    for (const char c : bytes)
        reader.feed(&c, 1);
    auto events = drain(reader);
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].text, "00001 Home()");
    EXPECT_EQ(events[1].text, "00002 Get(X())");
    EXPECT_EQ(events[2].text, "");
    reader.feed("me()\r\n", 6);
    events = drain(reader);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].text, "00003 Home()");
    EXPECT_EQ(reader.buffered(), 0u);
}

// Only the CR directly before the LF belongs to the terminator; a CR inside the line, and the
// first CR of "\r\r\n", stay in the text.
TEST(LineReader, CarriageReturnInsideALineIsKeptForTheParserToRefuse) {
    LineReader reader;
    reader.feed("00001 Ho\rme()\r\r\n", 16);
    const auto events = drain(reader);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].text, "00001 Ho\rme()\r");
}

// With limit 100, the buffer stays at 200 bytes or less while 640000 bytes stream in, and no event
// comes before the terminator. The overlong event keeps the start of the line and reports the full
// length. A 150-byte run follows whose CR arrives with its last bytes and whose LF arrives alone
// in the next read; it must count 152, not 153. Exactly 100 bytes is accepted and 101 is overlong.
TEST(LineReader, OverlongLinesAreDroppedWithBoundedMemory) {
    LineReader reader(100);
    reader.feed("00007 ", 6);
    const std::string chunk(64, 'x');
    for (int i = 0; i < 10000; ++i) {
        reader.feed(chunk.data(), chunk.size());
        EXPECT_FALSE(reader.next());
        ASSERT_LE(reader.buffered(), 200u);
    }
    reader.feed("\r\n00008 Home()\r\n", 16);
    auto events = drain(reader);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_TRUE(events[0].overlong);
    EXPECT_EQ(events[0].length, 6u + 640000u) << "the terminator's CR is not part of the line";
    EXPECT_EQ(events[0].text.substr(0, 6), "00007 ");
    EXPECT_FALSE(events[1].overlong);
    EXPECT_EQ(events[1].text, "00008 Home()");
    // The terminator's CR arriving with the dropped part, its LF in the next read (found by fuzzing).
    reader.feed(std::string(150, 'y').c_str(), 150);
    EXPECT_FALSE(reader.next());
    reader.feed("yy\r", 3);
    EXPECT_FALSE(reader.next());
    reader.feed("\n", 1);
    events = drain(reader);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].length, 152u);
    // Exactly the limit is fine, one more is not.
    reader.feed((std::string(100, 'a') + "\n" + std::string(101, 'b') + "\n").c_str(), 203);
    events = drain(reader);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_FALSE(events[0].overlong);
    EXPECT_TRUE(events[1].overlong);
}

} // namespace
} // namespace ippdme
