#pragma once

#include "driver/driver_state.h"
#include "platform/platform.h"

namespace zmk {

// What every driver routine works on: the driver state and the platform it runs on.
struct DriverContext {
    explicit DriverContext(Platform& p) : platform(p) {}
    Platform& platform;
    DriverState state;
};

} // namespace zmk
