// The exports that open the driver's own windows.

#include "driver/api.h"
#include "ui/operator_windows.h"
#include "ui/setup_dialog_model.h"

#include <exception>
#include <string>

namespace zmk::api {
namespace {

OperatorWindows& windowsOf(DriverContext& ctx) {
    return ctx.operatorWindows != nullptr ? *ctx.operatorWindows : defaultOperatorWindows();
}

bool showSetup(DriverContext& ctx) {
    OperatorWindows& windows = windowsOf(ctx);
    runSetupDialog(ctx, [&windows](SetupDialogModel& model) { return windows.showSetupDialog(model); });
    // The host learns nothing from the dialog: both exports answer false whatever happened.
    return false;
}

} // namespace

bool cntSetup(DriverContext& ctx) {
    return showSetup(ctx);
}

bool motSetup(DriverContext& ctx) {
    return showSetup(ctx);
}

void motDriverLive(DriverContext& ctx, WindowHandle owner) {
    std::string error;
    try {
        windowsOf(ctx).showLiveWindow(ctx, owner);
        return;
    } catch (const std::exception& e) {
        error = e.what();
    } catch (...) {
        error = "unknown error";
    }
    ctx.platform.messageBox(std::string(formErrorPrefix) + error, formErrorCaption, formErrorStyle);
}

} // namespace zmk::api
