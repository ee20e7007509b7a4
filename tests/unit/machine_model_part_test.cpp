// Machine model: the sample part (block, bores, boss, reference sphere on its stem) and the other
// primitives, touched where their surfaces are; named parts from the sample configuration.

#include "model_fixture.h"
#include "sample_settings.inc"

#include <cmath>

namespace zmk::test::model {
namespace {

struct Probe {
    const char* what;
    Point from;   // tip centre before the touch move
    Point to;     // tip centre the move aims at
    Point centre; // tip centre at contact
    Point normal; // of the surface touched
};

TEST(MachineModelPart, TheSamplePartIsTouchedOnEachOfItsFeatures) {
    // Tip centres; the stylus is 50 mm long and points down, so the head is 50 mm above them.
    const Probe probes[] = {
        {"top plane", {350, 275, 80}, {350, 275, 40}, {350, 275, 62}, {0, 0, 1}},
        {"bore 1 wall", {290, 240, 45}, {310, 240, 45}, {298, 240, 45}, {-1, 0, 0}},
        {"bore 2 wall", {410, 240, 45}, {410, 220, 45}, {410, 232, 45}, {0, 1, 0}},
        {"bore 1 bottom", {290, 240, 80}, {290, 240, 0}, {290, 240, 32}, {0, 0, 1}},
        {"beside bore 1 on the top", {290 + 11, 240, 80}, {290 + 11, 240, 40}, {301, 240, 62}, {0, 0, 1}},
        {"boss side", {300, 310, 75}, {360, 310, 75}, {333, 310, 75}, {-1, 0, 0}},
        {"boss top", {350, 310, 100}, {350, 310, 70}, {350, 310, 87}, {0, 0, 1}},
        {"block side", {350, 180, 30}, {350, 260, 30}, {350, 198, 30}, {0, -1, 0}},
        {"sphere top", {600, 450, 200}, {600, 450, 100}, {600, 450, 164.5}, {0, 0, 1}},
        {"stem", {650, 450, 100}, {590, 450, 100}, {607, 450, 100}, {1, 0, 0}},
        {"table", {700, 100, 30}, {700, 100, -10}, {700, 100, 2}, {0, 0, 1}},
    };
    for (const Probe& p : probes) {
        SCOPED_TRACE(p.what);
        MachineModel m(configFrom(sampleVirtualCmm));
        const Point head{0, 0, 50};
        ASSERT_EQ(m.startMove({uccsim::add(p.from, head)}, 500, 0), 0);
        runToRest(m);
        ASSERT_TRUE(m.touches().empty()) << "the way to the start is clear";
        ASSERT_EQ(m.startMove({uccsim::add(p.to, head)}, 100, 10), 0);
        runToRest(m);
        ASSERT_EQ(m.touches().size(), 1u);
        const uccsim::Touch t = m.touches()[0];
        expectPoint(t.centre, p.centre, 1e-9);
        expectPoint(t.normal, p.normal, 1e-9);
        expectPoint(t.surface, uccsim::along(p.centre, p.normal, -2.0), 1e-9);
        {
            SCOPED_TRACE("within a count");
            expectPoint(t.reported, uccsim::add(p.centre, head), 0.0001);
        }
    }
}

TEST(MachineModelPart, DownABoreTheTipMeetsOnlyItsBottom) {
    MachineModel m(configFrom(sampleVirtualCmm));
    ASSERT_EQ(m.startMove({{410 + 7, 240, 130}}, 500, 0), 0);
    runToRest(m);
    ASSERT_EQ(m.startMove({{410 + 7, 240, 50}}, 100, 10), 0);
    runToRest(m);
    ASSERT_EQ(m.touches().size(), 1u);
    EXPECT_NEAR(m.touches()[0].centre[2], 32.0, 1e-9);
    EXPECT_EQ(m.config().part[m.touches()[0].primitive].kind, uccsim::Primitive::Kind::Bore);
}

TEST(MachineModelPart, ConesAndCutsGiveTheirSurfaces) {
    // A cone of base radius 20 and top radius 10, 30 high, standing on z = 0; a channel of radius 5
    // along Y cut into the top of a box; a cut before any solid of its part removes nothing.
    MachineModel m(configFrom("[stylus]\ntip 1\n[part cone]\ncone 0 0 0 0 0 1 20 10 30\n"
                              "[part slotted]\nbox 100 -20 0 140 20 20\ncut cylinder 120 -30 20 0 1 0 5 60\n"
                              "[part plain]\ncut sphere 300 0 10 50\nbox 280 -20 0 320 20 20\n"));
    struct Case {
        Point from, to, centre;
    };
    const double s = std::sqrt(10.0 * 10.0 + 30.0 * 30.0); // the cone's side
    const Case cases[] = {
        // The side, reached at height 15: the tip centre is one tip radius off the side along its
        // normal (30, 10) / s, from the side's point at height 15 - 10 / s.
        {{-60, 0, 15}, {0, 0, 15}, {-(20 - (15 - 10.0 / s) / 3 + 30.0 / s), 0, 15}},
        {{0, 0, 60}, {0, 0, 0}, {0, 0, 31}},       // its top
        {{120, 0, 60}, {120, 0, 0}, {120, 0, 16}}, // the channel's floor, 5 below its axis
        {{110, 0, 60}, {110, 0, 0}, {110, 0, 21}}, // the box top beside the cut
        {{300, 0, 60}, {300, 0, 0}, {300, 0, 21}}, // the plain box, untouched by the early cut
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.from[0]));
        ASSERT_EQ(m.startMove({{c.from[0], c.from[1], 80}, c.from}, 500, 0), 0);
        runToRest(m);
        const std::size_t before = m.touches().size();
        ASSERT_EQ(m.startMove({c.to}, 100, 10), 0);
        runToRest(m);
        ASSERT_EQ(m.touches().size(), before + 1);
        expectPoint(m.touches().back().centre, c.centre, 1e-9);
    }
}

TEST(MachineModelPart, TheSampleConfigurationNamesItsParts) {
    const MachineConfig config = configFrom(sampleVirtualCmm);
    ASSERT_EQ(config.parts.size(), 3u);
    EXPECT_EQ(config.parts[0].name, "table");
    EXPECT_EQ(config.parts[1].name, "sample");
    expectPoint(config.parts[1].origin, {290, 240, 60}, 0.0);
    EXPECT_EQ(config.parts[2].name, "reference-sphere");
    EXPECT_EQ(config.part.size(), 7u);
    EXPECT_EQ(config.tipRadius, 2.0);
    EXPECT_EQ(config.stylusLength, 50.0);
    EXPECT_TRUE(config.head.fitted);
    EXPECT_FALSE(config.realism.enabled);
    EXPECT_TRUE(config.datumAtSwitchOn);
}

} // namespace
} // namespace zmk::test::model
