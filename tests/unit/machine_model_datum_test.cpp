// Machine model: the datum search from wherever the axes stand, its homing status and datum bits, a
// search stopped half way, and positions relative to switch-on before the datum.

#include "model_fixture.h"

namespace zmk::test::model {
namespace {

const std::string machine =
    "[machine]\ntravel 0 800 0 700 0 600\ndatum 0 700 600 20\ndatumed no\nspeed 200\n";

MachineModel unDatumedAt(const Point& start) {
    char line[100];
    std::snprintf(line, sizeof line, "start %.17g %.17g %.17g\n", start[0], start[1], start[2]);
    return MachineModel(configFrom(machine + line));
}

TEST(MachineModelDatum, BeforeTheDatumPositionsReadFromWhereTheMachineWasSwitchedOn) {
    MachineModel m = unDatumedAt({100, 200, 300});
    expectPoint(m.position(), {0, 0, 0}, 0.0);
    EXPECT_EQ(m.status()[3] & MachineModel::datumEstablished, 0);
    EXPECT_EQ(m.status()[4], 0);
    ASSERT_EQ(m.startMove({{10, -5, 2}}, 100, 0), 0);
    runToRest(m);
    expectPoint(m.position(), {10, -5, 2}, 1e-9);
    expectPoint(m.headPosition(), {110, 195, 302}, 1e-9);
    // No travel limit is known before the datum: a move "outside" it runs.
    EXPECT_EQ(m.startMove({{-500, 0, 0}}, 100, 0), 0);
}

// Z first to its switch, then X and Y together, every axis at the datum speed (20 mm/s).
struct DatumCase {
    Point start;
    double zMs;     // Z at its switch
    double firstMs; // the nearer of X and Y at its switch
    double totalMs; // all at their switches
    std::uint8_t firstFound;
};

TEST(MachineModelDatum, TheSearchRunsEachAxisToItsSwitchAtTheDatumSpeed) {
    const DatumCase cases[] = {
        {{100, 200, 300}, 15000, 20000, 40000, MachineModel::axisDatumX}, // dx 100, dy 500, dz 300
        {{700, 650, 590}, 500, 3000, 35500, MachineModel::axisDatumY},    // dx 700, dy 50, dz 10
        {{40, 660, 600}, 0, 2000, 2000, MachineModel::axisDatumX | MachineModel::axisDatumY}, // dx = dy
    };
    for (const DatumCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.totalMs));
        MachineModel m = unDatumedAt(c.start);
        m.startDatumSearch();
        EXPECT_EQ(m.homingStatus(), MachineModel::homingRunning);
        if (c.zMs > 0) {
            EXPECT_EQ(m.status()[2], MachineModel::modeBlendedMove);
            EXPECT_EQ(m.status()[1], 0);
            m.advance(c.zMs - 1);
            EXPECT_EQ(m.status()[4], 0);
            m.advance(1);
        }
        EXPECT_EQ(m.status()[4], MachineModel::axisDatumZ);
        // Still relative to switch-on while the search runs.
        expectPoint(m.position(), {0, 0, 600 - c.start[2]}, 1e-9);
        m.advance(c.firstMs - c.zMs);
        EXPECT_EQ(m.status()[4], MachineModel::axisDatumZ | c.firstFound);
        if (c.totalMs > c.firstMs) {
            m.advance(c.totalMs - c.firstMs - 1);
            EXPECT_EQ(m.homingStatus(), MachineModel::homingRunning);
            EXPECT_EQ(m.status()[3] & MachineModel::datumEstablished, 0);
            m.advance(1);
        }
        EXPECT_EQ(m.homingStatus(), MachineModel::homingFound);
        const auto status = m.status();
        EXPECT_EQ(status[3] & MachineModel::datumEstablished, MachineModel::datumEstablished);
        EXPECT_EQ(status[4], MachineModel::axisDatumX | MachineModel::axisDatumY | MachineModel::axisDatumZ);
        EXPECT_EQ(status[1], MachineModel::motionEnded | MachineModel::moveEnd);
        EXPECT_EQ(status[2], MachineModel::modeHold);
        // From now on absolute machine coordinates: the head stands at the switches.
        expectPoint(m.position(), {0, 700, 600}, 1e-9);
        EXPECT_TRUE(m.datumed());
    }
}

TEST(MachineModelDatum, ASearchStoppedHalfWayLeavesTheMachineWithoutItsDatum) {
    MachineModel m = unDatumedAt({100, 200, 300});
    m.startDatumSearch();
    m.advance(17000); // Z found, X and Y 40 mm on
    m.stopDatumSearch();
    EXPECT_FALSE(m.moving());
    EXPECT_EQ(m.homingStatus(), MachineModel::homingStopped);
    EXPECT_FALSE(m.datumed());
    const auto status = m.status();
    EXPECT_EQ(status[3] & MachineModel::datumEstablished, 0);
    EXPECT_EQ(status[4], MachineModel::axisDatumZ);
    expectPoint(m.position(), {-40, 40, 300}, 1e-9);
    m.advance(60000);
    {
        SCOPED_TRACE("the axes stay where they stopped");
        expectPoint(m.position(), {-40, 40, 300}, 1e-9);
    }
    // A travel limit still is not applied.
    EXPECT_EQ(m.startMove({{-200, 0, 0}}, 100, 0), 0);
}

TEST(MachineModelDatum, AfterTheDatumTheTravelIsEnforced) {
    MachineModel m = unDatumedAt({100, 200, 300});
    m.startDatumSearch();
    m.advance(40000);
    ASSERT_TRUE(m.datumed());
    EXPECT_EQ(m.startMove({{801, 700, 600}}, 100, 0), uccsim::modelError::outsideTravel);
    EXPECT_FALSE(m.moving()) << "a refused move changes nothing";
    EXPECT_EQ(m.startMove({{800, 0, 0}}, 100, 0), 0);
}

TEST(MachineModelDatum, ATouchOnTheWayEndsTheSearchWithoutTheDatum) {
    // A shelf above the stylus: Z runs up into it.
    MachineModel m(
        configFrom(machine + "start 100 200 300\n[stylus]\ntip 1\n[part shelf]\nbox 0 0 400 800 700 410\n"));
    m.startDatumSearch();
    m.advance(4950 - 1); // 99 mm to the shelf at 20 mm/s
    EXPECT_EQ(m.homingStatus(), MachineModel::homingRunning);
    m.advance(2);
    EXPECT_EQ(m.homingStatus(), MachineModel::homingTouched);
    ASSERT_EQ(m.touches().size(), 1u);
    expectPoint(m.touches()[0].centre, {100, 200, 399}, 1e-9);
    EXPECT_FALSE(m.datumed());
}

} // namespace
} // namespace zmk::test::model
