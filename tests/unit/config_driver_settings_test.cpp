/*
 * Tests loading and saving of the driver's INI settings through a fake platform that keeps files
 * in memory, with the file found under the base folder's INI subfolder. A parameterised table
 * checks each numeric "Setup" key for its default when missing or malformed and for the value its
 * sample text gives. Further tests cover text keys, the low-byte rule of ConfigureForMetrology,
 * the system decimal separator, and message texts that persist across loads. The save tests check
 * that eight keys are written in a fixed order into an existing file, that the first failed write
 * stops the save, and that the error names the path.
 */
#include "config/driver_settings.h"
#include "config/machine_setup.h"

#include "fake_platform.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace zmk {
namespace {

constexpr char settingsPath[] = "C:\\CMM\\INI\\vav1_drv.ini";

class DriverSettingsFile : public ::testing::Test {
protected:
    // This base folder makes load and save use settingsPath.
    DriverSettingsFile() { ctx.state.driverBaseDir = "C:\\CMM\\"; }
    test::FakePlatform fake;
    // Built on fake, so every file read and write goes to fake.files.
    DriverContext ctx{fake};
};

// One "Setup" key: its default, a valid text with the value it gives, and where the value lands.
struct SettingsKeyCase {
    const char* key;
    double defaultValue;
    const char* text;
    // Value expected after loading text. It may differ from the text: NoDPError "-4" loads as 1.
    double value;
    bool isReal; // an empty or separator-foreign text gives the default only for reals; integers too
    // Reads the loaded field back as a double; bools and integers are converted.
    double (*field)(const DriverState&);
};

// Lets gtest show a case by its key alone in test names and failure output.
void PrintTo(const SettingsKeyCase& c, std::ostream* os) {
    *os << c.key;
}

// One entry per numeric "Setup" key. MachineSetupFile is a text and is tested on its own.
const SettingsKeyCase settingsKeys[] = {
    {"Installed", 0, "1", 1, false, [](const DriverState& s) { return double(s.uccInstalled); }},
    {"Accurate Positional Tolerance", 0.01, "0.005", 0.005, true,
     [](const DriverState& s) { return s.servoConfiguration.accuratePositionalTolerance; }},
    {"Approximate Positional Tolerance", 0.1, "0.25", 0.25, true,
     [](const DriverState& s) { return s.servoConfiguration.approximatePositionalTolerance; }},
    {"MinimumUnderrun", 5.0, "3", 3, true,
     [](const DriverState& s) { return s.driverSettings.minimumUnderrun; }},
    {"MinimumSplitDistance", 1.0, "2.5", 2.5, true,
     [](const DriverState& s) { return s.driverSettings.minimumSplitDistance; }},
    {"DirTrackingMs", 200, "150", 150, false,
     [](const DriverState& s) { return double(s.driverSettings.dirTrackingMs); }},
    {"DirTrackingDn", 0.2, "0.35", 0.35, true,
     [](const DriverState& s) { return s.driverSettings.dirTrackingDn; }},
    {"ConfigureForMetrology", 1, "0", 0, false,
     [](const DriverState& s) { return double(s.configureForMetrology); }},
    {"NoDPError", 0, "-4", 1, false, [](const DriverState& s) { return double(s.driverSettings.noDPError); }},
    // Read, then always forced to 0.
    {"PHC1050_ProbeTriggerEnabled", 0, "5", 0, false,
     [](const DriverState& s) { return double(s.driverSettings.phc1050ProbeTriggerEnabled); }},
    {"PHC1050_DampingEnabled", 1, "0", 0, false,
     [](const DriverState& s) { return double(s.driverSettings.phc1050DampingEnabled); }},
    {"PHC1050_Initialize", 1, "-2", -2, false,
     [](const DriverState& s) { return double(s.driverSettings.phc1050Initialize); }},
    {"PHC1050_CheckStatus", 1, "2", 2, false,
     [](const DriverState& s) { return double(s.driverSettings.phc1050CheckStatus); }},
    {"Use397JoystickCmd", 0, "1", 1, false,
     [](const DriverState& s) { return double(s.driverSettings.use397JoystickCmd); }},
    {"JoystickCmdDelay", 0, "250", 250, false,
     [](const DriverState& s) { return double(s.driverSettings.joystickCmdDelay); }},
    {"ShortMoveLength", 0, "4.5", 4.5, true,
     [](const DriverState& s) { return s.driverSettings.shortMoveLength; }},
    {"ShortMoveSpeed", 0, "7.5", 7.5, true,
     [](const DriverState& s) { return s.driverSettings.shortMoveSpeed; }},
    {"ShortMoveAccel", 0, "12", 12, true,
     [](const DriverState& s) { return s.driverSettings.shortMoveAccel; }},
    {"UseArcMove", 0, "1", 1, false,
     [](const DriverState& s) { return double(s.driverSettings.useArcMove); }},
};

class SettingsKey : public DriverSettingsFile, public ::testing::WithParamInterface<SettingsKeyCase> {
protected:
    // Replaces the whole file with a [Setup] section of the given CRLF lines, loads it, and
    // returns the current parameter's field.
    double load(const std::string& setupLines) {
        fake.files[settingsPath] = "[Setup]\r\n" + setupLines;
        loadDriverSettings(ctx);
        return GetParam().field(ctx.state);
    }
};

TEST_P(SettingsKey, MissingGivesTheDefault) {
    // Every other key present with its sample, so a key read under the wrong name shows.
    std::string others;
    // Every other key gets its valid sample line.
    for (const auto& c : settingsKeys)
        if (std::string(c.key) != GetParam().key)
            others += std::string(c.key) + "=" + c.text + "\r\n";
    EXPECT_DOUBLE_EQ(load(others), GetParam().defaultValue);
}

TEST_P(SettingsKey, ReadsTheWrittenValue) {
    EXPECT_DOUBLE_EQ(load(std::string(GetParam().key) + "=" + GetParam().text + "\r\n"), GetParam().value);
}

TEST_P(SettingsKey, MalformedGivesTheDefault) {
    // Empty, letters, trailing letters, and a comma while the separator is the fake's default:
    // each gives the default for reals and integers alike.
    for (const char* bad : {"", "abc", "1x", "0,5"}) {
        SCOPED_TRACE(bad);
        EXPECT_DOUBLE_EQ(load(std::string(GetParam().key) + "=" + bad + "\r\n"), GetParam().defaultValue);
    }
}

// One test instance per table row.
INSTANTIATE_TEST_SUITE_P(EveryKey, SettingsKey, ::testing::ValuesIn(settingsKeys));

// Two fields are set to non-defaults first, so the test shows a load without a file overwrites
// them: the flag turns true and the name becomes the built-in path. All message replacements are
// empty.
TEST_F(DriverSettingsFile, MissingFileGivesEveryDefault) {
    ctx.state.configureForMetrology = false;
    ctx.state.machineSetupFileName = "old";
    loadDriverSettings(ctx);
    const DriverState& s = ctx.state;
    EXPECT_FALSE(s.uccInstalled);
    EXPECT_EQ(s.machineSetupFileName, "c:\\nelm32\\quorvel.txt");
    EXPECT_TRUE(s.configureForMetrology);
    EXPECT_EQ(s.driverSettings.dirTrackingMs, 200);
    EXPECT_EQ(s.driverSettings.phc1050DampingEnabled, 1);
    for (const auto& text : s.operatorTextReplacements)
        EXPECT_EQ(text, "");
}

TEST_F(DriverSettingsFile, TextsAreTakenAsWritten) {
    // A drive letter, backslashes and a space are kept verbatim.
    fake.files[settingsPath] = "[Setup]\r\nMachineSetupFile=D:\\Machines\\zmk 500.txt\r\n";
    loadDriverSettings(ctx);
    EXPECT_EQ(ctx.state.machineSetupFileName, "D:\\Machines\\zmk 500.txt");
    // An empty text is a value of its own: the default only stands in for a missing key.
    fake.files[settingsPath] = "[Setup]\r\nMachineSetupFile=\r\n";
    loadDriverSettings(ctx);
    EXPECT_EQ(ctx.state.machineSetupFileName, "");
}

// Only the low byte decides. 256 (0x100) and 512 give 0, so false. 257 gives 1. -256 is 0xFF00,
// with low byte 0, so false. -1 has low byte 0xFF, so true. The field starts opposite to the
// expectation, so an untouched value fails.
TEST_F(DriverSettingsFile, ConfigureForMetrologyKeepsTheLowByte) {
    const std::pair<const char*, bool> cases[] = {{"256", false},  {"257", true}, {"512", false},
                                                  {"-256", false}, {"-1", true},  {"1", true},
                                                  {"0", false}};
    for (const auto& [text, expected] : cases) {
        SCOPED_TRACE(text);
        ctx.state.configureForMetrology = !expected;
        fake.files[settingsPath] = std::string("[Setup]\r\nConfigureForMetrology=") + text + "\r\n";
        loadDriverSettings(ctx);
        EXPECT_EQ(ctx.state.configureForMetrology, expected);
    }
}

// With a comma separator, "0,35" reads as 0.35, while "0.5" is malformed and MinimumUnderrun falls
// back to 5.0.
TEST_F(DriverSettingsFile, RealsFollowTheSystemSeparator) {
    fake.separator = ',';
    fake.files[settingsPath] = "[Setup]\r\nDirTrackingDn=0,35\r\nMinimumUnderrun=0.5\r\n";
    loadDriverSettings(ctx);
    EXPECT_DOUBLE_EQ(ctx.state.driverSettings.dirTrackingDn, 0.35);
    EXPECT_DOUBLE_EQ(ctx.state.driverSettings.minimumUnderrun, 5.0);
}

// "Servo: " loads as "Servo:", so trailing blanks are trimmed. A key never given keeps its
// built-in text.
TEST_F(DriverSettingsFile, MessageReplacementsSurviveEmptyValues) {
    fake.files[settingsPath] = "[messages]\r\ntxt_initialized=Bereit\r\ntxt_error_comstastus=COM kaputt\r\n"
                               "txt_error_disengageservo=Servo: \r\n";
    loadDriverSettings(ctx);
    const auto& r = ctx.state.operatorTextReplacements;
    EXPECT_EQ(operatorText(r, OperatorText::initialized), "Bereit");
    EXPECT_EQ(operatorText(r, OperatorText::errorComStatus), "COM kaputt");
    EXPECT_EQ(operatorText(r, OperatorText::errorDisengageServo), "Servo:");
    EXPECT_EQ(operatorText(r, OperatorText::noDatum),
              "No Absolute Datum Sset - Hardware Datum search required");

    // A later start-up: an empty or missing value keeps what the earlier one read, a new value replaces it.
    fake.files[settingsPath] = "[messages]\r\ntxt_initialized=\r\ntxt_nodatum=Referenzfahrt!\r\n";
    loadDriverSettings(ctx);
    EXPECT_EQ(operatorText(r, OperatorText::initialized), "Bereit");
    EXPECT_EQ(operatorText(r, OperatorText::errorComStatus), "COM kaputt");
    EXPECT_EQ(operatorText(r, OperatorText::noDatum), "Referenzfahrt!");
    EXPECT_EQ(operatorText(r, OperatorText::uccNotInstalled), "UCC not installed");
}

// Writes every table key with "text i" and reads back by enum value i. This ties table order to
// the OperatorText order.
TEST_F(DriverSettingsFile, EveryMessageKeyReachesItsText) {
    std::string file = "[messages]\r\n";
    for (std::size_t i = 0; i < operatorTextCount; ++i)
        file += std::string(operatorTextTable[i].key) + "=text " + std::to_string(i) + "\r\n";
    fake.files[settingsPath] = file;
    loadDriverSettings(ctx);
    for (std::size_t i = 0; i < operatorTextCount; ++i)
        EXPECT_EQ(operatorText(ctx.state.operatorTextReplacements, static_cast<OperatorText>(i)),
                  "text " + std::to_string(i));
}

// Saving.

void setEditableValues(DriverState& st) {
    // Values for the eight keys the save writes.
    st.uccInstalled = true;
    st.machineSetupFileName = "C:\\CMM\\INI\\zmk500.txt";
    st.servoConfiguration.accuratePositionalTolerance = 0.01;
    st.servoConfiguration.approximatePositionalTolerance = 0.1;
    st.driverSettings.phc1050DampingEnabled = 0;
    st.driverSettings.minimumUnderrun = 5.0;
    // One third shows the save's 15 significant digits, "0.333333333333333".
    st.driverSettings.minimumSplitDistance = 1.0 / 3.0;
    st.driverSettings.useArcMove = false;
}

// A nullopt result means success. Reals get their shortest form: 5.0 is written "5", and bools and
// integers are written as digits.
TEST_F(DriverSettingsFile, SaveWritesTheEightKeysInOrder) {
    setEditableValues(ctx.state);
    EXPECT_EQ(saveDriverSettings(ctx), std::nullopt);
    EXPECT_EQ(fake.lines(settingsPath), (std::vector<std::string>{
                                            "[Setup]",
                                            "Installed=1",
                                            "MachineSetupFile=C:\\CMM\\INI\\zmk500.txt",
                                            "Accurate Positional Tolerance=0.01",
                                            "Approximate Positional Tolerance=0.1",
                                            "PHC1050_DampingEnabled=0",
                                            "MinimumUnderrun=5",
                                            "MinimumSplitDistance=0.333333333333333",
                                            "UseArcMove=0",
                                        }));
}

// Save writes "0,01" and "2,5" with the comma separator, and a load under the same separator reads
// them back.
TEST_F(DriverSettingsFile, SaveUsesTheSystemSeparator) {
    setEditableValues(ctx.state);
    fake.separator = ',';
    ctx.state.driverSettings.minimumUnderrun = 2.5;
    EXPECT_EQ(saveDriverSettings(ctx), std::nullopt);
    EXPECT_EQ(fake.readIni(settingsPath, "Setup", "Accurate Positional Tolerance"), "0,01");
    EXPECT_EQ(fake.readIni(settingsPath, "Setup", "MinimumUnderrun"), "2,5");
    loadDriverSettings(ctx);
    EXPECT_DOUBLE_EQ(ctx.state.servoConfiguration.accuratePositionalTolerance, 0.01);
    EXPECT_DOUBLE_EQ(ctx.state.driverSettings.minimumUnderrun, 2.5);
}

// Keys already in the file are updated in place. New keys go at the end of [Setup], before its
// blank line. The comment line, DirTrackingMs and the messages section, including its empty value,
// stay as they were.
TEST_F(DriverSettingsFile, SaveLeavesTheOtherKeysAndMessagesAlone) {
    fake.files[settingsPath] = "; settings of the CMM\r\n"
                               "[Setup]\r\n"
                               "Installed=0\r\n"
                               "DirTrackingMs=150\r\n"
                               "UseArcMove=1\r\n"
                               "\r\n"
                               "[messages]\r\n"
                               "txt_initialized=Bereit\r\n"
                               "txt_nodatum=\r\n";
    setEditableValues(ctx.state);
    EXPECT_EQ(saveDriverSettings(ctx), std::nullopt);
    EXPECT_EQ(fake.files[settingsPath], "; settings of the CMM\r\n"
                                        "[Setup]\r\n"
                                        "Installed=1\r\n"
                                        "DirTrackingMs=150\r\n"
                                        "UseArcMove=0\r\n"
                                        "MachineSetupFile=C:\\CMM\\INI\\zmk500.txt\r\n"
                                        "Accurate Positional Tolerance=0.01\r\n"
                                        "Approximate Positional Tolerance=0.1\r\n"
                                        "PHC1050_DampingEnabled=0\r\n"
                                        "MinimumUnderrun=5\r\n"
                                        "MinimumSplitDistance=0.333333333333333\r\n"
                                        "\r\n"
                                        "[messages]\r\n"
                                        "txt_initialized=Bereit\r\n"
                                        "txt_nodatum=\r\n");
}

// A negative integer, a true bool and a small real survive a save and a fresh load; 1e-5 is
// written as "1e-05".
TEST_F(DriverSettingsFile, SavedValuesLoadBack) {
    setEditableValues(ctx.state);
    ctx.state.driverSettings.phc1050DampingEnabled = -7;
    ctx.state.driverSettings.useArcMove = true;
    ctx.state.servoConfiguration.approximatePositionalTolerance = 1e-5;
    ASSERT_EQ(saveDriverSettings(ctx), std::nullopt);
    EXPECT_EQ(fake.readIni(settingsPath, "Setup", "Approximate Positional Tolerance"), "1e-05");

    DriverContext other(fake);
    other.state.driverBaseDir = "C:\\CMM\\";
    loadDriverSettings(other);
    EXPECT_TRUE(other.state.uccInstalled);
    EXPECT_EQ(other.state.machineSetupFileName, "C:\\CMM\\INI\\zmk500.txt");
    EXPECT_DOUBLE_EQ(other.state.servoConfiguration.accuratePositionalTolerance, 0.01);
    EXPECT_DOUBLE_EQ(other.state.servoConfiguration.approximatePositionalTolerance, 1e-5);
    EXPECT_EQ(other.state.driverSettings.phc1050DampingEnabled, -7);
    EXPECT_NEAR(other.state.driverSettings.minimumSplitDistance, 1.0 / 3.0, 1e-15); // 15 significant digits
    EXPECT_TRUE(other.state.driverSettings.useArcMove);
}

// The failed save returns "Unable to write to " plus the full path and leaves the file's text as
// it was.
TEST_F(DriverSettingsFile, SaveIntoAReadOnlyFileReportsThePath) {
    const std::string before = "[Setup]\r\nInstalled=0\r\n";
    fake.files[settingsPath] = before;
    fake.readOnly.insert(settingsPath);
    setEditableValues(ctx.state);
    EXPECT_EQ(saveDriverSettings(ctx), "Unable to write to C:\\CMM\\INI\\vav1_drv.ini");
    EXPECT_EQ(fake.files[settingsPath], before);
}

// The same message is returned, and no file is created.
TEST_F(DriverSettingsFile, SaveIntoAMissingFolderReportsThePath) {
    fake.missingDirs.insert("C:\\CMM\\INI\\");
    setEditableValues(ctx.state);
    EXPECT_EQ(saveDriverSettings(ctx), "Unable to write to C:\\CMM\\INI\\vav1_drv.ini");
    EXPECT_EQ(fake.files.count(settingsPath), 0u);
}

// A platform whose INI writes start failing at one key, recording every write attempted.
class FailingAtKey : public test::FakePlatform {
public:
    // Key from which writeIni returns false without writing.
    std::string failingKey;
    // Every key passed to writeIni, in call order, including the failing one.
    std::vector<std::string> attempted;
    bool writeIni(std::string_view path, std::string_view section, std::string_view key,
                  std::string_view value) override {
        // Recorded before the check, so the failing key appears in attempted.
        attempted.emplace_back(key);
        if (key == failingKey)
            return false;
        return FakePlatform::writeIni(path, section, key, value);
    }
};

// The attempted list ends at PHC1050_DampingEnabled, so no key after it is tried. Keys before it
// are in the file; it and the later keys are absent. The other base folder shows that the error
// path follows driverBaseDir.
TEST(DriverSettingsSave, StopsAtTheFirstKeyThatCannotBeWritten) {
    FailingAtKey fake;
    fake.failingKey = "PHC1050_DampingEnabled";
    DriverContext ctx(fake);
    ctx.state.driverBaseDir = "D:\\Nelm\\";
    setEditableValues(ctx.state);
    EXPECT_EQ(saveDriverSettings(ctx), "Unable to write to D:\\Nelm\\INI\\vav1_drv.ini");
    EXPECT_EQ(fake.attempted,
              (std::vector<std::string>{"Installed", "MachineSetupFile", "Accurate Positional Tolerance",
                                        "Approximate Positional Tolerance", "PHC1050_DampingEnabled"}));
    const std::string path = "D:\\Nelm\\INI\\vav1_drv.ini";
    EXPECT_EQ(fake.readIni(path, "Setup", "Approximate Positional Tolerance"), "0.1");
    EXPECT_EQ(fake.readIni(path, "Setup", "PHC1050_DampingEnabled"), std::nullopt);
    EXPECT_EQ(fake.readIni(path, "Setup", "MinimumUnderrun"), std::nullopt);
    EXPECT_EQ(fake.readIni(path, "Setup", "UseArcMove"), std::nullopt);
}

} // namespace
} // namespace zmk
