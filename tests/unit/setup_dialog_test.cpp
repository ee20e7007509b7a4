// The setup dialog's logic: its pages loaded from the driver state, the status pages and their paging,
// OK with the settings file, Cancel, and the error box.

#include "config/driver_settings.h"
#include "controller_fixture.h"
#include "ui/setup_dialog_model.h"

#include <string>
#include <vector>

namespace zmk::test {
namespace {

// Tests the setup dialog model against a driver context whose settings file starts as the INI text
// below, CRLF-separated under a [Setup] section. PHC1050_DampingEnabled is 5 so the tests can show
// that any nonzero value reads as checked and is written back as 1. Each test builds the model
// from the loaded driver state, or edits it through runSetupDialog, where OK stores the values
// into the state and the file and Cancel leaves both untouched. The status tests use a controller
// fixture whose simulated server is scripted per status item, so they can count status reads and
// check paging, refusal boxes and the values kept after a failure.
const std::string settingsText = "[Setup]\r\nInstalled=1\r\nMachineSetupFile=C:\\CMM\\m1.ini\r\n"
                                 "Accurate Positional Tolerance=0.005\r\n"
                                 "Approximate Positional Tolerance=0.25\r\nPHC1050_DampingEnabled=5\r\n"
                                 "MinimumUnderrun=3.5\r\nMinimumSplitDistance=1.25\r\nUseArcMove=0\r\n";

class SetupDialogTest : public DriverTest {
protected:
    // The base directory is set before the file is placed and loaded; the unwritable-file test
    // expects the settings path to resolve to C:\CMM\INI\vav1_drv.ini.
    SetupDialogTest() {
        ctx.state.driverBaseDir = "C:\\CMM\\";
        platform.files[settingsPath] = settingsText;
        loadDriverSettings(ctx);
    }
    // A key that is absent reads back as <missing>, so a skipped write fails the comparison with a
    // readable value instead of an empty string.
    std::string setupValue(const std::string& key) {
        return platform.readIni(settingsPath, "Setup", key).value_or("<missing>");
    }
};

TEST_F(SetupDialogTest, ControllerSetupPageShowsTheSettings) {
    // The model takes its parent window from msgReceiverWindow, so the handle set here must come
    // back unchanged.
    ctx.state.msgReceiverWindow = 0x5150;
    SetupDialogModel dialog(ctx);
    EXPECT_EQ(dialog.parentWindow(), 0x5150u);
    EXPECT_TRUE(dialog.installed);
    EXPECT_EQ(dialog.machineSetupFile, "C:\\CMM\\m1.ini");
    // Floating edits render with four decimals: 0.005 shows as 0.0050 and 3.5 as 3.5000.
    EXPECT_EQ(dialog.accurateTolerance.text(), "0.0050");
    EXPECT_EQ(dialog.approximateTolerance.text(), "0.2500");
    EXPECT_TRUE(dialog.dampingChecked); // 5 counts as checked
    EXPECT_EQ(dialog.minimumUnderrun.text(), "3.5000");
    EXPECT_EQ(dialog.minimumSplitDistance.text(), "1.2500");
    EXPECT_FALSE(dialog.useArcMove);
    // All four edits on this page share the same precision and upper bound.
    for (const FloatEditModel* edit : {&dialog.accurateTolerance, &dialog.approximateTolerance,
                                       &dialog.minimumUnderrun, &dialog.minimumSplitDistance}) {
        EXPECT_EQ(edit->digits(), 4);
        EXPECT_EQ(edit->max(), 99999999.9);
    }
    // The status paging button starts on its first page, so its caption is Next, and it stays
    // hidden until the live status page is active.
    EXPECT_EQ(dialog.statusButtonCaption(), "Next");
    EXPECT_FALSE(dialog.statusButtonVisible());
    EXPECT_TRUE(platform.boxes.empty());
}

TEST_F(SetupDialogTest, OkStoresTheEditedValuesAndWritesTheSettingsFile) {
    // The callback plays the user: it edits the model and returns true for OK, after which
    // runSetupDialog stores the values and writes the file.
    runSetupDialog(ctx, [](SetupDialogModel& dialog) {
        dialog.installed = false;
        // The browse result replaces the machine setup file, as the stored name below shows.
        dialog.browseFileChosen("D:\\Machines\\CMM2.ini");
        // A comma decimal separator is accepted: 0,02 is stored as 0.02 and written back with a
        // point.
        dialog.accurateTolerance.setText("0,02");
        dialog.approximateTolerance.setText("0.5");
        dialog.minimumUnderrun.setText("7");
        dialog.minimumSplitDistance.setText("2.5");
        dialog.useArcMove = true;
        return true;
    });
    const DriverState& st = ctx.state;
    EXPECT_FALSE(st.uccInstalled);
    EXPECT_EQ(st.machineSetupFileName, "D:\\Machines\\CMM2.ini");
    EXPECT_EQ(st.servoConfiguration.accuratePositionalTolerance, 0.02);
    EXPECT_EQ(st.servoConfiguration.approximatePositionalTolerance, 0.5);
    EXPECT_EQ(st.driverSettings.phc1050DampingEnabled, 1); // the stored 5 comes back as 1
    EXPECT_EQ(st.driverSettings.minimumUnderrun, 7.0);
    EXPECT_EQ(st.driverSettings.minimumSplitDistance, 2.5);
    EXPECT_TRUE(st.driverSettings.useArcMove);

    // Numbers are written in their shortest form, not with the four display decimals: 7 becomes
    // "7" and 2.5 stays "2.5"; booleans are written as 0 or 1.
    EXPECT_EQ(setupValue("Installed"), "0");
    EXPECT_EQ(setupValue("MachineSetupFile"), "D:\\Machines\\CMM2.ini");
    EXPECT_EQ(setupValue("Accurate Positional Tolerance"), "0.02");
    EXPECT_EQ(setupValue("Approximate Positional Tolerance"), "0.5");
    EXPECT_EQ(setupValue("PHC1050_DampingEnabled"), "1");
    EXPECT_EQ(setupValue("MinimumUnderrun"), "7");
    EXPECT_EQ(setupValue("MinimumSplitDistance"), "2.5");
    EXPECT_EQ(setupValue("UseArcMove"), "1");
    EXPECT_TRUE(platform.boxes.empty());
}

// Counterpart of the checked case: unchecking writes 0 to both the state and the file.
TEST_F(SetupDialogTest, UncheckedDampingIsSavedAsZero) {
    runSetupDialog(ctx, [](SetupDialogModel& dialog) {
        dialog.dampingChecked = false;
        return true;
    });
    EXPECT_EQ(ctx.state.driverSettings.phc1050DampingEnabled, 0);
    EXPECT_EQ(setupValue("PHC1050_DampingEnabled"), "0");
}

TEST_F(SetupDialogTest, CancelAfterEditingStoresNothing) {
    // A full copy of the state is kept so the fields can be compared after the dialog closes.
    const DriverState before = ctx.state;
    runSetupDialog(ctx, [](SetupDialogModel& dialog) {
        dialog.installed = false;
        dialog.machineSetupFile = "X:\\other.ini";
        dialog.accurateTolerance.setText("9");
        dialog.dampingChecked = false;
        dialog.useArcMove = true;
        // Returning false plays Cancel.
        return false;
    });
    // The file must still match the original text byte for byte, so Cancel must not rewrite it at
    // all.
    EXPECT_EQ(platform.files[settingsPath], settingsText);
    EXPECT_EQ(ctx.state.uccInstalled, before.uccInstalled);
    EXPECT_EQ(ctx.state.machineSetupFileName, before.machineSetupFileName);
    EXPECT_EQ(ctx.state.servoConfiguration.accuratePositionalTolerance, 0.005);
    // The raw 5 is still there, so Cancel also skips the 0/1 normalisation that OK applies.
    EXPECT_EQ(ctx.state.driverSettings.phc1050DampingEnabled, 5);
    EXPECT_FALSE(ctx.state.driverSettings.useArcMove);
    EXPECT_TRUE(platform.boxes.empty());
}

TEST_F(SetupDialogTest, UnwritableSettingsFileShowsTheErrorBox) {
    // Marking the settings file read-only makes the write on OK fail.
    platform.readOnly.insert(settingsPath);
    runSetupDialog(ctx, [](SetupDialogModel&) { return true; });
    // The failed write is reported exactly once, with the full path in the message.
    ASSERT_EQ(platform.boxes.size(), 1u);
    EXPECT_EQ(platform.boxes[0].text, "Error in form: Unable to write to C:\\CMM\\INI\\vav1_drv.ini");
    EXPECT_EQ(platform.boxes[0].caption, "Error");
    EXPECT_EQ(platform.boxes[0].style, 0x10u);
}

TEST_F(SetupDialogTest, MachineClassPageShowsTypeTravelsResolutionsAndLimits) {
    DriverState& st = ctx.state;
    st.machineDescription.description = "Bridge 7-10-6";
    st.machineDescription.travel = {0.0, 1000.4, 600.6};
    st.machineDescription.axisResolution = {0.0005, 0.001, 0.00012345};
    // Fifteen move limits; the expected texts below show which edit each one feeds, and the first,
    // 1.1, appears in none of them.
    st.moveLimits = {1.1, 300.0, 500.0, 10.0, 50.0, 2.5, 1.25, 3.0, 4.0, 5.0, 6.0, 70.0, 80.0, 9.04, 90.06};
    const struct {
        std::uint8_t type;
        const char* text;
    } types[] = {{0, "Vuzezoz"}, {1, "Powered"}, {2, "Non Powered"}, {7, "Powered"}};
    for (const auto& t : types) {
        SCOPED_TRACE(t.text);
        st.machineDescription.machineType = t.type;
        SetupDialogModel dialog(ctx);
        EXPECT_EQ(dialog.typeText(), t.text);
    }

    SetupDialogModel dialog(ctx);
    EXPECT_EQ(dialog.description(), "Bridge 7-10-6");
    EXPECT_EQ(dialog.measuringUnitsIndex(), 0);
    // Travels round to whole numbers (1000.4 to 1000, 600.6 to 601), and X's travel of 0 is raised
    // to its edit's minimum of 1. Resolutions keep four decimals, so 0.00012345 shows as 0.0001.
    // The limit edits keep one decimal, so 1.25 shows as 1.3 and 90.06 as 90.1.
    const char* const texts[machineEditCount] = {
        "1",      "1000",   "601",                            // travels: X shown at its minimum
        "0.0005", "0.0010", "0.0001",                         // resolutions
        "2.5",    "1.3",    "3.0",    "4.0",   "5.0",  "6.0", // back-off touch, marker, limit switch
        "300.0",  "10.0",   "70.0",   "500.0", "50.0", "80.0", "9.0", "90.1", // speeds and accelerations
    };
    // machineEdit counts from 1, matching the NmFloatEdit names, so 0 and 21 both throw.
    for (int n = 1; n <= machineEditCount; ++n) {
        SCOPED_TRACE("NmFloatEdit" + std::to_string(n));
        EXPECT_EQ(dialog.machineEdit(n).text(), texts[n - 1]);
    }
    // The X travel edit is bounded from 1 to 99999, while edit 2 keeps the 99999999.9 ceiling of
    // the other float edits.
    EXPECT_EQ(dialog.machineEdit(1).min(), 1.0);
    EXPECT_EQ(dialog.machineEdit(1).max(), 99999.0);
    EXPECT_EQ(dialog.machineEdit(2).max(), 99999999.9);
    EXPECT_THROW(dialog.machineEdit(0), std::out_of_range);
    EXPECT_THROW(dialog.machineEdit(21), std::out_of_range);
    EXPECT_TRUE(platform.boxes.empty());
}

TEST_F(SetupDialogTest, MachineSpecificGridShowsTheServoConfiguration) {
    ServoConfiguration& servo = ctx.state.servoConfiguration;
    servo.proportionalGain = {1.5, 2.0, 2.25};
    servo.filterConstants = {{{0.1, 0.2, 0.3, 0.4}, {1.1, 1.2, 1.3, 1.4}, {2.1, 2.2, 2.3, 0.00001}}};
    servo.probeProportionalGain = 8.0;
    servo.probeFilterConstants = {5.0, 6.0, 7.0, 8.5};
    servo.accelerationFeedbackGain = {0.01, 0.02, 0.03};
    servo.dynamicFeedbackGain = {100.0, 200.0, 1.0 / 3.0};
    SetupDialogModel dialog(ctx);
    // Values print in shortest general form with up to 15 significant digits: 2.0 as 2, 0.00001 as
    // 1e-05 and one third as 0.333333333333333. The probe column has no Ka or Kd and shows empty
    // cells there.
    const std::vector<std::vector<std::string>> rows = {
        {"Parameters", "X axis", "Y axis", "Z axis", "Probe"},
        {"Proportional Gain", "1.5", "2", "2.25", "8"},
        {"Filter Constant 1", "0.1", "1.1", "2.1", "5"},
        {"Filter Constant 2", "0.2", "1.2", "2.2", "6"},
        {"Filter Constant 3", "0.3", "1.3", "2.3", "7"},
        {"Filter Constant 4", "0.4", "1.4", "1e-05", "8.5"},
        {"Acceleration Feedback Gain, Ka", "0.01", "0.02", "0.03", ""},
        {"Dynamic Feedback Gain,  Kd", "100", "200", "0.333333333333333", ""},
    };
    // machineCell takes the column first and then the row; row 0 is the heading and column 0 holds
    // the parameter names.
    for (std::size_t r = 0; r < machineGridRows; ++r)
        for (std::size_t c = 0; c < machineGridColumns; ++c)
            EXPECT_EQ(dialog.machineCell(c, r), rows[r][c]) << "column " << c << " row " << r;
    // Five columns and eight rows, so column 5 and row 8 are both out of range.
    EXPECT_THROW(dialog.machineCell(5, 0), std::out_of_range);
    EXPECT_THROW(dialog.machineCell(0, 8), std::out_of_range);
}

TEST_F(SetupDialogTest, StatusPageBeforeStartUpShowsZerosWithoutReading) {
    // The controller has not been started, so the model reads nothing and shows no error box.
    SetupDialogModel dialog(ctx);
    EXPECT_TRUE(platform.boxes.empty());
    // Two halves of three columns each (number, name, value), split by an empty spacer column.
    const std::vector<std::string> heading = {"No", "Name", "Value", "", "No", "Name", "Value"};
    for (std::size_t c = 0; c < statusGridColumns; ++c)
        EXPECT_EQ(dialog.statusCell(c, 0), heading[c]);
    // On the first page the left half holds items 1 to 14 and the right half items 15 to 28, each
    // name padded to 20 characters.
    for (std::size_t r = 1; r < statusGridRows; ++r) {
        EXPECT_EQ(dialog.statusCell(0, r), std::to_string(r));
        EXPECT_EQ(dialog.statusCell(4, r), std::to_string(r + 14));
        EXPECT_EQ(dialog.statusCell(1, r).size(), 20u) << dialog.statusCell(1, r);
        EXPECT_EQ(dialog.statusCell(5, r).size(), 20u) << dialog.statusCell(5, r);
        EXPECT_EQ(dialog.statusCell(3, r), "");
    }
    EXPECT_EQ(dialog.statusCell(1, 1), "System Units        ");
    EXPECT_EQ(dialog.statusCell(2, 1), "0");
    EXPECT_EQ(dialog.statusCell(1, 13), "ReadHead LimitSwitch");
    // Before start-up, the ReadHead LimitSwitch item shows ND instead of a number.
    EXPECT_EQ(dialog.statusCell(2, 13), "ND");
    EXPECT_EQ(dialog.statusCell(6, 14), "0");

    // The second page continues from item 29 and its right half ends at 56; an item with no name
    // shows as Undefined.
    dialog.statusButtonClick();
    EXPECT_EQ(dialog.statusButtonCaption(), "Previous");
    EXPECT_EQ(dialog.statusCell(0, 1), "29");
    EXPECT_EQ(dialog.statusCell(4, 14), "56");
    EXPECT_EQ(dialog.statusCell(5, 14), "Undefined           ");
    EXPECT_TRUE(platform.boxes.empty());
    // Seven columns, so index 7 throws.
    EXPECT_THROW(dialog.statusCell(7, 0), std::out_of_range);
}

TEST_F(SetupDialogTest, StatusButtonShowsOnlyOnTheLiveStatusPage) {
    SetupDialogModel dialog(ctx);
    const struct {
        SetupPage page;
        bool visible;
    } cases[] = {{SetupPage::liveMachineStatus, true},
                 {SetupPage::machineSpecific, false},
                 {SetupPage::liveMachineStatus, true},
                 {SetupPage::controllerSetup, false},
                 {SetupPage::machineClassDefinition, false}};
    // Leaving the live status page and coming back to it toggles the button each time, and
    // activePage reports the page just selected.
    for (const auto& c : cases) {
        dialog.activePageChanged(c.page);
        EXPECT_EQ(dialog.statusButtonVisible(), c.visible);
        EXPECT_EQ(dialog.activePage(), c.page);
    }
}

TEST_F(SetupDialogTest, BrowseDialogDefaults) {
    // These constants are compared exactly, including case.
    EXPECT_EQ(browseFilter, "Text File (*.ini)|*.ini");
    EXPECT_EQ(browseDefaultExtension, "ini");
    EXPECT_EQ(browseFileName, "CMMMAchine.ini");
    EXPECT_EQ(setupDialogCaption, "VAV1 Setup");
}

class SetupDialogStatusTest : public ControllerTest {
protected:
    // Gives each scripted item a value derived from base. With base 10: System Units 10,
    // MachineType 11, Data Filtering 12, XY Squareness 2.5, Ortho Vector Z2 -10, X Filter Constant
    // 1 10.5 and probe gain 10000.
    void scriptStatus(double base) {
        const char* const bytes[] = {"readSystemUnits", "readMachineType", "readDataFiltering"};
        for (std::size_t i = 0; i < 3; ++i)
            sim().setValues("CoUCC_cmd_read_system_status", bytes[i], {base + static_cast<double>(i)});
        sim().setValues("CoUCC_cmd_read_system_status", "readXySquareness", {base / 4});
        sim().setValues("CoUCC_cmd_read_system_status", "readOrthoVectorZ2", {-base});
        sim().setValues("CoUCC_cmd_read_system_status", "readXFilterConstant1", {base + 0.5});
        sim().setValues("CoUCC_cmd_read_system_status", "readProbeProportionalGain", {base * 1000});
    }
    // Counts status reads on the first link among the recorded calls; the tests clear the calls
    // between steps, so each count covers one action.
    std::size_t statusReads() const {
        std::size_t n = 0;
        for (const auto& line : calls())
            n += line == "CoUCC_cmd_read_system_status.execute(CoUCC_link#1)";
        return n;
    }
};

TEST_F(SetupDialogStatusTest, EachPageShowsItsItemsAndEveryClickReReads) {
    startUp();
    scriptStatus(10);
    // Building the model after startUp reads the status once, for the first page.
    SetupDialogModel dialog(ctx);
    EXPECT_EQ(statusReads(), 1u);
    EXPECT_EQ(dialog.statusCell(2, 1), "10");  // System Units
    EXPECT_EQ(dialog.statusCell(2, 2), "11");  // MachineType
    EXPECT_EQ(dialog.statusCell(2, 12), "12"); // Data Filtering
    EXPECT_EQ(dialog.statusCell(6, 3), "2.5"); // XY Squareness
    EXPECT_EQ(dialog.statusCell(6, 14), "-10");

    scriptStatus(20);
    clearCalls();
    // A successful click returns no error text and reads the status again for the new page.
    EXPECT_EQ(dialog.statusButtonClick(), std::nullopt);
    EXPECT_EQ(statusReads(), 1u);
    EXPECT_EQ(dialog.statusButtonCaption(), "Previous");
    EXPECT_EQ(dialog.statusCell(0, 1), "29");
    EXPECT_EQ(dialog.statusCell(1, 1), "X Filter Constant 1 ");
    EXPECT_EQ(dialog.statusCell(2, 1), "20.5");
    EXPECT_EQ(dialog.statusCell(4, 6), "48");
    EXPECT_EQ(dialog.statusCell(5, 6), "Probe Proport.Gain  ");
    EXPECT_EQ(dialog.statusCell(6, 6), "20000");
    EXPECT_EQ(dialog.statusCell(6, 7), "0");

    scriptStatus(30);
    clearCalls();
    // The second click turns back to the first page and reads again, so the first page now shows
    // the base-30 values.
    dialog.statusButtonClick();
    EXPECT_EQ(statusReads(), 1u);
    EXPECT_EQ(dialog.statusButtonCaption(), "Next");
    EXPECT_EQ(dialog.statusCell(0, 1), "1");
    EXPECT_EQ(dialog.statusCell(2, 1), "30");
    EXPECT_TRUE(platform.boxes.empty());
}

TEST_F(SetupDialogStatusTest, RefusedReadWarnsAndKeepsThePreviousValues) {
    startUp();
    scriptStatus(10);
    SetupDialogModel dialog(ctx);
    // From here on, execute returns 0 with error code 6, whose text is busy.
    sim().setResult("CoUCC_cmd_read_system_status", "execute", 0, 6);
    sim().setErrorText(6, "busy");
    dialog.statusButtonClick();
    dialog.statusButtonClick();
    // Each refused click shows two boxes, the code with its text and then a generic read error,
    // and the cells keep the values read at construction.
    EXPECT_EQ(boxTexts(),
              (std::vector<std::string>{"Error in read position is: 6   busy", "System Status Read Error",
                                        "Error in read position is: 6   busy", "System Status Read Error"}));
    EXPECT_EQ(platform.boxes[1].caption, "Nelm UCC Interface");
    EXPECT_EQ(dialog.statusCell(2, 1), "10");
    EXPECT_EQ(dialog.statusCell(6, 3), "2.5");
}

TEST_F(SetupDialogStatusTest, ASecondDialogWhoseReadIsRefusedShowsTheValuesOfTheFirst) {
    startUp();
    scriptStatus(10);
    // The first dialog's successful read leaves values in the context, and a later model falls
    // back on them when its own read is refused.
    runSetupDialog(ctx, [](SetupDialogModel& dialog) {
        EXPECT_EQ(dialog.statusCell(2, 1), "10");
        return false;
    });
    ASSERT_TRUE(platform.boxes.empty());

    sim().setResult("CoUCC_cmd_read_system_status", "execute", 0, 6);
    sim().setErrorText(6, "busy");
    SetupDialogModel second(ctx);
    EXPECT_EQ(boxTexts(),
              (std::vector<std::string>{"Error in read position is: 6   busy", "System Status Read Error"}));
    EXPECT_EQ(second.statusCell(2, 1), "10");  // System Units
    EXPECT_EQ(second.statusCell(2, 12), "12"); // Data Filtering
    EXPECT_EQ(second.statusCell(6, 3), "2.5"); // XY Squareness
    EXPECT_EQ(second.statusCell(6, 14), "-10");
    // Paging still works while reads are refused; the second page shows what the first read held
    // for it, and 10.5 is X Filter Constant 1 at base 10.
    second.statusButtonClick();
    EXPECT_EQ(second.statusCell(2, 1), "10.5"); // X Filter Constant 1
}

TEST_F(SetupDialogStatusTest, AfterShutDownTheDialogShowsTheLastValuesWithoutReading) {
    startUp();
    scriptStatus(10);
    { SetupDialogModel first(ctx); }
    // The model in the braces above has already read once; de-initialising must succeed before the
    // later model is built.
    ASSERT_TRUE(api::cntDeInitHardware(ctx));
    platform.boxes.clear();
    clearCalls();
    SetupDialogModel later(ctx);
    EXPECT_EQ(statusReads(), 0u);
    EXPECT_TRUE(platform.boxes.empty());
    EXPECT_EQ(later.statusCell(2, 2), "11"); // MachineType
    EXPECT_EQ(later.statusCell(6, 14), "-10");
}

// Creating the status read object fails, so opening the dialog fails before the callback runs and
// shows a single form error box.
TEST_F(SetupDialogStatusTest, FailingServerCallOnOpeningShowsTheFormErrorAndStoresNothing) {
    startUp();
    sim().setCreateResult("CoUCC_cmd_read_system_status", static_cast<HRESULT>(0x80040154u));
    bool shown = false;
    runSetupDialog(ctx, [&shown](SetupDialogModel&) { return shown = true; });
    EXPECT_FALSE(shown);
    ASSERT_EQ(platform.boxes.size(), 1u);
    // Only the prefix is fixed; the rest is the error text, which must not be empty.
    EXPECT_EQ(platform.boxes[0].text.rfind("Error in form: ", 0), 0u) << platform.boxes[0].text;
    EXPECT_GT(platform.boxes[0].text.size(), std::string("Error in form: ").size());
    EXPECT_EQ(platform.boxes[0].style, 0x10u);
}

TEST_F(SetupDialogStatusTest, FailingServerCallOnPagingKeepsTheValuesAndReportsIt) {
    startUp();
    scriptStatus(10);
    SetupDialogModel dialog(ctx);
    // A failing call on one status item during paging returns an error text from the click instead
    // of showing a box, and the page still turns.
    sim().setHresult("CoUCC_cmd_read_system_status", "readXySquareness", static_cast<HRESULT>(0x80004005u));
    const auto error = dialog.statusButtonClick();
    ASSERT_TRUE(error.has_value());
    EXPECT_FALSE(error->empty());
    EXPECT_EQ(dialog.statusButtonCaption(), "Previous");
    EXPECT_EQ(dialog.statusCell(0, 1), "29");
    // The failing call is still in place, so the read for the first page fails as well.
    dialog.statusButtonClick();
    EXPECT_EQ(dialog.statusCell(2, 1), "10"); // bytes read before the failure were not taken
    EXPECT_TRUE(platform.boxes.empty());
}

} // namespace
} // namespace zmk::test
