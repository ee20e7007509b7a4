// Start-up and shut-down of the controller link.

#include "config/machine_setup.h"
#include "controller/link_commands.h"
#include "controller/server_objects.h"
#include "controller/servo_commands.h"
#include "driver/api.h"
#include "driver/log.h"
#include "driver/operator_messages.h"
#include "status/status_read.h"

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

// The start-up loop with its retry question, then the datum check of a linked controller.
bool linkAndCheckDatum(DriverContext& ctx) {
    DriverState& st = ctx.state;
    bool ok = false;
    for (;;) {
        ok = true;
        if (openLink(ctx) != 0) {
            showOperatorText(ctx, OperatorText::errorLink);
            ok = false;
        }
        if (ok && initStatusObjects(ctx) != 0) {
            showOperatorText(ctx, OperatorText::errorComStatus);
            ok = false;
        }
        if (ok) {
            if (configureController(ctx) != 0) {
                showWarning(ctx, "Reporting VAV1 initialization error");
                st.driverInitialised = false;
                ok = false;
            } else {
                showOperatorText(ctx, OperatorText::initialized);
                st.driverInitialised = true;
                st.controllerState = asReady;
            }
        }
        if (ok ||
            askYesNo(ctx, "Error when trying to link to VAV1 controller\rDo you want to try reinitialize UCC "
                          "interface ?") != idYes)
            break;
    }
    st.driverInitialised = ok;

    if (st.driverInitialised) {
        // The start-up read leaves the shared position and event untouched; only the status bytes count.
        Triple position{};
        std::uint8_t event = 0;
        if (readControllerStatus(ctx, position, st.extendedStatus, event) == 0) {
            if ((st.extendedStatus[3] & 0x02u) == 0) {
                showOperatorText(ctx, OperatorText::noDatum);
                st.datumSearchRequired = true;
            } else if (st.configureForMetrology) {
                configureMetrology(ctx);
            }
        }
    }
    return st.driverInitialised;
}

} // namespace

bool cntInitHardware(DriverContext& ctx) {
    DriverState& st = ctx.state;
    st.moveEndHeld = false;
    startLog(ctx, ">  mot_inithardware ");
    loadMachineSetup(ctx);
    deriveStartupSettings(st);
    if (!st.uccInstalled) {
        // Refused: the exports must agree with the false the host gets, also after an earlier successful
        // start-up. The server objects stay held; shut-down and unload release them.
        st.driverInitialised = false;
        showOperatorText(ctx, OperatorText::uccNotInstalled);
        return false;
    }
    try {
        return linkAndCheckDatum(ctx);
    } catch (...) {
        // A failing server call aborts the start-up; the host gets false, so the driver must not be left
        // marked as initialised either.
        st.driverInitialised = false;
        throw;
    }
}

bool cntDeInitHardware(DriverContext& ctx) {
    logEntry(ctx, "cnt_deinithardware");
    // The shut-down always completes: a disengage that cannot even be sent (no server, no object)
    // counts as a failed disengage, logged with what failed, and the objects are released all the same.
    std::int32_t disengaged = -1;
    try {
        disengaged = disengageServo(ctx);
    } catch (const ServerCallFailed& failure) {
        logLine(ctx, "   cnt_DeInitHardware: " + serverFailureText(ctx.platform, failure));
    }
    if (disengaged != 0)
        showOperatorText(ctx, OperatorText::motorsDisengagedError);
    else
        showOperatorText(ctx, OperatorText::motorsDisengaged);
    releaseServerObjects(ctx);
    ctx.state.driverInitialised = false;
    return true;
}

} // namespace zmk::api
