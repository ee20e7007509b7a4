// Machine model configuration: the sectioned format, errors named by file, line and reason with nothing
// applied, includes, the shipped sample files, and loading through the C scripting interface.

#include "model_fixture.h"
#include "sample_settings.inc"
#include "sim_controller.h"
#include "ucc_sim_api.h"

#include <filesystem>
#include <fstream>

namespace zmk::test::model {
namespace {

TEST(MachineModelConfigFile, ReadsEverySection) {
    const MachineConfig c = configFrom(R"(
# every section
[machine]
travel 0 800 0 700 0 600
resolution 0.0001 0.0002 0.0005
speed 400
accel 900
start 1 2 3
datum 0 700 600 25
datumed no
backoff 2 20
scale 10 -20 30
squareness 1 2 3
errormap off
clock manual
[stylus]
length 50
diameter 4
probe trigger
gain 1 2 3
calibration 50
[head]
type ph10
a 0 90
b -90 90
step 15
speed 45
angles 15 -30
[part "ignored quotes are a name"]
[part block]
origin 1 2 3
box 0 0 0 10 10 10
bore 5 5 10 0 0 1 2 4
cone 0 0 10 0 0 1 3 1 5
cut sphere 5 5 5 1
[realism]
enabled yes
seed 18446744073709551615
noise 0.001
pretravel 0.002
lobing 0.003
pretravel-z 0.004
[mcu]
type 2
jog 1.5 10 0 0
press 53 2
learn 3
[faults]
estop at 12.5
refuse on move 3 CoUCC_cmd_blended_move
)");
    EXPECT_TRUE(c.travelLimited);
    expectPoint(c.travelMax, {800, 700, 600}, 0.0);
    expectPoint(c.resolution, {0.0001, 0.0002, 0.0005}, 0.0);
    EXPECT_EQ(c.maxSpeed, 400.0);
    EXPECT_EQ(c.maxAccel, 900.0);
    expectPoint(c.start, {1, 2, 3}, 0.0);
    expectPoint(c.datumSwitch, {0, 700, 600}, 0.0);
    EXPECT_EQ(c.datumSpeed, 25.0);
    EXPECT_FALSE(c.datumAtSwitchOn);
    EXPECT_EQ(c.backOffDistance, 2.0);
    expectPoint(c.scalePpm, {10, -20, 30}, 0.0);
    expectPoint(c.squarenessUrad, {1, 2, 3}, 0.0);
    EXPECT_FALSE(c.errorMapOn);
    EXPECT_EQ(c.stylusLength, 50.0);
    // diameter 4 is stored as a tip radius of 2.
    EXPECT_EQ(c.tipRadius, 2.0);
    EXPECT_FALSE(c.scanningProbe);
    expectPoint(c.probeGain, {1, 2, 3}, 0.0);
    EXPECT_EQ(c.calibrationPointMs, 50.0);
    EXPECT_TRUE(c.head.fitted);
    EXPECT_EQ(c.head.aMax, 90.0);
    EXPECT_EQ(c.head.bMin, -90.0);
    EXPECT_EQ(c.head.step, 15.0);
    EXPECT_EQ(c.head.speed, 45.0);
    EXPECT_EQ(c.head.startB, -30.0);
    ASSERT_EQ(c.parts.size(), 2u);
    // A quoted part name keeps its quotes as part of the name.
    EXPECT_EQ(c.parts[0].name, "\"ignored quotes are a name\"");
    EXPECT_EQ(c.parts[1].name, "block");
    // The four primitives of both parts are held in one list. The cut sphere is marked cut and
    // belongs to part 1, the block.
    ASSERT_EQ(c.part.size(), 4u);
    EXPECT_EQ(c.part[1].kind, uccsim::Primitive::Kind::Bore);
    EXPECT_TRUE(c.part[1].cut);
    EXPECT_EQ(c.part[2].kind, uccsim::Primitive::Kind::Cone);
    EXPECT_EQ(c.part[2].topRadius, 1.0);
    EXPECT_TRUE(c.part[3].cut);
    EXPECT_EQ(c.part[3].part, 1u);
    EXPECT_TRUE(c.realism.enabled);
    // The largest 64-bit unsigned value is accepted as a seed.
    EXPECT_EQ(c.realism.seed, 18446744073709551615ull);
    EXPECT_EQ(c.realism.preTravelZ, 0.004);
    EXPECT_EQ(c.mcuType, 2);
    ASSERT_EQ(c.jog.size(), 1u);
    // Times given in seconds are stored in milliseconds: jog 1.5 gives 1500 and "at 12.5" gives
    // 12500.
    EXPECT_EQ(c.jog[0].timeMs, 1500.0);
    // The single press line yields two entries, the second with position 0.
    ASSERT_EQ(c.presses.size(), 2u);
    EXPECT_EQ(c.presses[1].position, 0);
    ASSERT_EQ(c.faults.size(), 2u);
    EXPECT_EQ(c.faults[0].name, "estop");
    EXPECT_EQ(c.faults[0].timeMs, 12500.0);
    EXPECT_FALSE(c.faults[1].atTime);
    EXPECT_EQ(c.faults[1].event, "move");
    EXPECT_EQ(c.faults[1].args, (std::vector<std::string>{"3", "CoUCC_cmd_blended_move"}));
    EXPECT_EQ(c.faults[0].line, 49);
    EXPECT_EQ(c.faults[1].line, 50);
}

// Each text fails on its first bad line. The config is filled beforehand so the test can show that
// values parsed before the error, such as "speed 100", are not applied.
TEST(MachineModelConfigFile, AnErrorNamesItsLineAndReasonAndNothingIsApplied) {
    struct Case {
        std::string text;
        std::string error;
    };
    const Case cases[] = {
        {"[machine]\nspeed 100\n[stylus]\nlength -1\n",
         "line 4: length head-centre-to-tip-centre (0 or more)"},
        {"[machine]\ntravel 0 800 700 0 0 600\n",
         "line 2: travel xmin xmax ymin ymax zmin zmax (each min below its max)"},
        {"[machines]\n", "line 1: unknown section [machines]"},
        {"[machine]\nwarp 9\n", "line 2: unknown key \"warp\" in [machine]"},
        {"[part a]\nbox 0 0 0 1 1 1\n[part a]\n", "line 3: part \"a\" defined twice"},
        {"[part a]\nbore 0 0 0 0 0 0 5 5\n", "line 2: bore: sizes must be positive, a box's minimum below "
                                             "its maximum and an axis or normal not zero"},
        {"[head]\ntype ph10\nangles 120 0\n", "head angles at switch-on outside the head's ranges"},
        {"[realism]\nseed -1\n", "line 2: seed n (a whole number 0 to 18446744073709551615)"},
        {"[mcu]\npress 4 1\n", "line 2: press position seconds (position 1, 3, 5, 7, 21, 23 or 53)"},
        {"[faults]\nestop soon\n",
         "line 2: <fault> at <seconds> [arguments] or <fault> on <event> [arguments]"},
        {"include other.vcmm\n", "line 1: include \"path\""},
        {"[machine]\nclock \"manual\n", "line 2: unclosed quote"},
        {"[machine] extra\n", "line 1: text after the section header"},
        {"[stylus\n", "line 1: section header without ]"},
        {"[head]\na 0 1e999\n", "line 2: a min max (degrees, min not above max, within +-360)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        MachineConfig config;
        config.maxSpeed = 123.0;
        config.part.push_back({});
        std::string error;
        EXPECT_FALSE(uccsim::parseMachineConfig(c.text, config, error));
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(config.maxSpeed, 123.0) << "nothing applied";
        // The pre-existing part stays as the only one; no part from the text is appended.
        EXPECT_EQ(config.part.size(), 1u);
        EXPECT_EQ(config.stylusLength, 0.0);
    }
}

// Each test writes files into its own temp folder, named from the run's random seed and the test
// name. The "sub dir" folder has a space, so quoted include paths are exercised.
class ConfigFiles : public ::testing::Test {
protected:
    std::filesystem::path folder =
        std::filesystem::temp_directory_path() /
        ("zmk_vcmm_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
         ::testing::UnitTest::GetInstance()->current_test_info()->name());
    void SetUp() override { std::filesystem::create_directories(folder / "sub dir"); }
    void TearDown() override {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
        // Resetting the global controller keeps a model loaded by one test from reaching the next.
        uccsim::controller().reset();
    }
    std::string write(const std::string& name, const std::string& text) {
        const auto path = folder / name;
        // Binary mode writes the text byte for byte, without newline translation.
        std::ofstream(path, std::ios::binary) << text;
        return path.string();
    }
};

TEST_F(ConfigFiles, IncludesAreReadInPlaceRelativeToTheIncludingFile) {
    write("sub dir/stylus.vcmm", "[stylus]\nlength 40\ndiameter 3\n");
    const std::string main =
        write("main.vcmm", "[machine]\nspeed 300\ninclude \"sub dir/stylus.vcmm\"\nlength 45\n");
    MachineConfig config;
    std::string error;
    ASSERT_TRUE(uccsim::loadMachineConfigFile(main, config, error)) << error;
    EXPECT_EQ(config.maxSpeed, 300.0);
    EXPECT_EQ(config.tipRadius, 1.5);
    EXPECT_EQ(config.stylusLength, 45.0) << "the section of the included file goes on after it";

    write("sub dir/bad.vcmm", "[stylus]\n\nlength x\n");
    const std::string broken = write("broken.vcmm", "[machine]\nspeed 300\ninclude \"sub dir/bad.vcmm\"\n");
    EXPECT_FALSE(uccsim::loadMachineConfigFile(broken, config, error));
    EXPECT_EQ(error,
              (folder / "sub dir/bad.vcmm").string() + ":3: length head-centre-to-tip-centre (0 or more)");
    // The failed load leaves the config as the previous successful load left it.
    EXPECT_EQ(config.stylusLength, 45.0) << "nothing applied";

    const std::string missing = write("missing.vcmm", "\ninclude \"nowhere.vcmm\"\n");
    EXPECT_FALSE(uccsim::loadMachineConfigFile(missing, config, error));
    // An unreadable include is reported at the including file's line, with the resolved path.
    EXPECT_EQ(error,
              missing + ":2: cannot read the included file \"" + (folder / "nowhere.vcmm").string() + "\"");

    const std::string loop = write("loop.vcmm", "include \"loop.vcmm\"\n");
    EXPECT_FALSE(uccsim::loadMachineConfigFile(loop, config, error));
    // A file including itself is stopped by the nesting depth limit instead of recursing forever.
    EXPECT_NE(error.find(":1: includes nested too deeply"), std::string::npos) << error;
}

TEST_F(ConfigFiles, TheShippedSamplesLoadAndTheRealisticOneBuildsOnThePlainOne) {
    // Only the realistic file is loaded. The plain sample must exist beside it under this name for
    // the realistic one to build on it.
    write("sample_part.vcmm", sampleVirtualCmm);
    const std::string realistic = write("sample_part_realistic.vcmm", sampleVirtualCmmRealistic);
    MachineConfig config;
    std::string error;
    ASSERT_TRUE(uccsim::loadMachineConfigFile(realistic, config, error)) << error;
    EXPECT_EQ(config.parts.size(), 3u);
    EXPECT_TRUE(config.realism.enabled);
    EXPECT_FALSE(config.datumAtSwitchOn);
    EXPECT_NE(config.scalePpm[0], 0.0);
    EXPECT_EQ(config.stylusLength, 50.0);
}

TEST_F(ConfigFiles, TheScriptingInterfaceLoadsAFileOrSaysWhyNot) {
    const std::string good = write("good.vcmm", "[machine]\nstart 10 20 30\n");
    const std::string bad = write("bad.vcmm", "[machine]\nstart 1 2 3\nspeed 0\n");
    uccsim::controller().reset();
    char reason[200];
    // The C interface returns 1 or 0. Until a file loads successfully, no machine model exists.
    EXPECT_EQ(UccSim_LoadConfigFile(bad.c_str()), 0);
    const std::string expected = bad + ":3: speed max (mm/s, positive)";
    EXPECT_EQ(UccSim_LastError(reason, sizeof reason), static_cast<int32_t>(expected.size()));
    EXPECT_EQ(std::string(reason), expected);
    EXPECT_EQ(uccsim::controller().machineModel(), nullptr) << "nothing applied";

    EXPECT_EQ(UccSim_LoadConfigFile(good.c_str()), 1);
    // After a success, LastError returns 0.
    EXPECT_EQ(UccSim_LastError(reason, sizeof reason), 0);
    ASSERT_NE(uccsim::controller().machineModel(), nullptr);
    expectPoint(uccsim::controller().machineModel()->position(), {10, 20, 30}, 0.0);

    // A failed load keeps the model that runs.
    EXPECT_EQ(UccSim_LoadConfigFile((folder / "absent.vcmm").string().c_str()), 0);
    const std::string absent = (folder / "absent.vcmm").string() + ": cannot be read";
    // LastError returns the full message length, 40 here, but copies only 7 characters plus the
    // terminator into an 8-byte buffer.
    EXPECT_EQ(UccSim_LastError(reason, 8), static_cast<int32_t>(absent.size()));
    EXPECT_EQ(std::string(reason), absent.substr(0, 7)) << "cut to the buffer, terminated";
    expectPoint(uccsim::controller().machineModel()->position(), {10, 20, 30}, 0.0);
    // UseMachineModel takes config text directly, so its errors carry only a line number and no
    // file name.
    EXPECT_EQ(UccSim_UseMachineModel("speed fast\n"), 0);
    const std::string why = "line 1: speed max (mm/s, positive)";
    EXPECT_EQ(UccSim_LastError(reason, sizeof reason), static_cast<int32_t>(why.size()));
    EXPECT_EQ(std::string(reason), why);
}

} // namespace
} // namespace zmk::test::model
