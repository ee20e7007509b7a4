#pragma once
// The driver's windows on Win32: the setup dialog and the live status window.

#include "ui/operator_windows.h"

#include <memory>

namespace zmk {

std::unique_ptr<OperatorWindows> makeWin32OperatorWindows();

} // namespace zmk
