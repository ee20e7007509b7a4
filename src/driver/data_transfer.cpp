// Start and stop of the flow of points and status messages to the host window.

#include "driver/api.h"
#include "driver/log.h"
#include "status/point_buffer.h"

namespace zmk::api {

bool cntInitDataTransfer(DriverContext& ctx, WindowHandle window) {
    DriverState& st = ctx.state;
    bindLog(ctx);
    logEntry(ctx, "cnt_initdatatransfer");
    st.msgReceiverWindow = window;
    st.probeEnabled = false;
    st.headMoving = false;
    resetMeasurementBuffer(st);
    cntIdleAction(ctx);
    motSetJoystickMode(ctx, true);
    st.probeEvent = 0;
    return true;
}

bool cntDeInitDataTransfer(DriverContext& ctx) {
    ctx.state.msgReceiverWindow = 0;
    ctx.state.probeEnabled = false;
    ctx.state.headMoving = false;
    return true;
}

} // namespace zmk::api
