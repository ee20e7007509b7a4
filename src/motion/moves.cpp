// Straight and arc moves.

#include "driver/api.h"
#include "driver/log.h"

namespace zmk::api {
namespace {

// Speed and acceleration of a positioning move go through the setters when they changed.
void takeSpeeds(DriverContext& ctx, double speed, double accel) {
    // While probing, neither setter is called.
    if (ctx.state.probeEnabled)
        return;
    if (speed != ctx.state.driverSettings.currentSpeed)
        motSetAxisSpeed(ctx, speed);
    if (accel != ctx.state.driverSettings.currentAccel)
        motSetAxisAccel(ctx, accel);
}

} // namespace

// The position and the unnamed arguments are ignored: only changed speeds are stored and the entry
// is logged, and the call reports true.
bool motMoveXYZAbs(DriverContext& ctx, std::int32_t, std::int32_t, const double*, double speed, double accel,
                   double) {
    takeSpeeds(ctx, speed, accel);
    logEntry(ctx, "mot_moveXYZAbs");
    return true;
}

bool motCanAddBlendMove(DriverContext& ctx) {
    // Both branches compare constants, so the result is true whether or not probing is enabled.
    return ctx.state.probeEnabled ? 0 < 8 : 0 < 9;
}

bool motMoveXYZRel(DriverContext& ctx, const double*, double speed, double accel) {
    takeSpeeds(ctx, speed, accel);
    logEntry(ctx, "mot_moveXYZRel");
    // Speeds are stored, but no move is sent and false is returned.
    return false;
}

bool motMoveAxisRel(DriverContext&) {
    return false;
}

// Stores changed speeds only; no arc command is sent.
bool motMoveArcAbs(DriverContext& ctx, const double*, double speed, double accel, const double*, double) {
    takeSpeeds(ctx, speed, accel);
    return false;
}

bool motMoveArcImplemented(DriverContext& ctx) {
    // Arc moves are offered only when the setting is on and probing is off.
    return ctx.state.driverSettings.useArcMove && !ctx.state.probeEnabled;
}

} // namespace zmk::api
