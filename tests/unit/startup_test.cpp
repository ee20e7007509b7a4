// Start-up and shut-down against the scripted controller: the exact controller traffic, the operator's
// boxes in order, and the results.

#include "controller/link_commands.h"
#include "controller/server_objects.h"
#include "controller_fixture.h"

namespace zmk::test {
namespace {

using api::cntDeInitHardware;
using api::cntInitHardware;

// The objects that datum search, probe head and calibration create, so that a release shows them all.
void holdObjectsOfLaterSteps(DriverState& st, Platform& platform) {
    // Objects normally made by datum search, probe head and calibration are placed in the driver
    // state here, so the release tests see every held object destroyed.
    st.homeObject = createHome(platform);
    st.homingObject = createHoming(platform);
    st.headObject = createPh10Commands(platform);
    st.calibrationObject = createScanningProbeCalibration(platform);
    st.calibrationInformationObject = createScanningProbeCalibrationInformation(platform);
}

// This question is the last box after a failed start-up step that offers a retry, and it is
// compared character for character.
const std::string retryQuestion =
    "Error when trying to link to VAV1 controller\rDo you want to try reinitialize UCC interface ?";

TEST_F(ControllerTest, SuccessfulStartUpLinksConfiguresReadsStatusAndConfiguresForMetrology) {
    // This start-up runs with all defaults, and the expected list is the whole controller traffic
    // in order. It runs from opening the link through the MCU values and the status reads to the
    // metrology configuration. The configuration object is initialised with the machine file path
    // and the arguments 1 and 0.
    EXPECT_TRUE(cntInitHardware(ctx));
    EXPECT_EQ(calls(),
              (std::vector<std::string>{
                  "CoUCC_link.Open()",
                  "CoUCC_link.SearchAndSetAddress()",
                  "CoUCC_link.Reset()",
                  "CoUCC_MCUAssessor.attach(CoUCC_link#1)",
                  "CoUCC_axis_position_and_status.initialise(CoUCC_link#1)",
                  "CoUCC_configuration.initialiseObject(CoUCC_link#1, \"C:\\CMM\\machine.ini\", 1, 0)",
                  "CoUCC_configuration.configureController()",
                  "CoUCC_MCUAssessor.readMcuState()",
                  "MCUState.mcuValue1()",
                  "MCUState.mcuValue3()",
                  "MCUState.mcuValue5()",
                  "MCUState.mcuValue7()",
                  "MCUState.mcuValue53()",
                  "MCUState.mcuValue23()",
                  "MCUState.mcuValue21()",
                  "CoUCC_axis_position_and_status.updateStatus()",
                  "CoUCC_axis_position_and_status.readPosition()",
                  "CoUCC_axis_position_and_status.readExtendedStatus()",
                  "CoUCC_configuration.configureForMetrology()",
              }));
    // Success shows exactly one box and marks the driver ready with no datum search. The first log
    // line records the host call.
    EXPECT_EQ(boxTexts(), std::vector<std::string>{"UCC initialized"});
    EXPECT_TRUE(ctx.state.driverInitialised);
    EXPECT_EQ(ctx.state.controllerState, asReady);
    EXPECT_FALSE(ctx.state.datumSearchRequired);
    EXPECT_TRUE(api::motMotorsInitialized(ctx));
    EXPECT_EQ(logLines().front(), ">  mot_inithardware ");
}

TEST_F(ControllerTest, StartUpDerivesTheMotionParametersFromTheMachineFile) {
    // The settings file adds MinimumUnderrun=3 and ShortMoveLength=4, and the machine file
    // supplies the move, touch and back-off limits.
    platform.files[settingsPath] += "MinimumUnderrun=3\r\nShortMoveLength=4\r\n";
    platform.files[machinePath] =
        "[MoveConfiguration]\r\nMaximumMoveSpeed=80\r\nMaximumMoveAcceleration=40\r\n"
        "MaximumTouchSpeed=8\r\n[TouchTrigger]\r\nTouchBackOffSpeed=6\r\n"
        "TouchBackOffDistance=2.5\r\n";
    ASSERT_TRUE(cntInitHardware(ctx));
    const DriverSettings& s = ctx.state.driverSettings;
    // Current speed, acceleration and touch speed are expected at a quarter of the machine file's
    // maxima (80 to 20, 40 to 10, 8 to 2), and the back-off values as written. minimumUnderrun is
    // expected as 5 and shortMoveLength as 0, although the settings file holds 3 and 4.
    EXPECT_DOUBLE_EQ(s.currentSpeed, 20.0);
    EXPECT_DOUBLE_EQ(s.currentAccel, 10.0);
    EXPECT_DOUBLE_EQ(s.touchSpeed, 2.0);
    EXPECT_DOUBLE_EQ(s.backOffSpeed, 6.0);
    EXPECT_DOUBLE_EQ(s.backOffDistance, 2.5);
    EXPECT_EQ(s.motionMode, 1);
    EXPECT_DOUBLE_EQ(s.minimumUnderrun, 5.0);
    EXPECT_DOUBLE_EQ(s.minimumSplitDistance, 1.0);
    EXPECT_DOUBLE_EQ(s.shortMoveLength, 0.0);
    EXPECT_DOUBLE_EQ(s.shortMoveSpeed, 8.0);
}

TEST_F(ControllerTest, NotInstalledShowsOneBoxAndCallsNothing) {
    // With Installed=0 the start-up returns false after one box and sends nothing to the
    // controller.
    platform.files[settingsPath] = "[Setup]\r\nInstalled=0\r\n";
    EXPECT_FALSE(cntInitHardware(ctx));
    EXPECT_EQ(boxTexts(), std::vector<std::string>{"UCC not installed"});
    EXPECT_EQ(sim().callCount(), 0u);
    EXPECT_FALSE(api::motMotorsInstalled(ctx));
}

TEST_F(ControllerTest, OpenFailingShowsItsMessageAndMakesNoFurtherLinkCall) {
    // Open reports ok 0 with code 17. The driver then asks the link for its last error, looks up
    // the text and makes no further link call.
    sim().setResult("CoUCC_link", "Open", 0, 17);
    sim().setErrorText(17, "no controller");
    EXPECT_FALSE(cntInitHardware(ctx));
    EXPECT_EQ(calls(), (std::vector<std::string>{"CoUCC_link.Open()", "CoUCC_link.lastError()",
                                                 "CoUCC_error.errorText(17)"}));
    // The boxes come in a fixed order: the step's message with the error text, the start-up
    // failure text, then the retry question.
    EXPECT_EQ(boxTexts(),
              (std::vector<std::string>{"Error in UCC_link.Open:    no controller",
                                        "Error when trying to link to VAV1 controller", retryQuestion}));
    EXPECT_EQ(platform.boxes[2].style, 0x40034u);
    EXPECT_FALSE(ctx.state.driverInitialised);
}

// One failing start-up step: the class and operation to script with code 42, and the boxes
// expected before the retry question.
struct FailureCase {
    const char* name;
    const char* className;
    const char* operation;
    std::vector<std::string> boxes;
};

class StartUpFailure : public ControllerTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(StartUpFailure, ShowsTheStepMessageTheStartUpTextAndTheQuestion) {
    const FailureCase& c = GetParam();
    // Only the named step fails; every step before it takes the default success.
    sim().setResult(c.className, c.operation, 0, 42);
    sim().setErrorText(42, "text42");
    EXPECT_FALSE(cntInitHardware(ctx));
    std::vector<std::string> expected = c.boxes;
    expected.push_back(retryQuestion);
    EXPECT_EQ(boxTexts(), expected);
    EXPECT_FALSE(ctx.state.driverInitialised);
    // After a failed start-up the motor de-initialisation export also reports false.
    EXPECT_FALSE(api::motDeInitMotors(ctx));
}

// The three link and status steps report a linking or status text. The two configuration steps add
// their code to the message and report an initialization error instead.
INSTANTIATE_TEST_SUITE_P(Steps, StartUpFailure,
                         ::testing::Values(FailureCase{"search",
                                                       "CoUCC_link",
                                                       "SearchAndSetAddress",
                                                       {"Error in UCC_link.Searchand SetAddress:    text42",
                                                        "Error when trying to link to VAV1 controller"}},
                                           FailureCase{"reset",
                                                       "CoUCC_link",
                                                       "Reset",
                                                       {"Error in UCC_link.Reset:    text42",
                                                        "Error when trying to link to VAV1 controller"}},
                                           FailureCase{
                                               "status object",
                                               "CoUCC_axis_position_and_status",
                                               "initialise",
                                               {"Error in Initialise Position and Status Object:    text42",
                                                "Error when trying to create COM status"}},
                                           FailureCase{"configuration initialise",
                                                       "CoUCC_configuration",
                                                       "initialiseObject",
                                                       {"Error in configuration controller 1 is: 42   text42",
                                                        "Reporting VAV1 initialization error"}},
                                           FailureCase{"configure",
                                                       "CoUCC_configuration",
                                                       "configureController",
                                                       {"Error in configuration controller 2 is: 42   text42",
                                                        "Reporting VAV1 initialization error"}}));

TEST_F(ControllerTest, RetryMakesANewLinkButReusesTheStatusObjects) {
    // The status object's initialise fails once and then succeeds. The box answers acknowledge the
    // two message boxes and say yes to the retry question.
    sim().queueResult("CoUCC_axis_position_and_status", "initialise", 0, 5);
    sim().queueResult("CoUCC_axis_position_and_status", "initialise", 1, 0);
    platform.boxAnswers = {idOk, idOk, idYes};
    EXPECT_TRUE(cntInitHardware(ctx));
    // The retry creates a second link and releases the first. The MCU assessor and the status
    // object are made only once and are re-attached to link #2.
    EXPECT_EQ(sim().createdCount("CoUCC_link"), 2);
    EXPECT_EQ(sim().createdCount("CoUCC_MCUAssessor"), 1);
    EXPECT_EQ(sim().createdCount("CoUCC_axis_position_and_status"), 1);
    EXPECT_EQ(sim().liveCount("CoUCC_link"), 1) << "the first link object is released";
    const auto lines = calls();
    EXPECT_TRUE(contains(lines, "CoUCC_MCUAssessor.attach(CoUCC_link#2)"));
    EXPECT_TRUE(contains(lines, "CoUCC_axis_position_and_status.initialise(CoUCC_link#2)"));
    EXPECT_EQ(boxTexts().back(), "UCC initialized");
}

TEST_F(ControllerTest, RetryAfterAFailedConfigurationInitialiseGoesStraightToConfigure) {
    // Only the first initialiseObject fails. After the yes to the retry, the record holds one
    // initialiseObject and one configureController, and one configuration object is created.
    sim().queueResult("CoUCC_configuration", "initialiseObject", 0, 9);
    platform.boxAnswers = {idOk, idOk, idYes};
    EXPECT_TRUE(cntInitHardware(ctx));
    const auto lines = calls();
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& l) {
                                // rfind at position 0 is a prefix test, so it matches the
                                // initialiseObject line whatever its arguments.
                                return l.rfind("CoUCC_configuration.initialiseObject", 0) == 0;
                            }),
              1);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "CoUCC_configuration.configureController()"), 1);
    EXPECT_EQ(sim().createdCount("CoUCC_configuration"), 1);
}

TEST_F(ControllerTest, AFailureWhoseCodeIsZeroCountsAsSuccess) {
    // An ok of 0 with code 0 still shows the step's message box. The start-up nevertheless returns
    // true, and no address search is sent.
    sim().setResult("CoUCC_link", "Open", 0, 0);
    EXPECT_TRUE(cntInitHardware(ctx));
    EXPECT_FALSE(contains(calls(), "CoUCC_link.SearchAndSetAddress()"));
    ASSERT_EQ(platform.boxes.size(), 2u); // the step's own message, then "UCC initialized"
    EXPECT_EQ(platform.boxes[0].text.rfind("Error in UCC_link.Open:    ", 0), 0u);
}

TEST_F(ControllerTest, NoAbsoluteDatumAsksForADatumSearchAndSkipsMetrology) {
    // These status bytes make the start-up ask for a datum search. A second box follows the
    // success text, and the metrology configuration is left out.
    setStatus({0x40, 0x00, 0x02, 0x00, 0, 0, 0, 0});
    EXPECT_TRUE(cntInitHardware(ctx));
    EXPECT_TRUE(ctx.state.datumSearchRequired);
    EXPECT_EQ(boxTexts(), (std::vector<std::string>{
                              "UCC initialized", "No Absolute Datum Sset - Hardware Datum search required"}));
    EXPECT_FALSE(contains(calls(), "CoUCC_configuration.configureForMetrology()"));
}

TEST_F(ControllerTest, MetrologyIsSkippedWhenNotConfiguredAndItsFailureKeepsTheStartUp) {
    // ConfigureForMetrology=256 in the settings skips the metrology call. In the second round the
    // setting is gone and the call fails with code 3, which adds a box but still lets the start-up
    // succeed.
    platform.files[settingsPath] += "ConfigureForMetrology=256\r\n";
    EXPECT_TRUE(cntInitHardware(ctx));
    EXPECT_FALSE(contains(calls(), "CoUCC_configuration.configureForMetrology()"));

    platform.files[settingsPath] = "[Setup]\r\nInstalled=1\r\nMachineSetupFile=" + machinePath + "\r\n";
    platform.boxes.clear();
    sim().setResult("CoUCC_configuration", "configureForMetrology", 0, 3);
    sim().setErrorText(3, "no map");
    EXPECT_TRUE(cntInitHardware(ctx));
    EXPECT_EQ(boxTexts(), (std::vector<std::string>{"UCC initialized",
                                                    "Error in ConfigureForMetrology 2 is: 3   no map"}));
}

TEST_F(ControllerTest, MetrologyAfterConfigurationMakesNoInitialiseCall) {
    // After a start-up the metrology step reuses the configured object, so configureMetrology
    // returns 0 and sends only configureForMetrology.
    startUp();
    EXPECT_EQ(configureMetrology(ctx), 0);
    EXPECT_EQ(calls(), std::vector<std::string>{"CoUCC_configuration.configureForMetrology()"});
}

TEST_F(ControllerTest, StartUpStatusReadFailureSkipsTheDatumCheck) {
    // These are the same no-datum status bytes as above, but the status update fails with code 8.
    // The datum check is skipped, no search is asked for, and the failure box follows the success
    // box.
    setStatus({0x40, 0x00, 0x02, 0x00, 0, 0, 0, 0});
    sim().setResult("CoUCC_axis_position_and_status", "updateStatus", 0, 8);
    sim().setErrorText(8, "timeout");
    EXPECT_TRUE(cntInitHardware(ctx));
    EXPECT_FALSE(ctx.state.datumSearchRequired);
    EXPECT_EQ(boxTexts(),
              (std::vector<std::string>{"UCC initialized", "*** Error in update status is: 8   timeout"}));
}

TEST_F(ControllerTest, ReplacementTextsFromTheSettingsFileAreShown) {
    // Keys in the settings file's messages section replace the start-up and shut-down box texts.
    platform.files[settingsPath] +=
        "[messages]\r\ntxt_initialized=Steuerung bereit\r\ntxt_motorsdisengaged=Aus\r\n";
    EXPECT_TRUE(cntInitHardware(ctx));
    EXPECT_TRUE(cntDeInitHardware(ctx));
    EXPECT_EQ(boxTexts(), (std::vector<std::string>{"Steuerung bereit", "Aus"}));
}

TEST_F(ControllerTest, ShutDownDisengagesReleasesInOrderAndShowsOneText) {
    // Shut-down sends one disengage on link #1, releases every simulator object, clears the link
    // and shows one box. The last log line records the host call.
    startUp();
    holdObjectsOfLaterSteps(ctx.state, platform);
    EXPECT_TRUE(cntDeInitHardware(ctx));
    EXPECT_EQ(calls(), std::vector<std::string>{"CoUCC_cmd_disengage_servo_motors.execute(CoUCC_link#1)"});
    EXPECT_EQ(boxTexts(), std::vector<std::string>{"Motors disengaged"});
    EXPECT_EQ(sim().liveTotal(), 0);
    EXPECT_FALSE(ctx.state.driverInitialised);
    EXPECT_FALSE(ctx.state.linkObject);
    EXPECT_EQ(logLines().back(), ">  cnt_deinithardware ");
}

TEST_F(ControllerTest, ReleaseStepReleasesInItsFixedOrder) {
    startUp();
    holdObjectsOfLaterSteps(ctx.state, platform);
    // Destructions before the release step are counted first. Only those made by
    // releaseServerObjects are then compared against the fixed order, from the probe head object
    // to the link last.
    const auto before = sim().destroyedClasses().size();
    releaseServerObjects(ctx);
    const auto destroyed = sim().destroyedClasses();
    EXPECT_EQ(std::vector<std::string>(destroyed.begin() + static_cast<long>(before), destroyed.end()),
              (std::vector<std::string>{"CoUCC_PH10Commands", "CoUCC_axis_position_and_status", "CoUCC_Home",
                                        "CoHoming", "CoUCC_scanning_probe_calibration",
                                        "CoUCC_scanning_probe_calibration_information", "CoUCC_MCUAssessor",
                                        "CoUCC_configuration", "CoUCC_link"}));
}

TEST_F(ControllerTest, FailedDisengageShowsTheCommandMessageThenTheErrorText) {
    startUp();
    // A failed disengage shows the command's message with code and text, then the shut-down error
    // text, and the shut-down still returns true.
    sim().setResult("CoUCC_cmd_disengage_servo_motors", "execute", 0, 12);
    sim().setErrorText(12, "servo fault");
    EXPECT_TRUE(cntDeInitHardware(ctx));
    EXPECT_EQ(boxTexts(), (std::vector<std::string>{"Error in disengage servo: 12   servo fault",
                                                    "Error disengaging motors"}));
}

TEST_F(ControllerTest, DisengageMessageTakesTheReplacementPrefix) {
    // The replacement text takes the place of the message's prefix, and the code and error text
    // still follow it.
    platform.files[settingsPath] += "[messages]\r\ntxt_error_disengageservo=Servo aus\r\n";
    startUp();
    sim().setResult("CoUCC_cmd_disengage_servo_motors", "execute", 0, 12);
    sim().setErrorText(12, "servo fault");
    EXPECT_TRUE(cntDeInitHardware(ctx));
    EXPECT_EQ(boxTexts().front(), "Servo aus: 12   servo fault");
}

TEST_F(ControllerTest, ShutDownWithoutStartUpStillSendsTheDisengageAndReturnsTrue) {
    // Without a start-up there is no link, so the disengage goes out with a null link argument and
    // the shut-down still reports success.
    EXPECT_TRUE(cntDeInitHardware(ctx));
    EXPECT_EQ(calls(), std::vector<std::string>{"CoUCC_cmd_disengage_servo_motors.execute(null)"});
    EXPECT_EQ(boxTexts(), std::vector<std::string>{"Motors disengaged"});
}

TEST_F(ControllerTest, AFailingServerCallAbortsTheOperationWithAnException) {
    // A failing HRESULT is not turned into a box. cntInitHardware throws ServerCallFailed and
    // leaves the driver not initialised.
    sim().setHresult("CoUCC_configuration", "configureController", static_cast<HRESULT>(0x80004005u));
    EXPECT_THROW(cntInitHardware(ctx), ServerCallFailed);
    EXPECT_FALSE(ctx.state.driverInitialised);
    EXPECT_TRUE(boxTexts().empty());
}

TEST_F(ControllerTest, AFailingCallAfterTheLinkIsUpLeavesTheDriverNotInitialised) {
    // A failure on the last status read, after the link is up, also throws, and the motors are
    // reported as not initialised.
    sim().setHresult("CoUCC_axis_position_and_status", "readExtendedStatus",
                     static_cast<HRESULT>(0x80010108u));
    EXPECT_THROW(cntInitHardware(ctx), ServerCallFailed);
    EXPECT_FALSE(ctx.state.driverInitialised);
    EXPECT_FALSE(api::motMotorsInitialized(ctx));
}

TEST_F(ControllerTest, ShutDownCompletesWhenTheDisengageCannotBeCreated) {
    startUp();
    // When the disengage command cannot be created, the shut-down still completes and every object
    // is released. The operator gets the general error text, and the log gets the class, the
    // HRESULT and the system text.
    sim().setCreateResult("CoUCC_cmd_disengage_servo_motors", static_cast<HRESULT>(0x80040154u));
    EXPECT_TRUE(cntDeInitHardware(ctx));
    EXPECT_EQ(boxTexts(), std::vector<std::string>{"Error disengaging motors"});
    // What failed is in the log, the box keeps its operator text.
    EXPECT_EQ(logLines().back(), "   cnt_DeInitHardware: CoUCC_cmd_disengage_servo_motors creation failed, "
                                 "HRESULT 0x80040154: system text of 80040154");
    EXPECT_EQ(sim().liveTotal(), 0);
    EXPECT_FALSE(ctx.state.driverInitialised);
}

TEST_F(ControllerTest, MotorQueriesAfterStartUp) {
    startUp();
    // After a start-up, initialising and de-initialising the motors both succeed without sending
    // anything.
    EXPECT_TRUE(api::motInitMotors(ctx));
    EXPECT_TRUE(api::motDeInitMotors(ctx));
    EXPECT_TRUE(calls().empty()) << "disabling the axes sends nothing";
    EXPECT_TRUE(api::motMotorsInstalled(ctx));
}

// A start-up refused because the controller is no longer marked installed, after a successful one: the
// exports agree with the false the host got, and the server objects stay held until shut-down or unload.
TEST_F(ControllerTest, ARefusedStartUpAfterASuccessfulOneLeavesTheDriverNotInitialised) {
    // The same refused start-up is checked twice, once released by shut-down and once by unload.
    for (const bool shutDown : {true, false}) {
        SCOPED_TRACE(shutDown ? "released by shut-down" : "released by unload");
        // Each round starts from a fresh simulator and a settings file marked installed.
        sim().reset();
        setStatus({0x40, 0x00, 0x02, 0x02, 0, 0, 0, 0});
        platform.files[settingsPath] = "[Setup]\r\nInstalled=1\r\nMachineSetupFile=" + machinePath + "\r\n";
        startUp();
        const int held = sim().liveTotal();
        ASSERT_GT(held, 0);

        // Marking the controller not installed makes the next start-up refuse.
        platform.files[settingsPath] = "[Setup]\r\nInstalled=0\r\n";
        EXPECT_FALSE(cntInitHardware(ctx));
        EXPECT_EQ(boxTexts(), std::vector<std::string>{"UCC not installed"});
        EXPECT_FALSE(ctx.state.driverInitialised);
        EXPECT_FALSE(api::motMotorsInitialized(ctx));
        // Every export that needs an initialised driver reports false and sends nothing, while the
        // objects from the first start-up stay live.
        EXPECT_FALSE(api::motInitMotors(ctx));
        EXPECT_FALSE(api::motDeInitMotors(ctx));
        EXPECT_FALSE(api::cntIdleAction(ctx));
        EXPECT_TRUE(calls().empty()) << "nothing is sent to the controller";
        EXPECT_EQ(sim().liveTotal(), held) << "the objects stay held";

        // Either path releases every held object.
        if (shutDown)
            EXPECT_TRUE(cntDeInitHardware(ctx));
        else
            api::onUnload(ctx);
        EXPECT_EQ(sim().liveTotal(), 0);
        // The boxes are cleared so the next round's checks see only its own boxes.
        platform.boxes.clear();
    }
}

} // namespace
} // namespace zmk::test
