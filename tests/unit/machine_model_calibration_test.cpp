// Machine model: scanning-probe calibration states on the clock and results derived from the probe.

#include "model_fixture.h"

namespace zmk::test::model {
namespace {

// A calibration runs idle, prepared, running for 100 ms per point, computing for 500 ms, then ends
// in the final state. Results stay zero until then. A trigger probe ends in state 5 with zero
// results, while the scanning cases finish in state 4.
TEST(MachineModelCalibration, StatesRunToFinishedWithResultsFromTheConfiguredProbe) {
    struct Case {
        std::string config;
        // C4 left unset gives the default of 50 points.
        double points;     // setting C4; 0: not set (50 points)
        std::int32_t last; // final state
        double r1;
    };
    const Case cases[] = {
        {"[stylus]\nlength 50\ndiameter 4\ngain 0.9 1.1 1.2\ncalibration 100\n", 10, 4, 4.0},
        {"[stylus]\nlength 50\ndiameter 4\ngain 0.9 1.1 1.2\ncalibration 100\n", 0, 4, 4.0},
        // Pre-travel makes the tip act smaller: 2 * (2 - (0.004 + 0.003 / 2)).
        {"[stylus]\nlength 50\ndiameter 4\ngain 0.9 1.1 1.2\ncalibration 100\n[realism]\nenabled yes\n"
         "pretravel 0.004\nlobing 0.003\n",
         10, 4, 3.989},
        {"[stylus]\nlength 50\ndiameter 4\nprobe trigger\ncalibration 100\n", 10, 5, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.config);
        MachineModel m(configFrom(c.config));
        EXPECT_EQ(m.calibrationState(), MachineModel::calibrationIdle);
        if (c.points > 0)
            m.setCalibrationSetting("C4", 0, c.points);
        m.setCalibrationSetting("C5", 0, 100.0);
        EXPECT_EQ(m.prepareCalibration(), 1);
        EXPECT_EQ(m.calibrationState(), MachineModel::calibrationPrepared);
        m.startCalibration();
        const double points = c.points > 0 ? c.points : 50;
        // One millisecond before the points are done: for 10 points that is 999 ms, still running.
        m.advance(points * 100 - 1);
        EXPECT_EQ(m.calibrationState(), MachineModel::calibrationRunning);
        EXPECT_EQ(m.calibrationResults().r3, 0) << "no results before the end";
        m.advance(1);
        EXPECT_EQ(m.calibrationState(), MachineModel::calibrationComputing);
        // 499 ms plus 1 ms shows that computing lasts exactly 500 ms before the final state.
        m.advance(499);
        EXPECT_EQ(m.calibrationState(), MachineModel::calibrationComputing);
        m.advance(1);
        EXPECT_EQ(m.calibrationState(), c.last);
        const uccsim::CalibrationResults r = m.calibrationResults();
        if (c.last == MachineModel::calibrationFinished) {
            // Finished results give the gains per axis, r1 from the tip, r2 equal to the stylus
            // length of 50, and r3 the point count.
            expectPoint(r.perAxis, {0.9, 1.1, 1.2}, 0.0);
            EXPECT_NEAR(r.r1, c.r1, 1e-12);
            EXPECT_EQ(r.r2, 50.0);
            EXPECT_EQ(r.r3, static_cast<std::int32_t>(points));
        } else {
            EXPECT_EQ(r.r3, 0);
            EXPECT_EQ(r.r1, 0.0);
        }
    }
}

} // namespace
} // namespace zmk::test::model
