/*
 * Connects the live status window to the driver. DriverLiveWindowActions forwards each button
 * action to the matching driver routine, using the context it was built with. LiveWindowModel
 * registers itself in the driver state so the driver can push new values into it. It turns those
 * values into label and memo texts and calls the change listener after each update so the view can
 * redraw. Every button handler runs its driver calls through run(), which turns a thrown exception
 * into the error text the view shows in a box.
 */
#include "ui/live_window_model.h"

#include "config/ini_values.h"
#include "controller/server_objects.h"
#include "driver/api.h"
#include "motion/mcu_commands.h"
#include "status/status_display.h"

#include <exception>

namespace zmk {

bool DriverLiveWindowActions::moveXYZRel(const std::array<double, 3>& vector, double speed, double accel) {
    return api::motMoveXYZRel(ctx_, vector.data(), speed, accel);
}
std::int32_t DriverLiveWindowActions::noCoord() {
    return api::cntGetNoCoord(ctx_);
}
bool DriverLiveWindowActions::stopAxis(std::int32_t, bool) {
    return api::motStopAxis(ctx_);
}
bool DriverLiveWindowActions::headMoveTo(double a, double b) {
    return api::ph9MoveTo(ctx_, a, b);
}
bool DriverLiveWindowActions::headInitialize(WindowHandle window) {
    return api::ph9Initialize(ctx_, window);
}
bool DriverLiveWindowActions::headSetAutoMode(bool automatic) {
    return api::ph9SetAutoMode(ctx_, automatic);
}
bool DriverLiveWindowActions::setJoystickMode(bool on) {
    return api::motSetJoystickMode(ctx_, on);
}
bool DriverLiveWindowActions::deInitHardware() {
    return api::cntDeInitHardware(ctx_);
}
bool DriverLiveWindowActions::initHardware() {
    return api::cntInitHardware(ctx_);
}
bool DriverLiveWindowActions::idleAction() {
    return api::cntIdleAction(ctx_);
}
void DriverLiveWindowActions::setMcuMode(std::uint8_t mode) {
    liveSetMcuMode(ctx_, mode);
}
void DriverLiveWindowActions::enableJoystick(bool enable) {
    liveEnableJoystick(ctx_, enable);
}
void DriverLiveWindowActions::refreshJoystickDisplay() {
    zmk::refreshJoystickDisplay(ctx_);
}

// With no actions given, the model builds the real driver actions. Registering overwrites whatever
// live window the state pointed to before.
LiveWindowModel::LiveWindowModel(DriverContext& ctx, std::unique_ptr<LiveWindowActions> actions)
    : ctx_(ctx), actions_(actions ? std::move(actions) : std::make_unique<DriverLiveWindowActions>(ctx)) {
    ctx_.state.liveWindow = this;
}

// The pointer is cleared only while it still points here, so destroying an older model does not
// unregister a newer one.
LiveWindowModel::~LiveWindowModel() {
    if (ctx_.state.liveWindow == this)
        ctx_.state.liveWindow = nullptr;
}

void LiveWindowModel::changed() {
    if (listener_)
        listener_();
}

// describeStatus turns the raw driver state into display texts, and every label is overwritten
// from it.
void LiveWindowModel::refreshStatus(const DriverState& state) {
    const StatusDisplay d = describeStatus(state);
    lbSystem_ = d.system;
    lbServo_ = d.servo;
    lbProbe_ = d.probe;
    lbData_ = d.data;
    lbFaults_ = d.faults;
    // Fault causes replace the memo's lines; without faults the last trigger does, unless there is none.
    if (!d.faultList.empty())
        memo1_ = d.faultList;
    lbState_ = d.state;
    lbNmStatus_ = d.axisStatus;
    lbNmProbe_ = d.probing;
    lbNmMode_ = d.operation;
    changed();
}

void LiveWindowModel::showMcuState(std::int32_t mcuMode, std::int32_t mcuType,
                                   std::uint8_t joystickEnableState) {
    labelMcuType_ = mcuTypeText(mcuType);
    labelMcuMode_ = mcuModeText(mcuMode);
    labelJMode_ = joystickEnableText(joystickEnableState);
    changed();
}

void LiveWindowModel::showHeadError(std::int32_t code) {
    memoError_.clear();
    // The memo always ends up with exactly one line: "OK" for code 0, otherwise the platform's
    // text for that code.
    memoError_.push_back(code == 0 ? std::string("OK") : errorText(ctx_.platform, code));
    changed();
}

void LiveWindowModel::showHeadAngles(double a, double b) {
    lastA_ = a;
    lastB_ = b;
    // Only the pair (-1, -1) counts as unread. A single -1, as in (-1, 30), is formatted like any
    // other angle.
    if (a == -1.0 && b == -1.0) {
        labelA_ = "-";
        labelB_ = "-";
    } else {
        const char separator = ctx_.platform.decimalSeparator();
        labelA_ = formatReal(a, separator);
        labelB_ = formatReal(b, separator);
    }
    changed();
}

void LiveWindowModel::showHeadMode(bool automatic) {
    // The view sets its radio buttons from the listener; the click that causes is not the operator's.
    struct Guard {
        bool& flag;
        explicit Guard(bool& f) : flag(f) { flag = true; }
        ~Guard() { flag = false; }
    } guard(radioGuard_);
    radioAuto_ = automatic;
    changed();
}

void LiveWindowModel::refreshInitialized() {
    labelInitialized_ = ctx_.state.driverInitialised ? initializedText : notInitializedText;
    changed();
}

std::optional<WindowPosition> LiveWindowModel::initialPosition() const {
    const auto& position = ctx_.state.liveWindowPosition;
    // Either coordinate being zero is enough to fall back to centring: (0, 120) gives nullopt.
    if (position[0] == 0 || position[1] == 0)
        return std::nullopt;
    return WindowPosition{position[0], position[1]};
}

void LiveWindowModel::onShow() {
    visible_ = true;
    actions_->refreshJoystickDisplay();
    showHeadAngles(ctx_.state.headLastA, ctx_.state.headLastB);
    showHeadMode(ctx_.state.headAutoMode);
    refreshInitialized();
}

// Saves the position for initialPosition() of the next model. The model stays registered until it
// is destroyed.
void LiveWindowModel::onClose(WindowPosition position) {
    ctx_.state.liveWindowPosition = {position.left, position.top};
    visible_ = false;
}

// A nullopt or error text returned by the action passes through unchanged. Exceptions become their
// what() text, or "unknown error" for anything not derived from std::exception.
template <class Action> ButtonResult LiveWindowModel::run(Action&& action) {
    // A failing server call ends the button's action; the view shows its message in an error box.
    try {
        return action();
    } catch (const std::exception& e) {
        return std::string(e.what());
    } catch (...) {
        return std::string("unknown error");
    }
}

ButtonResult LiveWindowModel::mcuModeJoystick() {
    return run([this]() -> ButtonResult {
        actions_->setMcuMode(2);
        return std::nullopt;
    });
}

ButtonResult LiveWindowModel::mcuModeAuto() {
    return run([this]() -> ButtonResult {
        actions_->setMcuMode(1);
        return std::nullopt;
    });
}

ButtonResult LiveWindowModel::joystickEnable(bool on) {
    return run([this, on]() -> ButtonResult {
        actions_->enableJoystick(on);
        return std::nullopt;
    });
}

ButtonResult LiveWindowModel::nelmJoystick(bool on) {
    return run([this, on]() -> ButtonResult {
        actions_->setJoystickMode(on);
        return std::nullopt;
    });
}

ButtonResult LiveWindowModel::startMove() {
    return run([this]() -> ButtonResult {
        const std::array<double, 3> vector{static_cast<double>(spinX), static_cast<double>(spinY),
                                           static_cast<double>(spinZ)};
        // A speed of 0 or below is sent as 1.0. The acceleration argument is always 0.0.
        const double speed = spinSpeed > 0 ? static_cast<double>(spinSpeed) : 1.0;
        if (!actions_->moveXYZRel(vector, speed, 0.0))
            return std::string(moveFailedText);
        return std::nullopt;
    });
}

ButtonResult LiveWindowModel::stopAxes() {
    return run([this]() -> ButtonResult {
        // Stops axes 0 to noCoord()-1 in turn. If the count is 0 or negative, no axis is stopped.
        const std::int32_t axes = actions_->noCoord();
        for (std::int32_t axis = 0; axis < axes; ++axis)
            actions_->stopAxis(axis, true);
        return std::nullopt;
    });
}

ButtonResult LiveWindowModel::resetLastPosition() {
    return run([this]() -> ButtonResult {
        // Moves to the angles last passed to showHeadAngles, not ones read from the head now.
        actions_->headMoveTo(lastA_, lastB_);
        return std::nullopt;
    });
}

ButtonResult LiveWindowModel::reinitializePhc() {
    return run([this]() -> ButtonResult {
        // The flag is cleared before the call, so it stays false if headInitialize throws.
        ctx_.state.headInitialised = false;
        actions_->headInitialize(ctx_.state.headMsgWindow);
        return std::nullopt;
    });
}

ButtonResult LiveWindowModel::radioClicked(bool autoChecked) {
    // The checked state is recorded even while the guard is on. Only the head call is skipped, so
    // the window's own radio update is not sent back to the head.
    radioAuto_ = autoChecked;
    if (radioGuard_)
        return std::nullopt;
    return run([this, autoChecked]() -> ButtonResult {
        actions_->headSetAutoMode(autoChecked);
        return std::nullopt;
    });
}

ButtonResult LiveWindowModel::reinitializeUcc() {
    const int answer = ctx_.platform.messageBox(reinitializeQuestion, reinitializeCaption, reinitializeStyle);
    ButtonResult result;
    // The bool results of these calls are not checked; only an exception ends the sequence early.
    if (answer == idYes) {
        result = run([this]() -> ButtonResult {
            actions_->deInitHardware();
            actions_->initHardware();
            actions_->idleAction();
            actions_->setJoystickMode(true);
            ctx_.state.headInitialised = false;
            actions_->headInitialize(ctx_.state.headMsgWindow);
            return std::nullopt;
        });
    }
    // Runs on both Yes and No, and after a failure too, so the label always matches
    // driverInitialised.
    refreshInitialized();
    return result;
}

} // namespace zmk
