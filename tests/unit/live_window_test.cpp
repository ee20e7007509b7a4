// The live status window's logic: its texts, the refreshes the driver sends it, the radio guard, the
// remembered position and the actions of its buttons.

#include "controller/server_objects.h"
#include "controller_fixture.h"
#include "ui/live_window_model.h"

#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace zmk::test {
namespace {

// Records every driver routine a button calls, with its arguments.
class RecordingActions : public LiveWindowActions {
public:
    // The reference to the fixture's DriverState lets deInitHardware and initHardware change
    // driverInitialised, and lets headInitialize report the headInitialised value the model left
    // at the moment of the call.
    explicit RecordingActions(DriverState& st) : state(st) {}
    DriverState& state;
    // Each entry is one call's text, in call order. Tests compare whole vectors, so both the order
    // and the exact formatting of the arguments matter.
    std::vector<std::string> calls;
    // moveXYZRel returns this value, so a test can drive the model's failed-move branch without
    // throwing.
    bool moveResult = true;
    // noCoord returns this count. With 3, stopAxes is expected to issue stopAxis for axes 0, 1 and
    // 2.
    std::int32_t coordinates = 3;
    bool initialisesDriver = true; // what initHardware leaves in driverInitialised
    std::string throwIn;           // the routine that fails like a failing server call

    bool moveXYZRel(const std::array<double, 3>& v, double speed, double accel) override {
        std::ostringstream s;
        // ostringstream's default formatting prints 10.0 as "10" and 7.5 as "7.5" with a point,
        // whatever decimal separator the fake platform uses.
        s << "moveXYZRel(" << v[0] << ", " << v[1] << ", " << v[2] << ", " << speed << ", " << accel << ")";
        // With the comma operator, record runs first and moveResult is returned only if record did
        // not throw.
        return record(s.str(), "moveXYZRel"), moveResult;
    }
    std::int32_t noCoord() override { return record("noCoord()", "noCoord"), coordinates; }
    bool stopAxis(std::int32_t axis, bool option) override {
        // std::to_string on a bool gives "1" or "0", which is why the expected strings read
        // "stopAxis(0, 1)".
        return record("stopAxis(" + std::to_string(axis) + ", " + std::to_string(option) + ")", "stopAxis"),
               true;
    }
    bool headMoveTo(double a, double b) override {
        std::ostringstream s;
        s << "headMoveTo(" << a << ", " << b << ")";
        return record(s.str(), "headMoveTo"), true;
    }
    bool headInitialize(WindowHandle window) override {
        // headInitialised is printed as it stands when the call arrives, so a test can show the
        // model cleared it before calling.
        return record("headInitialize(" + std::to_string(window) + ", headInitialised " +
                          std::to_string(state.headInitialised) + ")",
                      "headInitialize"),
               true;
    }
    bool headSetAutoMode(bool automatic) override {
        return record("headSetAutoMode(" + std::to_string(automatic) + ")", "headSetAutoMode"), true;
    }
    bool setJoystickMode(bool on) override {
        return record("setJoystickMode(" + std::to_string(on) + ")", "setJoystickMode"), true;
    }
    bool deInitHardware() override {
        // The flag is cleared before record, so it stays cleared even when throwIn names this
        // routine.
        state.driverInitialised = false;
        return record("deInitHardware()", "deInitHardware"), true;
    }
    bool initHardware() override {
        // The flag is set before record may throw. With throwIn "initHardware" and
        // initialisesDriver false, the state is left not initialised, and the label reads "Not
        // initialized".
        state.driverInitialised = initialisesDriver;
        return record("initHardware()", "initHardware"), initialisesDriver;
    }
    bool idleAction() override { return record("idleAction()", "idleAction"), true; }
    void setMcuMode(std::uint8_t mode) override {
        record("setMcuMode(" + std::to_string(mode) + ")", "setMcuMode");
    }
    void enableJoystick(bool enable) override {
        record("enableJoystick(" + std::to_string(enable) + ")", "enableJoystick");
    }
    void refreshJoystickDisplay() override { record("refreshJoystickDisplay()", "refreshJoystickDisplay"); }

private:
    // The call text is appended before the throw check, so a failing routine still shows in calls
    // as the last entry.
    void record(std::string call, const char* name) {
        calls.push_back(std::move(call));
        if (throwIn == name)
            throw ServerCallFailed(static_cast<HRESULT>(0x80004005u), "UCC call failed");
    }
};

// Builds a model over recording actions for each test. Ownership of the actions passes to the
// model, so the raw actions pointer is valid only while model lives.
class LiveWindowModelTest : public DriverTest {
protected:
    LiveWindowModelTest() {
        auto recording = std::make_unique<RecordingActions>(ctx.state);
        // Take the raw pointer before std::move empties the unique_ptr.
        actions = recording.get();
        // Constructing the model registers it as ctx.state.liveWindow, which
        // DestroyedWindowIsNoLongerTheDriversLiveWindow relies on.
        model = std::make_unique<LiveWindowModel>(ctx, std::move(recording));
    }
    RecordingActions* actions = nullptr;
    std::unique_ptr<LiveWindowModel> model;
};

// Uses the plain DriverTest fixture and the one-argument constructor. Before onShow the labels
// hold placeholder texts and the spin fields hold defaults 10, 0, 0 and 50.
TEST_F(DriverTest, LiveWindowOpenedBeforeStartUpShowsItsInitialState) {
    ctx.state.driverInitialised = false;
    LiveWindowModel window(ctx);
    EXPECT_EQ(ctx.state.liveWindow, &window);
    EXPECT_FALSE(window.visible());
    EXPECT_EQ(window.labelMcuType(), "MCU Mode:");
    EXPECT_EQ(window.labelInitialized(), "---------------------");
    EXPECT_EQ(window.spinX, 10);
    EXPECT_EQ(window.spinY, 0);
    EXPECT_EQ(window.spinZ, 0);
    EXPECT_EQ(window.spinSpeed, 50);
    EXPECT_EQ(window.initialPosition(), std::nullopt);

    // onShow fills the labels from ctx.state. With driverInitialised false the label reads "Not
    // initialized", the head angles read "0", and the radio starts on automatic.
    window.onShow();
    EXPECT_TRUE(window.visible());
    EXPECT_EQ(window.labelInitialized(), "Not initialized");
    EXPECT_EQ(window.labelA(), "0");
    EXPECT_EQ(window.labelB(), "0");
    EXPECT_TRUE(window.radioAutoChecked());
    EXPECT_EQ(window.labelMcuType(), "MCU Mode:");
    EXPECT_EQ(window.labelMcuMode(), "_");
    EXPECT_EQ(window.labelJMode(), "_");
    // Showing the window raises no message box.
    EXPECT_TRUE(platform.boxes.empty());
}

TEST_F(DriverTest, ClosedWindowLeavesItsPositionForTheNextOne) {
    {
        LiveWindowModel first(ctx);
        first.onShow();
        first.onClose({120, 80});
        EXPECT_FALSE(first.visible());
    }
    EXPECT_EQ(ctx.state.liveWindow, nullptr);
    LiveWindowModel second(ctx);
    EXPECT_EQ(ctx.state.liveWindow, &second);
    EXPECT_EQ(second.initialPosition(), (WindowPosition{120, 80}));
    // A position with either coordinate zero forgets the remembered position, whether it is (0,
    // 80), (120, 0) or (0, 0).
    for (WindowPosition position : {WindowPosition{0, 80}, WindowPosition{120, 0}, WindowPosition{0, 0}}) {
        second.onClose(position);
        EXPECT_EQ(second.initialPosition(), std::nullopt);
    }
}

TEST_F(LiveWindowModelTest, ShowRefreshesJoystickHeadAndInitialisation) {
    // The head state is set before onShow so the labels, radio and initialisation text can be
    // checked against it.
    ctx.state.driverInitialised = true;
    ctx.state.headLastA = 45.0;
    ctx.state.headLastB = -97.5;
    ctx.state.headAutoMode = false;
    int changes = 0;
    // The listener counts change notifications. onShow must fire at least one so a view would
    // redraw.
    model->setChangeListener([&changes] { ++changes; });
    model->onShow();
    // Of the recorded actions, only refreshJoystickDisplay runs on show; the head angles and mode
    // come from state and are not queried.
    EXPECT_EQ(actions->calls, std::vector<std::string>{"refreshJoystickDisplay()"});
    // Angles are shown without trailing zeros: 45.0 gives "45" and -97.5 gives "-97.5".
    EXPECT_EQ(model->labelA(), "45");
    EXPECT_EQ(model->labelB(), "-97.5");
    EXPECT_EQ(model->lastAngles(), (std::pair<double, double>{45.0, -97.5}));
    EXPECT_FALSE(model->radioAutoChecked());
    EXPECT_EQ(model->labelInitialized(), "INITIALIZED");
    EXPECT_GT(changes, 0);
}

TEST_F(LiveWindowModelTest, StatusRefreshWritesTheStatusAndNelmGroups) {
    // refreshStatus takes the state as an argument, so a local DriverState is used instead of
    // ctx.state.
    DriverState st;
    st.systemMode = 30;
    st.extendedStatus = {0x40 | 0x10, 0, 30};
    st.statusFlags = 0x4000200Au;
    st.probeEnabled = true;
    st.joystickMode = false;
    const struct {
        std::uint8_t state;
        const char* text;
    } states[] = {{0, "Command"}, {1, "Moving"}, {2, "Datum Search"}, {3, "not recognised"},
                  {4, "Ready"},   {5, "Error"},  {6, "Off"},          {9, "not recognised"}};
    for (const auto& s : states) {
        st.controllerState = s.state;
        // The labels checked after the loop hold what the last refresh wrote; only lbState varies
        // with controllerState.
        model->refreshStatus(st);
        EXPECT_EQ(model->lbState(), s.text);
    }
    EXPECT_EQ(model->lbSystem(), "Back-Off");
    EXPECT_EQ(model->lbProbe(), "not Deflected");
    EXPECT_EQ(model->lbServo(), "Disengaged");
    EXPECT_EQ(model->lbData(), "current CMM");
    EXPECT_EQ(model->lbFaults(), "no Fatal");
    // statusFlags is shown as eight uppercase hex digits.
    EXPECT_EQ(model->lbNmStatus(), "4000200A");
    EXPECT_EQ(model->lbNmProbe(), "ON");
    EXPECT_EQ(model->lbNmMode(), "CNC operation");
    EXPECT_TRUE(model->memo1().empty());

    // A non-zero lastTrigger writes one line into memo1.
    st.lastTrigger = 2;
    model->refreshStatus(st);
    EXPECT_EQ(model->memo1(), std::vector<std::string>{"Last Trigger was:  Datum Point"});
    st.lastTrigger = 0; // no trigger: the memo keeps its lines
    model->refreshStatus(st);
    EXPECT_EQ(model->memo1(), std::vector<std::string>{"Last Trigger was:  Datum Point"});

    // Changing the first extended status byte from 0x50 to 0x89 changes the fault, probe and data
    // texts. The memo then holds only the two error lines; the earlier trigger line is gone.
    st.extendedStatus[0] = 0x80 | 0x09;
    st.probeEnabled = false;
    st.joystickMode = true;
    model->refreshStatus(st);
    EXPECT_EQ(model->lbFaults(), "Fatal error");
    EXPECT_EQ(model->lbProbe(), "Deflected");
    EXPECT_EQ(model->lbData(), "probed point");
    EXPECT_EQ(model->lbServo(), "Engaged");
    EXPECT_EQ(model->memo1(), (std::vector<std::string>{"Emergency Stop active", "Scales Error"}));
    EXPECT_EQ(model->lbNmProbe(), "OFF");
    EXPECT_EQ(model->lbNmMode(), "Joystick");
}

// showMcuState maps mode, type and enable state to texts. Values outside each table, such as mode
// -1 or 8, type -1 or 4, and enable 2 or 255, show "-".
TEST_F(LiveWindowModelTest, McuDisplayTexts) {
    const struct {
        std::int32_t mode, type;
        std::uint8_t enable;
        const char *modeText, *typeText, *enableText;
    } cases[] = {
        {0, 0, 0, "STARTUP", "NoMCU:", "OFF"}, {1, 1, 1, "AUTO", "MCU 1:", "ON"},
        {2, 2, 2, "JOYSTICK", "MCU 2:", "-"},  {5, 3, 1, "ROTARY TABLE", "rsrvd:", "ON"},
        {7, 4, 0, "MENU", "-", "OFF"},         {-1, -1, 2, "-", "-", "-"},
        {8, 2, 255, "-", "MCU 2:", "-"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.modeText);
        // The first case shows "NoMCU:" for type 0, which differs from the "MCU Mode:" text the
        // label holds before any state is shown.
        model->showMcuState(c.mode, c.type, c.enable);
        EXPECT_EQ(model->labelMcuMode(), c.modeText);
        EXPECT_EQ(model->labelMcuType(), c.typeText);
        EXPECT_EQ(model->labelJMode(), c.enableText);
    }
}

TEST_F(LiveWindowModelTest, HeadAnglesAreShownAndResentByResetLastPosition) {
    // The labels use the platform's decimal separator, a comma here, while the resent call is
    // recorded with the stream's point.
    platform.separator = ',';
    const struct {
        double a, b;
        const char *textA, *textB, *sent;
    } cases[] = {
        {-1.0, -1.0, "-", "-", "headMoveTo(-1, -1)"},
        {12.5, -90.0, "12,5", "-90", "headMoveTo(12.5, -90)"},
        {-1.0, 7.5, "-1", "7,5", "headMoveTo(-1, 7.5)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sent);
        // Cleared per case so each case sees exactly the one headMoveTo that resetLastPosition
        // sends with the angles last shown.
        actions->calls.clear();
        model->showHeadAngles(c.a, c.b);
        EXPECT_EQ(model->labelA(), c.textA);
        EXPECT_EQ(model->labelB(), c.textB);
        EXPECT_EQ(model->resetLastPosition(), std::nullopt);
        EXPECT_EQ(actions->calls, std::vector<std::string>{c.sent});
    }
}

TEST_F(LiveWindowModelTest, ModeRefreshCallsNothingButTheOperatorsChoiceIsSent) {
    // The view sets its radio buttons when told of a change, which reports a click back.
    model->setChangeListener([this] { model->radioClicked(model->radioAutoChecked()); });
    model->showHeadMode(false);
    EXPECT_FALSE(model->radioAutoChecked());
    model->showHeadMode(true);
    EXPECT_TRUE(model->radioAutoChecked());
    // The guard is released once showHeadMode returns.
    EXPECT_FALSE(model->radioGuard());
    EXPECT_TRUE(actions->calls.empty());

    // Without the echo, an operator click sends headSetAutoMode with the chosen mode, returns no
    // error and moves the radio state to match.
    model->setChangeListener(nullptr);
    EXPECT_EQ(model->radioClicked(false), std::nullopt);
    EXPECT_FALSE(model->radioAutoChecked());
    model->radioClicked(true);
    EXPECT_EQ(actions->calls, (std::vector<std::string>{"headSetAutoMode(0)", "headSetAutoMode(1)"}));
}

// The spin values become a relative move. Speed is raised to at least 1 (0 and -20 both send 1),
// large speeds such as 10000 pass unchanged, and accel is always 0.
TEST_F(LiveWindowModelTest, StartSendsTheSpinValuesAsARelativeMove) {
    const struct {
        std::int32_t x, y, z, speed;
        bool result;
        const char* sent;
        std::optional<std::string> error;
    } cases[] = {
        {10, 0, 0, 50, true, "moveXYZRel(10, 0, 0, 50, 0)", std::nullopt},
        {-5, 3, 250, 0, true, "moveXYZRel(-5, 3, 250, 1, 0)", std::nullopt},
        {1, 1, 1, -20, true, "moveXYZRel(1, 1, 1, 1, 0)", std::nullopt},
        {0, 0, 7, 10000, false, "moveXYZRel(0, 0, 7, 10000, 0)", "mot_MoveXYZRel failed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sent);
        actions->calls.clear();
        // The recorded move returns this value, so each case picks the success or failure branch.
        actions->moveResult = c.result;
        model->spinX = c.x;
        model->spinY = c.y;
        model->spinZ = c.z;
        model->spinSpeed = c.speed;
        EXPECT_EQ(model->startMove(), c.error);
        EXPECT_EQ(actions->calls, std::vector<std::string>{c.sent});
    }
    EXPECT_TRUE(platform.boxes.empty());
}

TEST_F(LiveWindowModelTest, StopAxesStopsEveryCoordinateWithTheStopOption) {
    // noCoord is asked first, then each axis from 0 up to the count, here 3, is stopped with the
    // option set.
    EXPECT_EQ(model->stopAxes(), std::nullopt);
    EXPECT_EQ(actions->calls,
              (std::vector<std::string>{"noCoord()", "stopAxis(0, 1)", "stopAxis(1, 1)", "stopAxis(2, 1)"}));
}

TEST_F(LiveWindowModelTest, JoystickAndMcuButtons) {
    // The joystick MCU button sends mode 2 and the automatic MCU button sends mode 1. nelmJoystick
    // goes to setJoystickMode, separate from enableJoystick.
    model->mcuModeJoystick();
    model->mcuModeAuto();
    model->joystickEnable(true);
    model->joystickEnable(false);
    model->nelmJoystick(true);
    model->nelmJoystick(false);
    EXPECT_EQ(actions->calls,
              (std::vector<std::string>{"setMcuMode(2)", "setMcuMode(1)", "enableJoystick(1)",
                                        "enableJoystick(0)", "setJoystickMode(1)", "setJoystickMode(0)"}));
}

TEST_F(LiveWindowModelTest, ReInitializePhcClearsTheHeadStateFirst) {
    // headInitialised is true beforehand, but headInitialize must see it cleared. headMsgWindow
    // 0x7788 appears as 30600 because std::to_string prints decimal.
    ctx.state.headInitialised = true;
    ctx.state.headMsgWindow = 0x7788;
    model->reinitializePhc();
    EXPECT_EQ(actions->calls, std::vector<std::string>{"headInitialize(30600, headInitialised 0)"});
}

TEST_F(LiveWindowModelTest, ReInitializeUccAnsweredNoOnlyRefreshesTheLabel) {
    ctx.state.driverInitialised = true;
    // The fake platform answers the next message box from this queue.
    platform.boxAnswers.push_back(idNo);
    // Answering No makes no driver call and returns no error, but the initialisation label is
    // still refreshed from state.
    EXPECT_EQ(model->reinitializeUcc(), std::nullopt);
    ASSERT_EQ(platform.boxes.size(), 1u);
    EXPECT_EQ(platform.boxes[0].text, "Are you sure to try re-initialize UCC interface ?");
    EXPECT_EQ(platform.boxes[0].caption, "Nelm UCC Interface");
    // Style, caption and text are checked as the platform received them.
    EXPECT_EQ(platform.boxes[0].style, 0x40024u);
    EXPECT_TRUE(actions->calls.empty());
    EXPECT_EQ(model->labelInitialized(), "INITIALIZED");
}

TEST_F(LiveWindowModelTest, ReInitializeUccAnsweredYesRestartsInOrder) {
    ctx.state.driverInitialised = true;
    ctx.state.headInitialised = true;
    ctx.state.headMsgWindow = 42;
    // The same five calls run in the same order whether or not initHardware succeeds. Only the
    // label follows the resulting driverInitialised.
    for (bool restarted : {true, false}) {
        SCOPED_TRACE(restarted);
        actions->calls.clear();
        actions->initialisesDriver = restarted;
        // Each pass queues its own Yes answer, because the box is raised once per reinitializeUcc.
        platform.boxAnswers.push_back(idYes);
        EXPECT_EQ(model->reinitializeUcc(), std::nullopt);
        EXPECT_EQ(actions->calls,
                  (std::vector<std::string>{"deInitHardware()", "initHardware()", "idleAction()",
                                            "setJoystickMode(1)", "headInitialize(42, headInitialised 0)"}));
        EXPECT_EQ(model->labelInitialized(), restarted ? "INITIALIZED" : "Not initialized");
    }
}

TEST_F(LiveWindowModelTest, FailingServerCallEndsTheButtonWithItsMessage) {
    // A throw from initHardware ends the restart: idleAction and the later steps never run, and
    // the exception's text comes back as the error.
    actions->throwIn = "initHardware";
    actions->initialisesDriver = false;
    platform.boxAnswers.push_back(idYes);
    const auto error = model->reinitializeUcc();
    ASSERT_TRUE(error.has_value());
    EXPECT_NE(error->find("UCC call failed"), std::string::npos);
    EXPECT_EQ(actions->calls, (std::vector<std::string>{"deInitHardware()", "initHardware()"}));
    // The flag was set to false before the throw, and the label is refreshed even on the failing
    // path.
    EXPECT_EQ(model->labelInitialized(), "Not initialized"); // refreshed all the same

    // A throw in the first stopAxis ends the loop, so axes 1 and 2 are never stopped.
    actions->throwIn = "stopAxis";
    actions->calls.clear();
    EXPECT_TRUE(model->stopAxes().has_value());
    EXPECT_EQ(actions->calls, (std::vector<std::string>{"noCoord()", "stopAxis(0, 1)"}));
}

TEST_F(LiveWindowModelTest, DestroyedWindowIsNoLongerTheDriversLiveWindow) {
    EXPECT_EQ(ctx.state.liveWindow, model.get());
    // Resetting the unique_ptr destroys the model, whose destructor must clear the driver's
    // pointer to it.
    model.reset();
    EXPECT_EQ(ctx.state.liveWindow, nullptr);
}

// Against the scripted controller with the real driver routines.
class LiveWindowControllerTest : public ControllerTest {};

// The simulator supplies the text for error 17. Code 0 shows "OK", and each call replaces the
// memo's contents.
TEST_F(LiveWindowControllerTest, HeadErrorShowsOkOrTheServersText) {
    sim().setErrorText(17, "PH10 not responding");
    LiveWindowModel window(ctx);
    window.showHeadError(17);
    EXPECT_EQ(window.memoError(), std::vector<std::string>{"PH10 not responding"});
    window.showHeadError(0);
    EXPECT_EQ(window.memoError(), std::vector<std::string>{"OK"});
}

TEST_F(LiveWindowControllerTest, ButtonsReachTheController) {
    startUp();
    // The simulated status must be set before onShow, which reads the MCU mode, type and joystick
    // enable state from the controller.
    sim().setValues("CoUCC_cmd_mcu_read_status", "mcuMode", {2});
    sim().setValues("CoUCC_cmd_mcu_read_status", "mcuType", {1});
    sim().setValues("CoUCC_cmd_joystick_read_enable_state", "enableState", {1});
    LiveWindowModel window(ctx);
    window.onShow();
    EXPECT_EQ(window.labelMcuMode(), "JOYSTICK");
    EXPECT_EQ(window.labelMcuType(), "MCU 1:");
    EXPECT_EQ(window.labelJMode(), "ON");
    EXPECT_EQ(window.labelInitialized(), "INITIALIZED");

    // Calls from start-up and onShow are cleared so only the button's own calls are compared.
    clearCalls();
    window.mcuModeJoystick();
    // The mode is set, then the MCU status and joystick enable state are read back so the labels
    // are refreshed.
    const std::vector<std::string> expected = {
        "CoUCC_cmd_mcu_set_mode.execute(CoUCC_link#1, 2, 1)",
        "CoUCC_cmd_mcu_read_status.execute(CoUCC_link#1)",
        "CoUCC_cmd_mcu_read_status.mcuMode()",
        "CoUCC_cmd_mcu_read_status.mcuType()",
        "CoUCC_cmd_joystick_read_enable_state.execute(CoUCC_link#1)",
        "CoUCC_cmd_joystick_read_enable_state.enableState()",
    };
    EXPECT_EQ(calls(), expected);

    clearCalls();
    // Each axis stop reaches the controller as an abort command, three here, with no message box.
    EXPECT_EQ(window.stopAxes(), std::nullopt);
    EXPECT_EQ(calls(), (std::vector<std::string>{"CoUCC_cmd_abort.execute(CoUCC_link#1)",
                                                 "CoUCC_cmd_abort.execute(CoUCC_link#1)",
                                                 "CoUCC_cmd_abort.execute(CoUCC_link#1)"}));
    EXPECT_TRUE(platform.boxes.empty());
}

} // namespace
} // namespace zmk::test
