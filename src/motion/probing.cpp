// CNC probing parameters and the probing exports that do nothing.

#include "controller/command_routine.h"
#include "driver/api.h"
#include "driver/log.h"

namespace zmk::api {

void motCNCProbewith(DriverContext& ctx, std::int32_t valueCount, double* const* values) {
    DriverState& st = ctx.state;
    DriverSettings& s = st.driverSettings;
    logLine(ctx, ">  mot_CNCProbewith");
    if (values == nullptr)
        return;
    for (std::int32_t i = 0; i < valueCount; ++i) {
        const double* value = values[i];
        if (value == nullptr)
            continue;
        const double x = *value;
        logLine(ctx, "   i=" + intText(i, 5) + " " + fixedText(x, 10, 4));
        switch (i) {
        case 0:
            s.backOffDistance = x;
            break;
        case 1:
            if (x >= 0.1 && x <= st.moveLimits.maximumTouchSpeed)
                s.touchSpeed = x;
            break;
        case 2:
            if (x == 0.0)
                s.backOffSpeed = st.moveLimits.touchBackOffSpeed;
            else if (x == 1.0)
                s.backOffSpeed = s.touchSpeed;
            break;
        case 3:
            if (x >= 0.0)
                s.touchOverrun = x;
            break;
        case 4:
            if (x >= 0.0)
                s.touchUnderrun = x;
            break;
        default:
            break;
        }
    }
    // The controller gets the back-off on every call, changed or not; a refusal has shown its box and the
    // stored values keep the new settings.
    if (st.driverInitialised)
        runCommand(ctx, createEnterBackoffParameters(ctx.platform),
                   "Error in set BackOff parameters: ", s.backOffSpeed, s.backOffDistance);
}

bool motEnableProbe(DriverContext& ctx) {
    logEntry(ctx, "mot_enableprobe");
    return false;
}

bool motDisableProbe(DriverContext&) {
    return false;
}
bool motContour(DriverContext&) {
    return false;
}

} // namespace zmk::api
