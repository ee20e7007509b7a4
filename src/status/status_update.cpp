#include "status/status_update.h"

#include "driver/log.h"
#include "driver/log_text.h"
#include "status/status_word.h"

namespace zmk {
namespace {

bool isStoppedMode(std::uint8_t mode) {
    return mode <= 2;
}

const char* readyModeText(std::uint8_t mode) {
    switch (mode) {
    case 0:
        return "Disengaged";
    case 1:
        return "Eengaging motors";
    default:
        return "Hold state";
    }
}

const char* movingModeText(std::uint8_t mode) {
    switch (mode) {
    case 5:
        return "blended move";
    case 12:
        return "circular move";
    case 14:
        return "freeing probe";
    default:
        return "backoff";
    }
}

} // namespace

void statusUpdate(DriverContext& ctx) {
    DriverState& st = ctx.state;
    derivePerPollBits(st);
    const std::uint8_t mode = st.systemMode;
    const bool motionEnded = (st.extendedStatus[1] & 0x01u) != 0;

    if (motionEnded) {
        if (st.controllerState == asMoving) {
            st.moveEndHeld = true;
            if ((st.extendedStatus[1] & 0x10u) != 0) {
                applyNormalMoveEnd(st);
                LogText detail;
                detail.text("   probedpoint= ")
                    .integer(st.lastTrigger)
                    .text("  nm_probe_on= ")
                    .boolean(st.probeEnabled);
                logLines(ctx, {"1. mots_stopped:  asMoving, mode = MoveEnd", detail.view()});
            } else {
                applyAbnormalMoveEnd(st);
            }
            st.controllerState = asReady;
        } else if (st.controllerState == asReady && isStoppedMode(mode)) {
            st.statusFlags |= statusBit::motionStopped;
            LogText line;
            logLine(ctx, line.text("2. mots_stopped:  asReady, mode = ").text(readyModeText(mode)).view());
        }
    } else if (isStoppedMode(mode)) {
        st.statusFlags |= statusBit::motionStopped;
    }

    if (st.controllerState != csDatumSearch) {
        if (st.joystickMode) {
            if (mode >= 28 && mode <= 31) {
                st.statusFlags &= ~statusBit::motionStopped;
                st.controllerState = asMoving;
            } else {
                st.controllerState = asReady;
            }
        } else if (mode == 5 || mode == 12 || mode == 14 || mode == 30) {
            st.controllerState = asMoving;
            if ((st.statusFlags & statusBit::motionStopped) != 0) {
                st.statusFlags &= ~statusBit::motionStopped;
                LogText line;
                line.text("3. mots_stopped:  asMoving, mode = ")
                    .text(movingModeText(mode))
                    .text(" (mots_stopped cleared)");
                logLine(ctx, line.view());
            }
        }
    }

    if (st.statusFlags != st.previousStatusFlags) {
        ctx.platform.postMessage(st.msgReceiverWindow, wmStatusChanged, 0, st.statusFlags);
        logLine(ctx, "?  Status changed ");
    }
    st.previousStatusFlags = st.statusFlags;

    if (st.liveWindow != nullptr && st.liveWindow->visible())
        st.liveWindow->refreshStatus(st);
}

} // namespace zmk
