/*
 * Holds the out-of-line steps of the per-poll status update. moveEnded sets moveEndHeld, which
 * motGetAxisStatus clears on its next report. It then picks the normal or the abnormal move-end
 * rules and leaves the controller ready. The other steps only write log lines or post the
 * status-changed message.
 */
#include "status/status_update.h"

#include "driver/log.h"
#include "driver/log_text.h"
#include "status/status_word.h"

namespace zmk {
namespace {

// Used only for system modes 0 to 2, so the default text covers mode 2.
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

// Used only for modes 5, 12, 14 and 30, so the default text covers mode 30.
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

namespace statusUpdateSteps {

void moveEnded(DriverContext& ctx) {
    DriverState& st = ctx.state;
    st.moveEndHeld = true;
    // Bit 0x10 of extended byte 1 is the "MoveEnd" flag that separates a normal end from an
    // abnormal one.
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
    // Both kinds of end leave controllerState at asReady.
    st.controllerState = asReady;
}

void logStopped(DriverContext& ctx, std::uint8_t mode) {
    LogText line;
    logLine(ctx, line.text("2. mots_stopped:  asReady, mode = ").text(readyModeText(mode)).view());
}

void logMovingAgain(DriverContext& ctx, std::uint8_t mode) {
    LogText line;
    line.text("3. mots_stopped:  asMoving, mode = ")
        .text(movingModeText(mode))
        .text(" (mots_stopped cleared)");
    logLine(ctx, line.view());
}

void statusChanged(DriverContext& ctx) {
    const DriverState& st = ctx.state;
    // The message carries the new status flags as its last argument.
    ctx.platform.postMessage(st.msgReceiverWindow, wmStatusChanged, 0, st.statusFlags);
    logLine(ctx, "?  Status changed ");
}

} // namespace statusUpdateSteps
} // namespace zmk
