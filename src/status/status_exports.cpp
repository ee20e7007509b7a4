// The two status exports: the axis status word after a poll, and the read-once error word.

#include "controller/server_objects.h"
#include "driver/api.h"
#include "driver/log.h"

#include <exception>

namespace zmk::api {

inline constexpr std::uint32_t errorBits = 0x4000u | 0x20000u;

bool motGetAxisStatus(DriverContext& ctx, std::uint32_t* status) {
    DriverState& st = ctx.state;
    // Called by the host from a box of another export, it answers with the word it has: a poll would
    // change the driver under the export that is waiting on the box. The export cannot fail: a server
    // call that fails inside the poll ends the poll (logged), and the word as it stands is still reported
    // and the move-end hold still released.
    if (!st.exportReentered) {
        try {
            cntIdleAction(ctx);
        } catch (const ServerCallFailed& failure) {
            logLine(ctx, "   mot_GetAxisStatus: " + serverFailureText(ctx.platform, failure));
        } catch (const std::exception&) {
        }
    }
    const std::uint32_t value = st.statusFlags;
    if (status != nullptr)
        *status = value;
    if (value != st.lastReportedAxisStatus)
        logLine(ctx, ">  mot_GetAxisStatus = " + hexText(value));
    st.lastReportedAxisStatus = value;
    st.moveEndHeld = false;
    return true;
}

bool motGetErrorStatus(DriverContext& ctx, std::uint32_t* status) {
    DriverState& st = ctx.state;
    const std::uint32_t value = st.statusFlags;
    if (status != nullptr)
        *status = value;
    if (value != st.lastReportedErrorStatus)
        logLine(ctx, ">  mot_geterrorstatus = " + hexText(value));
    st.statusFlags &= ~errorBits;
    st.probeEvent = 0;
    st.lastReportedErrorStatus = value;
    return true;
}

} // namespace zmk::api
