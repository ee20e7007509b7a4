// The fault matrix: every controller operation the driver relies on, once refused by the controller (ok
// flag 0, error code 77) and once failing as a call (a failing HRESULT), through the export that sends it;
// then the file faults around the log, the settings file and the machine setup file.
//
// A refusal gives the operator the command's message and the export its documented result and state. A
// failing call aborts the export; only ServerCallFailed may leave the API routine, which the export
// layer turns into the failure value, and the driver stays usable: the next export call works.

#include "config/driver_settings.h"
#include "controller/server_objects.h"
#include "controller_fixture.h"

#include <functional>
#include <optional>

namespace zmk::test {
namespace {

// The error code every refusal in the matrix carries. prepare registers its text with the
// simulator, and coded() builds the expected message from it: coded("Error in Abort: ") gives
// "Error in Abort: 77   axis fault".
constexpr std::int32_t refusalCode = 77;
const std::string errorTextOf77 = "axis fault";
// Every failed start-up ends with this question, after the step's own message and a start-up
// summary. The "\r" is part of the text the operator sees, so the expected string must match it
// exactly.
const std::string retryQuestion =
    "Error when trying to link to VAV1 controller\rDo you want to try reinitialize UCC interface ?";

// How prepare brings the driver up before the fault is armed. none leaves it unstarted, so the
// export under test is the start-up itself. started runs startUp(). startedWithMetrology only adds
// a line to the settings file, because its row's export is the start-up that reads that line.
enum class Start { none, started, startedWithMetrology };

// One row of the matrix, read by both matrix tests. className and operation select the simulated
// call to fault. call and failureValue say how the export is reached and what the export layer
// returns. The remaining fields hold what a refusal and a failing call must produce.
struct CommandFault {
    const char* name;
    const char* className;
    const char* operation;
    Start start;
    std::function<int(DriverContext&)> call; // the export, its result as an integer
    int failureValue;                        // what the export layer returns when a call fails
    std::vector<std::string> refusedBoxes;   // what the operator sees on a refusal, in order
    // The value atBoundary must return after a refusal. A refusal does not throw, so this is the
    // export's own result rather than failureValue.
    int refusedResult;
    std::function<void(const DriverState&)> refusedState; // may be empty
    std::optional<int> failedResult = {};                 // when a failing call does not abort the export
};

// Lets exports that return bool share the std::function<int> signature with exports that return an
// integer, such as calErrorMap.
int asInt(bool value) {
    return value ? 1 : 0;
}

// Builds the "<prefix>77   axis fault" form that the command routines show for a refusal. The
// second matrix test searches for "77   " to prove that a failing call never produced this form.
std::string coded(const std::string& prefix) {
    return prefix + std::to_string(refusalCode) + "   " + errorTextOf77;
}

// A unit step along x for the relative-move exports, which receive its data() pointer.
const Triple unitX{1.0, 0.0, 0.0};
// Six doubles passed as the point array of the BlendedMoveArray row.
const double twoPoints[6] = {10.0, 0.0, 0.0, 0.0, 0.0, 0.0};

// Builds a fresh vector on each call, so each test loops over its own copy of the rows and the
// lambdas they hold.
std::vector<CommandFault> commandFaults() {
    // Shared by every start-up row: the export under test is the start-up itself, and its bool
    // result becomes 0 or 1.
    const auto initHardware = [](DriverContext& ctx) { return asInt(api::cntInitHardware(ctx)); };
    const auto notInitialised = [](const DriverState& st) { EXPECT_FALSE(st.driverInitialised); };
    const auto initialised = [](const DriverState& st) { EXPECT_TRUE(st.driverInitialised); };
    // Yields the three boxes of a failed start-up in the order they appear: step message, summary,
    // retry question. It captures by reference but reads only its parameters and the
    // namespace-level retryQuestion.
    const auto startUpFailed = [&](const std::string& stepMessage, const std::string& startupText) {
        return std::vector<std::string>{stepMessage, startupText, retryQuestion};
    };
    // The rows with Start::none fault a start-up step. The first six stop the start-up, give 0 and
    // leave the driver uninitialised. ConfigureForMetrology and StartUpStatusRead come after "UCC
    // initialized" has been shown, so they give 1 with the driver initialised. ErrorMapInitialise
    // is refused with code -1, which gives -1 and a message carrying the text registered for -1 in
    // prepare.
    return {
        {"LinkOpen", "CoUCC_link", "Open", Start::none, initHardware, 0,
         startUpFailed("Error in UCC_link.Open:    " + errorTextOf77,
                       "Error when trying to link to VAV1 controller"),
         0, notInitialised},
        {"LinkSearchAndSetAddress", "CoUCC_link", "SearchAndSetAddress", Start::none, initHardware, 0,
         startUpFailed("Error in UCC_link.Searchand SetAddress:    " + errorTextOf77,
                       "Error when trying to link to VAV1 controller"),
         0, notInitialised},
        {"LinkReset", "CoUCC_link", "Reset", Start::none, initHardware, 0,
         startUpFailed("Error in UCC_link.Reset:    " + errorTextOf77,
                       "Error when trying to link to VAV1 controller"),
         0, notInitialised},
        {"PositionObjectInitialise", "CoUCC_axis_position_and_status", "initialise", Start::none,
         initHardware, 0,
         startUpFailed("Error in Initialise Position and Status Object:    " + errorTextOf77,
                       "Error when trying to create COM status"),
         0, notInitialised},
        {"ConfigurationInitialise", "CoUCC_configuration", "initialiseObject", Start::none, initHardware, 0,
         startUpFailed(coded("Error in configuration controller 1 is: "),
                       "Reporting VAV1 initialization error"),
         0, notInitialised},
        {"ConfigureController", "CoUCC_configuration", "configureController", Start::none, initHardware, 0,
         startUpFailed(coded("Error in configuration controller 2 is: "),
                       "Reporting VAV1 initialization error"),
         0, notInitialised},
        {"ConfigureForMetrology",
         "CoUCC_configuration",
         "configureForMetrology",
         Start::startedWithMetrology,
         initHardware,
         0,
         {"UCC initialized", coded("Error in ConfigureForMetrology 2 is: ")},
         1,
         initialised},
        {"StartUpStatusRead",
         "CoUCC_axis_position_and_status",
         "updateStatus",
         Start::none,
         initHardware,
         0,
         {"UCC initialized", coded("*** Error in update status is: ")},
         1,
         [](const DriverState& st) {
             // The status read is refused after the start-up has finished, so the driver counts as
             // initialised even though the read failed.
             EXPECT_TRUE(st.driverInitialised);
             // ctx.state was reset to DriverState{} before the row, so the refused status read did
             // not set the datum-search flag.
             EXPECT_FALSE(st.datumSearchRequired);
         }},
        {"DisengageAtShutDown",
         "CoUCC_cmd_disengage_servo_motors",
         "execute",
         Start::started,
         [](DriverContext& ctx) { return asInt(api::cntDeInitHardware(ctx)); },
         0,
         {coded("Error in disengage servo: "), "Error disengaging motors"},
         1,
         notInitialised,
         1}, // the shut-down goes on whatever becomes of the disengage command
        {"Engage",
         "CoUCC_cmd_engage_servo_motors",
         "execute",
         Start::started,
         [](DriverContext& ctx) { return asInt(api::motEnableAxis(ctx)); },
         0,
         {coded("Error in engage motors is: ")},
         0,
         [](const DriverState& st) { EXPECT_EQ(st.controllerState, 6); }},
        {"PositionalTolerance",
         "CoUCC_cmd_enter_positional_tolerance",
         "execute",
         Start::started,
         [](DriverContext& ctx) { return asInt(api::motSetMotionMode(ctx, 1)); },
         0,
         {coded("Error in positional tolerance is: ")},
         0,
         [](const DriverState& st) { EXPECT_EQ(st.driverSettings.motionMode, 1); }},
        {"SetPartDatum",
         "CoUCC_cmd_set_part_datum",
         "execute",
         Start::started,
         [](DriverContext& ctx) { return asInt(api::cntSetCounterVal(ctx, 0)); },
         0,
         {coded("Error in Set Part Datum: ")},
         0,
         nullptr},
        {"Abort",
         "CoUCC_cmd_abort",
         "execute",
         Start::started,
         [](DriverContext& ctx) { return asInt(api::motStopAxis(ctx)); },
         0,
         {coded("Error in Abort: ")},
         1,
         nullptr},
        {"BlendedMove",
         "CoUCC_cmd_blended_move",
         "execute",
         Start::started,
         [](DriverContext& ctx) { return asInt(api::motMoveXYZRel(ctx, unitX.data(), 10.0, 10.0)); },
         0,
         {coded("Error in VAV1_BlendedMove is: ")},
         0,
         [](const DriverState& st) { EXPECT_NE(st.controllerState, asMoving); }},
        {"BlendedMoveArray",
         "CoUCC_cmd_blended_move",
         "executeArray",
         Start::started,
         [](DriverContext& ctx) { return asInt(api::motMoveXYZAbs(ctx, 0, 1, twoPoints, 10.0, 10.0, 0.0)); },
         0,
         {coded("Error in BlendedMove Arr is: ")},
         0,
         [](const DriverState& st) {
             // The refused array move must not leave the driver recorded as moving.
             EXPECT_NE(st.controllerState, asMoving);
             // It must also drop the points it collected, so a later blended move does not start
             // from stale ones.
             EXPECT_EQ(st.blendSequence.blendCount, 0);
         }},
        {"ArcMove",
         "CoUCC_cmd_circular_move",
         "execute",
         Start::started,
         [](DriverContext& ctx) {
             // The arc turns about the z axis.
             const double axis[3] = {0.0, 0.0, 1.0};
             // The arc's centre is the origin; the export is called with a 90 degree sweep.
             const double centre[3] = {0.0, 0.0, 0.0};
             return asInt(api::motMoveArcAbs(ctx, axis, 10.0, 10.0, centre, 90.0));
         },
         0,
         {coded("Error in VAV1_ArcMove is: ")},
         0,
         [](const DriverState& st) { EXPECT_NE(st.controllerState, asMoving); }},
        {"BackOffParameters",
         "CoUCC_cmd_enter_backoff_parameters",
         "execute",
         Start::started,
         [](DriverContext& ctx) {
             // The value the refusedState check expects to find stored.
             double distance = 2.5;
             double* values[1] = {&distance};
             // This export's result is discarded. On a refusal the back-off distance is still
             // stored as 2.5, as refusedState checks.
             api::motCNCProbewith(ctx, 1, values);
             // This row's failureValue and refusedResult are both 1, so its result checks cannot
             // tell the outcomes apart. Only the boxes and the stored distance distinguish them.
             return 1;
         },
         1,
         {coded("Error in set BackOff parameters: ")},
         1,
         [](const DriverState& st) { EXPECT_EQ(st.driverSettings.backOffDistance, 2.5); }},
        {"McuSetMode",
         "CoUCC_cmd_mcu_set_mode",
         "execute",
         Start::started,
         [](DriverContext& ctx) { return asInt(api::motSetJoystickMode(ctx, false)); },
         0,
         {coded("Error in set MCU mode: ")},
         0,
         [](const DriverState& st) { EXPECT_FALSE(st.joystickMode); }},
        {"JoystickEnable",
         "CoUCC_cmd_joystick_enable",
         "execute",
         Start::started,
         [](DriverContext& ctx) { return asInt(api::motSetJoystickMode(ctx, true)); },
         0,
         {coded("Error in enable joystick: ")},
         0,
         [](const DriverState& st) { EXPECT_TRUE(st.joystickMode); }},
        {"PollUpdateStatus",
         "CoUCC_axis_position_and_status",
         "updateStatus",
         Start::started,
         [](DriverContext& ctx) { return asInt(api::cntIdleAction(ctx)); },
         0,
         {coded("*** Error in update status is: ")},
         0,
         nullptr},
        {"PollReadPosition",
         "CoUCC_axis_position_and_status",
         "readPosition",
         Start::started,
         [](DriverContext& ctx) { return asInt(api::cntIdleAction(ctx)); },
         0,
         {coded("*** Error in read position is: ")},
         0,
         nullptr},
        {"PollReadExtendedStatus",
         "CoUCC_axis_position_and_status",
         "readExtendedStatus",
         Start::started,
         [](DriverContext& ctx) { return asInt(api::cntIdleAction(ctx)); },
         0,
         {coded("*** Error in read extended status is: ")},
         0,
         nullptr},
        {"ErrorMapInitialise",
         "CoError_corrections",
         "initialise",
         Start::started,
         [](DriverContext& ctx) { return static_cast<int>(api::calErrorMap(ctx, 1)); },
         0,
         {"Error in VAV1_EnableErrorMap: -1   no error map"},
         -1,
         nullptr},
    };
}

// Adds the per-row setup and the export-layer emulation shared by both matrix tests.
class FaultMatrix : public ControllerTest {
protected:
    // Must run after the test has rewritten the settings file, because the metrology row appends
    // to that file and startUp reads it.
    void prepare(const CommandFault& row) {
        // Lets the simulated controller look up a text for code 77, so the command routines'
        // messages end in "axis fault".
        sim().setErrorText(refusalCode, errorTextOf77);
        // Registered for the ErrorMapInitialise row, whose refused message shows -1 with this
        // text.
        sim().setErrorText(-1, "no error map");
        if (row.start == Start::startedWithMetrology)
            platform.files[settingsPath] += "ConfigureForMetrology=1\r\n";
        // Runs before the fault is armed, so the start-up itself succeeds even when it uses the
        // faulted operation.
        if (row.start == Start::started)
            startUp();
        // Clears the start-up's "UCC initialized" box and any others, so the comparison sees only
        // the boxes of the export under test.
        platform.boxes.clear();
    }

    // Calls the export as the export layer does: a ServerCallFailed becomes the failure value; anything
    // else leaving the routine is a fault of the driver.
    int atBoundary(const CommandFault& row) {
        try {
            // A refusal returns normally through here, so its result is the export's own.
            return row.call(ctx);
        } catch (const ServerCallFailed&) {
            return row.failureValue;
        } catch (const std::exception& e) {
            // Records the escape as a test failure but still returns failureValue below, so the
            // loop goes on to the next row.
            ADD_FAILURE() << "escaped: " << e.what();
        } catch (...) {
            ADD_FAILURE() << "escaped: an unknown exception";
        }
        return row.failureValue;
    }
};

// Every row starts from a freshly reset simulator, status and DriverState, with a new load and
// settings file, so no row depends on another.
TEST_F(FaultMatrix, ARefusedOperationShowsItsMessageAndGivesTheDocumentedResultAndState) {
    for (const CommandFault& row : commandFaults()) {
        SCOPED_TRACE(row.name);
        sim().reset();
        // Every row starts from the same status bytes, so every start-up begins from the same
        // controller status.
        setStatus({0x40, 0x00, 0x02, 0x02, 0, 0, 0, 0});
        ctx.state = DriverState{};
        api::onLoad(ctx);
        platform.files[settingsPath] = "[Setup]\r\nInstalled=1\r\nMachineSetupFile=" + machinePath + "\r\n";
        prepare(row);
        // Armed only after prepare, with ok flag 0 and code 77, so only the export under test
        // meets the refusal.
        sim().setResult(row.className, row.operation, 0, refusalCode);

        EXPECT_EQ(atBoundary(row), row.refusedResult);
        // The order of the boxes matters as well as their texts.
        EXPECT_EQ(boxTexts(), row.refusedBoxes);
        // Every box, start-up boxes included, carries the same caption.
        for (const auto& box : platform.boxes)
            EXPECT_EQ(box.caption, "Nelm UCC Interface");
        // Rows whose state after a refusal is not checked hold nullptr.
        if (row.refusedState)
            row.refusedState(ctx.state);
        // Unloads before the next row reloads, so no driver state carries over.
        api::onUnload(ctx);
    }
}

// Uses the same per-row reset as the refusal test, then arms a failing HRESULT instead of a
// refusal.
TEST_F(FaultMatrix, AFailingCallIsStoppedAtTheExportLayerAndTheDriverStaysUsable) {
    for (const CommandFault& row : commandFaults()) {
        SCOPED_TRACE(row.name);
        sim().reset();
        setStatus({0x40, 0x00, 0x02, 0x02, 0, 0, 0, 0});
        ctx.state = DriverState{};
        api::onLoad(ctx);
        platform.files[settingsPath] = "[Setup]\r\nInstalled=1\r\nMachineSetupFile=" + machinePath + "\r\n";
        prepare(row);
        // Armed after prepare, for the same reason as the refusal.
        sim().setHresult(row.className, row.operation, static_cast<HRESULT>(0x800706BAu));

        // Starts at failureValue, so a thrown ServerCallFailed leaves exactly what the export
        // layer would return.
        int result = row.failureValue;
        try {
            result = row.call(ctx);
        } catch (const ServerCallFailed& failure) {
            // The exception must carry the HRESULT the simulator was given, not a different
            // failure code.
            EXPECT_EQ(failure.hresult(), static_cast<HRESULT>(0x800706BAu));
        } catch (...) {
            ADD_FAILURE() << "an exception other than ServerCallFailed left the routine";
        }
        // Most rows expect failureValue. DisengageAtShutDown expects 1, because its shut-down
        // returns normally despite the failing disengage.
        EXPECT_EQ(result, row.failedResult.value_or(row.failureValue));
        // A failing call is not explained by the command routine's message: only a refusal is.
        for (const auto& box : platform.boxes)
            EXPECT_EQ(box.text.find(std::to_string(refusalCode) + "   "), std::string::npos) << box.text;

        // A move that could not be sent leaves no move running and no collected points behind.
        EXPECT_NE(ctx.state.controllerState, asMoving);
        // Checked for every row, not only move rows: no failing call may leave the driver moving
        // or leave collected points.
        EXPECT_EQ(ctx.state.blendSequence.blendCount, 0);

        // Usable afterwards: once the controller answers again, a fresh start-up and a poll work.
        sim().setHresult(row.className, row.operation, S_OK);
        platform.boxes.clear();
        // A full start-up even for rows that were already started. It must succeed from whatever
        // state the failed call left.
        EXPECT_TRUE(api::cntInitHardware(ctx));
        EXPECT_TRUE(ctx.state.driverInitialised);
        // A poll after recovery must not throw. Its result is not checked.
        EXPECT_NO_THROW(api::cntIdleAction(ctx));
        api::onUnload(ctx);
    }
}

// A creation that fails (class not registered) is a failing call as well: the command is not sent, the
// export returns its failure value, nothing is shown.
TEST_F(FaultMatrix, ACommandObjectThatCannotBeCreatedGivesTheFailureValue) {
    // Pairs the class whose creation fails with an export that creates that class.
    struct Row {
        const char* className;
        std::function<int(DriverContext&)> call;
    };
    const std::vector<Row> rows = {
        {"CoUCC_cmd_engage_servo_motors", [](DriverContext& c) { return asInt(api::motEnableAxis(c)); }},
        {"CoUCC_cmd_abort", [](DriverContext& c) { return asInt(api::motStopAxis(c)); }},
        {"CoUCC_cmd_blended_move",
         [](DriverContext& c) { return asInt(api::motMoveXYZRel(c, unitX.data(), 10.0, 10.0)); }},
        {"CoUCC_cmd_set_part_datum", [](DriverContext& c) { return asInt(api::cntSetCounterVal(c, 1)); }},
        {"CoUCC_cmd_enter_positional_tolerance",
         [](DriverContext& c) { return asInt(api::motSetMotionMode(c, 0)); }},
    };
    // Starts once for all rows. Each row restores its creation result, so later rows and the final
    // engage are unaffected.
    startUp();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.className);
        platform.boxes.clear();
        // Makes creating this class fail with a failing HRESULT.
        sim().setCreateResult(row.className, static_cast<HRESULT>(0x80040154u));
        // Called directly rather than through atBoundary: the routine itself must let
        // ServerCallFailed out.
        EXPECT_THROW(row.call(ctx), ServerCallFailed);
        EXPECT_TRUE(platform.boxes.empty());
        sim().setCreateResult(row.className, S_OK);
    }
    // After every creation result has been restored, engaging works again on the same started
    // driver.
    EXPECT_TRUE(api::motEnableAxis(ctx));
}

// File faults: the driver goes on working; nothing reaches the operator for a log that cannot be
// written, and missing setting files give their defaults.
class FileFaults : public ControllerTest {};

// Each row applies one log fault. It then runs a start-up, a data transfer, an engage, a move and
// a status read, and ends with a shut-down.
TEST_F(FileFaults, ALogThatCannotBeWrittenIsDroppedSilently) {
    struct Row {
        const char* name;
        std::function<void(FakePlatform&)> fault;
    };
    const std::vector<Row> rows = {
        {"no LOG folder", [](FakePlatform& p) { p.missingDirs.insert("C:\\CMM\\LOG\\"); }},
        {"read-only or locked log", [](FakePlatform& p) { p.readOnly.insert(logPath); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Clears the previous row's log file and faults, so only this row's fault is in force.
        platform.files.erase(logPath);
        platform.missingDirs.clear();
        platform.readOnly.clear();
        row.fault(platform);
        platform.boxes.clear();
        ASSERT_TRUE(api::cntInitHardware(ctx));
        // The start-up's own box is the only one shown; the failed log writes add none.
        EXPECT_EQ(boxTexts(), std::vector<std::string>{"UCC initialized"});
        // The argument passed here is not checked; only the bool result is.
        EXPECT_TRUE(api::cntInitDataTransfer(ctx, 0x1234));
        EXPECT_TRUE(api::motEnableAxis(ctx));
        EXPECT_TRUE(api::motMoveXYZRel(ctx, unitX.data(), 10.0, 10.0));
        std::uint32_t status = 0;
        EXPECT_TRUE(api::motGetAxisStatus(ctx, &status));
        // No log file appears under either fault, so no write partly succeeded.
        EXPECT_EQ(platform.files.count(logPath), 0u);
        EXPECT_EQ(boxTexts(), std::vector<std::string>{"UCC initialized"});
        // Shuts down so the next row's start-up begins from an uninitialised driver.
        EXPECT_TRUE(api::cntDeInitHardware(ctx));
    }
}

// Without the settings file the start-up shows only "UCC not installed".
TEST_F(FileFaults, AMissingSettingsFileMeansNotInstalled) {
    platform.files.erase(settingsPath);
    EXPECT_FALSE(api::cntInitHardware(ctx));
    EXPECT_EQ(boxTexts(), std::vector<std::string>{"UCC not installed"});
    // The controller is never contacted.
    EXPECT_EQ(sim().callCount(), 0u);
    // The exports that follow all report failure rather than using the controller.
    EXPECT_FALSE(api::motMotorsInstalled(ctx));
    EXPECT_FALSE(api::motEnableAxis(ctx));
    EXPECT_FALSE(api::cntIdleAction(ctx));
}

TEST_F(FileFaults, AReadOnlySettingsFileStartsTheDriverAndRefusesToSave) {
    platform.readOnly.insert(settingsPath);
    ASSERT_TRUE(api::cntInitHardware(ctx));
    EXPECT_TRUE(ctx.state.uccInstalled);
    // The save returns the failure message naming the settings path.
    EXPECT_EQ(saveDriverSettings(ctx), std::optional<std::string>("Unable to write to " + settingsPath));
    // The file still holds exactly what the fixture wrote, so the failed save left nothing behind.
    EXPECT_EQ(platform.files[settingsPath],
              "[Setup]\r\nInstalled=1\r\nMachineSetupFile=" + machinePath + "\r\n");
}

TEST_F(FileFaults, AMissingMachineFileGivesTheDefaultMachine) {
    // Precondition: the fixture has no machine file, so the defaults below come from the driver.
    ASSERT_EQ(platform.files.count(machinePath), 0u);
    ASSERT_TRUE(api::cntInitHardware(ctx));
    const DriverSettings& s = ctx.state.driverSettings;
    // Maximum move speed and acceleration 50, touch speed 10, back-off 10 mm/s and 1.5 mm.
    EXPECT_DOUBLE_EQ(s.currentSpeed, 12.5);
    EXPECT_DOUBLE_EQ(s.currentAccel, 12.5);
    EXPECT_DOUBLE_EQ(s.touchSpeed, 2.5);
    EXPECT_DOUBLE_EQ(s.backOffSpeed, 10.0);
    EXPECT_DOUBLE_EQ(s.backOffDistance, 1.5);
    double resolution = 0.0;
    // Axis 0 reports a resolution of 0.001.
    EXPECT_TRUE(api::cntGetAxisResol(ctx, 0, &resolution));
    EXPECT_DOUBLE_EQ(resolution, 0.001);
    // The default machine is enough to engage and make a move.
    EXPECT_TRUE(api::motEnableAxis(ctx));
    EXPECT_TRUE(api::motMoveXYZRel(ctx, unitX.data(), 10.0, 10.0));
}

} // namespace
} // namespace zmk::test
