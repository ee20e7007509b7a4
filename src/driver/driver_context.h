#pragma once

#include "driver/driver_state.h"
#include "platform/platform.h"

namespace zmk {

class OperatorWindows;

// What every driver routine works on: the driver state and the platform it runs on.
struct DriverContext {
    explicit DriverContext(Platform& p) : platform(p) {}
    Platform& platform;
    DriverState state;
    // The driver's own windows, set by the export layer; null means the stand-in without windows.
    OperatorWindows* operatorWindows = nullptr;
};

} // namespace zmk
