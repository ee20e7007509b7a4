#include "ui/operator_windows.h"

namespace zmk {

bool HeadlessOperatorWindows::showSetupDialog(SetupDialogModel&) {
    // Nobody can press OK without a window.
    return false;
}

void HeadlessOperatorWindows::showLiveWindow(DriverContext&, WindowHandle) {}

OperatorWindows& defaultOperatorWindows() {
    static HeadlessOperatorWindows windows;
    return windows;
}

} // namespace zmk
