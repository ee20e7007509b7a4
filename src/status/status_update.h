#pragma once

#include "driver/driver_context.h"
#include "status/status_word.h"

#include <cstdint>

namespace zmk {

// The steps of the status update that run only on an event, out of line.
namespace statusUpdateSteps {
// A move has ended (controllerState was asMoving): hold it, apply the end rules, log, become ready.
void moveEnded(DriverContext& ctx);
// The lines "2. mots_stopped: ..." and "3. mots_stopped: ..." for the given system mode.
void logStopped(DriverContext& ctx, std::uint8_t mode);
void logMovingAgain(DriverContext& ctx, std::uint8_t mode);
// Posts the status-changed message with the new flags and logs it.
void statusChanged(DriverContext& ctx);
} // namespace statusUpdateSteps

// The motion-state machine of one poll: status word, move ends, controllerState, the status-changed
// message and its log lines. Inline: it runs on every poll; what happens only on events is out of line.
[[gnu::always_inline]] inline void statusUpdate(DriverContext& ctx) {
    DriverState& st = ctx.state;
    derivePerPollBits(st);
    const std::uint8_t mode = st.systemMode;
    const bool stoppedMode = mode <= 2;
    const bool motionEnded = (st.extendedStatus[1] & 0x01u) != 0;

    if (motionEnded) {
        if (st.controllerState == asMoving) {
            statusUpdateSteps::moveEnded(ctx);
        } else if (st.controllerState == asReady && stoppedMode) {
            st.statusFlags |= statusBit::motionStopped;
            statusUpdateSteps::logStopped(ctx, mode);
        }
    } else if (stoppedMode) {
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
                statusUpdateSteps::logMovingAgain(ctx, mode);
            }
        }
    }

    if (st.statusFlags != st.previousStatusFlags)
        statusUpdateSteps::statusChanged(ctx);
    st.previousStatusFlags = st.statusFlags;

    if (st.liveWindow != nullptr && st.liveWindow->visible())
        st.liveWindow->refreshStatus(st);
}

} // namespace zmk
