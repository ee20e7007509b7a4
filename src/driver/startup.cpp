// Start-up and shut-down of the controller link.

#include "config/machine_setup.h"
#include "driver/api.h"
#include "driver/log.h"
#include "driver/operator_messages.h"

namespace zmk::api {
namespace {

// The motion parameters every start-up begins with, derived from the machine setup.
void deriveStartupSettings(DriverState& st) {
    DriverSettings& s = st.driverSettings;
    s.currentSpeed = st.moveLimits.maximumMoveSpeed * 0.25;
    s.currentAccel = st.moveLimits.maximumMoveAcceleration * 0.25;
    s.touchSpeed = st.moveLimits.maximumTouchSpeed * 0.25;
    s.backOffSpeed = st.moveLimits.touchBackOffSpeed;
    s.backOffDistance = st.moveLimits.touchBackOffDistance;
    s.touchOverrun = 0.0;
    s.touchUnderrun = 0.0;
    s.motionMode = 1;
    s.minimumUnderrun = 5.0;
    s.minimumSplitDistance = 1.0;
    s.shortMoveLength = 0.0;
}

} // namespace

bool cntInitHardware(DriverContext& ctx) {
    DriverState& st = ctx.state;
    st.moveEndHeld = false;
    startLog(ctx, ">  mot_inithardware ");
    loadMachineSetup(ctx);
    deriveStartupSettings(st);
    if (!st.uccInstalled) {
        showOperatorText(ctx, OperatorText::uccNotInstalled);
        return false;
    }
    return st.driverInitialised;
}

bool cntDeInitHardware(DriverContext& ctx) {
    logEntry(ctx, "cnt_deinithardware");
    ctx.state.driverInitialised = false;
    return true;
}

} // namespace zmk::api
