#pragma once
// The logic of the modeless live status window "VAV1Live" (TUCC1Live): the texts of every value label,
// the radio buttons with their guard, the spin values, and the actions of its buttons. The model is what
// the driver refreshes (it implements LiveStatusView); the Win32 view draws the texts after each change
// and forwards its events here.
//
// Lifetime: the model registers itself as the driver's live window when constructed (the window's
// creation) and unregisters when destroyed (the window's destruction). The window's position when last
// closed lives in the driver state, so the next window opens where the last one was.

#include "driver/driver_context.h"
#include "ui/live_status_view.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zmk {

inline constexpr std::string_view liveWindowCaption = "VAV1Live";
inline constexpr std::string_view moveFailedText = "mot_MoveXYZRel failed";
inline constexpr std::string_view reinitializeQuestion = "Are you sure to try re-initialize UCC interface ?";
inline constexpr std::string_view reinitializeCaption = "Nelm UCC Interface";
// Topmost, question icon, Yes and No buttons.
inline constexpr std::uint32_t reinitializeStyle = mbTopmost | 0x20u | mbYesNo;
// The error box of a button (a failed test move or a failing call): error icon, OK button.
inline constexpr std::string_view liveErrorCaption = "Error";
inline constexpr std::uint32_t liveErrorStyle = 0x10u | mbOk;
inline constexpr std::string_view initializedText = "INITIALIZED";
inline constexpr std::string_view notInitializedText = "Not initialized";
inline constexpr std::int32_t speedSpinMin = 1;
inline constexpr std::int32_t speedSpinMax = 10000;

// The driver routines the window's buttons call. The model calls them through this interface so that
// their use can be checked on its own; DriverLiveWindowActions calls the real ones.
class LiveWindowActions {
public:
    virtual ~LiveWindowActions() = default;
    virtual bool moveXYZRel(const std::array<double, 3>& vector, double speed, double accel) = 0;
    virtual std::int32_t noCoord() = 0;
    virtual bool stopAxis(std::int32_t axis, bool stopOption) = 0;
    virtual bool headMoveTo(double a, double b) = 0;
    virtual bool headInitialize(WindowHandle window) = 0;
    virtual bool headSetAutoMode(bool automatic) = 0;
    virtual bool setJoystickMode(bool on) = 0;
    virtual bool deInitHardware() = 0;
    virtual bool initHardware() = 0;
    virtual bool idleAction() = 0;
    virtual void setMcuMode(std::uint8_t mode) = 0;
    virtual void enableJoystick(bool enable) = 0;
    virtual void refreshJoystickDisplay() = 0;
};

class DriverLiveWindowActions : public LiveWindowActions {
public:
    explicit DriverLiveWindowActions(DriverContext& ctx) : ctx_(ctx) {}
    bool moveXYZRel(const std::array<double, 3>& vector, double speed, double accel) override;
    std::int32_t noCoord() override;
    // mot_StopAxis takes the axis and the stop option but sends the same abort for every axis.
    bool stopAxis(std::int32_t axis, bool stopOption) override;
    bool headMoveTo(double a, double b) override;
    bool headInitialize(WindowHandle window) override;
    bool headSetAutoMode(bool automatic) override;
    bool setJoystickMode(bool on) override;
    bool deInitHardware() override;
    bool initHardware() override;
    bool idleAction() override;
    void setMcuMode(std::uint8_t mode) override;
    void enableJoystick(bool enable) override;
    void refreshJoystickDisplay() override;

private:
    DriverContext& ctx_;
};

// Where the window opens.
struct WindowPosition {
    std::int32_t left = 0;
    std::int32_t top = 0;
    bool operator==(const WindowPosition&) const = default;
};

// What a button asks of the view: an error box (liveErrorCaption, liveErrorStyle) with this text, or
// nothing.
using ButtonResult = std::optional<std::string>;

class LiveWindowModel : public LiveStatusView {
public:
    // Registers as the driver's live window. Without actions the real driver routines are called.
    explicit LiveWindowModel(DriverContext& ctx, std::unique_ptr<LiveWindowActions> actions = nullptr);
    ~LiveWindowModel() override;
    LiveWindowModel(const LiveWindowModel&) = delete;
    LiveWindowModel& operator=(const LiveWindowModel&) = delete;

    // Called (once per change) after any text, memo or radio state changed, so the view can redraw.
    // While the radio buttons are set by the window itself the guard is on: a click the view reports
    // during this call is not an operator's click.
    void setChangeListener(std::function<void()> listener) { listener_ = std::move(listener); }

    // LiveStatusView.
    bool visible() const override { return visible_; }
    void refreshStatus(const DriverState& state) override;
    void showMcuState(std::int32_t mcuMode, std::int32_t mcuType, std::uint8_t joystickEnableState) override;
    void showHeadError(std::int32_t code) override;
    void showHeadAngles(double a, double b) override;
    void showHeadMode(bool automatic) override;

    // Group "VAV1 Status:  " and Memo1.
    const std::string& lbSystem() const { return lbSystem_; }
    const std::string& lbServo() const { return lbServo_; }
    const std::string& lbProbe() const { return lbProbe_; }
    const std::string& lbData() const { return lbData_; }
    const std::string& lbFaults() const { return lbFaults_; }
    const std::vector<std::string>& memo1() const { return memo1_; }
    // Group "Nelm Status".
    const std::string& lbState() const { return lbState_; }
    const std::string& lbNmStatus() const { return lbNmStatus_; }
    const std::string& lbNmProbe() const { return lbNmProbe_; }
    const std::string& lbNmMode() const { return lbNmMode_; }
    // Group "Joystick".
    const std::string& labelMcuType() const { return labelMcuType_; }
    const std::string& labelMcuMode() const { return labelMcuMode_; }
    const std::string& labelJMode() const { return labelJMode_; }
    // Group "PH probe".
    const std::vector<std::string>& memoError() const { return memoError_; }
    const std::string& labelA() const { return labelA_; }
    const std::string& labelB() const { return labelB_; }
    std::pair<double, double> lastAngles() const { return {lastA_, lastB_}; }
    bool radioAutoChecked() const { return radioAuto_; }
    bool radioGuard() const { return radioGuard_; }
    // Group "UCC Initialize".
    const std::string& labelInitialized() const { return labelInitialized_; }

    // Spin edits of group "Start Relative Move XYZ (mm)"; the view writes what the operator entered.
    std::int32_t spinX = 10;
    std::int32_t spinY = 0;
    std::int32_t spinZ = 0;
    std::int32_t spinSpeed = 50; // the view's spin edit keeps it in speedSpinMin..speedSpinMax

    // Window events.
    // Creation: the remembered position when both left and top are non-zero; otherwise centred.
    std::optional<WindowPosition> initialPosition() const;
    // Show: the joystick display, the head's angles and mode, and the initialisation state.
    void onShow();
    void setVisible(bool visible) { visible_ = visible; }
    // Close (also "&Close"): remembers the position; the view then destroys the window and this model.
    void onClose(WindowPosition position);

    // Buttons.
    ButtonResult mcuModeJoystick();       // MCUmodeJoystick
    ButtonResult mcuModeAuto();           // BitBtn6
    ButtonResult joystickEnable(bool on); // MCUJon / MCUJoff
    ButtonResult nelmJoystick(bool on);   // BtnJON / BtnJOFF
    ButtonResult startMove();             // BtnStartMove
    ButtonResult stopAxes();              // BtnStopAxes
    ButtonResult resetLastPosition();     // BitBtn3
    ButtonResult reinitializePhc();       // BitBtn4
    // RadioButtonAuto / RadioButtonManual clicked, with the state of RadioButtonAuto after the click.
    ButtonResult radioClicked(bool autoChecked);
    ButtonResult reinitializeUcc(); // BitBtn5

private:
    void changed();
    void refreshInitialized();
    template <class Action> ButtonResult run(Action&& action);

    DriverContext& ctx_;
    std::unique_ptr<LiveWindowActions> actions_;
    std::function<void()> listener_;
    bool visible_ = false;

    std::string lbSystem_ = "_";
    std::string lbServo_ = "_";
    std::string lbProbe_ = "_";
    std::string lbData_ = "_";
    std::string lbFaults_ = "_";
    std::vector<std::string> memo1_;
    std::string lbState_ = "_";
    std::string lbNmStatus_ = "_";
    std::string lbNmProbe_ = "_";
    std::string lbNmMode_ = "_";
    std::string labelMcuType_ = "MCU Mode:";
    std::string labelMcuMode_ = "_";
    std::string labelJMode_ = "_";
    std::vector<std::string> memoError_;
    std::string labelA_ = "_";
    std::string labelB_ = "_";
    double lastA_ = 0.0;
    double lastB_ = 0.0;
    bool radioAuto_ = true;
    bool radioGuard_ = false;
    std::string labelInitialized_ = "---------------------";
};

} // namespace zmk
