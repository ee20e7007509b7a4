#pragma once
// The driver's own windows as the exports see them. The DLL supplies the Win32 windows; without a
// windowing system (the native build) a stand-in runs the setup dialog's logic without a window, cancels
// it, and keeps no live window.

#include "platform/platform.h"

namespace zmk {

struct DriverContext;
class SetupDialogModel;

class OperatorWindows {
public:
    virtual ~OperatorWindows() = default;
    // Shows the setup dialog for `model` modally over the model's parent window; true when the operator
    // closed it with OK (the model then holds the edited values).
    virtual bool showSetupDialog(SetupDialogModel& model) = 0;
    // Shows the live status window, creating it with `owner` as its owner window when there is none.
    // Throws std::exception when the window cannot be created.
    virtual void showLiveWindow(DriverContext& ctx, WindowHandle owner) = 0;
};

// The stand-in without windows.
class HeadlessOperatorWindows final : public OperatorWindows {
public:
    bool showSetupDialog(SetupDialogModel& model) override;
    void showLiveWindow(DriverContext& ctx, WindowHandle owner) override;
};

// The windows the driver uses when the export layer set none: the stand-in.
OperatorWindows& defaultOperatorWindows();

} // namespace zmk
