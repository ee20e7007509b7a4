/*
 * Tests loadMachineSetup, which reads the settings file's [Setup] section to find the machine file
 * and then fills the DriverState inside a DriverContext built over a fake platform. The
 * MachineSetupFile fixture writes a settings file that points at machinePath. Its load helper
 * swaps in new machine file text, reruns the loader and returns the same state object each time. A
 * table of numeric keys drives three parameterised checks: a missing key gives its default, valid
 * text is read, and malformed text gives the default. The remaining tests cover single quirks:
 * byte wrapping, decimal separators, the filter list, short-move fallbacks and case-insensitive
 * names.
 */
#include "config/ini_values.h"
#include "config/machine_setup.h"

#include "fake_platform.h"

#include <gtest/gtest.h>

#include <array>
#include <map>
#include <string>

namespace zmk {
namespace {

// The settings file the loader reads. The fixture sets driverBaseDir so that this is the path the
// loader looks at, and its MachineSetupFile entry names the machine file.
constexpr char settingsPath[] = "C:\\CMM\\INI\\vav1_drv.ini";
constexpr char machinePath[] = "C:\\CMM\\INI\\zmk500.txt";

// ctx is a fixture member, so its state carries over between load calls within one test. Tests
// that expect a default after a value was read depend on the loader resetting fields on every run.
class MachineSetupFile : public ::testing::Test {
protected:
    MachineSetupFile() {
        ctx.state.driverBaseDir = "C:\\CMM\\";
        // The settings file holds only the MachineSetupFile line. Every other settings key, such
        // as ShortMoveSpeed or the tolerances, stays absent unless a test rewrites this file.
        fake.files[settingsPath] = std::string("[Setup]\r\nMachineSetupFile=") + machinePath + "\r\n";
    }
    // Stores machineFile as the machine file's text and reruns the whole loader. The returned
    // reference is ctx.state itself, so a later load overwrites what an earlier call returned.
    const DriverState& load(const std::string& machineFile) {
        fake.files[machinePath] = machineFile;
        loadMachineSetup(ctx);
        return ctx.state;
    }
    test::FakePlatform fake;
    // Declared after fake, so fake is constructed first and exists by the time ctx is built from
    // it.
    DriverContext ctx{fake};
};

enum class Kind { real, integer };

// One numeric key of the machine file: its default, a valid text with the value it gives, and its field.
struct MachineKeyCase {
    const char* section;
    const char* key;
    // What the loader must leave when the key is missing or its text is malformed.
    double defaultValue;
    // Valid text for the key. MissingGivesTheDefault also writes this text for every other key in
    // the table.
    const char* text;
    // The number that text must parse to; for example "1e-4" gives 0.0001.
    double value;
    Kind kind;
    // Reads the key's destination field from the loaded state, widened to double so one table
    // covers byte, integer, bool and double fields.
    double (*field)(const DriverState&);
};

// Makes gtest print each parameter as section/key rather than as raw bytes.
void PrintTo(const MachineKeyCase& c, std::ostream* os) {
    *os << c.section << "/" << c.key;
}

// MD, ML and SC build captureless lambdas that convert to the field pointer type. Each reads one
// member of machineDescription, moveLimits or servoConfiguration. The macros are undefined after
// the table.
#define MD(expr) [](const DriverState& s) { return double(s.machineDescription.expr); }
#define ML(expr) [](const DriverState& s) { return double(s.moveLimits.expr); }
#define SC(expr) [](const DriverState& s) { return double(s.servoConfiguration.expr); }

// In every row the default differs from the sample value, so each check can tell a value that was
// read from one that fell back. Some keys sit in sections other than their field's struct: the
// TouchBackOff keys are under TouchTrigger, and "Proportional Gain" under Probe includes a space.
const MachineKeyCase machineKeys[] = {
    {"MachineConfiguration", "MeasuringUnits", 0, "3", 3, Kind::integer, MD(measuringUnits)},
    {"MachineConfiguration", "ProbeType", 1, "4", 4, Kind::integer, MD(probeType)},
    {"MachineConfiguration", "JoystickType", 1, "0", 0, Kind::integer, MD(joystickType)},
    {"MachineConfiguration", "ProbeHeadType", 0, "2", 2, Kind::integer, MD(probeHeadType)},
    {"MachineConfiguration", "Autochanger", 1, "0", 0, Kind::integer, MD(autochanger)},
    {"MachineConfiguration", "XScaleIncrement", 0.001, "0.0005", 0.0005, Kind::real, MD(axisResolution[0])},
    {"MachineConfiguration", "YScaleIncrement", 0.001, "0.0002", 0.0002, Kind::real, MD(axisResolution[1])},
    {"MachineConfiguration", "ZScaleIncrement", 0.001, "1e-4", 0.0001, Kind::real, MD(axisResolution[2])},
    {"MachineConfiguration", "XTravel", 110, "500", 500, Kind::real, MD(travel[0])},
    {"MachineConfiguration", "YTravel", 120, "600.5", 600.5, Kind::real, MD(travel[1])},
    {"MachineConfiguration", "ZTravel", 130, "400", 400, Kind::real, MD(travel[2])},
    {"SP600", "AnalogueProbeSensitivity", 5.0, "2.5", 2.5, Kind::real, MD(analogueProbeSensitivity)},
    {"SP600", "ProbeTriggerLevel", 0.1, "0.3", 0.3, Kind::real, MD(probeTriggerLevel)},
    {"MoveConfiguration", "OverspeedFactor", 1.2, "1.5", 1.5, Kind::real, ML(overspeedFactor)},
    {"MoveConfiguration", "MaximumMoveSpeed", 50, "80", 80, Kind::real, ML(maximumMoveSpeed)},
    {"MoveConfiguration", "MaximumMoveAcceleration", 50, "90", 90, Kind::real, ML(maximumMoveAcceleration)},
    {"MoveConfiguration", "MaximumTouchSpeed", 10, "8", 8, Kind::real, ML(maximumTouchSpeed)},
    {"MoveConfiguration", "MaximumTouchAcceleration", 10, "6", 6, Kind::real, ML(maximumTouchAcceleration)},
    {"TouchTrigger", "TouchBackOffSpeed", 10, "7", 7, Kind::real, ML(touchBackOffSpeed)},
    {"TouchTrigger", "TouchBackOffDistance", 1.5, "2.25", 2.25, Kind::real, ML(touchBackOffDistance)},
    {"MoveConfiguration", "MarkerHitBackOffSpeed", 5, "4", 4, Kind::real, ML(markerHitBackOffSpeed)},
    {"MoveConfiguration", "MarkerHitBackOffDistance", 2, "3", 3, Kind::real, ML(markerHitBackOffDistance)},
    {"MoveConfiguration", "LimitSwitchBackOffSpeed", 10, "11", 11, Kind::real, ML(limitSwitchBackOffSpeed)},
    {"MoveConfiguration", "LimitSwitchBackOffDistance", 2, "2.5", 2.5, Kind::real,
     ML(limitSwitchBackOffDistance)},
    {"JoystickConfiguration", "JoystickMaxFastSpeed", 10, "20", 20, Kind::real, ML(joystickMaxFastSpeed)},
    {"JoystickConfiguration", "JoystickMaxFastAcceleration", 2, "3", 3, Kind::real,
     ML(joystickMaxFastAcceleration)},
    {"JoystickConfiguration", "JoystickMaxTouchSpeed", 10, "5", 5, Kind::real, ML(joystickMaxTouchSpeed)},
    {"JoystickConfiguration", "JoystickMaxTouchAcceleration", 2, "1", 1, Kind::real,
     ML(joystickMaxTouchAcceleration)},
    {"ServoConfiguration", "XAxisProportionalGain", 1, "1.1", 1.1, Kind::real, SC(proportionalGain[0])},
    {"ServoConfiguration", "YAxisProportionalGain", 1, "1.2", 1.2, Kind::real, SC(proportionalGain[1])},
    {"ServoConfiguration", "ZAxisProportionalGain", 1, "1.3", 1.3, Kind::real, SC(proportionalGain[2])},
    {"ServoConfiguration", "XFilterConstant1", 0, "11", 11, Kind::real, SC(filterConstants[0][0])},
    {"ServoConfiguration", "XFilterConstant2", 0, "12", 12, Kind::real, SC(filterConstants[0][1])},
    {"ServoConfiguration", "XFilterConstant3", 0, "13", 13, Kind::real, SC(filterConstants[0][2])},
    {"ServoConfiguration", "XFilterConstant4", 0, "14", 14, Kind::real, SC(filterConstants[0][3])},
    {"ServoConfiguration", "YFilterConstant1", 0, "21", 21, Kind::real, SC(filterConstants[1][0])},
    {"ServoConfiguration", "YFilterConstant2", 0, "22", 22, Kind::real, SC(filterConstants[1][1])},
    {"ServoConfiguration", "YFilterConstant3", 0, "23", 23, Kind::real, SC(filterConstants[1][2])},
    {"ServoConfiguration", "YFilterConstant4", 0, "24", 24, Kind::real, SC(filterConstants[1][3])},
    {"ServoConfiguration", "ZFilterConstant1", 0, "31", 31, Kind::real, SC(filterConstants[2][0])},
    {"ServoConfiguration", "ZFilterConstant2", 0, "32", 32, Kind::real, SC(filterConstants[2][1])},
    {"ServoConfiguration", "ZFilterConstant3", 0, "33", 33, Kind::real, SC(filterConstants[2][2])},
    {"ServoConfiguration", "ZFilterConstant4", 0, "34", 34, Kind::real, SC(filterConstants[2][3])},
    {"Probe", "Proportional Gain", 1, "0.8", 0.8, Kind::real, SC(probeProportionalGain)},
    {"ServoConfiguration", "kaX", 0, "0.1", 0.1, Kind::real, SC(accelerationFeedbackGain[0])},
    {"ServoConfiguration", "kaY", 0, "0.2", 0.2, Kind::real, SC(accelerationFeedbackGain[1])},
    {"ServoConfiguration", "kaZ", 0, "0.3", 0.3, Kind::real, SC(accelerationFeedbackGain[2])},
    {"ServoConfiguration", "kdiX", 0, "1.1", 1.1, Kind::real, SC(dynamicFeedbackGain[0])},
    {"ServoConfiguration", "kdiY", 0, "1.2", 1.2, Kind::real, SC(dynamicFeedbackGain[1])},
    {"ServoConfiguration", "kdiZ", 0, "1.3", 1.3, Kind::real, SC(dynamicFeedbackGain[2])},
    {"ServoConfiguration", "EnableIntegrationFunction", 0, "1", 1, Kind::integer,
     SC(integrationFunctionEnabled)},
    {"JoystickConfiguration", "StandardBeepTime", 0.2, "0.5", 0.5, Kind::real, SC(standardBeepTime)},
    {"JoystickConfiguration", "NullWaitTime", 0.05, "0.1", 0.1, Kind::real, SC(nullWaitTime)},
    {"JoystickConfiguration", "DeflectionScaleFactor", 1, "3", 3, Kind::integer, SC(deflectionScaleFactor)},
    {"JoystickConfiguration", "RemeasureMode", 0, "2", 2, Kind::integer, SC(remeasureMode)},
};

#undef MD
#undef ML
#undef SC

// Parameterised over machineKeys.
class MachineKey : public MachineSetupFile, public ::testing::WithParamInterface<MachineKeyCase> {
protected:
    // Loads a file holding only the case's section header and key line, then returns the case's
    // field. For example, text "80" for MaximumMoveSpeed writes
    // "[MoveConfiguration]\r\nMaximumMoveSpeed=80\r\n" and returns 80.
    double loadKey(const std::string& text) {
        return GetParam().field(
            load(std::string("[") + GetParam().section + "]\r\n" + GetParam().key + "=" + text + "\r\n"));
    }
};

TEST_P(MachineKey, MissingGivesTheDefault) {
    // Every other key present with its sample (one header per section: only the first section of a name
    // counts), so a key read under the wrong name or section shows.
    std::map<std::string, std::string> sections;
    // Groups the sample lines by section in a map, so each section name gets exactly one header;
    // within a section, keys keep table order.
    for (const auto& c : machineKeys)
        if (std::string(c.key) != GetParam().key)
            sections[c.section] += std::string(c.key) + "=" + c.text + "\r\n";
    std::string file;
    // Sections come out in the map's alphabetical order, not in table order.
    for (const auto& [section, lines] : sections)
        file += "[" + section + "]\r\n" + lines;
    EXPECT_DOUBLE_EQ(GetParam().field(load(file)), GetParam().defaultValue);
}

TEST_P(MachineKey, ReadsTheWrittenValue) {
    EXPECT_DOUBLE_EQ(loadKey(GetParam().text), GetParam().value);
}

TEST_P(MachineKey, MalformedGivesTheDefault) {
    // Tries empty text, non-numeric text, trailing garbage and a comma decimal. With the fake's
    // separator left at its default, "0,5" counts as malformed, as
    // ScaleIncrementWithAForeignSeparator also shows.
    for (const char* bad : {"", "abc", "2x", "0,5"}) {
        SCOPED_TRACE(bad);
        EXPECT_DOUBLE_EQ(loadKey(bad), GetParam().defaultValue);
    }
}

// Runs all three TEST_P bodies once for every row of machineKeys.
INSTANTIATE_TEST_SUITE_P(EveryKey, MachineKey, ::testing::ValuesIn(machineKeys));

// Checks the defaults a load with no keys must leave. This includes fields outside the key table:
// description "Machine", machineType 2 and an all-zero probe filter list.
void expectListedDefaults(const DriverState& s) {
    const MachineDescription& m = s.machineDescription;
    EXPECT_EQ(m.description, "Machine");
    EXPECT_EQ(m.machineType, 2);
    EXPECT_EQ(m.probeType, 1);
    EXPECT_EQ(m.joystickType, 1);
    EXPECT_EQ(m.probeHeadType, 0);
    EXPECT_TRUE(m.autochanger);
    EXPECT_EQ(m.axisResolution, (Triple{0.001, 0.001, 0.001}));
    EXPECT_EQ(m.travel, (Triple{110.0, 120.0, 130.0}));
    EXPECT_EQ(s.moveLimits.maximumMoveSpeed, 50.0);
    EXPECT_EQ(s.moveLimits.maximumMoveAcceleration, 50.0);
    EXPECT_EQ(s.moveLimits.maximumTouchSpeed, 10.0);
    EXPECT_EQ(s.moveLimits.maximumTouchAcceleration, 10.0);
    EXPECT_EQ(s.moveLimits.touchBackOffSpeed, 10.0);
    EXPECT_EQ(s.moveLimits.touchBackOffDistance, 1.5);
    EXPECT_EQ(s.servoConfiguration.probeFilterConstants, (std::array<double, 4>{}));
    EXPECT_EQ(s.servoConfiguration.deflectionScaleFactor, 1);
}

TEST_F(MachineSetupFile, EmptyFileGivesEveryDefault) {
    // An empty machine file still runs the full loader, so every listed field must come out at its
    // default.
    expectListedDefaults(load(""));
}

TEST_F(MachineSetupFile, MissingFileGivesEveryDefault) {
    fake.files.erase(settingsPath); // the default machine file name, which does not exist either
    loadMachineSetup(ctx);
    // With no settings file the machine file name falls back to this fixed default. It is recorded
    // in the state even though the fake holds no such file.
    EXPECT_EQ(ctx.state.machineSetupFileName, "c:\\nelm32\\quorvel.txt");
    expectListedDefaults(ctx.state);
}

TEST_F(MachineSetupFile, TheNamedPathIsUsedUnchanged) {
    // A bare name is handed to the INI services as it is; they resolve it against the Windows folder.
    fake.files[settingsPath] = "[Setup]\r\nMachineSetupFile=quorvel.txt\r\n";
    // Stored under the bare name, so Quorvel 7 appears only if the loader asks the fake for
    // exactly that string.
    fake.files["quorvel.txt"] = "[MachineDescription]\r\nDescription=Quorvel 7\r\n";
    loadMachineSetup(ctx);
    EXPECT_EQ(ctx.state.machineDescription.description, "Quorvel 7");
}

TEST_F(MachineSetupFile, DescriptionIsTakenAsWritten) {
    EXPECT_EQ(
        load("[MachineDescription]\r\nDescription=ZMK 500 / Halle 2\r\n").machineDescription.description,
        "ZMK 500 / Halle 2");
    // An empty value gives an empty description, not the default "Machine".
    EXPECT_EQ(load("[MachineDescription]\r\nDescription=\r\n").machineDescription.description, "");
}

// Only the first character counts. A digit there is the type: "12" gives 1 and "3.5" gives 3.
// Anything else there, such as "-1", "x1" or empty text, gives the default 2. " 4 " gives 4, so
// surrounding blanks do not reach that check.
TEST_F(MachineSetupFile, MachineTypeIsTheFirstDigit) {
    const std::pair<const char*, int> cases[] = {{"1abc", 1}, {"12", 1}, {"0", 0},  {"9", 9},  {"3.5", 3},
                                                 {"", 2},     {"x1", 2}, {"-1", 2}, {" 4 ", 4}};
    for (const auto& [text, expected] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(load(std::string("[MachineConfiguration]\r\nMachineType=") + text + "\r\n")
                      .machineDescription.machineType,
                  expected);
    }
}

// Integer keys stored in 8-bit fields keep only the value modulo 256: 257 and 513 give 1, 300
// gives 44, and -1 gives 255.
TEST_F(MachineSetupFile, ByteFieldsKeepTheLowEightBits) {
    const DriverState& s =
        load("[MachineConfiguration]\r\nMeasuringUnits=257\r\nProbeType=-1\r\nJoystickType=513\r\n"
             "[JoystickConfiguration]\r\nRemeasureMode=300\r\n");
    EXPECT_EQ(s.machineDescription.measuringUnits, 1);
    EXPECT_EQ(s.machineDescription.probeType, 255);
    EXPECT_EQ(s.machineDescription.joystickType, 1);
    EXPECT_EQ(s.servoConfiguration.remeasureMode, 44);
}

struct FilterListCase {
    const char* list;
    std::array<double, 4> expected;
};

// Filter Constants is one comma-separated line. Four or more pieces fill the array, and pieces
// after the fourth are ignored. Fewer than four pieces leave all zeros, but "1,2,3," counts the
// empty piece after the trailing comma as a fourth piece worth 0.
TEST_F(MachineSetupFile, ProbeFilterConstantsList) {
    const FilterListCase cases[] = {
        {"1,2,3,4,5", {1, 2, 3, 4}},
        {"1,2,3,4", {1, 2, 3, 4}},
        {"1,2,3,4,", {1, 2, 3, 4}},
        {"1,2,3", {0, 0, 0, 0}},
        {"7", {0, 0, 0, 0}},
        {"", {0, 0, 0, 0}},
        {"0.5, -1.25 ,3e2,4", {0.5, -1.25, 300, 4}},
        // A piece that is not a number counts as 0; the list itself still stands.
        {"1,,3,4", {1, 0, 3, 4}},
        {"1,x,3,4", {1, 0, 3, 4}},
        {"1,2,3,", {1, 2, 3, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.list);
        // Preset to 9s so that a case expecting zeros proves the loader writes them rather than
        // leaving the old array in place.
        ctx.state.servoConfiguration.probeFilterConstants = {9, 9, 9, 9};
        EXPECT_EQ(load(std::string("[Probe]\r\nFilter Constants=") + c.list + "\r\n")
                      .servoConfiguration.probeFilterConstants,
                  c.expected);
    }
    ctx.state.servoConfiguration.probeFilterConstants = {9, 9, 9, 9};
    // A missing key also clears the array instead of keeping the 9s.
    EXPECT_EQ(load("").servoConfiguration.probeFilterConstants, (std::array<double, 4>{}));
}

// The list is always split on commas. Each piece is parsed with the given decimal separator, so
// with ',' the piece "0.5" is not a number and becomes 0.
TEST(FilterConstantsList, PiecesFollowTheSystemSeparator) {
    EXPECT_EQ(filterConstantsFromList("0.5,2,3,4", '.'), (std::array<double, 4>{0.5, 2, 3, 4}));
    EXPECT_EQ(filterConstantsFromList("0.5,2,3,4", ','), (std::array<double, 4>{0, 2, 3, 4}));
}

// Real keys follow the platform's decimal separator. With the default, "0,0005" is malformed and
// gives 0.001. Once fake.separator is ',', "0,0005" reads as 0.0005 and "0.0005" becomes the
// malformed one.
TEST_F(MachineSetupFile, ScaleIncrementWithAForeignSeparator) {
    EXPECT_EQ(
        load("[MachineConfiguration]\r\nXScaleIncrement=0,0005\r\n").machineDescription.axisResolution[0],
        0.001);
    fake.separator = ',';
    EXPECT_EQ(
        load("[MachineConfiguration]\r\nXScaleIncrement=0,0005\r\n").machineDescription.axisResolution[0],
        0.0005);
    EXPECT_EQ(
        load("[MachineConfiguration]\r\nXScaleIncrement=0.0005\r\n").machineDescription.axisResolution[0],
        0.001);
}

// ShortMoveSpeed and ShortMoveAccel come from the settings file. Each one is separately replaced
// by the machine file's touch speed 8 or touch acceleration 6 when it equals zero, which includes
// -0 and a missing key. A nonzero value such as 0.0001 is kept.
TEST_F(MachineSetupFile, ShortMoveZeroTakesTheTouchLimits) {
    struct Case {
        const char* settings;
        double speed;
        double accel;
    };
    const Case cases[] = {
        {"ShortMoveSpeed=0\r\nShortMoveAccel=0\r\n", 8.0, 6.0},
        {"", 8.0, 6.0}, // missing keys default to 0
        {"ShortMoveSpeed=0.0001\r\nShortMoveAccel=0.0001\r\n", 0.0001, 0.0001},
        {"ShortMoveSpeed=-0\r\nShortMoveAccel=3\r\n", 8.0, 3.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.settings);
        // Rewrites the settings file for each case but keeps the MachineSetupFile line, so load
        // still finds the machine file.
        fake.files[settingsPath] =
            std::string("[Setup]\r\nMachineSetupFile=") + machinePath + "\r\n" + c.settings;
        const DriverState& s =
            load("[MoveConfiguration]\r\nMaximumTouchSpeed=8\r\nMaximumTouchAcceleration=6\r\n");
        EXPECT_EQ(s.driverSettings.shortMoveSpeed, c.speed);
        EXPECT_EQ(s.driverSettings.shortMoveAccel, c.accel);
    }
}

// The settings file's tolerance wins over the machine file's Accurate Positional Tolerance=9.
TEST_F(MachineSetupFile, ToleranceComesFromTheSettingsFile) {
    fake.files[settingsPath] =
        std::string("[Setup]\r\nMachineSetupFile=") + machinePath +
        "\r\nAccurate Positional Tolerance=0.002\r\nApproximate Positional Tolerance=0.3\r\n";
    const DriverState& s = load("[ServoConfiguration]\r\nAccurate Positional Tolerance=9\r\n");
    EXPECT_EQ(s.servoConfiguration.accuratePositionalTolerance, 0.002);
    EXPECT_EQ(s.servoConfiguration.approximatePositionalTolerance, 0.3);
}

TEST_F(MachineSetupFile, EveryStartUpReadsTheFileAgain) {
    EXPECT_EQ(load("[MoveConfiguration]\r\nMaximumMoveSpeed=80\r\n").moveLimits.maximumMoveSpeed, 80.0);
    // A key gone from the file falls back to its default, not to the value read before.
    EXPECT_EQ(load("[MoveConfiguration]\r\n").moveLimits.maximumMoveSpeed, 50.0);
    // A new value after a fallback is read normally, so neither the earlier value nor the default
    // sticks.
    EXPECT_EQ(load("[MoveConfiguration]\r\nMaximumMoveSpeed=60\r\n").moveLimits.maximumMoveSpeed, 60.0);
}

// Section and key names match regardless of case, blanks around '=' are dropped and blank lines
// are skipped. Keys left out keep their defaults, as YTravel 120 and ZTravel 130 show.
TEST_F(MachineSetupFile, ReadsARealisticFile) {
    const DriverState& s = load("[MachineDescription]\r\n"
                                "Description = ZMK 500\r\n"
                                "\r\n"
                                "[MachineConfiguration]\r\n"
                                "MachineType=1\r\n"
                                "XScaleIncrement = 0.0005\r\n"
                                "YScaleIncrement=0.0005\r\n"
                                "ZScaleIncrement=0.0002\r\n"
                                "XTravel=500\r\n"
                                "[probe]\r\n"
                                "filter constants = 1.5,2.5,3.5,4.5\r\n"
                                "[servoconfiguration]\r\n"
                                "zfilterconstant2=0.75\r\n");
    EXPECT_EQ(s.machineDescription.description, "ZMK 500");
    EXPECT_EQ(s.machineDescription.machineType, 1);
    EXPECT_EQ(s.machineDescription.axisResolution, (Triple{0.0005, 0.0005, 0.0002}));
    EXPECT_EQ(s.machineDescription.travel, (Triple{500.0, 120.0, 130.0}));
    EXPECT_EQ(s.servoConfiguration.probeFilterConstants, (std::array<double, 4>{1.5, 2.5, 3.5, 4.5}));
    EXPECT_EQ(s.servoConfiguration.filterConstants[2][1], 0.75);
}

} // namespace
} // namespace zmk
