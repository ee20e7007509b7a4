// The motorised probe head.

#include "driver/api.h"
#include "driver/log.h"

namespace zmk::api {

inline constexpr std::uint32_t headMoveClearedBits = 0x4000u | 0x20000u;

bool ph9Initialize(DriverContext& ctx, WindowHandle) {
    DriverState& st = ctx.state;
    bool result = false;
    if (!st.driverInitialised)
        st.headInitialised = false;
    st.headMoving = false;
    return result;
}

bool ph9DeInitialize(DriverContext& ctx) {
    ctx.state.headMsgWindow = 0;
    ctx.state.headMoving = false;
    return true;
}

bool ph9Initialized(DriverContext& ctx) { return ctx.state.headInitialised; }

bool ph9GetStatus(DriverContext& ctx, std::int32_t* status) {
    if (status != nullptr)
        *status = ctx.state.headAutoMode ? 0 : 16;
    return false;
}

bool ph9MoveTo(DriverContext& ctx, double, double) {
    DriverState& st = ctx.state;
    bool result = false;
    if (!st.headInitialised)
        st.headLastError = 0;
    st.statusFlags &= ~headMoveClearedBits;
    return result;
}

bool ph9ReadPos(DriverContext& ctx, double*, double*) {
    if (!ctx.state.headInitialised)
        return false;
    return false;
}

bool ph9SetAutoMode(DriverContext& ctx, bool on) {
    ctx.state.headAutoMode = on;
    if (!ctx.state.headInitialised)
        return false;
    return false;
}

std::int32_t ph9SetMsgWindow(DriverContext& ctx, WindowHandle window) {
    ctx.state.headMsgWindow = window;
    return 0;
}

bool ph9Setup(DriverContext&) { return false; }
bool ph9IdleAction(DriverContext&) { return false; }

} // namespace zmk::api
