// Machine model: geometric errors (scale per axis, squareness) that the error map corrects when it is on
// and that the reported positions carry when it is off; a length measured with the map off is worse.

#include "model_fixture.h"

namespace zmk::test::model {
namespace {

// Touches both ends of a 100 mm gauge block (x 100..200) along X with a 2 mm tip and returns the length
// measured: the distance between the two reported tip centres less the tip diameter.
double measuredGaugeLength(bool mapOn, const std::string& errors) {
    MachineModel m(configFrom("[machine]\nstart 50 50 10\n" + errors + "errormap " + (mapOn ? "on" : "off") +
                              "\n[stylus]\ntip 1\n[part gauge]\nbox 100 0 0 200 100 20\n"));
    EXPECT_EQ(m.startMove({{50, 50, 10}, {150, 50, 10}}, 100, 10), 0);
    runToRest(m);
    EXPECT_EQ(m.startMove({{50, 50, 30}, {250, 50, 30}, {250, 50, 10}, {150, 50, 10}}, 100, 10), 0);
    runToRest(m);
    const auto touches = m.touches();
    EXPECT_EQ(touches.size(), 2u);
    if (touches.size() != 2)
        return 0.0;
    return distance(touches[0].reported, touches[1].reported) - 2.0;
}

TEST(MachineModelErrorMap, AKnownLengthIsRightWithTheMapOnAndCarriesTheScaleErrorWithItOff) {
    struct Case {
        std::string errors;
        double offError; // measured minus true length with the map off, mm
    };
    const Case cases[] = {
        {"", 0.0},
        {"scale 100 0 0\n", -102.0 * 100e-6 / (1 + 100e-6)}, // the scales count 100 ppm short
        {"scale -50 30 0\n", 102.0 * 50e-6 / (1 - 50e-6)},
        {"scale 0 200 0\nsquareness 500 0 0\n", 0.0}, // Y and squareness do not act along X
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.errors);
        EXPECT_NEAR(measuredGaugeLength(true, c.errors), 100.0, 1e-9);
        EXPECT_NEAR(measuredGaugeLength(false, c.errors) - 100.0, c.offError, 1e-9);
    }
    EXPECT_GT(std::fabs(measuredGaugeLength(false, "scale 100 0 0\n") - 100.0), 0.01) << "visibly worse";
}

TEST(MachineModelErrorMap, SquarenessTiltsTheAxesAndTheMapTakesItOut) {
    // Y carries 200 urad towards X, Z 300 urad towards X and 100 urad towards Y.
    MachineModel m(
        configFrom("[machine]\nstart 0 0 0\nsquareness 200 100 300\nscale 10 20 30\nerrormap off\n"));
    ASSERT_EQ(m.startMove({{0, 400, 500}}, 500, 0), 0);
    runToRest(m);
    {
        SCOPED_TRACE("the scales read what was commanded");
        expectPoint(m.position(), {0, 400, 500}, 1e-9);
    }
    expectPoint(m.headPosition(),
                {400 * 200e-6 * 1 + 500 * 300e-6, 400 * (1 + 20e-6) + 500 * 100e-6, 500 * (1 + 30e-6)}, 1e-9);
    // With the map on, the same position reads as where the head truly is, and moves go there.
    m.setErrorMap(true);
    EXPECT_TRUE(m.errorMapOn());
    expectPoint(m.position(), m.headPosition(), 1e-9);
    ASSERT_EQ(m.startMove({{0, 400, 500}}, 500, 0), 0);
    runToRest(m);
    expectPoint(m.headPosition(), {0, 400, 500}, 1e-9);
    // Map off again: the scale readings of that true position.
    m.setErrorMap(false);
    const double sz = 500 / (1 + 30e-6);
    const double sy = (400 - 100e-6 * sz) / (1 + 20e-6);
    const double sx = (0 - 200e-6 * sy - 300e-6 * sz) / (1 + 10e-6);
    expectPoint(m.position(), {sx, sy, sz}, 1e-9);
}

} // namespace
} // namespace zmk::test::model
