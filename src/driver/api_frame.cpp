// Exports of the API frame that only read or set driver state.

#include "driver/api.h"
#include "driver/log.h"

namespace zmk::api {

// Swaps in the new receiver and returns the old one, which is 0 before any receiver was set, so a
// second call can put the old one back.
WindowHandle cntSetMsgReciver(DriverContext& ctx, WindowHandle window) {
    logEntry(ctx, "cnt_setmsgreceiver");
    const WindowHandle previous = ctx.state.msgReceiverWindow;
    ctx.state.msgReceiverWindow = window;
    return previous;
}

// Unlike motGetNoCoord, this writes no log entry.
std::int32_t cntGetNoCoord(DriverContext&) {
    return 3;
}

std::int32_t motGetNoCoord(DriverContext& ctx) {
    logEntry(ctx, "mot_getnoofcoords");
    return 3;
}

bool motInitMotors(DriverContext& ctx) {
    logEntry(ctx, "mot_initMotors");
    // Reports state only.
    return ctx.state.driverInitialised;
}

bool motDeInitMotors(DriverContext& ctx) {
    logEntry(ctx, "mot_DeinitMotors");
    // Nothing is disabled before the driver is initialised.
    if (!ctx.state.driverInitialised)
        return false;
    // Its bool result is ignored; the return value reflects uccInstalled only.
    motDisableAxis(ctx);
    return ctx.state.uccInstalled;
}

bool motMotorsInitialized(DriverContext& ctx) {
    logEntry(ctx, "mot_MotorsInitialized");
    return ctx.state.driverInitialised;
}

bool motMotorsInstalled(DriverContext& ctx) {
    logEntry(ctx, "mot_MotorsInstalled");
    return ctx.state.uccInstalled;
}

} // namespace zmk::api
